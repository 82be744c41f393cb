// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tests/core/records/archived_records.h"

namespace tempovik {
namespace {

using testing::At;
using testing::Reading;

// The single series that `records` make; each test here has one unit.
UnitSeries SeriesOf(const std::vector<ArchivedRecord>& records) {
  SeriesByUnit split = SplitByUnit(records);
  EXPECT_EQ(split.series.size(), 1u);
  return split.series.empty() ? UnitSeries{} : std::move(split.series.front());
}

// Readings every `minutes` from `start`, one per value.
std::vector<ArchivedRecord> Regular(std::string_view start, int minutes,
                                    const std::vector<double>& values, const std::string& unit) {
  std::vector<ArchivedRecord> records;
  std::int64_t at = SecondsSinceEpoch(At(start));
  for (const double value : values) {
    records.push_back(Reading(ToIsoMinutes(FromSecondsSinceEpoch(at)), value, unit));
    at += minutes * 60;
  }
  return records;
}

TemperatureLimits Limits(std::optional<double> low, std::optional<double> high,
                         TemperatureUnit unit = TemperatureUnit::Celsius) {
  return std::get<TemperatureLimits>(TemperatureLimits::Make(low, high, unit));
}

TEST(StatisticsTest, MixedSignsGiveMeanSpreadExtremesAndKineticMean) {
  const UnitSeries series = SeriesOf(Regular("2004-03-21T08:00", 10, {-1.5, 2.5, -1.5, 2.5}, "C"));
  const SeriesStatistics statistics = ComputeStatistics(series).value();

  EXPECT_EQ(statistics.unit, "C");
  EXPECT_EQ(statistics.record_count, 4);
  EXPECT_EQ(statistics.first, At("2004-03-21T08:00"));
  EXPECT_EQ(statistics.last, At("2004-03-21T08:30"));
  EXPECT_EQ(statistics.interval_seconds, 600);
  // Each extreme at its first reading.
  EXPECT_EQ(statistics.minimum.value, -1.5);
  EXPECT_EQ(statistics.minimum.time, At("2004-03-21T08:00"));
  EXPECT_EQ(statistics.maximum.value, 2.5);
  EXPECT_EQ(statistics.maximum.time, At("2004-03-21T08:10"));
  EXPECT_DOUBLE_EQ(statistics.mean, 0.5);
  // Deviations ±2 from the mean, over the four readings (population).
  EXPECT_DOUBLE_EQ(statistics.standard_deviation, 2.0);
  // 271.65 K and 275.65 K: exp(-10000/T) = 1.02972e-16 and 1.75676e-16, mean 1.39324e-16,
  // ln = -36.50973, 10000 / 36.50973 = 273.89960 K = 0.74960 °C.
  EXPECT_NEAR(statistics.mean_kinetic_temperature.value(), 0.74960, 1e-5);
  EXPECT_FALSE(statistics.limits.has_value());
}

TEST(StatisticsTest, SingleReadingIsItsOwnMeanWithNoSpreadAndNoInterval) {
  StatisticsOptions options;
  options.limits = Limits(std::nullopt, 4.0);
  const UnitSeries series = SeriesOf({Reading("2004-03-21T08:00", 5.0)});
  const SeriesStatistics statistics = ComputeStatistics(series, options).value();

  EXPECT_EQ(statistics.record_count, 1);
  EXPECT_EQ(statistics.first, statistics.last);
  EXPECT_FALSE(statistics.interval_seconds.has_value());
  EXPECT_EQ(statistics.minimum.value, 5.0);
  EXPECT_EQ(statistics.maximum.time, At("2004-03-21T08:00"));
  EXPECT_EQ(statistics.mean, 5.0);
  EXPECT_EQ(statistics.standard_deviation, 0.0);
  EXPECT_NEAR(statistics.mean_kinetic_temperature.value(), 5.0, 1e-9);
  // Above the limit, but for no known time.
  const LimitTotals& limits = statistics.limits.value();
  EXPECT_EQ(limits.records_above, 1);
  EXPECT_EQ(limits.seconds_above, 0);
  EXPECT_EQ(limits.excursion_count, 1);
  EXPECT_EQ(limits.longest_excursion->start, At("2004-03-21T08:00"));
  EXPECT_EQ(limits.longest_excursion->end, At("2004-03-21T08:00"));
}

TEST(StatisticsTest, ConstantSeriesHasExactlyNoSpread) {
  // 7.3 has no exact binary form, so a sum-based mean would leave a rounding spread.
  const UnitSeries series = SeriesOf(Regular("2004-03-21T08:00", 5, std::vector(7, 7.3), "C"));
  const SeriesStatistics statistics = ComputeStatistics(series).value();
  EXPECT_EQ(statistics.mean, 7.3);
  EXPECT_EQ(statistics.standard_deviation, 0.0);
  EXPECT_EQ(statistics.minimum.time, At("2004-03-21T08:00"));
  EXPECT_EQ(statistics.maximum.time, At("2004-03-21T08:00"));
  EXPECT_NEAR(statistics.mean_kinetic_temperature.value(), 7.3, 1e-9);
}

TEST(StatisticsTest, KineticMeanOfFahrenheitReadingsIsWorkedInKelvinAndGivenInFahrenheit) {
  // 32 °F and 50 °F are 273.15 K and 283.15 K: exp(-10000/T) = 1.26041e-16 and
  // 4.59235e-16, mean 2.92638e-16, ln = -35.76759, 10000 / 35.76759 = 279.58268 K
  // = 6.43268 °C = 43.57882 °F.
  const UnitSeries fahrenheit = SeriesOf(Regular("2004-03-21T08:00", 10, {32.0, 50.0}, "F"));
  EXPECT_NEAR(ComputeStatistics(fahrenheit)->mean_kinetic_temperature.value(), 43.57882, 1e-5);
  const UnitSeries celsius = SeriesOf(Regular("2004-03-21T08:00", 10, {0.0, 10.0}, "C"));
  EXPECT_NEAR(ComputeStatistics(celsius)->mean_kinetic_temperature.value(), 6.43268, 1e-5);

  // The activation energy moves it: a lower one weighs the warm reading less.
  StatisticsOptions lower;
  lower.activation_energy_kj_per_mol = 41.572;  // ΔH/R = 5,000 K
  const double with_lower = ComputeStatistics(celsius, lower)->mean_kinetic_temperature.value();
  EXPECT_GT(with_lower, 5.0);
  EXPECT_LT(with_lower, 6.43268);
}

TEST(StatisticsTest, KineticMeanWeighsEachReadingByTheTimeItHeld) {
  // 0 °C and 10 °C held for equal times give 6.43268 °C, as two evenly spaced readings do
  // (above); weighed once each, the readings of the first case would give less.
  struct Case {
    const char* name;
    std::vector<ArchivedRecord> records;
  };
  const std::vector<Case> cases = {
      // The usual interval is 10 minutes; 10 °C holds for two of them.
      {"uneven intervals",
       {Reading("2004-03-21T08:00", 0.0), Reading("2004-03-21T08:10", 10.0),
        Reading("2004-03-21T08:30", 0.0)}},
      // A reading before a gap stands for one usual interval, not for the missing hour.
      {"a gap",
       {Reading("2004-03-21T08:00", 0.0), Reading("2004-03-21T08:10", 10.0),
        Reading("2004-03-21T09:10", 0.0), Reading("2004-03-21T09:20", 10.0)}},
  };
  for (const Case& test : cases) {
    EXPECT_NEAR(ComputeStatistics(SeriesOf(test.records))->mean_kinetic_temperature.value(),
                6.43268, 1e-5)
        << test.name;
  }
  const UnitSeries once_each = SeriesOf(Regular("2004-03-21T08:00", 10, {0.0, 10.0, 0.0}, "C"));
  EXPECT_LT(ComputeStatistics(once_each)->mean_kinetic_temperature.value(), 6.0);
}

TEST(StatisticsTest, UnknownUnitOrEnergyGivesNoKineticMeanAndNoLimits) {
  StatisticsOptions options;
  options.limits = Limits(2.0, 8.0);
  const UnitSeries unknown = SeriesOf(Regular("2004-03-21T08:00", 10, {1.0, 9.0}, ""));
  const SeriesStatistics statistics = ComputeStatistics(unknown, options).value();
  EXPECT_EQ(statistics.mean, 5.0);
  EXPECT_FALSE(statistics.mean_kinetic_temperature.has_value());
  EXPECT_FALSE(statistics.limits.has_value());
  EXPECT_TRUE(FindExcursions(unknown, options.limits).empty());

  const UnitSeries celsius = SeriesOf(Regular("2004-03-21T08:00", 10, {1.0, 9.0}, "C"));
  for (const double energy : {0.0, -83.144, std::numeric_limits<double>::infinity()}) {
    StatisticsOptions bad_energy;
    bad_energy.activation_energy_kj_per_mol = energy;
    EXPECT_FALSE(ComputeStatistics(celsius, bad_energy)->mean_kinetic_temperature) << energy;
  }
  EXPECT_FALSE(ComputeStatistics(UnitSeries{"C", {}, std::nullopt}).has_value());
}

TEST(StatisticsTest, LimitsCrossedSeveralTimes) {
  // Every 15 minutes from 08:00; low 2 °C, high 8 °C. A reading on a limit is within it.
  const UnitSeries series = SeriesOf(Regular(
      "2004-03-21T08:00", 15, {5.0, 9.0, 10.0, 8.0, 1.0, 1.5, 9.0, 0.0, 1.0, 2.0, 2.0}, "C"));
  const std::vector<Excursion> expected = {
      {LimitSide::Above, At("2004-03-21T08:15"), At("2004-03-21T08:45"), 1800, 2},
      {LimitSide::Below, At("2004-03-21T09:00"), At("2004-03-21T09:30"), 1800, 2},
      {LimitSide::Above, At("2004-03-21T09:30"), At("2004-03-21T09:45"), 900, 1},
      {LimitSide::Below, At("2004-03-21T09:45"), At("2004-03-21T10:15"), 1800, 2},
  };
  // The same limits entered in °F apply alike to the °C series.
  for (const TemperatureLimits& limits :
       {Limits(2.0, 8.0), Limits(35.6, 46.4, TemperatureUnit::Fahrenheit)}) {
    const std::string unit = limits.Unit() == TemperatureUnit::Celsius ? "in C" : "in F";
    StatisticsOptions options;
    options.limits = limits;
    const LimitTotals totals = ComputeStatistics(series, options)->limits.value();
    EXPECT_EQ(totals.records_above, 3) << unit;
    EXPECT_EQ(totals.seconds_above, 2700) << unit;
    EXPECT_EQ(totals.records_below, 4) << unit;
    EXPECT_EQ(totals.seconds_below, 3600) << unit;
    EXPECT_EQ(totals.excursion_count, 4) << unit;
    // The first of three equally long excursions.
    EXPECT_EQ(totals.longest_excursion->start, At("2004-03-21T08:15")) << unit;

    const std::vector<Excursion> found = FindExcursions(series, limits);
    ASSERT_EQ(found.size(), expected.size()) << unit;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(found[i].side, expected[i].side) << unit << " " << i;
      EXPECT_EQ(found[i].start, expected[i].start) << unit << " " << i;
      EXPECT_EQ(found[i].end, expected[i].end) << unit << " " << i;
      EXPECT_EQ(found[i].duration_seconds, expected[i].duration_seconds) << unit << " " << i;
      EXPECT_EQ(found[i].records, expected[i].records) << unit << " " << i;
    }
  }
}

TEST(StatisticsTest, TimeOutsideLimitsStopsAtAGap) {
  // Every 10 minutes, but nothing from 10:20 to 11:30. Each reading above the limit before
  // the gap and at the end stands for one interval, not for the missing hour.
  StatisticsOptions options;
  options.limits = Limits(std::nullopt, 8.0);
  const UnitSeries series = SeriesOf({
      Reading("2004-03-21T10:00", 3.0),
      Reading("2004-03-21T10:10", 3.0),
      Reading("2004-03-21T10:20", 9.0),
      Reading("2004-03-21T11:30", 9.5),
      Reading("2004-03-21T11:40", 3.0),
      Reading("2004-03-21T11:50", 9.0),
  });
  const SeriesStatistics statistics = ComputeStatistics(series, options).value();
  EXPECT_EQ(statistics.interval_seconds, 600);
  EXPECT_EQ(statistics.first, At("2004-03-21T10:00"));
  EXPECT_EQ(statistics.last, At("2004-03-21T11:50"));
  const LimitTotals& totals = statistics.limits.value();
  EXPECT_EQ(totals.records_above, 3);
  EXPECT_EQ(totals.seconds_above, 1800);
  // The readings on either side of the gap are two excursions, not one of 80 minutes.
  EXPECT_EQ(totals.excursion_count, 3);
  EXPECT_EQ(totals.longest_excursion->start, At("2004-03-21T10:20"));
  EXPECT_EQ(totals.longest_excursion->end, At("2004-03-21T10:30"));
  EXPECT_EQ(totals.seconds_below, 0);
}

}  // namespace
}  // namespace tempovik
