// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/temperature_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/core/records/archived_records.h"

namespace tempovik {
namespace {

using testing::At;
using testing::Reading;

// Follows readings on their way to a chart: records are split by unit into time-sorted samples,
// the usual spacing of the samples is worked out, and the samples are cut into runs where the
// spacing grows too long. Seconds turns written times into the epoch count that samples carry, so
// expectations can be given as text. The tests of spacing and runs skip the records and use bare
// second counts.
std::int64_t Seconds(std::string_view iso) { return SecondsSinceEpoch(At(iso)); }

TEST(TemperatureSeriesTest, SplitsByUnitInTimeOrderAndCountsWhatItLeavesOut) {
  // Each faulty record starts as a good reading and is then spoiled in one respect, so nothing
  // else can explain why it is left out.
  ArchivedRecord without_timestamp = Reading("2004-03-21T14:00", 1.0);
  without_timestamp.timestamp.reset();
  ArchivedRecord impossible_date = Reading("2004-03-21T14:00", 1.0);
  // The timestamp is present but 30 February does not exist, so it must count as no timestamp at
  // all.
  impossible_date.timestamp = LocalDateTime{2004, 2, 30, 14, 0, 0};
  ArchivedRecord without_temperature = Reading("2004-03-21T14:00", 1.0);
  without_temperature.temperature.reset();
  without_temperature.temperature_text = "--.-";
  ArchivedRecord not_a_number = Reading("2004-03-21T14:00", 1.0);
  not_a_number.temperature = std::numeric_limits<double>::quiet_NaN();

  // Ten records out of order with the units mixed: four in C, two in F and four to be left out.
  const std::vector<ArchivedRecord> records = {
      Reading("2004-03-21T14:20", 21.5, "C"),
      Reading("2004-03-21T14:30", 70.7, "F"),
      without_timestamp,
      Reading("2004-03-21T14:00", 20.5, "C"),
      impossible_date,
      Reading("2004-03-21T14:10", 21.0, "C"),
      without_temperature,
      Reading("2004-03-21T14:40", 71.6, "F"),
      not_a_number,
      Reading("2004-03-21T14:10", 22.0, "C"),
  };
  const SeriesByUnit split = SplitByUnit(records);

  EXPECT_EQ(split.without_timestamp, 2);
  // The missing temperature and the NaN both count here.
  EXPECT_EQ(split.without_temperature, 2);
  ASSERT_EQ(split.series.size(), 2u);
  const UnitSeries& celsius = split.series[0];
  EXPECT_EQ(celsius.unit, "C");
  // Sorted by time; the two readings of 14:10 keep the order they came in.
  const std::vector<std::pair<std::string_view, double>> expected = {
      {"2004-03-21T14:00", 20.5},
      {"2004-03-21T14:10", 21.0},
      {"2004-03-21T14:10", 22.0},
      {"2004-03-21T14:20", 21.5},
  };
  ASSERT_EQ(celsius.samples.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(celsius.samples[i].seconds, Seconds(expected[i].first)) << i;
    EXPECT_EQ(celsius.samples[i].value, expected[i].second) << i;
  }
  // The spacings are 600, 0 and 600 seconds; the zero between the two readings of 14:10 is not
  // counted.
  EXPECT_EQ(celsius.interval_seconds, 600);
  EXPECT_EQ(split.series[1].unit, "F");
  EXPECT_EQ(split.series[1].samples.size(), 2u);
}

TEST(TemperatureSeriesTest, EmptyInputGivesNothingToChart) {
  const SeriesByUnit split = SplitByUnit({});
  EXPECT_TRUE(split.series.empty());
  EXPECT_EQ(split.without_timestamp, 0);
  EXPECT_TRUE(GapFreeRuns(UnitSeries{}).empty());
}

TEST(TemperatureSeriesTest, IntervalIsTheLowerMedianOfThePositiveSpacings) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> times;
    std::optional<std::int64_t> interval;
  };
  // Times 0, 60, 120, 240, 360 have spacings 60, 60, 120, 120, and the lower of the two middle
  // ones is 60, not their mean of 90. One long break, as in 1200 to 4800, does not move the
  // median.
  const Case cases[] = {
      {"regular", {0, 600, 1200, 1800}, 600},
      {"a few records missing", {0, 600, 1200, 4800, 5400}, 600},
      {"as many long spacings as short ones", {0, 60, 120, 240, 360}, 60},
      {"readings at the same time are no spacing", {0, 0, 300, 300, 600}, 300},
      {"one reading", {0}, std::nullopt},
      {"all at the same time", {60, 60, 60}, std::nullopt},
      {"no reading", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<Sample> samples;
    for (const std::int64_t time : c.times) samples.push_back({time, 20.0});
    EXPECT_EQ(LoggingInterval(samples), c.interval) << c.name;
  }
}

TEST(TemperatureSeriesTest, ChartRunsBreakWhereMoreThanTwiceTheIntervalIsMissing) {
  // 10-minute readings; 20 minutes apart is two intervals and still joined, 21 is a gap.
  UnitSeries series{"C", {}, 600};
  // With an interval of 600 the limit is 1200: 1200 to 2400 stays joined, 2400 to 3660 (1260)
  // breaks, and so does 4260 to 10'000. That leaves runs of 4, 2 and 1 samples.
  for (const std::int64_t time : {0, 600, 1200, 2400, 3660, 4260, 10'000}) {
    series.samples.push_back({time, 5.0});
  }
  const std::vector<std::span<const Sample>> runs = GapFreeRuns(series);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].size(), 4u);
  EXPECT_EQ(runs[1].front().seconds, 3660);
  EXPECT_EQ(runs[1].size(), 2u);
  EXPECT_EQ(runs[2].size(), 1u);
  // The runs point into the series' own samples, so the series must outlive them and its vector
  // must not reallocate meanwhile.
  EXPECT_EQ(runs[2].data(), series.samples.data() + 6);

  // A single reading has no interval, yet it must still form a run.
  UnitSeries single{"C", {{0, 5.0}}, std::nullopt};
  EXPECT_EQ(GapFreeRuns(single).size(), 1u);
}

}  // namespace
}  // namespace tempovik
