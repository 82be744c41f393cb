// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/record_outputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <variant>

namespace tempovik {
namespace {

// Writes a read-out's records to a file or to standard output, either as the lines handed over or
// as CSV rows built from the read-out's events. The CSV sink sends its rows through one of the
// other two and leaves the ending to it. The first failure to write a row is remembered and makes
// the run's later lines and its end fail as well.
constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

FileRecordSink::FileRecordSink(const QString& path) : file_(path) {}

bool FileRecordSink::Open() {
  if (file_.open()) return true;
  reason_ = file_.errorString();
  return false;
}

// Flushed line by line, so that a full disk shows at the record that hit it.
bool FileRecordSink::WriteLine(std::string_view line) {
  std::string bytes(line);
  bytes += kLineBreak;
  return Write(bytes);
}

bool FileRecordSink::Write(std::string_view bytes) {
  const auto size = static_cast<qint64>(bytes.size());
  // A short write counts as a failure, and the flush brings out errors that buffering would hold
  // back until later.
  if (file_.write(bytes.data(), size) == size && file_.flush()) return true;
  reason_ = file_.errorString();
  return false;
}

bool FileRecordSink::Finish(bool keep) {
  if (!keep) {
    file_.cancelWriting();
    file_.commit();  // only removes the temporary file after the cancel
    return true;
  }
  if (file_.commit()) return true;
  reason_ = file_.errorString();
  return false;
}

bool StandardOutputSink::WriteLine(std::string_view line) {
  std::string bytes(line);
  bytes += kLineBreak;
  return Write(bytes);
}

bool StandardOutputSink::Write(std::string_view bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    // A signal that interrupts the write before any byte went out is no failure; the same bytes
    // are tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      reason_ = std::strerror(errno);
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

CsvRecordSink::CsvRecordSink(RecordSink& output, TextSink& bytes, CsvConvention convention,
                             ProfileOfLogger profile_of)
    : output_(output), csv_(bytes, convention, std::move(profile_of)) {}

bool CsvRecordSink::Finish(bool keep) {
  // The CSV is completed only for an output that is kept. If that fails, the output is ended with
  // keep false, and the result is false even though discarding succeeded.
  if (keep && !csv_.Finish()) failed_ = true;
  return output_.Finish(keep && !failed_) && !failed_;
}

void CsvRecordSink::OnEvent(const DialogueEvent& event) {
  if (const auto* started = std::get_if<ReadoutStarted>(&event)) {
    readout_utc_ms_ = started->start.at.utc_ms;
    // Cleared so that rows of a new read-out cannot carry the serial number of the one before.
    serial_number_.clear();
  } else if (const auto* serial = std::get_if<SerialNumberRead>(&event)) {
    if (serial->of_readout) serial_number_ = serial->serial_number;
  } else if (const auto* final_record = std::get_if<RecordFinal>(&event)) {
    AddRow(final_record->record);
  }
}

void CsvRecordSink::AddRow(const RecordRead& record) {
  if (failed_) return;
  failed_ = !csv_.Add(ArchivedRecord{.serial_number = serial_number_,
                                     .timestamp = record.timestamp,
                                     .temperature_text = record.temperature_text,
                                     .temperature = record.temperature,
                                     .unit = record.unit,
                                     .fourth_field = record.fourth_field,
                                     .readout_utc_ms = readout_utc_ms_});
}

}  // namespace tempovik
