// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/limit_profile_settings.h"

#include <algorithm>

#include "core/records/limits_settings.h"

namespace tempovik {
namespace {

// Keeps named profiles, and which logger uses which, in the settings file. A list section holds
// the profile names under numbered keys, each profile has a section with its rules under numbered
// keys, and another section maps a logger to a name. Loading reads these through NumberedValues
// and ParseRule and reports problems as text beside whatever could be used; saving checks
// everything first, then writes through WriteNumberedValues and ends with Commit.
// OwnProfileNameProblem guards both ways, since a name becomes part of a section's name.
constexpr std::size_t kLongestName = 60;
constexpr std::string_view kNamePunctuation = "-_.,()+";

std::string ListKey(std::size_t number) { return "Profile" + std::to_string(number); }
std::string RuleKey(std::size_t number) { return "Rule" + std::to_string(number); }

// The values of `key_of(1)`, `key_of(2)`, ... up to the first that is absent or empty.
template <typename KeyOf>
std::vector<std::string> NumberedValues(SettingsFile& settings, std::string_view section,
                                        KeyOf key_of) {
  std::vector<std::string> values;
  // Numbers start at 1 and must not have a gap: with Rule1 and Rule3 but no Rule2, only Rule1 is
  // returned.
  for (std::size_t number = 1;; ++number) {
    std::string value = settings.ReadString(section, key_of(number), "");
    if (value.empty()) return values;
    values.push_back(std::move(value));
  }
}

// Writes `values` under the numbered keys and empties those after them that held values
// before, so that the list ends where `values` do.
template <typename KeyOf>
void WriteNumberedValues(SettingsFile& settings, std::string_view section, KeyOf key_of,
                         const std::vector<std::string>& values) {
  // Counted before anything is written, as the old length is needed to end the list. With three
  // values before and two now, the loop runs three times and writes the third key empty, which is
  // where NumberedValues stops.
  const std::size_t before = NumberedValues(settings, section, key_of).size();
  for (std::size_t i = 0; i < std::max(before, values.size()); ++i) {
    settings.WriteString(section, key_of(i + 1), i < values.size() ? values[i] : "");
  }
}

// Gives the outcome in the form its callers return: an empty list when written, else one message
// with the path and the reason.
std::vector<std::string> Commit(SettingsFile& settings) {
  if (const std::optional<SettingsWriteFailure> failure = settings.Commit()) {
    return {"the settings could not be written to " + failure->path + ": " + failure->reason};
  }
  return {};
}

// The own profile of that name as its section gives it; the problems name the section.
LoggerProfile LoadOwnProfile(SettingsFile& settings, std::string_view name) {
  const std::string section = ProfileSection(name);
  const std::string where = "[" + section + "] ";
  LoggerProfile loaded;
  LimitProfile profile{std::string(name), {}};
  const std::vector<std::string> texts = NumberedValues(settings, section, RuleKey);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Result<LimitRule> rule = ParseRule(texts[i]);
    if (rule.ok()) {
      profile.rules.push_back(rule.value());
    } else {
      // `i` counts from 0 and the keys from 1, so the message names the key as it stands in the
      // file.
      loaded.problems.push_back(where + RuleKey(i + 1) + ": " + rule.error());
    }
  }
  // Reported here with an example line. As this fills the problems, the check below is skipped and
  // does not report the missing rules a second time.
  if (texts.empty()) {
    loaded.problems.push_back(where + "has no rules: the first is Rule1=, e.g. " +
                              RuleText(PresetProfiles().front().rules.front()));
  }
  // Only when every rule was read do positions in `profile` match the keys. If Rule1 had failed,
  // ProfileProblems would call Rule2 "rule 1".
  if (loaded.problems.empty()) {
    for (const std::string& problem : ProfileProblems(profile)) {
      loaded.problems.push_back(where + problem);
    }
  }
  // A profile is handed over only when it has no problem at all; callers can rely on `profile`
  // being empty otherwise.
  if (loaded.problems.empty()) loaded.profile = std::move(profile);
  return loaded;
}

}  // namespace

std::string ProfileSection(std::string_view name) { return "Profile " + std::string(name); }

std::string OwnProfileNameProblem(std::string_view name) {
  // Must come first: front() and back() below need at least one character.
  if (name.empty()) return "a profile needs a name";
  // Asked before the characters are checked, because a preset's name may hold ones refused below,
  // such as the slash in "WHO E006/TR07", and would then get a misleading message.
  if (FindPreset(name)) {
    return "\"" + std::string(name) + "\" is the name of a preset, which cannot be changed";
  }
  // size() counts bytes; 60 pass and 61 do not.
  if (name.size() > kLongestName) {
    return "the name \"" + std::string(name) + "\" is longer than " + std::to_string(kLongestName) +
           " characters";
  }
  // Brackets, equals signs and line breaks are among what this refuses, so a name cannot break the
  // section header it is written into. Each byte is checked, so letters beyond ASCII fail as well.
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           kNamePunctuation.find(c) != std::string_view::npos;
  });
  if (!plain || name.front() == ' ' || name.back() == ' ') {
    return "the name \"" + std::string(name) +
           "\" may hold only letters A to Z, digits, blanks between words and - _ . , ( ) +";
  }
  return {};
}

OwnProfiles LoadOwnProfiles(SettingsFile& settings) {
  OwnProfiles own;
  for (const std::string& name : NumberedValues(settings, kProfileListSection, ListKey)) {
    if (const std::string problem = OwnProfileNameProblem(name); !problem.empty()) {
      own.problems.push_back("[" + std::string(kProfileListSection) + "] " + problem);
      // A bad entry costs only itself; the profiles listed after it are still loaded.
      continue;
    }
    LoggerProfile loaded = LoadOwnProfile(settings, name);
    if (loaded.profile) own.profiles.push_back(std::move(*loaded.profile));
    own.problems.insert(own.problems.end(), loaded.problems.begin(), loaded.problems.end());
  }
  return own;
}

std::vector<std::string> SaveOwnProfiles(SettingsFile& settings,
                                         std::span<const LimitProfile> profiles) {
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const LimitProfile& profile = profiles[i];
    if (const std::string problem = OwnProfileNameProblem(profile.name); !problem.empty()) {
      problems.push_back(problem);
      continue;
    }
    // Looks only at the profiles before this one, so a clash is reported at the later of the two
    // and not twice. Names differing only in ASCII case clash, since the settings file would take
    // their sections for the same one.
    const bool repeated = std::any_of(
        profiles.begin(), profiles.begin() + static_cast<std::ptrdiff_t>(i),
        [&](const LimitProfile& earlier) { return SameProfileName(earlier.name, profile.name); });
    if (repeated) problems.push_back("two profiles are named \"" + profile.name + "\"");
    for (const std::string& problem : ProfileProblems(profile)) {
      problems.push_back(profile.name + ": " + problem);
    }
  }
  // Nothing has been written up to here, so one bad profile leaves the settings as they were for
  // all of them.
  if (!problems.empty()) return problems;

  std::vector<std::string> names;
  for (const LimitProfile& profile : profiles) {
    names.push_back(profile.name);
    std::vector<std::string> rules;
    // RuleText keeps the threshold to the last digit, so a rule saved and loaded again compares
    // equal.
    for (const LimitRule& rule : profile.rules) rules.push_back(RuleText(rule));
    WriteNumberedValues(settings, ProfileSection(profile.name), RuleKey, rules);
  }
  WriteNumberedValues(settings, kProfileListSection, ListKey, names);
  return Commit(settings);
}

LoggerProfile LoadLoggerProfile(SettingsFile& settings, std::string_view serial_number) {
  const std::string name = settings.ReadString(kProfilesSection, LimitsKey(serial_number), "");
  // No profile is assigned, so the logger's plain low and high limits serve as one. With neither
  // set, the result has no profile and no problems, which is not an error.
  if (name.empty()) {
    const TemperatureLimits limits = LoadLimits(settings, serial_number);
    if (!limits.AnySet()) return {};
    return {ProfileFromLimits("Limits of logger " + std::string(serial_number), limits), {}};
  }
  // Presets must be tried before the name check, which refuses every preset's name. The preset is
  // copied into the result.
  if (const LimitProfile* preset = FindPreset(name)) return {*preset, {}};
  if (const std::string problem = OwnProfileNameProblem(name); !problem.empty()) {
    return {std::nullopt, {"[" + std::string(kProfilesSection) + "] " + problem}};
  }
  LoggerProfile loaded = LoadOwnProfile(settings, name);
  if (!loaded.problems.empty()) {
    // Goes in front as a heading, so that the section's problems after it can be traced to the
    // logger they affect.
    loaded.problems.insert(loaded.problems.begin(), "the profile \"" + name + "\" of logger " +
                                                        std::string(serial_number) +
                                                        " cannot be used:");
  }
  return loaded;
}

std::vector<std::string> AssignProfile(SettingsFile& settings, std::string_view serial_number,
                                       std::string_view name) {
  // An empty name skips the search and is written as an empty value, which LoadLoggerProfile takes
  // as no assignment. For other names the search sees only profiles that loaded without problems,
  // so one with an unreadable rule cannot be assigned.
  if (!name.empty() && !FindPreset(name)) {
    const OwnProfiles own = LoadOwnProfiles(settings);
    const bool known = std::any_of(
        own.profiles.begin(), own.profiles.end(),
        [&](const LimitProfile& profile) { return SameProfileName(profile.name, name); });
    if (!known) return {"there is no profile named \"" + std::string(name) + "\""};
  }
  settings.WriteString(kProfilesSection, LimitsKey(serial_number), name);
  return Commit(settings);
}

}  // namespace tempovik
