// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/history_chart.h"

#include <algorithm>
#include <string>

#include "core/archive/archive_browsing.h"

namespace tempovik {

// Builds a logger's chart content in one pass over its readings, collecting samples into one
// series per unit. Only after the whole pass are the series ordered, trimmed and given their
// logging interval, and a failed read discards what was collected.
Result<ChartContent> WholeHistoryChart(HistoryReadings& readings, std::string_view serial_number) {
  SeriesByUnit split;
  UnitSeries* current = nullptr;  // a logger rarely changes unit: the series just added to
  const auto read =
      readings.VisitWholeHistory(serial_number, [&](std::string_view unit, const Sample& sample) {
        if (current == nullptr || current->unit != unit) {
          const auto found =
              std::find_if(split.series.begin(), split.series.end(),
                           [&](const UnitSeries& series) { return series.unit == unit; });
          if (found == split.series.end()) {
            split.series.push_back(UnitSeries{std::string(unit), {}, std::nullopt});
            // Taken afresh after each push_back, which may move the series and leave older
            // pointers dangling.
            current = &split.series.back();
          } else {
            current = &*found;
          }
        }
        current->samples.push_back(sample);
      });
  if (!read.ok()) return Result<ChartContent>::Failed(read.error());
  const HistoryReadings::WholeHistoryFacts& facts = read.value();
  split.without_timestamp = facts.without_timestamp;
  split.without_temperature = facts.without_temperature;
  // In the order each unit first appears in time, as in the history's records.
  std::stable_sort(split.series.begin(), split.series.end(),
                   [](const UnitSeries& a, const UnitSeries& b) {
                     // front() is valid because a series is created only when a sample is about to
                     // go into it. Series with equal first times keep the order they were found
                     // in.
                     return a.samples.front().seconds < b.samples.front().seconds;
                   });
  for (UnitSeries& series : split.series) {
    series.samples.shrink_to_fit();
    series.interval_seconds = LoggingInterval(series.samples);
  }
  std::optional<std::string> serial;
  // Without records the content and the file stem get no serial number, though the title still
  // names the logger.
  if (facts.has_records) serial = std::string(serial_number);
  return ChartContent{.title = HistoryTitle(serial_number),
                      .serial_number = serial,
                      .has_records = facts.has_records,
                      .file_stem = FileStem(serial, facts.latest_readout_utc_ms),
                      .split = std::move(split),
                      .calibration = std::nullopt};
}

}  // namespace tempovik
