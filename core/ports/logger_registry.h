// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The loggers as the archive knows them: what the lab says of each (a name, a place, notes,
// retired or not), its calibrations, and what its read-outs tell of it. Every failure comes
// back as a Result whose error names the archive and the reason.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue/date_time.h"
#include "core/ports/result.h"
#include "core/records/calendar_date.h"
#include "core/records/logger_health.h"

namespace tempovik {

// One calibration certificate, as entered.
struct Calibration {
  std::string certificate_number;  // may be empty when none was given
  CalendarDate calibrated;
  CalendarDate due;
  // Added to a reading, in the logger's own unit, it gives the corrected value.
  double offset = 0.0;
  std::string certificate_file_name;  // of the file kept with it; empty when none is
  std::string entered_by;             // "user@computer"
  std::int64_t entered_utc_ms = 0;
};

// What the user sets of a logger; a field left empty stays as it is.
struct LoggerDescription {
  std::optional<std::string> name;
  std::optional<std::string> location;
  std::optional<std::string> notes;
  // Retires the logger as of then; a retired logger stays retired, with its records and
  // certificates, and the first retirement counts.
  std::optional<std::int64_t> retire_at_utc_ms;
};

// A calibration to add, with the certificate's file when one is kept.
struct NewCalibration {
  Calibration calibration;
  std::optional<std::string> certificate_file;  // its bytes
};

// What the archive holds of one logger, for the loggers table.
struct LoggerFacts {
  std::string serial_number;
  std::string name;
  std::string location;
  std::string notes;
  std::optional<std::int64_t> retired_utc_ms;
  std::optional<std::int64_t> last_readout_utc_ms;  // when the newest read-out started
  std::optional<LocalDateTime> last_readout_local;  // the same on the computer's clock
  std::int64_t records_held = 0;                    // in the archive, each once
  // What the newest read-out read: the logger's memory then held that many records.
  std::optional<std::int32_t> records_in_memory;
  std::string memory_size;  // as the newest version reply that gave it says
  // The logger's clock against the computer's at the read-outs that read it; oldest first,
  // at most the two newest.
  std::vector<ClockReading> clock_readings;
  std::optional<Calibration> calibration;  // the newest one entered
  // Its alarms nobody has acknowledged yet (see alarm_acknowledgements.h); counted apart.
  std::int64_t unacknowledged_alarms = 0;
};

class LoggerRegistry {
 public:
  virtual ~LoggerRegistry() = default;

  // Every logger the archive knows, by serial number.
  virtual Result<std::vector<LoggerFacts>> ListLoggers() = 0;
  // Sets what `description` gives; a logger never read before is registered by it.
  virtual Result<Done> DescribeLogger(std::string_view serial_number,
                                      const LoggerDescription& description) = 0;
  // Adds a calibration as a new entry; the ones before stay as they were entered.
  virtual Result<Done> AddCalibration(std::string_view serial_number,
                                      const NewCalibration& calibration) = 0;
  // The file kept with the logger's newest calibration; none when it has none.
  virtual Result<std::optional<std::string>> CertificateFileOf(std::string_view serial_number) = 0;
};

}  // namespace tempovik
