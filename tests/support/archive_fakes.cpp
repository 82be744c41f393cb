// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/archive_fakes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/archive/readout_keys.h"

namespace tempovik::testing {
namespace {

// Keeps the last two digits, so the year 2004 becomes "04" and the hour 9 becomes "09".
std::string TwoDigits(int value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", value % 100);
  return digits;
}

// A missing value is logged as "none", which keeps it apart from a real 0.
std::string Number(std::optional<std::int64_t> value) {
  return value ? std::to_string(*value) : "none";
}

}  // namespace

// Writes made before this call count too: after two records, an nth of 2 already fails the next
// one. Only one operation fails at a time, as a second call replaces the first.
void RecordingArchive::FailFrom(std::string operation, int nth, std::string reason) {
  failing_operation_ = std::move(operation);
  failing_from_ = nth;
  failure_reason_ = std::move(reason);
}

bool RecordingArchive::Write(const std::string& operation, ReadoutId readout,
                             const std::string& line) {
  // Added before counting, so a write counts itself and an nth of 1 fails the very first. Failed
  // writes are counted as well.
  operations_done_.push_back(operation);
  const auto done = std::count(operations_done_.begin(), operations_done_.end(), operation);
  // Once the count is reached, every further write of this operation fails until Heal() clears the
  // name.
  const bool fails = operation == failing_operation_ && done >= failing_from_;
  // The read-out number appears only when it is not the latest one begun, so a write to the wrong
  // read-out stands out in the log. "begin" is exempt because its number is not yet stored at this
  // point.
  log_.push_back(operation +
                 (readout != last_readout_ && operation != "begin"
                      ? " (read-out " + std::to_string(readout) + ")"
                      : "") +
                 line + (fails ? " FAILED" : ""));
  return !fails;
}

Result<ReadoutId> RecordingArchive::BeginReadout(const ReadoutStart& start) {
  const ReadoutId next = last_readout_ + 1;
  if (!Write("begin", next,
             " " + std::string(KeyOf(start.trigger)) + " " + Quoted(start.device_path) + " at " +
                 std::to_string(start.at.utc_ms))) {
    return Result<ReadoutId>::Failed(failure_reason_);
  }
  // Stored only after a successful write, so an attempt after a failed begin gets the same number
  // again. The first read-out is 1.
  last_readout_ = next;
  return next;
}

Result<Done> RecordingArchive::NoteSerialNumber(ReadoutId readout, std::string_view serial_number) {
  // The methods below work the same way: Write() logs the line and decides the outcome, and a
  // failure carries the reason given to FailFrom().
  if (!Write("serial", readout, " " + Quoted(serial_number))) {
    return Result<Done>::Failed(failure_reason_);
  }
  return Done{};
}

Result<Done> RecordingArchive::NoteLoggerClock(ReadoutId readout, const LoggerClockReading& clock,
                                               std::optional<std::int64_t> difference_seconds) {
  if (!Write("clock", readout, " " + Quoted(clock.shown) + " " + Number(difference_seconds))) {
    return Result<Done>::Failed(failure_reason_);
  }
  return Done{};
}

Result<Done> RecordingArchive::NoteReply(ReadoutId readout, const RawReply& reply) {
  if (!Write("reply", readout,
             " " + Quoted(reply.bytes) + " at " + std::to_string(reply.ms_since_start))) {
    return Result<Done>::Failed(failure_reason_);
  }
  return Done{};
}

Result<bool> RecordingArchive::AddRecord(ReadoutId readout, const RecordRead& record,
                                         std::int64_t at_utc_ms) {
  if (!Write("record", readout,
             " " + Quoted(record.notepad_line) + " at " + std::to_string(at_utc_ms))) {
    return Result<bool>::Failed(failure_reason_);
  }
  // Gives true for each logged record, also when the same record is added twice.
  return true;
}

Result<Done> RecordingArchive::EndReadout(ReadoutId readout, ReadoutEnd how,
                                          std::int64_t at_utc_ms) {
  // Ending does not reset last_readout_, so a later write to the same read-out is still logged
  // without its number.
  if (!Write("end", readout, " " + std::string(KeyOf(how)) + " at " + std::to_string(at_utc_ms))) {
    return Result<Done>::Failed(failure_reason_);
  }
  return Done{};
}

Result<Done> RecordingArchive::NoteVersion(ReadoutId readout, std::string_view version,
                                           std::string_view memory_size) {
  if (!Write("version", readout, " " + Quoted(version) + " " + Quoted(memory_size))) {
    return Result<Done>::Failed(failure_reason_);
  }
  return Done{};
}

Result<Done> RecordingArchive::NoteSetsAndStations(ReadoutId readout, std::string_view shown,
                                                   std::int32_t sets, std::int32_t stations,
                                                   bool alphabetic_sets) {
  if (!Write("sets", readout,
             " " + Quoted(shown) + " " + std::to_string(sets) + " " + std::to_string(stations) +
                 (alphabetic_sets ? " alphabetic" : ""))) {
    return Result<Done>::Failed(failure_reason_);
  }
  return Done{};
}

void RecordingNotices::ArchivingFailed(std::string_view message) {
  // Given the same log as the archive, a notice lands right after the write that caused it, and
  // tests can check that order.
  log_.push_back("archive failed " + Quoted(message));
}

void RecordingNotices::LoggerClockOff(std::string_view message) {
  log_.push_back("clock off " + Quoted(message));
}

// For 14:05 on 21 March 2004 and "21.5", the words are "14:05", "21", "03" and "04", and the
// notepad line is "14:05", "21/03/2004" and "21.5" with tabs between. The year has two digits in
// its word but is written in full in the line.
RecordRead MakeRecord(const LocalDateTime& at, std::string temperature_text, std::string unit,
                      std::string fourth_field) {
  RecordRead record;
  record.time_word = TwoDigits(at.hour) + ":" + TwoDigits(at.minute);
  record.day_word = TwoDigits(at.day);
  record.month_word = TwoDigits(at.month);
  record.year_word = TwoDigits(at.year);
  record.timestamp = at;
  double value = 0;
  // Read before the text is moved away below. "-05.2" gives -5.2, while text that does not begin
  // with a number leaves the temperature unset.
  if (std::sscanf(temperature_text.c_str(), "%lf", &value) == 1) record.temperature = value;
  record.temperature_text = std::move(temperature_text);
  record.unit = std::move(unit);
  record.fourth_field = std::move(fourth_field);
  // Uses the record's own text, since the parameter has been moved from.
  record.notepad_line = record.time_word + "\t" + record.day_word + "/" + record.month_word + "/" +
                        std::to_string(at.year) + "\t" + record.temperature_text;
  if (!record.fourth_field.empty()) record.notepad_line += "\t" + record.fourth_field;
  return record;
}

std::vector<RecordRead> GeneratedRecords(int count, const LocalDateTime& first,
                                         int interval_minutes) {
  std::vector<RecordRead> records;
  // The count must not be negative: converted to an unsigned size it would become huge and reserve
  // would throw.
  records.reserve(static_cast<std::size_t>(count));
  // Adding the interval in seconds lets the records run across midnight and the ends of months and
  // years.
  const std::int64_t start = SecondsSinceEpoch(first);
  for (int i = 0; i < count; ++i) {
    // Records 0, 1 and 2 get -100, -63 and -26 tenths. As 37 and 400 share no factor, 400 records
    // pass before a value returns.
    const int tenths = (i * 37) % 400 - 100;  // -10.0 .. 29.9, never the same twice in a row
    char text[16];
    // The sign is written apart so that the padding to four characters covers the digits alone:
    // -63 tenths becomes "-06.3", where formatting the signed value would give "-6.3".
    std::snprintf(text, sizeof text, "%s%04.1f", tenths < 0 ? "-" : "", std::abs(tenths) / 10.0);
    records.push_back(
        MakeRecord(FromSecondsSinceEpoch(start + std::int64_t{i} * interval_minutes * 60), text));
  }
  return records;
}

}  // namespace tempovik::testing
