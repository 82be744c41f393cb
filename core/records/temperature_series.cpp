// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/temperature_series.h"

#include <algorithm>
#include <cmath>

namespace tempovik {

// Turns archived records into time-ordered series, one per unit, and finds where readings are
// missing. SplitByUnit counts and drops records without a usable time or temperature, sorts each
// series and only then calls LoggingInterval, which compares neighbours and so needs that order.
// GapFreeRuns passes the stored interval to IsGap, so samples changed afterwards need their
// interval computed anew.
SeriesByUnit SplitByUnit(std::span<const ArchivedRecord> records) {
  SeriesByUnit split;
  std::size_t current = 0;  // the series of the record before; loggers rarely change unit
  for (std::size_t index = 0; index < records.size(); ++index) {
    const ArchivedRecord& record = records[index];
    if (!record.timestamp || !IsValid(*record.timestamp)) {
      ++split.without_timestamp;
      continue;
    }
    // A record lacking both is counted once, under the timestamp.
    if (!record.temperature || !std::isfinite(*record.temperature)) {
      ++split.without_temperature;
      continue;
    }
    if (current >= split.series.size() || split.series[current].unit != record.unit) {
      const auto found =
          std::find_if(split.series.begin(), split.series.end(),
                       [&](const UnitSeries& series) { return series.unit == record.unit; });
      if (found == split.series.end()) {
        split.series.push_back(UnitSeries{record.unit, {}, std::nullopt});
        current = split.series.size() - 1;
        // At most the records still to come: one allocation, where growing would copy a
        // million samples again and again.
        split.series[current].samples.reserve(records.size() - index);
      } else {
        current = static_cast<std::size_t>(found - split.series.begin());
      }
    }
    split.series[current].samples.push_back(
        Sample{SecondsSinceEpoch(*record.timestamp), *record.temperature});
  }
  const auto earlier = [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; };
  for (UnitSeries& series : split.series) {
    // Samples at equal times count as sorted, so neither path reorders them.
    if (!std::is_sorted(series.samples.begin(), series.samples.end(), earlier)) {
      std::stable_sort(series.samples.begin(), series.samples.end(), earlier);
    }
    series.interval_seconds = LoggingInterval(series.samples);
  }
  return split;
}

std::optional<std::int64_t> LoggingInterval(std::span<const Sample> samples) {
  std::vector<std::int64_t> spacings;
  spacings.reserve(samples.size());
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const std::int64_t spacing = samples[i].seconds - samples[i - 1].seconds;
    // Readings at the same time would pull the median down, even to 0, and then every positive
    // spacing would count as a gap.
    if (spacing > 0) spacings.push_back(spacing);
  }
  if (spacings.empty()) return std::nullopt;
  // Spacings of 60, 60, 300 and 300 give index (4 - 1) / 2 = 1, so the result is 60.
  const auto lower_median =
      spacings.begin() + static_cast<std::ptrdiff_t>((spacings.size() - 1) / 2);
  std::nth_element(spacings.begin(), lower_median, spacings.end());
  return *lower_median;
}

bool IsGap(std::int64_t spacing_seconds, std::optional<std::int64_t> interval_seconds) {
  // With an interval of 60, a spacing of 120 is no gap and 121 is one; with no interval, nothing
  // is.
  return interval_seconds && spacing_seconds > 2 * *interval_seconds;
}

std::vector<std::span<const Sample>> GapFreeRuns(const UnitSeries& series) {
  std::vector<std::span<const Sample>> runs;
  const std::span<const Sample> samples = series.samples;
  std::size_t run_start = 0;
  // Runs one past the last index so that the final run is closed here too; the size test must come
  // before samples[i] is read.
  for (std::size_t i = 1; i <= samples.size(); ++i) {
    if (i == samples.size() ||
        IsGap(samples[i].seconds - samples[i - 1].seconds, series.interval_seconds)) {
      runs.push_back(samples.subspan(run_start, i - run_start));
      run_start = i;
    }
  }
  return runs;
}

}  // namespace tempovik
