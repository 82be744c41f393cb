// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tempovik {

// Elapsed or remaining time as a clock shows it, whole seconds: "0:07", "12:34", "1:02:03".
std::string ClockDuration(std::int64_t ms);

// Where a read-out stands, for its progress line.
struct ReadoutProgress {
  std::string serial_number;  // UTF-8; empty until the logger has said it
  std::int32_t records = 0;
  std::int64_t elapsed_ms = 0;  // since the first command of the read-out
  // The records the last read-out of this logger gave, when the archive knows it.
  std::optional<std::int32_t> expected_records;
};

// Records a second over the whole read-out so far; nullopt before the first record.
std::optional<double> RecordRate(const ReadoutProgress& progress);

// The time the records still expected take at the rate so far; nullopt when nothing is
// expected, or more records have come than were expected (the memory has grown past the
// last read-out, and no estimate is honest then).
std::optional<std::int64_t> TimeLeftMs(const ReadoutProgress& progress);

// "Logger 417: 23 records, 0:10, 2.3 records/s, about 0:16 left", or before the serial
// number "Waiting for the logger, 0:01".
std::string ProgressText(const ReadoutProgress& progress);

}  // namespace tempovik
