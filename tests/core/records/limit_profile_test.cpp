// SPDX-License-Identifier: GPL-3.0-or-later
// Limit rules as text, their durations, and what makes a profile unusable.
#include "core/records/limit_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tempovik {
namespace {

// Checks the text form of limit rules and durations in both directions, then the conditions a
// whole profile must meet. ParseRule and ParseDuration return either a value or an error message,
// and ok() tells which. RuleText gives one normal spelling, which must parse back to the same
// rule. ProfileProblems lists what makes a profile unusable, with rules counted from 1, and an
// empty list means it can be used. Presets and plain low and high limits end up as the same kind
// of rule list.
TEST(LimitProfileTest, RulesReadFromTextAndWriteBackTheSame) {
  struct Case {
    const char* text;
    // In the tables below the last two numbers are the duration and the delay, both in seconds.
    LimitRule rule;
    const char* written;  // as RuleText gives it
  };
  constexpr auto kAlarm = RuleLevel::Alarm;
  constexpr auto kWarning = RuleLevel::Warning;
  constexpr auto kAbove = RuleDirection::Above;
  constexpr auto kBelow = RuleDirection::Below;
  constexpr auto kC = TemperatureUnit::Celsius;
  constexpr auto kF = TemperatureUnit::Fahrenheit;
  // Times are held in seconds and written in the largest unit that fits without a remainder: 5400
  // becomes 90min, as it is not a whole number of hours. A delay of zero is left out of the text,
  // so "delay 0s" is read but not written back.
  const std::vector<Case> cases = {
      {"alarm above 45 C consecutive 1h",
       {kAlarm, kAbove, 45.0, kC, RuleKind::Consecutive, 3600, 0},
       "alarm above 45 C consecutive 1h"},
      {"alarm below -0.5 C instant",
       {kAlarm, kBelow, -0.5, kC, RuleKind::Instant, 0, 0},
       "alarm below -0.5 C instant"},
      {"warning above 46.4 F cumulative 90min delay 30s",
       {kWarning, kAbove, 46.4, kF, RuleKind::Cumulative, 5400, 30},
       "warning above 46.4 F cumulative 90min delay 30s"},
      // Blanks and letter case as a hand-edited file may have them.
      {"  Alarm ABOVE 8  c Instant\tdelay 15MIN ",
       {kAlarm, kAbove, 8.0, kC, RuleKind::Instant, 0, 900},
       "alarm above 8 C instant delay 15min"},
      {"alarm above 30 C cumulative 2d delay 0s",
       {kAlarm, kAbove, 30.0, kC, RuleKind::Cumulative, 172800, 0},
       "alarm above 30 C cumulative 2d"},
  };
  for (const Case& test : cases) {
    const Result<LimitRule> parsed = ParseRule(test.text);
    // Ends the test before value() is called on a failed parse. The text after << is evaluated
    // only on failure, so error() is not called on a good result.
    ASSERT_TRUE(parsed.ok()) << test.text << ": " << parsed.error();
    EXPECT_EQ(parsed.value(), test.rule) << test.text;
    EXPECT_EQ(RuleText(parsed.value()), test.written) << test.text;
    // Parses the written form rather than the original text, which proves that normalising blanks,
    // case and units loses nothing of the rule.
    EXPECT_EQ(ParseRule(RuleText(parsed.value())).value(), test.rule) << test.text;
  }
}

TEST(LimitProfileTest, RulesThatDoNotReadSayWhy) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each text has one fault, and the message quotes the word at fault where there is one. "nan"
  // and "1e999" need refusing on purpose: the first is a spelling number parsers often take, the
  // second is too large for a double. A duration of zero is refused, though a delay may be zero. A
  // surplus word is reported with the word before it, so it can be found in a long line.
  const std::vector<Case> cases = {
      {"", "too few words; write it as: level direction threshold unit kind"},
      {"alarm above 8 C", "too few words; write it as: level direction threshold unit kind"},
      {"alert above 8 C instant", "\"alert\" is neither alarm nor warning"},
      {"alarm abov 8 C instant", "\"abov\" is neither above nor below"},
      {"alarm above 8,5 C instant", "\"8,5\" is not a temperature such as 8 or -0.5"},
      {"alarm above nan C instant", "\"nan\" is not a temperature such as 8 or -0.5"},
      {"alarm above 1e999 C instant", "\"1e999\" is not a temperature such as 8 or -0.5"},
      {"alarm above 8 K instant", "\"K\" is neither C nor F"},
      {"alarm above 8 C sometimes", "\"sometimes\" is none of instant, consecutive and cumulative"},
      {"alarm above 8 C consecutive", "a consecutive rule needs a duration, such as 1h"},
      {"alarm above 8 C consecutive 60", "\"60\" has no unit: write 60s, 60min, 60h or 60d"},
      {"alarm above 8 C consecutive 0min",
       "a consecutive rule needs a duration between 1s and 3650d"},
      {"alarm above 8 C instant 1h", "\"1h\" is not understood after \"instant\""},
      {"alarm above 8 C instant delay", "the delay needs a duration, such as 15min"},
      {"alarm above 8 C instant delay soon",
       "\"soon\" is not a duration: write a whole number and its unit, such as 1h, 90min or 30s "
       "(d, h, min, s)"},
      {"alarm above 8 C cumulative 1h delay 5min now", "\"now\" is not understood after \"5min\""},
  };
  for (const Case& test : cases) {
    const Result<LimitRule> parsed = ParseRule(test.text);
    // Stops here if the text was accepted, because the next line asks for an error that would not
    // exist.
    ASSERT_FALSE(parsed.ok()) << test.text;
    EXPECT_EQ(parsed.error(), test.error) << test.text;
  }
}

TEST(LimitProfileTest, DurationsNeedAWholeNumberAndAUnit) {
  struct Case {
    const char* text;
    std::int64_t seconds;  // -1: refused
  };
  // The upper end is included: 3650 days of 86400 s are 315360000 s, and one day more is refused.
  // Minutes are spelled "min" and "1m" is not taken for them. The number with twenty digits does
  // not fit into 64 bits and must be refused, not wrapped round to some smaller value.
  const std::vector<Case> cases = {
      {"30s", 30},
      {"90min", 5400},
      {"1h", 3600},
      {"10H", 36000},
      {"2d", 172800},
      {"0s", 0},
      {"3650d", 315360000},
      {"90", -1},
      {"h", -1},
      {"1.5h", -1},
      {"-1h", -1},
      {"1m", -1},
      {"1hour", -1},
      {"3651d", -1},
      {"99999999999999999999s", -1},
      {"", -1},
  };
  for (const Case& test : cases) {
    const Result<std::int64_t> parsed = ParseDuration(test.text);
    // -1 can stand for a refusal because no accepted duration is negative.
    EXPECT_EQ(parsed.ok() ? parsed.value() : -1, test.seconds) << test.text;
  }
  EXPECT_EQ(ParseDuration("3651d").error(), "\"3651d\" is longer than 3650d");

  // The largest unit that divides evenly is chosen: 90000 s is 25 whole hours but not whole days,
  // so it gives "25h", and 61 s fits nothing but seconds. Zero would divide by every unit and is
  // written in seconds.
  EXPECT_EQ(DurationText(5400), "90min");
  EXPECT_EQ(DurationText(3600), "1h");
  EXPECT_EQ(DurationText(90000), "25h");
  EXPECT_EQ(DurationText(86400), "1d");
  EXPECT_EQ(DurationText(61), "61s");
  EXPECT_EQ(DurationText(0), "0s");
}

// Takes the value without asking ok(), so it is meant for texts known to parse.
LimitRule Rule(std::string_view text) { return ParseRule(text).value(); }

TEST(LimitProfileTest, AWarningMustComeBeforeItsAlarm) {
  struct Case {
    const char* name;
    std::vector<LimitRule> rules;
    std::vector<std::string> problems;
  };
  // A warning is compared only with alarms of its own direction, and an equal threshold is
  // allowed. With several alarms it has to lie inside the outermost: 40 C passes because of the
  // alarm at 45 C, although it is beyond the one at 30 C. At 50 C it is beyond both, and the
  // message names 30 C, the first one reached. Thresholds in different units are converted for the
  // comparison, while the message keeps each in the unit it was given in.
  const std::vector<Case> cases = {
      {"a warning band inside the alarm band",
       {Rule("alarm above 8 C instant"), Rule("warning above 7 C instant"),
        Rule("alarm below 2 C instant"), Rule("warning below 3 C instant")},
       {}},
      // Same threshold, sooner: an early warning of the alarm to come.
      {"a warning at the alarm's threshold",
       {Rule("alarm above 8 C consecutive 1h"), Rule("warning above 8 C instant")},
       {}},
      {"a warning without an alarm of its direction",
       {Rule("alarm below 2 C instant"), Rule("warning above 7 C instant")},
       {}},
      {"a warning above beyond the alarm",
       {Rule("alarm above 8 C instant"), Rule("warning above 9 C instant")},
       {"rule 2: the warning above 9 C lies beyond the alarm above 8 C: a warning must come "
        "before its alarm"}},
      {"a warning below beyond the alarm",
       {Rule("warning below 1.5 C instant"), Rule("alarm below 2 C instant")},
       {"rule 1: the warning below 1.5 C lies beyond the alarm below 2 C: a warning must come "
        "before its alarm"}},
      {"of several alarms, inside the outer one is enough",
       {Rule("alarm above 30 C cumulative 10h"), Rule("alarm above 45 C consecutive 1h"),
        Rule("warning above 40 C instant")},
       {}},
      {"beyond them all names the innermost",
       {Rule("alarm above 45 C consecutive 1h"), Rule("alarm above 30 C cumulative 10h"),
        Rule("warning above 50 C instant")},
       {"rule 3: the warning above 50 C lies beyond the alarm above 30 C: a warning must come "
        "before its alarm"}},
      // 46.4 °F is 8 °C exactly.
      {"compared across units",
       {Rule("alarm above 46.4 F instant"), Rule("warning above 8 C instant"),
        Rule("warning above 8.1 C instant")},
       {"rule 3: the warning above 8.1 C lies beyond the alarm above 46.4 F: a warning must "
        "come before its alarm"}},
      {"no rules", {}, {"the profile has no rules"}},
  };
  for (const Case& test : cases) {
    // The profile's name does not appear in these messages, so a caller that handles several
    // profiles has to add it.
    EXPECT_EQ(ProfileProblems({"test", test.rules}), test.problems) << test.name;
  }
}

TEST(LimitProfileTest, RulesMadeInCodeAreCheckedAsParsedOnesAre) {
  LimitRule instant_with_duration = Rule("alarm above 8 C instant");
  // Setting fields directly goes round the parser, which would refuse such a duration in text.
  // ProfileProblems therefore has to check the fields itself.
  instant_with_duration.duration_seconds = 60;
  LimitRule negative_delay = Rule("alarm above 8 C instant");
  negative_delay.delay_seconds = -1;
  LimitRule not_a_number = Rule("alarm above 8 C instant");
  // Every ordered comparison with NaN is false, so such an alarm would never be raised, and the
  // check that a warning comes before its alarm could not be relied on either.
  not_a_number.threshold = std::numeric_limits<double>::quiet_NaN();
  // One call reports all three faulty rules, each under its own number.
  EXPECT_EQ(ProfileProblems({"test", {instant_with_duration, negative_delay, not_a_number}}),
            (std::vector<std::string>{
                "rule 1: an instant rule has no duration; a delay says how long an excursion may "
                "last",
                "rule 2: the delay must lie between 0s and 3650d",
                "rule 3: the threshold is not a number"}));
}

TEST(LimitProfileTest, PresetsShipReadyToUse) {
  // Written in lower case to show that the lookup ignores letter case.
  const LimitProfile* who = FindPreset("who e006/tr07");
  // An unknown name gives a null pointer, as the lookup of "Fridge A" below shows, so the test
  // must stop here before the pointer is used.
  ASSERT_NE(who, nullptr);
  std::vector<std::string> rules;
  for (const LimitRule& rule : who->rules) rules.push_back(RuleText(rule));
  EXPECT_EQ(rules, (std::vector<std::string>{"alarm above 45 C consecutive 1h",
                                             "alarm above 30 C cumulative 10h",
                                             "alarm below -0.5 C consecutive 1h"}));
  EXPECT_EQ(FindPreset("Fridge A"), nullptr);
  for (const LimitProfile& preset : PresetProfiles()) {
    EXPECT_EQ(ProfileProblems(preset), std::vector<std::string>()) << preset.name;
    // Compares addresses, not contents. The lookup must return the element of the list itself, so
    // the list has to stay in one place between calls. Two presets whose names differ only in
    // letter case would fail here, since one of them could not be found.
    EXPECT_EQ(FindPreset(preset.name), &preset);
  }
}

TEST(LimitProfileTest, LimitsOfBeforeBecomeInstantAlarms) {
  const auto limits = [](std::optional<double> low, std::optional<double> high) {
    // Make returns a variant, and std::get throws if it does not hold limits, so the helper must
    // be given a pair that Make accepts. Fahrenheit shows that the unit is carried over without
    // conversion.
    return std::get<TemperatureLimits>(
        TemperatureLimits::Make(low, high, TemperatureUnit::Fahrenheit));
  };
  const auto texts = [](const LimitProfile& profile) {
    std::vector<std::string> rules;
    for (const LimitRule& rule : profile.rules) rules.push_back(RuleText(rule));
    return rules;
  };
  // The alarm for the upper limit comes first, although the low limit is the first argument.
  EXPECT_EQ(texts(ProfileFromLimits("x", limits(35.6, 46.4))),
            (std::vector<std::string>{"alarm above 46.4 F instant", "alarm below 35.6 F instant"}));
  // A limit that is not set gives no rule at all, rather than one with a threshold of zero.
  EXPECT_EQ(texts(ProfileFromLimits("x", limits(std::nullopt, 46.4))),
            (std::vector<std::string>{"alarm above 46.4 F instant"}));
  EXPECT_EQ(texts(ProfileFromLimits("x", limits(35.6, std::nullopt))),
            (std::vector<std::string>{"alarm below 35.6 F instant"}));
}

}  // namespace
}  // namespace tempovik
