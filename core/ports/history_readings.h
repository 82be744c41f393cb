// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One logger's readings between two moments, read from the archive as they come, so that a
// chart of years asks only for the stretch it shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/ports/result.h"
#include "core/records/temperature_series.h"

namespace tempovik {

class HistoryReadings {
 public:
  virtual ~HistoryReadings() = default;

  // Hands `visit` the readings of the logger `serial_number` in `unit` (the records' unit
  // letter) from `from_seconds` to `to_seconds` inclusive, in time order, with the one just
  // before and the one just after the range when there are any; seconds as
  // SecondsSinceEpoch of the logger's wall clock. Records without a time or a value, and
  // those only withdrawn read-outs gave, are left out, as from the logger's history.
  virtual Result<Done> VisitReadings(std::string_view serial_number, std::string_view unit,
                                     std::int64_t from_seconds, std::int64_t to_seconds,
                                     const std::function<void(const Sample&)>& visit) = 0;

  // Of the readings VisitReadings hands over, those that DecimatedForColumns
  // (core/records/decimation.h) draws on `columns` pixel columns, in the same order: an
  // archive that can pick them where the readings are kept sends a chart's width, not its
  // years. By default every reading, for the caller to decimate.
  virtual Result<Done> VisitDrawnReadings(std::string_view serial_number, std::string_view unit,
                                          std::int64_t from_seconds, std::int64_t to_seconds,
                                          int /*columns*/,
                                          const std::function<void(const Sample&)>& visit) {
    return VisitReadings(serial_number, unit, from_seconds, to_seconds, visit);
  }

  // What a whole history says beside its readings.
  struct WholeHistoryFacts {
    bool has_records = false;  // any record at all, charted or left out
    // Left out as SplitByUnit leaves them out: no time (or not one that exists), or a time
    // but no temperature.
    std::int64_t without_timestamp = 0;
    std::int64_t without_temperature = 0;
    // The start of the logger's latest standing read-out that gave records, UTC.
    std::optional<std::int64_t> latest_readout_utc_ms;
  };
  // Hands `visit` every reading of the logger, unit by unit (the records' unit letter),
  // each unit's in time order, in one pass: what a chart of its whole history draws and
  // sums up, without the records around them. Left out as VisitReadings leaves them out.
  using UnitReadingVisitor = std::function<void(std::string_view unit, const Sample&)>;
  virtual Result<WholeHistoryFacts> VisitWholeHistory(std::string_view serial_number,
                                                      const UnitReadingVisitor& visit) = 0;
};

}  // namespace tempovik
