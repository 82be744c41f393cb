// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/limit_profile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace tempovik {
namespace {

// Turns temperature limit rules into text and back, checks them and holds the presets. ParseRule
// splits a line with Words and matches each word through FromWord against the same LevelWord,
// DirectionWord, UnitLetter and KindWord functions that RuleText writes with, so what one writes
// the other reads. TimesProblem judges a single rule's times for both ParseRule and
// ProfileProblems; the latter adds the checks that need the whole profile. Apart from the preset
// list, which is built once and then only read, nothing here is kept between calls.
constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerDay = 86400;
// Ten years: longer than any logger runs, and far from overflowing when added up.
constexpr std::int64_t kLongestDurationSeconds = 3650 * kSecondsPerDay;

struct DurationUnit {
  std::string_view suffix;
  std::int64_t seconds;
};
// Largest first, so that DurationText takes the first that divides.
constexpr std::array<DurationUnit, 4> kDurationUnits = {{
    {"d", kSecondsPerDay},
    {"h", kSecondsPerHour},
    {"min", kSecondsPerMinute},
    {"s", 1},
}};

// Changes only A to Z, whatever the locale, and accepts negative chars, which std::tolower must
// not be given.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because this form of std::equal takes no end for the second range
// and would read past a shorter `b`.
bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// The words are views into `text`, so they are valid only as long as the caller's characters are.
// A run of blanks gives no empty word, and an empty or blank text gives no words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // After the last word there is no blank and the search gives npos; the smaller of the two is
    // then the end of the text.
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

std::string Quoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

std::string NumberText(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return {text.data(), result.ptr};
}

std::string_view UnitLetter(TemperatureUnit unit) {
  switch (unit) {
    case TemperatureUnit::Celsius:
      return "C";
    case TemperatureUnit::Fahrenheit:
      return "F";
  }
  // Reached only by a value that is none of the enumerators. As the switch has no default, a
  // compiler can still warn when a new enumerator is not handled; the word functions below do the
  // same.
  return "C";
}

std::string_view LevelWord(RuleLevel level) {
  switch (level) {
    case RuleLevel::Warning:
      return "warning";
    case RuleLevel::Alarm:
      return "alarm";
  }
  return "alarm";
}

std::string_view DirectionWord(RuleDirection direction) {
  switch (direction) {
    case RuleDirection::Above:
      return "above";
    case RuleDirection::Below:
      return "below";
  }
  return "above";
}

std::string_view KindWord(RuleKind kind) {
  switch (kind) {
    case RuleKind::Instant:
      return "instant";
    case RuleKind::Consecutive:
      return "consecutive";
    case RuleKind::Cumulative:
      return "cumulative";
  }
  return "instant";
}

// The value among `choices` that `word` names, the words being what `name` gives them.
template <typename Enum, std::size_t N, typename Name>
std::optional<Enum> FromWord(std::string_view word, const std::array<Enum, N>& choices, Name name) {
  // The words come from `name` but the candidates from `choices`: a new enumerator is not read
  // until the caller's array lists it too.
  for (const Enum choice : choices) {
    if (SameWord(word, name(choice))) return choice;
  }
  return std::nullopt;
}

// "warning above 9 C": a rule's threshold as a message names it.
std::string ThresholdPhrase(const LimitRule& rule) {
  return std::string(LevelWord(rule.level)) + " " + std::string(DirectionWord(rule.direction)) +
         " " + NumberText(rule.threshold) + " " + std::string(UnitLetter(rule.unit));
}

// What is wrong with the rule's times; empty when nothing.
std::string TimesProblem(const LimitRule& rule) {
  // The delay is judged first, for every kind, and only the first problem found is returned. Both
  // ends are allowed: 0s means no delay.
  if (rule.delay_seconds < 0 || rule.delay_seconds > kLongestDurationSeconds) {
    return "the delay must lie between 0s and " + DurationText(kLongestDurationSeconds);
  }
  if (rule.kind == RuleKind::Instant) {
    if (rule.duration_seconds != 0) {
      return "an instant rule has no duration; a delay says how long an excursion may last";
    }
    return {};
  }
  if (rule.duration_seconds <= 0 || rule.duration_seconds > kLongestDurationSeconds) {
    return "a " + std::string(KindWord(rule.kind)) + " rule needs a duration between 1s and " +
           DurationText(kLongestDurationSeconds);
  }
  return {};
}

// Whether `warning` lies beyond `alarm` of the same direction, compared in °C.
bool LiesBeyond(const LimitRule& warning, const LimitRule& alarm) {
  // Both thresholds go through Celsius because the rules may use different units. The comparison
  // is strict, so equal thresholds do not lie beyond each other: a warning above 46.4 F beside an
  // alarm above 8 C compares 8 with 8 and is accepted.
  const double warning_celsius = ThresholdIn(warning, TemperatureUnit::Celsius);
  const double alarm_celsius = ThresholdIn(alarm, TemperatureUnit::Celsius);
  return warning.direction == RuleDirection::Above ? warning_celsius > alarm_celsius
                                                   : warning_celsius < alarm_celsius;
}

// A warning must not lie beyond every alarm of its direction; empty when it does not. Of
// several alarms the innermost is named, the one it would have to come before.
std::string WarningProblem(const LimitRule& warning, const std::vector<LimitRule>& rules) {
  const LimitRule* innermost = nullptr;
  for (const LimitRule& alarm : rules) {
    if (alarm.level != RuleLevel::Alarm || alarm.direction != warning.direction) continue;
    // One alarm that the warning does not lie beyond is enough. A warning above 9 C with alarms
    // above 8 C and 10 C passes, since it still comes before the one at 10.
    if (!LiesBeyond(warning, alarm)) return {};
    // For a warning above 12 C with alarms above 10 C and 8 C, the first is taken, then replaced
    // because 10 lies beyond 8, so the message names 8.
    if (!innermost || LiesBeyond(*innermost, alarm)) innermost = &alarm;
  }
  if (!innermost) return {};
  return "the " + ThresholdPhrase(warning) + " lies beyond the " + ThresholdPhrase(*innermost) +
         ": a warning must come before its alarm";
}

constexpr double kMillionths = 1e6;

}  // namespace

const std::vector<LimitProfile>& PresetProfiles() {
  constexpr auto kAbove = RuleDirection::Above;
  constexpr auto kBelow = RuleDirection::Below;
  constexpr auto kCelsius = TemperatureUnit::Celsius;
  constexpr auto kAlarm = RuleLevel::Alarm;
  // The values follow the order of LimitRule's fields; the two zeros are the duration and the
  // delay. Changing the order of the fields means changing these lists as well.
  const auto instant_alarm = [&](RuleDirection direction, double threshold) {
    return LimitRule{kAlarm, direction, threshold, kCelsius, RuleKind::Instant, 0, 0};
  };
  // Built on the first call and kept until the program ends, so the reference returned here and
  // the pointers from FindPreset stay valid. LoadOwnProfile quotes the first rule of the first
  // preset as its example, so that preset must be there and have a rule.
  static const std::vector<LimitProfile> presets = {
      // The WHO's limits for temperature indicators that travel with vaccine shipments.
      {"WHO E006/TR07",
       {
           {kAlarm, kAbove, 45.0, kCelsius, RuleKind::Consecutive, kSecondsPerHour, 0},
           {kAlarm, kAbove, 30.0, kCelsius, RuleKind::Cumulative, 10 * kSecondsPerHour, 0},
           {kAlarm, kBelow, -0.5, kCelsius, RuleKind::Consecutive, kSecondsPerHour, 0},
       }},
      // The three storage bands below are each an instant alarm at either edge, without a
      // delay: storage guidance for these bands names no allowance of time outside them,
      // so any reading beyond is reported, and a lab that allows some copies the preset
      // and adds its delay or its warnings.
      {"Refrigerated 2-8 C", {instant_alarm(kAbove, 8.0), instant_alarm(kBelow, 2.0)}},
      {"Controlled room 15-25 C", {instant_alarm(kAbove, 25.0), instant_alarm(kBelow, 15.0)}},
      {"Frozen -25 to -15 C", {instant_alarm(kAbove, -15.0), instant_alarm(kBelow, -25.0)}},
  };
  return presets;
}

bool SameProfileName(std::string_view a, std::string_view b) { return SameWord(a, b); }

const LimitProfile* FindPreset(std::string_view name) {
  const std::vector<LimitProfile>& presets = PresetProfiles();
  const auto found = std::find_if(presets.begin(), presets.end(), [&](const LimitProfile& preset) {
    return SameProfileName(preset.name, name);
  });
  return found == presets.end() ? nullptr : &*found;
}

double ThresholdIn(const LimitRule& rule, TemperatureUnit unit) {
  // In its own unit the threshold comes back as stored, without the rounding below.
  if (unit == rule.unit) return rule.threshold;
  // Rounded to a millionth of a degree, far below what a logger shows, so that 8 °C is
  // 46.4 °F exactly and a reading of 46.4 °F is at the threshold, not beyond it.
  const double converted = FromKelvin(ToKelvin(rule.threshold, rule.unit), unit);
  // Scaling to a whole number and dividing back gives the double nearest the decimal: 46.4 becomes
  // 46400000, and divided by 1e6 it equals the 46.4 that parsing the text "46.4" gives.
  return std::round(converted * kMillionths) / kMillionths;
}

std::vector<std::string> ProfileProblems(const LimitProfile& profile) {
  std::vector<std::string> problems;
  if (profile.rules.empty()) problems.push_back("the profile has no rules");
  for (std::size_t i = 0; i < profile.rules.size(); ++i) {
    const LimitRule& rule = profile.rules[i];
    const std::string rule_name = "rule " + std::to_string(i + 1) + ": ";
    if (!std::isfinite(rule.threshold)) {
      problems.push_back(rule_name + "the threshold is not a number");
      // The remaining checks are skipped for this rule, as a threshold that is infinite or not a
      // number cannot be placed before or beyond another.
      continue;
    }
    if (const std::string times = TimesProblem(rule); !times.empty()) {
      problems.push_back(rule_name + times);
    }
    // Only warnings are compared with alarms, so a misplaced pair is reported once, under the
    // warning's number.
    if (rule.level == RuleLevel::Warning) {
      if (const std::string beyond = WarningProblem(rule, profile.rules); !beyond.empty()) {
        problems.push_back(rule_name + beyond);
      }
    }
  }
  return problems;
}

std::string RuleText(const LimitRule& rule) {
  std::string text = ThresholdPhrase(rule) + " " + std::string(KindWord(rule.kind));
  // An instant rule's duration is never written, since ParseRule would refuse the extra word. A
  // delay of 0 is left out and reads back as the default 0.
  if (rule.kind != RuleKind::Instant) text += " " + DurationText(rule.duration_seconds);
  if (rule.delay_seconds != 0) text += " delay " + DurationText(rule.delay_seconds);
  return text;
}

// Reads by position and stops at the first word that does not fit, so there is one message at
// most. In "alarm below 2 C consecutive 1h delay 15min" the first five words are fixed, `next`
// goes from 5 to 6 after the duration and to 8 after the delay, which is the number of words, so
// nothing is left over.
Result<LimitRule> ParseRule(std::string_view text) {
  using Failed = Result<LimitRule>;
  const std::vector<std::string_view> words = Words(text);
  constexpr std::string_view kForm = "write it as: level direction threshold unit kind";
  if (words.size() < 5) return Failed::Failed("too few words; " + std::string(kForm));

  LimitRule rule;
  const auto level =
      FromWord(words[0], std::array{RuleLevel::Warning, RuleLevel::Alarm}, LevelWord);
  if (!level) return Failed::Failed(Quoted(words[0]) + " is neither alarm nor warning");
  rule.level = *level;

  const auto direction =
      FromWord(words[1], std::array{RuleDirection::Above, RuleDirection::Below}, DirectionWord);
  if (!direction) return Failed::Failed(Quoted(words[1]) + " is neither above nor below");
  rule.direction = *direction;

  const std::string_view number = words[2];
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), rule.threshold);
  // from_chars stops at the first character it cannot use, so "8,5" would read as 8 if `end` were
  // not checked. It also accepts "inf" and "nan", which the finite check turns away.
  if (error != std::errc() || end != number.data() + number.size() ||
      !std::isfinite(rule.threshold)) {
    return Failed::Failed(Quoted(number) + " is not a temperature such as 8 or -0.5");
  }

  const auto unit = FromWord(
      words[3], std::array{TemperatureUnit::Celsius, TemperatureUnit::Fahrenheit}, UnitLetter);
  if (!unit) return Failed::Failed(Quoted(words[3]) + " is neither C nor F");
  rule.unit = *unit;

  const auto kind =
      FromWord(words[4], std::array{RuleKind::Instant, RuleKind::Consecutive, RuleKind::Cumulative},
               KindWord);
  if (!kind) {
    return Failed::Failed(Quoted(words[4]) + " is none of instant, consecutive and cumulative");
  }
  rule.kind = *kind;

  std::size_t next = 5;
  if (rule.kind != RuleKind::Instant) {
    if (next >= words.size()) {
      return Failed::Failed("a " + std::string(words[4]) + " rule needs a duration, such as 1h");
    }
    const Result<std::int64_t> duration = ParseDuration(words[next]);
    if (!duration.ok()) return Failed::Failed(duration.error());
    rule.duration_seconds = duration.value();
    ++next;
  }
  if (next < words.size() && SameWord(words[next], "delay")) {
    if (next + 1 >= words.size())
      return Failed::Failed("the delay needs a duration, such as 15min");
    const Result<std::int64_t> delay = ParseDuration(words[next + 1]);
    if (!delay.ok()) return Failed::Failed(delay.error());
    rule.delay_seconds = delay.value();
    next += 2;
  }
  // Whatever was not consumed is an error instead of being ignored: "alarm above 8 C instant 1h"
  // fails at "1h", because an instant rule takes no duration.
  if (next < words.size()) {
    return Failed::Failed(Quoted(words[next]) + " is not understood after " +
                          Quoted(words[next - 1]));
  }
  // ParseDuration accepts "0s", which is fine as a delay but not as the duration of a consecutive
  // or cumulative rule; that is caught here, once the kind and both times are known.
  if (const std::string times = TimesProblem(rule); !times.empty()) return Failed::Failed(times);
  return rule;
}

// Splits at the first character that is not a digit: "90min" gives "90" and "min". A sign or a
// fraction is refused by this split, as "-5s" has no leading digits and "1.5h" leaves the suffix
// ".5h", which is no unit.
Result<std::int64_t> ParseDuration(std::string_view text) {
  using Failed = Result<std::int64_t>;
  const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
  const std::string_view number = text.substr(0, digits);
  const std::string_view suffix = text.substr(digits);
  const auto unit = std::find_if(
      kDurationUnits.begin(), kDurationUnits.end(),
      [&](const DurationUnit& candidate) { return SameWord(suffix, candidate.suffix); });
  // Must come before the general check: an empty suffix matches no unit either, and the message
  // that suggests the units would never be given.
  if (!number.empty() && suffix.empty()) {
    return Failed::Failed(Quoted(text) + " has no unit: write " + std::string(number) + "s, " +
                          std::string(number) + "min, " + std::string(number) + "h or " +
                          std::string(number) + "d");
  }
  if (number.empty() || unit == kDurationUnits.end()) {
    return Failed::Failed(Quoted(text) +
                          " is not a duration: write a whole number and its unit, such as 1h, "
                          "90min or 30s (d, h, min, s)");
  }
  std::int64_t count = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
  // Dividing the limit avoids multiplying a count that could overflow. For days the bound is 3650,
  // so "3650d" passes and "3651d" does not. Digits too many for 64 bits make from_chars fail and
  // get the same message. `unit` can be dereferenced because the check above has ruled out the
  // end.
  if (error != std::errc() || end != number.data() + number.size() ||
      count > kLongestDurationSeconds / unit->seconds) {
    return Failed::Failed(Quoted(text) + " is longer than " +
                          DurationText(kLongestDurationSeconds));
  }
  return count * unit->seconds;
}

std::string DurationText(std::int64_t seconds) {
  for (const DurationUnit& unit : kDurationUnits) {
    // Zero is divisible by every unit and would come out as "0d", so it is left to the last line,
    // which gives "0s". For 93600, days leave a remainder and hours do not, which gives "26h".
    if (seconds != 0 && seconds % unit.seconds == 0) {
      return std::to_string(seconds / unit.seconds) + std::string(unit.suffix);
    }
  }
  return std::to_string(seconds) + "s";
}

LimitProfile ProfileFromLimits(std::string name, const TemperatureLimits& limits) {
  LimitProfile profile{std::move(name), {}};
  const auto instant_alarm = [&](RuleDirection direction, double threshold) {
    return LimitRule{RuleLevel::Alarm,  direction, threshold, limits.Unit(),
                     RuleKind::Instant, 0,         0};
  };
  // The rules keep the limits' own unit, so nothing is converted or rounded. With neither limit
  // set the profile has no rules, which ProfileProblems refuses; LoadLoggerProfile therefore asks
  // AnySet first.
  if (limits.High()) profile.rules.push_back(instant_alarm(RuleDirection::Above, *limits.High()));
  if (limits.Low()) profile.rules.push_back(instant_alarm(RuleDirection::Below, *limits.Low()));
  return profile;
}

}  // namespace tempovik
