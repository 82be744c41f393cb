// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/rule_excursions.h"

#include <algorithm>
#include <cmath>

#include "core/records/temperature_series.h"

namespace tempovik {
namespace {

// Checks records against a profile in two stages. ReadingsToCheck first drops and counts the
// records that cannot be judged, and the usual interval is taken from what remains. Then a fresh
// RuleCheck per rule walks the same readings: Extend adds a reading to the open excursion, Close
// ends it and decides whether the rule is now broken. The profile's verdict is the most severe of
// its rules'.
constexpr double kMillionths = 1e6;

// The records that can be checked, in the order given, with the unit of each.
struct CheckedReadings {
  // Both vectors have the same length, and units[i] belongs to samples[i]; add to them together.
  std::vector<Sample> samples;
  std::vector<TemperatureUnit> units;
};

// A record is counted under the first reason that applies, so the three counts and the checked
// readings add up to the number of records.
CheckedReadings ReadingsToCheck(std::span<const ArchivedRecord> records, ProfileOutcome& outcome) {
  CheckedReadings readings;
  readings.samples.reserve(records.size());
  readings.units.reserve(records.size());
  for (const ArchivedRecord& record : records) {
    if (!record.timestamp || !IsValid(*record.timestamp)) {
      ++outcome.without_timestamp;
      continue;
    }
    if (!record.temperature || !std::isfinite(*record.temperature)) {
      ++outcome.without_temperature;
      continue;
    }
    const std::optional<TemperatureUnit> unit = UnitFromLetter(record.unit);
    if (!unit) {
      ++outcome.without_unit;
      continue;
    }
    readings.samples.push_back(Sample{SecondsSinceEpoch(*record.timestamp), *record.temperature});
    readings.units.push_back(*unit);
  }
  return readings;
}

Verdict VerdictOf(RuleLevel level) {
  switch (level) {
    case RuleLevel::Warning:
      return Verdict::Warning;
    case RuleLevel::Alarm:
      return Verdict::Alarm;
  }
  // Reached only by a value outside the enumerators, which counts as the more severe level.
  return Verdict::Alarm;
}

// Walks the readings beyond one rule's threshold, gathering its excursions and deciding
// when it is broken.
class RuleCheck {
 public:
  // The rule is held by reference and must outlive the check. For "below 2.0" the sign is -1 and
  // the signed threshold -2.0: a reading of 1.5 gives -1.5 > -2.0 and is beyond, while 2.0 itself
  // is not.
  explicit RuleCheck(const LimitRule& rule) : rule_(rule) {
    // Comparing `sign * value > sign * threshold` serves both directions with one test.
    sign_ = rule.direction == RuleDirection::Above ? 1.0 : -1.0;
    signed_celsius_ = sign_ * ThresholdIn(rule, TemperatureUnit::Celsius);
    signed_fahrenheit_ = sign_ * ThresholdIn(rule, TemperatureUnit::Fahrenheit);
  }

  RuleOutcome Run(const CheckedReadings& readings, std::optional<std::int64_t> interval) {
    const std::vector<Sample>& samples = readings.samples;
    const std::int64_t usual_interval = interval.value_or(0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const bool has_next = i + 1 < samples.size();
      const std::int64_t spacing = has_next ? samples[i + 1].seconds - samples[i].seconds : 0;
      // Always true for the last reading, so no excursion is still open when the loop ends.
      const bool run_ends = !has_next || spacing < 0 || IsGap(spacing, interval);
      const TemperatureUnit unit = readings.units[i];
      const double signed_threshold =
          unit == TemperatureUnit::Celsius ? signed_celsius_ : signed_fahrenheit_;
      if (sign_ * samples[i].value > signed_threshold) {
        Extend(samples[i], unit, run_ends ? usual_interval : spacing);
        if (run_ends) Close();
      } else if (open_) {
        Close();
      }
    }
    // The outcome is moved out, so Run serves once per object.
    return std::move(outcome_);
  }

 private:
  void Extend(const Sample& sample, TemperatureUnit unit, std::int64_t stands_for) {
    // Only the reported extreme is converted; the test against the threshold used the reading's
    // own unit. Rounding to millionths removes the noise that the way through kelvin leaves in the
    // last digits.
    const double value =
        unit == rule_.unit
            ? sample.value
            : std::round(FromKelvin(ToKelvin(sample.value, unit), rule_.unit) * kMillionths) /
                  kMillionths;
    if (!open_) {
      open_ = true;
      start_ = sample.seconds;
      current_ = RuleExcursion{};
      current_.extreme = value;
    }
    current_.duration_seconds += stands_for;
    if (sign_ * value > sign_ * current_.extreme) current_.extreme = value;
    ++current_.records;
  }

  void Close() {
    open_ = false;
    current_.start = FromSecondsSinceEpoch(start_);
    current_.end = FromSecondsSinceEpoch(start_ + current_.duration_seconds);
    current_.counted_seconds =
        std::max<std::int64_t>(0, current_.duration_seconds - rule_.delay_seconds);
    const std::int64_t counted_before = outcome_.counted_seconds;
    std::optional<std::int64_t> broken_after;  // from the excursion's start
    switch (rule_.kind) {
      case RuleKind::Instant:
      case RuleKind::Consecutive:
        // An instant rule is a consecutive one without duration: any excursion that has
        // lasted the delay breaks it, one of no known time too when there is no delay.
        outcome_.counted_seconds = std::max(counted_before, current_.counted_seconds);
        // The full duration is compared, not the counted time: that is clamped to 0 for an
        // excursion shorter than the delay and would already meet a duration of 0.
        if (current_.duration_seconds >= rule_.delay_seconds + rule_.duration_seconds) {
          broken_after = rule_.delay_seconds + rule_.duration_seconds;
        }
        break;
      case RuleKind::Cumulative:
        outcome_.counted_seconds += current_.counted_seconds;
        if (outcome_.counted_seconds >= rule_.duration_seconds) {
          // The delay passes first, then what was still lacking. With a delay of 600 s, a duration
          // of 3,600 s and 3,000 s counted before, an excursion of 1,800 s adds 1,200 s and breaks
          // the rule 1,200 s after its start.
          broken_after = rule_.delay_seconds + (rule_.duration_seconds - counted_before);
        }
        break;
    }
    // Later excursions still add to the counted time, but the first break keeps its moment.
    if (broken_after && !outcome_.broken_at) {
      outcome_.broken_at = FromSecondsSinceEpoch(start_ + *broken_after);
      outcome_.verdict = VerdictOf(rule_.level);
    }
    outcome_.excursions.push_back(current_);
  }

  const LimitRule& rule_;
  double sign_ = 1.0;
  double signed_celsius_ = 0.0;
  double signed_fahrenheit_ = 0.0;
  RuleOutcome outcome_;
  bool open_ = false;
  std::int64_t start_ = 0;
  RuleExcursion current_;
};

}  // namespace

ProfileOutcome CheckProfile(std::span<const ArchivedRecord> records, const LimitProfile& profile) {
  ProfileOutcome outcome;
  const CheckedReadings readings = ReadingsToCheck(records, outcome);
  outcome.records_checked = static_cast<std::int64_t>(readings.samples.size());
  outcome.interval_seconds = LoggingInterval(readings.samples);
  outcome.rules.reserve(profile.rules.size());
  for (const LimitRule& rule : profile.rules) {
    outcome.rules.push_back(RuleCheck(rule).Run(readings, outcome.interval_seconds));
    // std::max relies on Verdict being declared in rising severity.
    outcome.verdict = std::max(outcome.verdict, outcome.rules.back().verdict);
  }
  return outcome;
}

}  // namespace tempovik
