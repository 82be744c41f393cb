// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive as the core sees it: one interface for writing read-outs as they happen, one
// for reading them back (the browsing dialog, the exports, the command line). Every failure
// comes back as a Result whose error names the archive and the reason.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue/readout_data.h"
#include "core/ports/result.h"
#include "core/records/archived_record.h"

namespace tempovik {

using ReadoutId = std::int64_t;

// Writes one read-out at a time as its events arrive. Each call is committed before it
// returns: a crash after a call keeps everything it wrote.
class ArchiveWriter {
 public:
  virtual ~ArchiveWriter() = default;

  virtual Result<ReadoutId> BeginReadout(const ReadoutStart& start) = 0;
  virtual Result<Done> NoteSerialNumber(ReadoutId readout, std::string_view serial_number) = 0;
  // `difference_seconds`: the logger's clock minus the computer's local time, when the
  // logger's clock named a time.
  virtual Result<Done> NoteLoggerClock(ReadoutId readout, const LoggerClockReading& clock,
                                       std::optional<std::int64_t> difference_seconds) = 0;
  // A chunk of the logger's reply, kept in order with the read-out's next write (a record
  // or its end) in the same transaction: one transaction per chunk would slow the read-out.
  virtual Result<Done> NoteReply(ReadoutId readout, const RawReply& reply) = 0;
  // True when the archive did not hold the record yet. `at_utc_ms`: when it arrived.
  virtual Result<bool> AddRecord(ReadoutId readout, const RecordRead& record,
                                 std::int64_t at_utc_ms) = 0;
  virtual Result<Done> EndReadout(ReadoutId readout, ReadoutEnd how, std::int64_t at_utc_ms) = 0;
  virtual Result<Done> NoteVersion(ReadoutId readout, std::string_view version,
                                   std::string_view memory_size) = 0;
  virtual Result<Done> NoteSetsAndStations(ReadoutId readout, std::string_view shown,
                                           std::int32_t sets, std::int32_t stations,
                                           bool alphabetic_sets) = 0;
};

enum class ReadoutState {
  Complete,     // the logger said it had no more records
  Interrupted,  // ended early, or never ended: the program or the computer stopped
  InProgress,   // still being written, by this program or, on a shared server, another one
};

// One read-out as the archive lists it.
struct ReadoutSummary {
  ReadoutId id = 0;
  std::string serial_number;  // empty when the logger never gave it
  ReadoutTrigger started_by = ReadoutTrigger::ReadStart;
  ComputerTime started;
  std::string device_path;
  std::string workstation;  // the computer that read it
  std::int32_t records = 0;
  std::int32_t new_records = 0;  // of `records`, those the archive did not hold before
  std::optional<std::int64_t> clock_difference_seconds;
  ReadoutState state = ReadoutState::Interrupted;
  std::optional<ReadoutEnd> end;  // how it ended; none when its end was never written
  // From the start to its end or, without one, to its last record.
  std::int64_t duration_ms = 0;
  std::string version;
  std::string memory_size;
  std::string sets_and_stations;  // as shown, e.g. "a2:16"
  // Why it was withdrawn (UTF-8); none while it stands.
  std::optional<std::string> withdrawal_reason;
};

// The words a record's notepad line is made of, as the logger sent them. With the
// ArchivedRecord's temperature text and fourth field they give the line in either date
// order.
struct RecordWords {
  std::string time;   // "14:05"
  std::string day;    // the logger sends the day first ...
  std::string month;  // ... and the month second
  std::string year;   // two digits, "04"
};

struct StoredRecord {
  ArchivedRecord record;
  RecordWords words;
};

struct ReadoutFilter {
  std::string serial_number;          // only this logger's read-outs; empty: every logger's
  std::optional<std::int32_t> limit;  // at most this many, the newest
  bool include_withdrawn = false;     // withdrawn read-outs are left out unless asked for
};

// Takes the records of a query one at a time, as the archive reads them, so that years of
// records never have to be held at once; false stops the reading. It runs while the archive
// is reading, and so must not call the archive itself.
using RecordVisitor = std::function<bool(const StoredRecord&)>;

class ArchiveQueries {
 public:
  virtual ~ArchiveQueries() = default;

  // Newest first.
  virtual Result<std::vector<ReadoutSummary>> ListReadouts(const ReadoutFilter& filter) = 0;
  // The records each read-out read, in the order given and, within one, in the order read.
  // A record read by several of them comes once per read-out.
  virtual Result<Done> VisitRecordsOf(std::span<const ReadoutId> readouts,
                                      const RecordVisitor& visit) = 0;
  // Every record the archive holds of one logger, each once: in time order, then those
  // without a timestamp in the order they were read. `readout_utc_ms` names the first
  // read-out that gave each one. Records that only withdrawn read-outs gave are left out.
  virtual Result<Done> VisitLoggerHistory(std::string_view serial_number,
                                          const RecordVisitor& visit) = 0;
  // The same two, collected, for views that need every record at once anyway.
  Result<std::vector<StoredRecord>> RecordsOf(std::span<const ReadoutId> readouts) {
    std::vector<StoredRecord> records;
    const Result<Done> read = VisitRecordsOf(readouts, Collector(records));
    return Collected(read, std::move(records));
  }
  Result<std::vector<StoredRecord>> LoggerHistory(std::string_view serial_number) {
    std::vector<StoredRecord> records;
    const Result<Done> read = VisitLoggerHistory(serial_number, Collector(records));
    return Collected(read, std::move(records));
  }
  // The newest read-out of one logger, for an estimate of how long a read-out takes.
  virtual Result<std::optional<ReadoutSummary>> LastReadoutOf(std::string_view serial_number) = 0;

 private:
  static RecordVisitor Collector(std::vector<StoredRecord>& records) {
    return [&records](const StoredRecord& record) {
      records.push_back(record);
      return true;
    };
  }
  static Result<std::vector<StoredRecord>> Collected(const Result<Done>& read,
                                                     std::vector<StoredRecord> records) {
    if (!read.ok()) return Result<std::vector<StoredRecord>>::Failed(read.error());
    return records;
  }
};

}  // namespace tempovik
