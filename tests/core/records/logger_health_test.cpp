// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/logger_health.h"

#include <gtest/gtest.h>

#include <vector>

namespace tempovik {
namespace {

// Checks two figures worked out from logger readouts: how full the memory is in percent, and how
// fast the clock drifts in parts per million. Drift comes with an uncertainty, because offsets are
// whole seconds, and DriftCertainlyBeyond takes that into account before it says a limit is
// passed. Where the input allows no figure, the result is empty rather than zero.
struct MemoryCase {
  std::int64_t held;
  const char* size;
  std::optional<double> percent;
};

TEST(MemoryUsedPercentTest, ReadsTheCapacityTheLoggerGives) {
  // The capacity arrives as text and must be a positive number from end to end: 410 of "500" is 82
  // percent, but "500 " with its blank gives nothing. Zero has to be refused, as it would be the
  // divisor.
  const MemoryCase cases[] = {
      {410, "500", 82.0},       {500, "500", 100.0},        {0, "500", 0.0},
      {12, "", std::nullopt},   {12, "0", std::nullopt},    {12, "500 ", std::nullopt},
      {12, "D2", std::nullopt}, {12, "-500", std::nullopt},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(MemoryUsedPercent(c.held, c.size), c.percent);
  }
}

constexpr std::int64_t kDayMs = 86'400'000;

TEST(ClockDriftTest, RateComesFromTheTwoNewestReadouts) {
  // 1 s gained over a day is 11.57 ppm; the first reading does not count.
  const std::vector<ClockReading> readings = {
      {.computer_utc_ms = 0, .offset_seconds = 50},
      {.computer_utc_ms = 10 * kDayMs, .offset_seconds = 3},
      {.computer_utc_ms = 11 * kDayMs, .offset_seconds = 4},
  };
  const std::optional<ClockDrift> drift = ClockDriftOf(readings);
  ASSERT_TRUE(drift);
  EXPECT_EQ(drift->offset_seconds, 4);
  ASSERT_TRUE(drift->ppm);
  EXPECT_NEAR(*drift->ppm, 11.574, 0.001);
  // One second of rounding over 86400 s is also 11.574 ppm, so here the rate is no larger than its
  // uncertainty. A longer time between readings makes the uncertainty smaller.
  EXPECT_NEAR(drift->ppm_uncertainty, 11.574, 0.001);
}

TEST(ClockDriftTest, NoRateWithoutTimeBetweenReadings) {
  const std::vector<ClockReading> one = {{.computer_utc_ms = 5, .offset_seconds = -7}};
  const std::vector<ClockReading> same_moment = {{.computer_utc_ms = 5, .offset_seconds = 1},
                                                 {.computer_utc_ms = 5, .offset_seconds = 2}};
  // Without a reading there is not even an offset, so the whole result is empty. The cases below
  // do have an offset and lack only the rate.
  EXPECT_FALSE(ClockDriftOf({}));
  // The second set has two readings but no time between them, which would mean dividing by zero.
  for (const auto& readings : {one, same_moment}) {
    const std::optional<ClockDrift> drift = ClockDriftOf(readings);
    ASSERT_TRUE(drift);
    EXPECT_FALSE(drift->ppm);
    // An unknown rate must not raise a warning.
    EXPECT_FALSE(DriftCertainlyBeyond(*drift, 50.0));
  }
}

struct DriftCase {
  const char* what;
  std::int64_t between_ms;
  std::int64_t gained_seconds;
  bool beyond_50_ppm;
};

TEST(ClockDriftTest, WarnsOnlyWhenTheRateIsBeyondItsRounding) {
  // The rate less its uncertainty must still exceed 50 ppm. Five seconds in a day give 57.9 - 11.6
  // = 46.3, so no warning; seven give 81.0 - 11.6 = 69.4, which warns. One second in five minutes
  // is 3333 ppm with an equal uncertainty, which leaves nothing. The sign does not matter, as the
  // clock that loses ten seconds shows.
  const DriftCase cases[] = {
      {"a second in five minutes is rounding", 300'000, 1, false},
      {"ten minutes gained in an hour", 3'600'000, 600, true},
      {"ten seconds lost in a day (116 ppm)", kDayMs, -10, true},
      {"four seconds in a day (46 ppm)", kDayMs, 4, false},
      {"five seconds in a day (58 ppm, 12 uncertain)", kDayMs, 5, false},
      {"seven seconds in a day (81 ppm)", kDayMs, 7, true},
  };
  for (const DriftCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ClockReading> readings = {
        {.computer_utc_ms = 1000, .offset_seconds = 0},
        {.computer_utc_ms = 1000 + c.between_ms, .offset_seconds = c.gained_seconds}};
    const std::optional<ClockDrift> drift = ClockDriftOf(readings);
    ASSERT_TRUE(drift);
    EXPECT_EQ(DriftCertainlyBeyond(*drift, 50.0), c.beyond_50_ppm);
  }
}

}  // namespace
}  // namespace tempovik
