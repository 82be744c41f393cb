// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/records_text.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "core/dialogue/text.h"

namespace tempovik {
namespace {

// Turns figures, moments and durations into display text, and builds the longer texts from these
// pieces. FormatTemperature, FormatMoment and FormatDuration each settle one notation, and the
// texts for limits, statistics and excursions go through them, so a change there shows in all of
// those. Nothing is kept between calls.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// Pads to at least two digits and never cuts: 5 gives "05", 123 stays "123". The buffer holds any
// 64-bit value with its sign.
std::string TwoDigits(std::int64_t value) {
  std::array<char, 24> text{};
  std::snprintf(text.data(), text.size(), "%02lld", static_cast<long long>(value));
  return text.data();
}

std::string Records(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

std::string CountAndTime(std::int64_t records, std::int64_t seconds) {
  return Records(records) + ", " + FormatDuration(seconds);
}

}  // namespace

std::string UnitSymbol(std::string_view unit_letter) {
  if (unit_letter == "C") return "\u00B0C";
  if (unit_letter == "F") return "\u00B0F";
  // An empty unit stays empty here, and FormatTemperature then leaves out the space as well.
  return Latin1ToUtf8(unit_letter);
}

std::string FormatTemperature(double value, std::string_view unit_letter, int decimals) {
  // to_chars, not printf: the toolkit sets the C locale from the desktop, and the figures
  // are to read the same everywhere.
  std::array<char, 64> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                    std::chars_format::fixed, decimals);
  std::string shown(text.data(), result.ptr);
  // Text made only of '-', '0' and '.' is a zero after rounding, and its sign is dropped: -0.04
  // with one decimal comes out as "-0.0" and is shown as "0.0". The comparison yields 1 or 0, the
  // number of characters to skip.
  if (shown.find_first_not_of("-0.") == std::string::npos) shown = shown.substr(shown[0] == '-');
  const std::string unit = UnitSymbol(unit_letter);
  return unit.empty() ? shown : shown + " " + unit;
}

std::string FormatMoment(const LocalDateTime& time) {
  std::string text = ToIsoMinutes(time);
  const std::size_t separator = text.find('T');
  if (separator != std::string::npos) text[separator] = ' ';
  return text;
}

// The two largest units in use decide the form, and from an hour on the seconds are cut off, not
// rounded: 3,659 s gives "1 h 00 min". With days, hours and minutes are both shown even when zero,
// so 86,400 s gives "1 d 00 h 00 min".
std::string FormatDuration(std::int64_t seconds) {
  // Negative values end here too and are shown as plain seconds, so callers with a signed
  // difference pass its absolute value.
  if (seconds < kMinute) return std::to_string(seconds) + " s";
  const std::int64_t days = seconds / kDay;
  const std::int64_t hours = seconds % kDay / kHour;
  const std::int64_t minutes = seconds % kHour / kMinute;
  if (days > 0) {
    return std::to_string(days) + " d " + TwoDigits(hours) + " h " + TwoDigits(minutes) + " min";
  }
  if (hours > 0) return std::to_string(hours) + " h " + TwoDigits(minutes) + " min";
  const std::int64_t rest = seconds % kMinute;
  return std::to_string(minutes) + " min" + (rest > 0 ? " " + TwoDigits(rest) + " s" : "");
}

std::string ClockDifferenceText(std::optional<std::int64_t> logger_minus_computer_seconds) {
  if (!logger_minus_computer_seconds) return "not known";
  const std::int64_t difference = *logger_minus_computer_seconds;
  if (difference == 0) return "same as the computer";
  // The sign goes into the wording only: -432 gives "logger 7 min 12 s behind the computer".
  return "logger " + FormatDuration(std::llabs(difference)) +
         (difference < 0 ? " behind the computer" : " ahead of the computer");
}

std::string LimitsText(const TemperatureLimits& limits) {
  // The values are shown in the unit the limits are held in, without conversion to that of a
  // series.
  const std::string_view unit = limits.Unit() == TemperatureUnit::Celsius ? "C" : "F";
  if (limits.Low() && limits.High()) {
    return "Low " + FormatTemperature(*limits.Low(), unit) + ", high " +
           FormatTemperature(*limits.High(), unit);
  }
  if (limits.Low()) return "Low " + FormatTemperature(*limits.Low(), unit);
  if (limits.High()) return "High " + FormatTemperature(*limits.High(), unit);
  return "None set";
}

std::string LeftOutText(const SeriesByUnit& split) {
  const std::int64_t total = split.without_timestamp + split.without_temperature;
  if (total == 0) return "";
  std::string text = Records(total) + " left out:";
  if (split.without_timestamp > 0) {
    text += " " + std::to_string(split.without_timestamp) + " without a timestamp";
  }
  if (split.without_temperature > 0) {
    // The comma belongs between the two reasons, so it is set only when the first one was written.
    if (split.without_timestamp > 0) text += ",";
    text += " " + std::to_string(split.without_temperature) + " without a temperature";
  }
  return text;
}

// The amounts come from `statistics`; `limits` only decides which of the two limit rows appear.
// Pass the limits the statistics were computed with, or rows and amounts will not match.
std::vector<StatisticsRow> StatisticsRows(const SeriesStatistics& statistics,
                                          const TemperatureLimits& limits) {
  const std::string& unit = statistics.unit;
  const auto at = [&](const TimedValue& reading) {
    return FormatTemperature(reading.value, unit) + " at " + FormatMoment(reading.time);
  };
  std::vector<StatisticsRow> rows = {
      {"Records", std::to_string(statistics.record_count)},
      {"First", FormatMoment(statistics.first)},
      {"Last", FormatMoment(statistics.last)},
      {"Interval",
       statistics.interval_seconds ? FormatDuration(*statistics.interval_seconds) : "not known"},
      {"Minimum", at(statistics.minimum)},
      {"Maximum", at(statistics.maximum)},
      {"Mean", FormatTemperature(statistics.mean, unit, 2)},
      {"Standard deviation", FormatTemperature(statistics.standard_deviation, unit, 2)},
      {"Mean kinetic temperature",
       statistics.mean_kinetic_temperature
           ? FormatTemperature(*statistics.mean_kinetic_temperature, unit, 2)
           : "not available"},
  };
  // ComputeStatistics leaves the totals empty when no limit is set or the series' unit is unknown,
  // and the table then ends with the mean kinetic temperature.
  if (!statistics.limits) return rows;
  const LimitTotals& totals = *statistics.limits;
  if (limits.Low()) {
    rows.push_back({"Below low limit", CountAndTime(totals.records_below, totals.seconds_below)});
  }
  if (limits.High()) {
    rows.push_back({"Above high limit", CountAndTime(totals.records_above, totals.seconds_above)});
  }
  rows.push_back({"Excursions", std::to_string(totals.excursion_count)});
  if (totals.longest_excursion) {
    rows.push_back({"Longest excursion", ExcursionText(*totals.longest_excursion)});
  }
  return rows;
}

std::string ExcursionText(const Excursion& excursion) {
  const std::string start = FormatMoment(excursion.start);
  // In both texts the date takes the first ten characters and the time starts at position 11,
  // after the separator.
  std::string end = FormatMoment(excursion.end);
  // The same day is not repeated: "2004-03-22 03:10 to 04:20".
  if (end.compare(0, 10, start, 0, 10) == 0) end = end.substr(11);
  return std::string(excursion.side == LimitSide::Below ? "Below " : "Above ") + start + " to " +
         end + ", " + FormatDuration(excursion.duration_seconds) + ", " +
         Records(excursion.records);
}

}  // namespace tempovik
