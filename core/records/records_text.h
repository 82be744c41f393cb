// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue/date_time.h"
#include "core/records/statistics.h"
#include "core/records/temperature_limits.h"
#include "core/records/temperature_series.h"

namespace tempovik {

// The texts the chart view and the report show about records, in UTF-8, so that both say
// the same thing the same way.

// "°C" and "°F" for the letters C and F; any other letter as the logger sent it.
std::string UnitSymbol(std::string_view unit_letter);

// "-5.2 °C", with `decimals` decimals.
std::string FormatTemperature(double value, std::string_view unit_letter, int decimals = 1);

// "2004-03-21 14:05".
std::string FormatMoment(const LocalDateTime& time);

// "45 s", "10 min", "2 h 05 min", "3 d 04 h 10 min".
std::string FormatDuration(std::int64_t seconds);

// The logger's clock against the computer's: "logger 7 min 12 s behind the computer",
// "logger 30 s ahead of the computer", "same as the computer", "not known".
std::string ClockDifferenceText(std::optional<std::int64_t> logger_minus_computer_seconds);

// "Low 2.0 °C, high 8.0 °C", "High 46.4 °F", "None set".
std::string LimitsText(const TemperatureLimits& limits);

// What was left out of the chart and the statistics, or "" when nothing was:
// "3 records left out: 2 without a timestamp, 1 without a temperature".
std::string LeftOutText(const SeriesByUnit& split);

struct StatisticsRow {
  std::string label;
  std::string value;
};

// The statistics of one series as label and value rows: count, first and last, interval,
// minimum and maximum with their times, mean, spread, mean kinetic temperature, and with
// limits set, the records and time below and above them and the excursions.
std::vector<StatisticsRow> StatisticsRows(const SeriesStatistics& statistics,
                                          const TemperatureLimits& limits);

// One excursion: "Above 2004-03-22 03:10 to 04:20, 1 h 10 min, 7 records".
std::string ExcursionText(const Excursion& excursion);

}  // namespace tempovik
