// SPDX-License-Identifier: GPL-3.0-or-later
// Limit profiles of one's own and each logger's profile, kept in the settings file.
#include "core/records/limit_profile_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/records/limits_settings.h"
#include "tests/support/recording_fakes.h"

namespace tempovik::testing {
namespace {

// Saves and loads named sets of limit rules through an in-memory settings map, and checks both the
// returned problems and the keys left behind. SaveOwnProfiles writes a numbered list of names plus
// one section of numbered rules per name. AssignProfile stores one of those names, or a preset's,
// for a logger. LoadLoggerProfile follows that name back to its rules and turns to the older
// "Limits/" entry when no name is assigned. An empty list of problems means success. Rule() takes
// the parsed value unchecked, so its text must be a rule that parses.
LimitRule Rule(std::string_view text) { return ParseRule(text).value(); }

// The warning at 7 C comes before the alarm at 8 C, as saving demands. The order of the rules
// matters, because they are kept as Rule1 to Rule3 and compared in that order.
const LimitProfile kFridge = {
    "Fridge A",
    {Rule("alarm above 8 C instant delay 15min"), Rule("warning above 7 C consecutive 30min"),
     Rule("alarm below 2 C instant")}};
// The parentheses and the blank belong to the characters a name may hold. With its single alarm,
// one further warning is enough to make a copy unusable.
const LimitProfile kFreezer = {"Freezer (B)", {Rule("alarm above -15 C instant")}};

TEST(LimitProfileSettingsTest, OwnProfilesAreKeptAsRuleLinesAndReadBack) {
  MemorySettingsFile settings;
  // Stands for a logger's older limits, which saving profiles must leave as they are.
  settings.values["Limits/417"] = "2;8;C";
  ASSERT_EQ(SaveOwnProfiles(settings, std::vector{kFridge, kFreezer}), std::vector<std::string>());
  // The whole map is compared, so a stray key fails the test just as a missing one does. Numbering
  // starts at 1 and follows the order of the vector.
  EXPECT_EQ(settings.values, (std::map<std::string, std::string>{
                                 {"Limits/417", "2;8;C"},
                                 {"Profile list/Profile1", "Fridge A"},
                                 {"Profile list/Profile2", "Freezer (B)"},
                                 {"Profile Fridge A/Rule1", "alarm above 8 C instant delay 15min"},
                                 {"Profile Fridge A/Rule2", "warning above 7 C consecutive 30min"},
                                 {"Profile Fridge A/Rule3", "alarm below 2 C instant"},
                                 {"Profile Freezer (B)/Rule1", "alarm above -15 C instant"},
                             }));
  const OwnProfiles own = LoadOwnProfiles(settings);
  EXPECT_EQ(own.profiles, (std::vector{kFridge, kFreezer}));
  EXPECT_TRUE(own.problems.empty());

  // Fewer profiles and fewer rules: the lists end where the new ones do.
  LimitProfile shorter = kFridge;
  // Keeps only the first rule, so both the list of profiles and the rules of Fridge A become
  // shorter than what is already stored.
  shorter.rules.resize(1);
  ASSERT_EQ(SaveOwnProfiles(settings, std::vector{shorter}), std::vector<std::string>());
  // A name left here would bring Freezer (B) back at the next load. Indexing the map yields "" for
  // a missing key too, so an emptied entry and a removed one both pass.
  EXPECT_EQ(settings.values["Profile list/Profile2"], "");
  EXPECT_EQ(settings.values["Profile Fridge A/Rule2"], "");
  EXPECT_EQ(LoadOwnProfiles(settings).profiles, std::vector{shorter});
}

TEST(LimitProfileSettingsTest, ACopyOfAPresetIsChangedAndKeptUnderANameOfItsOwn) {
  MemorySettingsFile settings;
  // The dereference makes a copy, so the changes below do not reach the shared preset. The last
  // check of this test confirms that the preset still has its three rules.
  LimitProfile copy = *FindPreset("WHO E006/TR07");
  copy.name = "WHO with a warning";
  // 40 C is past the preset's alarm at 30 C but still before the one at 45 C, and lying inside the
  // outermost alarm is enough for a warning.
  copy.rules.push_back(Rule("warning above 40 C instant"));
  ASSERT_EQ(SaveOwnProfiles(settings, std::vector{copy}), std::vector<std::string>());
  // Assigning comes after saving, because a name that is neither a preset nor a saved profile is
  // refused.
  ASSERT_EQ(AssignProfile(settings, "417", copy.name), std::vector<std::string>());
  EXPECT_EQ(LoadLoggerProfile(settings, "417").profile, copy);
  EXPECT_EQ(FindPreset("WHO E006/TR07")->rules.size(), 3u);
}

// All profiles must be checked before the first write, or a list with one bad entry would be left
// half stored.
TEST(LimitProfileSettingsTest, ProfilesThatCannotBeKeptAreRefusedAndNothingIsWritten) {
  LimitProfile copy_of_preset = *FindPreset("WHO E006/TR07");
  LimitProfile bracket = kFreezer;
  bracket.name = "Freezer [B]";
  LimitProfile padded = kFreezer;
  padded.name = " Freezer";
  LimitProfile same_name = kFridge;
  same_name.name = "FRIDGE A";
  LimitProfile warning_beyond = kFreezer;
  // The temperature passes the alarm at -15 C before it gets to -10 C, so this warning would come
  // too late.
  warning_beyond.rules.push_back(Rule("warning above -10 C instant"));
  struct Case {
    const char* name;
    std::vector<LimitProfile> profiles;
    // The full list expected, in the order of the profiles. The case with two bad names shows that
    // checking goes on after the first problem.
    std::vector<std::string> problems;
  };
  // Names are compared without regard to letter case: "FRIDGE A" clashes with "Fridge A", and the
  // message quotes the later one. The length case uses 61 characters, one more than the 60
  // allowed. A faulty rule is reported with the profile's name in front, since rule numbers start
  // again in each profile.
  const std::vector<Case> cases = {
      {"a preset's name",
       {copy_of_preset},
       {"\"WHO E006/TR07\" is the name of a preset, which cannot be changed"}},
      {"brackets and blanks at an end",
       {bracket, padded},
       {"the name \"Freezer [B]\" may hold only letters A to Z, digits, blanks between words and "
        "- _ . , ( ) +",
        "the name \" Freezer\" may hold only letters A to Z, digits, blanks between words and - "
        "_ . , ( ) +"}},
      {"no name", {{"", kFridge.rules}}, {"a profile needs a name"}},
      {"a name too long",
       {{std::string(61, 'x'), kFridge.rules}},
       {"the name \"" + std::string(61, 'x') + "\" is longer than 60 characters"}},
      {"two of one name", {kFridge, same_name}, {"two profiles are named \"FRIDGE A\""}},
      {"a warning beyond its alarm",
       {warning_beyond},
       {"Freezer (B): rule 2: the warning above -10 C lies beyond the alarm above -15 C: a "
        "warning must come before its alarm"}},
  };
  for (const Case& test : cases) {
    // A new map for each case, so that its being empty proves this very save wrote nothing.
    MemorySettingsFile settings;
    EXPECT_EQ(SaveOwnProfiles(settings, test.profiles), test.problems) << test.name;
    EXPECT_TRUE(settings.values.empty()) << test.name;
  }

  MemorySettingsFile unwritable;
  // The profile itself is valid here, so the only problem comes from the write. The message is put
  // together from the path and the reason.
  unwritable.write_failure =
      SettingsWriteFailure{"/home/op/.config/tempovik", "Read-only file system", ""};
  EXPECT_EQ(SaveOwnProfiles(unwritable, std::vector{kFridge}),
            std::vector<std::string>{
                "the settings could not be written to /home/op/.config/tempovik: Read-only file "
                "system"});
}

TEST(LimitProfileSettingsTest, ProfilesThatDoNotReadAreReportedAndTheOthersKept) {
  MemorySettingsFile settings;
  // Both kinds of numbering have a gap: the list goes from Profile4 to Profile6, and Fridge A from
  // Rule3 to Rule5. Reading ends at the first missing number, so neither the sixth profile nor the
  // alarm below 0 C may turn up in the result.
  settings.values = {
      {"Profile list/Profile1", "Broken"},
      {"Profile list/Profile2", "Fridge A"},
      {"Profile list/Profile3", "Empty"},
      {"Profile list/Profile4", "WHO E006/TR07"},
      {"Profile list/Profile6", "After the end of the list"},
      {"Profile Broken/Rule1", "alarm above 8 C instant"},
      {"Profile Broken/Rule2", "alarm abov 9 C instant"},
      {"Profile Broken/Rule3", "warning above 8 C consecutive 90"},
      {"Profile Fridge A/Rule1", "alarm above 8 C instant delay 15min"},
      {"Profile Fridge A/Rule2", "warning above 7 C consecutive 30min"},
      {"Profile Fridge A/Rule3", "alarm below 2 C instant"},
      {"Profile Fridge A/Rule5", "alarm below 0 C instant"},
  };
  const OwnProfiles own = LoadOwnProfiles(settings);
  // Broken is dropped as a whole although its Rule1 reads well. Keeping the rest of its rules
  // would watch a logger with fewer limits than the file asks for.
  EXPECT_EQ(own.profiles, std::vector{kFridge});
  // Every rule of Broken that does not read is reported, not just the first, and the problems
  // follow the order of the profile list.
  EXPECT_EQ(own.problems,
            (std::vector<std::string>{
                "[Profile Broken] Rule2: \"abov\" is neither above nor below",
                "[Profile Broken] Rule3: \"90\" has no unit: write 90s, 90min, 90h or 90d",
                "[Profile Empty] has no rules: the first is Rule1=, e.g. alarm above 45 C "
                "consecutive 1h",
                "[Profile list] \"WHO E006/TR07\" is the name of a preset, which cannot be "
                "changed"}));
}

TEST(LimitProfileSettingsTest, EachLoggerGetsItsAssignedProfileOrItsLimitsOfBefore) {
  // Flattens name, rules and problems into one list, so a case can state its whole outcome at
  // once. An empty list means neither a profile nor a problem.
  const auto rule_texts = [](const LoggerProfile& loaded) {
    std::vector<std::string> texts;
    if (loaded.profile) {
      texts.push_back(loaded.profile->name);
      for (const LimitRule& rule : loaded.profile->rules) texts.push_back(RuleText(rule));
    }
    texts.insert(texts.end(), loaded.problems.begin(), loaded.problems.end());
    return texts;
  };
  struct Case {
    const char* name;
    std::map<std::string, std::string> values;
    std::vector<std::string> loaded;  // the name and rules, then the problems
  };
  // Has one rule only, so a case can add a Rule2 of its own without a clash.
  const std::map<std::string, std::string> fridge = {
      {"Profile list/Profile1", "Fridge A"},
      {"Profile Fridge A/Rule1", "alarm above 8 C instant delay 15min"},
  };
  // The map's insert keeps keys that are already there, so a value given by the case wins over the
  // one in fridge. The argument is a copy and may be changed freely.
  auto with = [&](std::map<std::string, std::string> values) {
    values.insert(fridge.begin(), fridge.end());
    return values;
  };
  // An assigned name is looked at before the older limits, and it stays decisive when it cannot be
  // used: the Fridge B case also holds "2;8;C" but expects only problems. Falling back there would
  // hide that the logger runs without its intended profile. Older limits come out with the upper
  // one first, so "2;8;C" gives above 8 C, then below 2 C.
  const std::vector<Case> cases = {
      {"nothing set", {}, {}},
      {"limits of before",
       {{"Limits/417", "2;8;C"}},
       {"Limits of logger 417", "alarm above 8 C instant", "alarm below 2 C instant"}},
      {"a preset, whatever its letter case",
       {{"Profiles/417", "who e006/tr07"}, {"Limits/417", "2;8;C"}},
       {"WHO E006/TR07", "alarm above 45 C consecutive 1h", "alarm above 30 C cumulative 10h",
        "alarm below -0.5 C consecutive 1h"}},
      {"one's own, before the limits of before",
       with({{"Profiles/417", "Fridge A"}, {"Limits/417", "2;8;C"}}),
       {"Fridge A", "alarm above 8 C instant delay 15min"}},
      {"another logger's assignment", with({{"Profiles/5120", "Fridge A"}}), {}},
      {"a profile that is nowhere",
       with({{"Profiles/417", "Fridge B"}, {"Limits/417", "2;8;C"}}),
       {"the profile \"Fridge B\" of logger 417 cannot be used:",
        "[Profile Fridge B] has no rules: the first is Rule1=, e.g. alarm above 45 C "
        "consecutive 1h"}},
      {"a profile with a rule that does not read",
       with({{"Profiles/417", "Fridge A"}, {"Profile Fridge A/Rule2", "alarm above 8 C"}}),
       {"the profile \"Fridge A\" of logger 417 cannot be used:",
        "[Profile Fridge A] Rule2: too few words; write it as: level direction threshold unit "
        "kind"}},
      {"a name no profile can have",
       {{"Profiles/417", "Fridge]"}},
       {"[Profiles] the name \"Fridge]\" may hold only letters A to Z, digits, blanks between "
        "words and - _ . , ( ) +"}},
  };
  for (const Case& test : cases) {
    MemorySettingsFile settings;
    settings.values = test.values;
    // The logger asked for is 417 in every case, which is why an assignment to 5120 gives an empty
    // result.
    EXPECT_EQ(rule_texts(LoadLoggerProfile(settings, "417")), test.loaded) << test.name;
  }
}

TEST(LimitProfileSettingsTest, AssigningAProfileNeedsOneOfThatName) {
  MemorySettingsFile settings;
  settings.values["Limits/417"] = "2;8;C";
  ASSERT_EQ(SaveOwnProfiles(settings, std::vector{kFridge}), std::vector<std::string>());

  EXPECT_EQ(AssignProfile(settings, "417", "Fridge B"),
            std::vector<std::string>{"there is no profile named \"Fridge B\""});
  // Uses count, because indexing the map would itself create the key being tested for.
  EXPECT_EQ(settings.values.count("Profiles/417"), 0u);

  ASSERT_EQ(AssignProfile(settings, "417", "Fridge A"), std::vector<std::string>());
  EXPECT_EQ(LoadLoggerProfile(settings, "417").profile, kFridge);
  // A preset can be assigned without having been saved. The slash in the serial number is stored
  // as _2F, its hex code, and loading must build the same key to find the entry.
  ASSERT_EQ(AssignProfile(settings, "4/17", "Refrigerated 2-8 C"), std::vector<std::string>());
  EXPECT_EQ(settings.values["Profiles/4_2F17"], "Refrigerated 2-8 C");
  EXPECT_EQ(LoadLoggerProfile(settings, "4/17").profile, *FindPreset("Refrigerated 2-8 C"));

  // Taken away, the limits of before apply again.
  ASSERT_EQ(AssignProfile(settings, "417", ""), std::vector<std::string>());
  // The name is made from the serial number, as the older limits have none. They are the "2;8;C"
  // from the start of the test, which the assignments in between have not touched.
  EXPECT_EQ(LoadLoggerProfile(settings, "417").profile->name, "Limits of logger 417");

  // Set last, since every step above needs its write to succeed.
  settings.write_failure = SettingsWriteFailure{"/etc/KVT.INI", "Permission denied", ""};
  EXPECT_EQ(AssignProfile(settings, "417", "Fridge A"),
            std::vector<std::string>{
                "the settings could not be written to /etc/KVT.INI: Permission denied"});
}

}  // namespace
}  // namespace tempovik::testing
