// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/result.h"
#include "core/records/temperature_limits.h"

namespace tempovik {

// What a rule's verdict is when it is broken: a warning asks for a look, an alarm says the
// goods may be spoilt.
enum class RuleLevel { Warning, Alarm };

// Which side of the threshold is beyond it. A reading exactly at the threshold is within.
enum class RuleDirection { Above, Below };

// How time beyond the threshold breaks the rule:
//   Instant      any excursion, once it has lasted the delay;
//   Consecutive  one excursion lasting at least the duration after its delay;
//   Cumulative   the excursions' times after their delays adding up to the duration.
enum class RuleKind { Instant, Consecutive, Cumulative };

// One rule of the kind that labs and shipping standards write: "alarm when above 45 °C for
// one hour without a break".
struct LimitRule {
  RuleLevel level = RuleLevel::Alarm;
  RuleDirection direction = RuleDirection::Above;
  double threshold = 0.0;
  TemperatureUnit unit = TemperatureUnit::Celsius;
  RuleKind kind = RuleKind::Instant;
  std::int64_t duration_seconds = 0;  // 0 for an instant rule, which has none
  // Time beyond at the start of each excursion that does not count: a door opened for a
  // minute is not an excursion of the goods.
  std::int64_t delay_seconds = 0;

  friend bool operator==(const LimitRule&, const LimitRule&) = default;
};

// A named set of rules, assigned to a logger: all of them are checked, each on its own.
struct LimitProfile {
  std::string name;
  std::vector<LimitRule> rules;

  friend bool operator==(const LimitProfile&, const LimitProfile&) = default;
};

// The profiles that ship with the program. They cannot be changed; a copy under a name of
// one's own can (see limit_profile_settings.h).
const std::vector<LimitProfile>& PresetProfiles();

// The preset of that name, or null. Names match without regard to ASCII letter case, as
// the settings file's sections do.
const LimitProfile* FindPreset(std::string_view name);
bool SameProfileName(std::string_view a, std::string_view b);

// Why the profile cannot be used, one message per problem, each naming the rule by its
// number from 1; none when it can. Besides what ParseRule refuses: a profile without rules,
// and a warning beyond every alarm of its direction (a warning must come before its alarm:
// a warning above 9 °C beside an alarm above 8 °C would never warn first).
std::vector<std::string> ProfileProblems(const LimitProfile& profile);

// The rule's threshold in `unit`, rounded to a millionth of a degree when converted.
double ThresholdIn(const LimitRule& rule, TemperatureUnit unit);

// A rule as one line of words, the form the settings file keeps and ParseRule reads:
//
//   level direction threshold unit kind [duration] [delay duration]
//
//   alarm above 45 C consecutive 1h
//   alarm above 30 C cumulative 10h
//   warning below 2.5 C instant delay 15min
//
// Words are separated by blanks and read without regard to ASCII letter case; the
// threshold is written with a decimal point.
std::string RuleText(const LimitRule& rule);
Result<LimitRule> ParseRule(std::string_view text);

// A duration as a whole number and its unit: "30s", "90min", "10h", "2d". A number alone
// is refused, since nothing would say whether 90 means seconds or minutes.
Result<std::int64_t> ParseDuration(std::string_view text);
// The largest unit that gives a whole number: 5400 is "90min", 3600 is "1h".
std::string DurationText(std::int64_t seconds);

// The low and high limits of before, as a profile of instant alarms at them; no rule for a
// limit not set.
LimitProfile ProfileFromLimits(std::string name, const TemperatureLimits& limits);

}  // namespace tempovik
