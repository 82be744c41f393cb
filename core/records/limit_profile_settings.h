// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/settings_file.h"
#include "core/records/limit_profile.h"

namespace tempovik {

// The limit profiles of one's own and which profile each logger is checked against, kept in
// the settings file:
//
//   [Profiles]
//   417=Fridge A
//   5120=WHO E006/TR07
//
//   [Profile list]
//   Profile1=Fridge A
//
//   [Profile Fridge A]
//   Rule1=alarm above 8 C instant delay 15min
//   Rule2=warning above 7 C consecutive 30min
//   Rule3=alarm below 2 C instant
//
// [Profiles] names each logger's profile under the logger's key (LimitsKey), a preset or
// one of one's own; [Profile list] names one's own profiles, each of whose rules are in a
// section of its own in the form RuleText gives, numbered from 1. The settings file cannot
// list its sections or keys, hence the numbered keys, each list ending at the first key
// that is absent or empty.
inline constexpr std::string_view kProfilesSection = "Profiles";
inline constexpr std::string_view kProfileListSection = "Profile list";

// The section of an own profile's rules: "Profile Fridge A".
std::string ProfileSection(std::string_view name);

// Why `name` cannot name a profile of one's own; empty when it can. Such a name is 1 to 60
// ASCII letters, digits, blanks (not at either end) and - _ . , ( ) +, so that it reads the
// same in a section's brackets, and differs from every preset's.
std::string OwnProfileNameProblem(std::string_view name);

// One's own profiles that read; each that does not is left out and named in `problems`,
// e.g. `[Profile Fridge A] Rule2: "abov" is neither above nor below`.
struct OwnProfiles {
  std::vector<LimitProfile> profiles;  // in the order of [Profile list]
  std::vector<std::string> problems;
};
OwnProfiles LoadOwnProfiles(SettingsFile& settings);

// Keeps `profiles` as one's own in place of those kept before, and writes the settings file
// at once. Nothing is written when any of them cannot be used. Returns what stopped it,
// one message per problem (names, rules, or the file that could not be written); none when
// it was written.
std::vector<std::string> SaveOwnProfiles(SettingsFile& settings,
                                         std::span<const LimitProfile> profiles);

// The profile a logger's records are checked against.
struct LoggerProfile {
  // The profile [Profiles] assigns; without one, the limits of [Limits] as a profile of
  // instant alarms named "Limits of logger 417"; none when neither is set or the assigned
  // profile cannot be used.
  std::optional<LimitProfile> profile;
  // Why the assigned profile cannot be used; a logger with problems is checked against
  // nothing, rather than against rules other than the ones chosen.
  std::vector<std::string> problems;
};
LoggerProfile LoadLoggerProfile(SettingsFile& settings, std::string_view serial_number);

// Assigns the preset or own profile named `name` to the logger and writes the settings file
// at once; an empty name takes the assignment away, and the logger's [Limits] apply again.
// Returns what stopped it; none when it was written.
std::vector<std::string> AssignProfile(SettingsFile& settings, std::string_view serial_number,
                                       std::string_view name);

}  // namespace tempovik
