// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Doubles for the archive's ports: a store that logs each write and fails on demand, the
// notices the status line would show, and records generated the way the dialogue reports
// them.

#include <string>
#include <vector>

#include "core/ports/archive_notices.h"
#include "core/ports/archive_store.h"
#include "tests/support/recording_fakes.h"

namespace tempovik::testing {

// Logs one line per write: `begin read-start "/dev/ttyUSB0"`, `serial "417"`,
// `clock "09:41 15/06/04" -420`, `record 1 "14:05" ... at 5000`, `end complete at 9000`.
class RecordingArchive : public ArchiveWriter {
 public:
  explicit RecordingArchive(Log& log) : log_(log) {}

  // From the `nth` write of `operation` ("begin", "serial", "clock", "record", "end",
  // "version", "sets") on, every write fails with `reason` and logs "FAILED".
  void FailFrom(std::string operation, int nth, std::string reason);
  void Heal() { failing_operation_.clear(); }

  Result<ReadoutId> BeginReadout(const ReadoutStart& start) override;
  Result<Done> NoteSerialNumber(ReadoutId readout, std::string_view serial_number) override;
  Result<Done> NoteLoggerClock(ReadoutId readout, const LoggerClockReading& clock,
                               std::optional<std::int64_t> difference_seconds) override;
  Result<Done> NoteReply(ReadoutId readout, const RawReply& reply) override;
  Result<bool> AddRecord(ReadoutId readout, const RecordRead& record,
                         std::int64_t at_utc_ms) override;
  Result<Done> EndReadout(ReadoutId readout, ReadoutEnd how, std::int64_t at_utc_ms) override;
  Result<Done> NoteVersion(ReadoutId readout, std::string_view version,
                           std::string_view memory_size) override;
  Result<Done> NoteSetsAndStations(ReadoutId readout, std::string_view shown, std::int32_t sets,
                                   std::int32_t stations, bool alphabetic_sets) override;

 private:
  // Logs `line` for read-out `readout`; false when this write is to fail.
  bool Write(const std::string& operation, ReadoutId readout, const std::string& line);

  Log& log_;
  ReadoutId last_readout_ = 0;
  std::vector<std::string> operations_done_;
  std::string failing_operation_;
  int failing_from_ = 0;
  std::string failure_reason_;
};

// Logs `archive failed "..."` and `clock off "..."`.
class RecordingNotices : public ArchiveNotices {
 public:
  explicit RecordingNotices(Log& log) : log_(log) {}
  void ArchivingFailed(std::string_view message) override;
  void LoggerClockOff(std::string_view message) override;

 private:
  Log& log_;
};

// A record as the dialogue reports it, taken at `at` (seconds 0), with the temperature
// text as shown ("21.5", "-05.2").
RecordRead MakeRecord(const LocalDateTime& at, std::string temperature_text, std::string unit = "C",
                      std::string fourth_field = "");

// `count` records `interval_minutes` apart from `first`, temperatures from -10.0 to 29.9.
std::vector<RecordRead> GeneratedRecords(int count, const LocalDateTime& first,
                                         int interval_minutes = 15);

}  // namespace tempovik::testing
