// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a chart window shows: readings, not records. A read-out's records are split into
// them; a logger's whole history is read from the archive as readings to begin with, so that
// years of records chart without ever being held as records.

#include <cstdint>
#include <optional>
#include <string>

#include "core/ports/logger_registry.h"
#include "core/records/record_set.h"
#include "core/records/temperature_series.h"

namespace tempovik {

struct ChartContent {
  std::string title;  // UTF-8, as RecordSet's
  // The logger every record came from; none for several loggers or none.
  std::optional<std::string> serial_number;
  bool has_records = false;  // any record at all, charted or left out
  std::string file_stem;     // for the names offered when saving
  SeriesByUnit split;
  // The logger's newest calibration, for the corrected lines and statistics.
  std::optional<Calibration> calibration;
};

// The readings of `records`, split by unit.
ChartContent ChartContentOf(const RecordSet& records);

}  // namespace tempovik
