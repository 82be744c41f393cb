// SPDX-License-Identifier: GPL-3.0-or-later
// The texts the chart view and the report show about records.
#include "core/records/records_text.h"

#include <gtest/gtest.h>

#include <variant>

#include "core/records/time_axis.h"
#include "tests/core/records/archived_records.h"

namespace tempovik::testing {
namespace {

TemperatureLimits Limits(std::optional<double> low, std::optional<double> high,
                         TemperatureUnit unit = TemperatureUnit::Celsius) {
  // std::get throws if Make returned its other alternative, so limits that were refused end the
  // test here instead of being used.
  return std::get<TemperatureLimits>(TemperatureLimits::Make(low, high, unit));
}

TEST(RecordsTextTest, DurationsTemperaturesAndClockDifferences) {
  // Zero seconds are dropped after minutes (600), but zero minutes stay after hours (3600), and a
  // smaller part is padded to two digits. The last case works out as 3 * 86400 = 259200, leaving
  // 13800 s, which is 3 h 50 min.
  const std::pair<std::int64_t, const char*> durations[] = {
      {0, "0 s"},
      {45, "45 s"},
      {600, "10 min"},
      {605, "10 min 05 s"},
      {7500, "2 h 05 min"},
      {3600, "1 h 00 min"},
      {273000, "3 d 03 h 50 min"},
  };
  for (const auto& [seconds, text] : durations) EXPECT_EQ(FormatDuration(seconds), text);

  EXPECT_EQ(FormatTemperature(-5.25, "C", 1), "-5.2 \u00B0C");  // the double below 5.25
  EXPECT_EQ(FormatTemperature(-0.04, "C", 1), "0.0 \u00B0C");   // no "-0.0"
  EXPECT_EQ(FormatTemperature(102.2, "F", 2), "102.20 \u00B0F");
  EXPECT_EQ(FormatTemperature(3, "K\xB0", 0), "3 K\u00B0");  // a letter of the logger's own
  // Without a unit there is neither a degree sign nor a space after the number.
  EXPECT_EQ(FormatTemperature(3, "", 0), "3");

  EXPECT_EQ(ClockDifferenceText(std::nullopt), "not known");
  EXPECT_EQ(ClockDifferenceText(0), "same as the computer");
  // A negative difference means that the logger is behind: 462 s is 7 * 60 + 42. The sign turns
  // into a word and the duration is written without it.
  EXPECT_EQ(ClockDifferenceText(-462), "logger 7 min 42 s behind the computer");
  EXPECT_EQ(ClockDifferenceText(30), "logger 30 s ahead of the computer");
}

TEST(RecordsTextTest, LimitsAndLeftOutRecords) {
  EXPECT_EQ(LimitsText(TemperatureLimits()), "None set");
  EXPECT_EQ(LimitsText(Limits(2, 8)), "Low 2.0 \u00B0C, high 8.0 \u00B0C");
  // With no low limit its part is dropped and the text starts at "High" with a capital. The unit
  // is the one the limits were made in.
  EXPECT_EQ(LimitsText(Limits(std::nullopt, 46.4, TemperatureUnit::Fahrenheit)),
            "High 46.4 \u00B0F");

  // The same split is changed step by step: the total is the sum of both counts, a reason with a
  // count of zero is not named, and a total of one takes the singular.
  SeriesByUnit split;
  EXPECT_EQ(LeftOutText(split), "");
  split.without_timestamp = 2;
  EXPECT_EQ(LeftOutText(split), "2 records left out: 2 without a timestamp");
  split.without_temperature = 1;
  EXPECT_EQ(LeftOutText(split),
            "3 records left out: 2 without a timestamp, 1 without a temperature");
  split.without_timestamp = 0;
  EXPECT_EQ(LeftOutText(split), "1 record left out: 1 without a temperature");
}

// A fridge logger every 10 minutes: 3.0, 9.5 (above 8 for 20 min with the next), 8.5, then a
// gap of an hour, and -1.0 below 2.
TEST(RecordsTextTest, StatisticsRowsWithLimitsNameTheExcursions) {
  const std::vector<ArchivedRecord> records = {
      Reading("2004-03-21T14:00", 3.0),  Reading("2004-03-21T14:10", 9.5),
      Reading("2004-03-21T14:20", 8.5),  Reading("2004-03-21T14:30", 4.0),
      Reading("2004-03-21T15:30", -1.0),
  };
  const TemperatureLimits limits = Limits(2, 8);
  const SeriesByUnit split = SplitByUnit(records);
  // A reference into split, so split has to outlive each use of series below.
  const UnitSeries& series = split.series.at(0);
  const auto statistics = ComputeStatistics(series, {.limits = limits});
  // An assertion that stops the test, because the optional is dereferenced in the loop below.
  ASSERT_TRUE(statistics);
  std::vector<std::string> shown;
  for (const StatisticsRow& row : StatisticsRows(*statistics, limits)) {
    shown.push_back(row.label + ": " + row.value);
  }
  // The mean is 24 / 5 = 4.80. The squared deviations add up to 73.3, and the root of 73.3 / 5 is
  // 3.83, so the spread is taken over all five readings and not over four. The last reading has no
  // successor and counts for the usual 10 minutes, which gives the time below the limit.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Records: 5",
                       "First: 2004-03-21 14:00",
                       "Last: 2004-03-21 15:30",
                       "Interval: 10 min",
                       "Minimum: -1.0 \u00B0C at 2004-03-21 15:30",
                       "Maximum: 9.5 \u00B0C at 2004-03-21 14:10",
                       "Mean: 4.80 \u00B0C",
                       "Standard deviation: 3.83 \u00B0C",
                       "Mean kinetic temperature: 5.65 \u00B0C",
                       "Below low limit: 1 record, 10 min",
                       "Above high limit: 2 records, 20 min",
                       "Excursions: 2",
                       "Longest excursion: Above 2004-03-21 14:10 to 14:30, 20 min, 2 records",
                   }));

  // Only the limit that is set is reported.
  const TemperatureLimits high_only = Limits(std::nullopt, 8);
  const auto with_high = ComputeStatistics(series, {.limits = high_only});
  std::vector<std::string> labels;
  for (const StatisticsRow& row : StatisticsRows(*with_high, high_only))
    labels.push_back(row.label);
  // A limit that is not set gives no row at all, rather than a row with a count of zero.
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Below low limit"), 0);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Above high limit"), 1);
}

TEST(TimeAxisTicksTest, RoundStepsWithinTheMostTicks) {
  // The start lies off the round steps, so the first tick comes after it: at 14:05 for the
  // ten-minute span.
  const std::int64_t start = SecondsSinceEpoch(At("2004-03-21T14:03"));
  struct Case {
    std::int64_t span;
    int most;
    std::vector<std::string> labels;
  };
  // The step has to be coarse enough for the most ticks. In the hour from 14:03, steps of 10
  // minutes would give six ticks where five are allowed, so 15 minutes are used and give four. In
  // the five days, daily ticks would be five where three are allowed, so they fall on every second
  // day, and the labels then show the year instead of a clock time.
  const Case cases[] = {
      {10 * 60, 3, {"21 Mar 14:05", "21 Mar 14:10"}},
      {60 * 60, 5, {"21 Mar 14:15", "21 Mar 14:30", "21 Mar 14:45", "21 Mar 15:00"}},
      {20 * 3600, 4, {"21 Mar 18:00", "22 Mar 00:00", "22 Mar 06:00"}},
      {5 * 86400, 3, {"23 Mar 2004", "25 Mar 2004"}},
      {0, 3, {"21 Mar 14:03"}},  // a single reading, on a round minute
  };
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    const std::vector<TimeTick> ticks = TimeAxisTicks(start, start + c.span, c.most);
    for (const TimeTick& tick : ticks) {
      labels.push_back(tick.label);
      EXPECT_GE(tick.seconds, start);
      EXPECT_LE(tick.seconds, start + c.span);
    }
    EXPECT_EQ(labels, c.labels) << c.span;
    EXPECT_LE(static_cast<int>(ticks.size()), c.most);
  }
  // An end before the start gives no ticks, whereas an equal start and end gave one above.
  EXPECT_TRUE(TimeAxisTicks(start, start - 1, 5).empty());
  // Before 1970 too, and across any number of years.
  EXPECT_EQ(TimeAxisTicks(-86400, 0, 2).front().label, "31 Dec 1969");
  EXPECT_LE(TimeAxisTicks(0, 40LL * 365 * 86400, 8).size(), 8U);
}

}  // namespace
}  // namespace tempovik::testing
