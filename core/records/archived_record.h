// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/dialogue/date_time.h"

namespace tempovik {

// A record as the archive keeps it and the exports, the chart and the statistics take it.
// Texts are the logger's bytes (Latin-1).
struct ArchivedRecord {
  std::string serial_number;
  // The logger's own wall-clock time, as read; nullopt when the record's words name no
  // date or time that exists.
  std::optional<LocalDateTime> timestamp;
  std::string temperature_text;       // as shown, sign kept: "-05.2"
  std::optional<double> temperature;  // its value, when the text is a number
  std::string unit;                   // "C", "F", or empty
  std::string fourth_field;           // empty when the record has none
  std::int64_t readout_utc_ms = 0;    // when the read-out that gave the record started
};

}  // namespace tempovik
