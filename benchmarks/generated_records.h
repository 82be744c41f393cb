// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/dialogue/date_time.h"
#include "core/records/archived_record.h"

namespace tempovik::benchmarks {

// `count` records of logger 417 as read-outs of 682 give them: every 10 minutes from
// 2004-01-01, with three hours missing after every 5,000th, a temperature that wanders
// between 1 and 9 °C with one decimal, as the logger shows it.
inline std::vector<ArchivedRecord> GeneratedRecords(std::int64_t count) {
  std::vector<ArchivedRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  std::int64_t at = SecondsSinceEpoch({2004, 1, 1, 0, 0, 0});
  for (std::int64_t i = 0; i < count; ++i) {
    ArchivedRecord record;
    record.serial_number = "417";
    record.timestamp = FromSecondsSinceEpoch(at);
    const double value =
        std::round((5.0 + 4.0 * std::sin(static_cast<double>(i) / 50.0)) * 10.0) / 10.0;
    char text[16];
    std::snprintf(text, sizeof text, "%04.1f", value);
    record.temperature_text = text;
    record.temperature = value;
    record.unit = "C";
    record.readout_utc_ms = 1'700'000'000'000 + i / 682 * 3'600'000;
    records.push_back(std::move(record));
    at += i % 5'000 == 4'999 ? 3 * 3600 : 600;
  }
  return records;
}

}  // namespace tempovik::benchmarks
