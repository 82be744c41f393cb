// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/records/archived_record.h"

namespace tempovik {

// One reading: when, as SecondsSinceEpoch of the logger's own wall clock, and its value.
struct Sample {
  std::int64_t seconds = 0;
  double value = 0.0;
};

// The readings of one unit, in time order, as SplitByUnit makes them.
struct UnitSeries {
  std::string unit;  // the records' unit letter: "C", "F", or whatever else the logger sent
  std::vector<Sample> samples;
  // The usual spacing of the readings; nullopt when no two readings are apart in time.
  std::optional<std::int64_t> interval_seconds;
};

// The records that can be charted and summed up, one series per unit, never mixed.
struct SeriesByUnit {
  std::vector<UnitSeries> series;  // in the order each unit first appears; none is empty
  // Left out, so that a view can say how many: records whose timestamp is missing (or not
  // a time that exists), and records with a timestamp whose temperature is not a number.
  std::int64_t without_timestamp = 0;
  std::int64_t without_temperature = 0;
};

// Splits `records` by unit and orders each series by time. Readings at the same time keep
// the order of `records`.
SeriesByUnit SplitByUnit(std::span<const ArchivedRecord> records);

// The logging interval: the lower median of the positive spacings between consecutive
// samples. A median, so that a few missing records or a clock set in between do not move
// it; the lower one, so that it is always a spacing that occurred, and with as many long
// spacings as short ones it is the shorter, the interval the logger was set to.
std::optional<std::int64_t> LoggingInterval(std::span<const Sample> samples);

// Records are missing between two readings when they are more than twice the usual
// interval apart.
bool IsGap(std::int64_t spacing_seconds, std::optional<std::int64_t> interval_seconds);

// The runs of `series` that a chart joins with a line: a new run starts after each gap.
// The spans point into `series.samples`. An empty series gives no run.
std::vector<std::span<const Sample>> GapFreeRuns(const UnitSeries& series);

}  // namespace tempovik
