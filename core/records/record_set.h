// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ports/logger_registry.h"
#include "core/records/archived_record.h"

namespace tempovik {

// The seal of the one archived read-out that records come from, as a printout shows it.
struct ReadoutSealMark {
  std::int64_t readout = 0;
  std::string seal;        // hex
  bool unchanged = false;  // the read-out still gives its seal at the time of printing
};

// Records that the window's views chart, export and print: the read-out just made, or one
// or several read-outs or a logger's history from the archive.
struct RecordSet {
  std::string title;  // UTF-8: what the records are, e.g. "Logger 417, read out 2026-12-14 09:05"
  std::vector<ArchivedRecord> records;
  // The logger's clock minus the computer's local time at the clock reply, in seconds; known
  // for a single read-out only.
  std::optional<std::int64_t> clock_difference_seconds;
  // Known for a single archived read-out that was sealed.
  std::optional<ReadoutSealMark> seal = {};
  // The newest calibration of the set's one logger, when it has one: the views give the
  // corrected values beside the stored ones, and the report names the certificate.
  std::optional<Calibration> calibration = std::nullopt;
};

// The serial number every record has; nullopt for no records or records of several loggers.
std::optional<std::string> CommonSerialNumber(std::span<const ArchivedRecord> records);

// The name offered for files made from `records`: the loggers' serial number and the UTC
// date of the latest read-out among them, "417_2026-12-14"; "records" stands for a serial
// number when the records come from several loggers or none. Only letters, digits, '-' and
// '_' are kept, so that the logger's bytes never name another folder.
std::string DefaultFileStem(std::span<const ArchivedRecord> records);
// The same from what it is made of: the serial number (none for several loggers or none) and
// the start of the latest read-out in UTC milliseconds (none leaves the date out).
std::string FileStem(const std::optional<std::string>& serial_number,
                     std::optional<std::int64_t> latest_readout_utc_ms);

}  // namespace tempovik
