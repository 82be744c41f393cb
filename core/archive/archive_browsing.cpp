// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/archive_browsing.h"

#include <algorithm>
#include <set>

#include "core/dialogue/date_time.h"
#include "core/dialogue/text.h"
#include "core/records/records_text.h"

namespace tempovik {

// Turns archived records and read-out summaries into titles, list cells, notepad lines, record
// sets and CSV rows, and withdraws read-outs. Record sets load their records whole, while both CSV
// exports stream row by row through ExportCsv. A failed read of the records is passed on with the
// archive's own error; the lookups of a calibration offset and of a last record count answer none
// instead. Serial numbers stay raw bytes for lookups and comparisons and become UTF-8 only when
// put into a text.
std::string LoggerName(std::string_view serial_number) {
  return serial_number.empty() ? std::string("unknown logger")
                               : "Logger " + Latin1ToUtf8(serial_number);
}

namespace {

// Moves the record out, so the caller's element is left moved-from and must not be read again. The
// words serve NotepadLines; a record set does without them.
ArchivedRecord WithoutWords(StoredRecord&& stored) { return std::move(stored.record); }

// Runs `visit_records` with a visitor that writes each record as a row.
template <typename VisitRecords>
Result<CsvExportEnd> ExportCsv(VisitRecords visit_records, CsvConvention convention, TextSink& sink,
                               const ProfileOfLogger& profile_of,
                               std::optional<double> offset = std::nullopt) {
  CsvExport csv(sink, convention, profile_of, offset);
  // The visit's own result speaks only for the archive, so a refusal by the sink is remembered
  // here.
  bool refused = false;
  const Result<Done> read = visit_records([&](const StoredRecord& stored) {
    refused = !csv.Add(stored.record);
    return !refused;
  });
  // Tested before `refused`, so an archive error wins when both happened.
  if (!read.ok()) return Result<CsvExportEnd>::Failed(read.error());
  // After a refused row the short circuit skips Finish; a refusal by Finish itself counts the
  // same.
  if (refused || !csv.Finish()) return CsvExportEnd::OutputRefused;
  return CsvExportEnd::Written;
}

}  // namespace

std::string_view StateName(ReadoutState state) {
  switch (state) {
    case ReadoutState::Complete:
      return "complete";
    case ReadoutState::Interrupted:
      return "interrupted";
    case ReadoutState::InProgress:
      return "in progress";
  }
  // Reached only by a value outside the enumerators.
  return "interrupted";
}

std::string ClockDifferenceCell(std::optional<std::int64_t> difference_seconds) {
  if (!difference_seconds) return {};
  // Zero has no direction; without this line it would read as "ahead".
  if (*difference_seconds == 0) return "0 s";
  // FormatDuration gets the magnitude and the sign becomes the last word: -432 is formatted as 432
  // and ends in "behind".
  const std::int64_t off = *difference_seconds < 0 ? -*difference_seconds : *difference_seconds;
  std::string text = FormatDuration(off);
  text.append(*difference_seconds < 0 ? " behind" : " ahead");
  return text;
}

std::string StartedText(const ReadoutSummary& readout) {
  // The date takes the first ten characters, so index 10 is the separator between date and time.
  return ToIsoSeconds(readout.started.local).replace(10, 1, " ");
}

std::vector<std::string> NotepadLines(std::span<const StoredRecord> records, DateOrder order) {
  std::vector<std::string> lines;
  lines.reserve(records.size());
  for (const StoredRecord& stored : records) {
    // Date and time come from the stored words, the rest from the record. `order` is applied only
    // here, so the same records can be shown again in another order.
    lines.push_back(RecordLine(order, {.time = stored.words.time,
                                       .day = stored.words.day,
                                       .month = stored.words.month,
                                       .year = stored.words.year,
                                       .temperature_text = stored.record.temperature_text,
                                       .fourth_field = stored.record.fourth_field}));
  }
  return lines;
}

Result<RecordSet> RecordsOfReadouts(ArchiveQueries& archive,
                                    std::span<const ReadoutSummary> readouts,
                                    ArchiveEvidence* evidence) {
  std::vector<ReadoutId> ids;
  for (const ReadoutSummary& readout : readouts) ids.push_back(readout.id);
  auto stored = archive.RecordsOf(ids);
  if (!stored.ok()) return Result<RecordSet>::Failed(stored.error());

  RecordSet set;
  set.records.reserve(stored.value().size());
  for (StoredRecord& record : stored.value())
    set.records.push_back(WithoutWords(std::move(record)));
  // An empty selection does not come in here: it ends below as "Loggers, 0 read-outs".
  if (readouts.size() == 1) {
    const ReadoutSummary& readout = readouts.front();
    // Sixteen characters keep the minutes and drop the seconds: "2026-12-14 09:05".
    set.title =
        LoggerName(readout.serial_number) + ", read out " + StartedText(readout).substr(0, 16);
    set.clock_difference_seconds = readout.clock_difference_seconds;
    // Checked now, so that the printout says what held when it was printed.
    if (evidence != nullptr) {
      const Result<ReadoutEvidence> checked = evidence->CheckReadout(readout.id);
      // A failed check or a missing seal only leaves the set without a seal mark; the records are
      // still returned.
      if (checked.ok() && !checked.value().seal.empty()) {
        // Any state other than Verified gives `unchanged` as false.
        set.seal =
            ReadoutSealMark{.readout = readout.id,
                            .seal = checked.value().seal,
                            .unchanged = checked.value().state == ReadoutEvidence::State::Verified};
      }
    }
    return set;
  }
  // The set drops repeated serial numbers and sorts the rest by their bytes, so the title does not
  // depend on the order of selection.
  std::set<std::string> loggers;
  for (const ReadoutSummary& readout : readouts) loggers.insert(readout.serial_number);
  set.title = loggers.size() == 1 ? LoggerName(*loggers.begin()) : std::string("Loggers");
  if (loggers.size() > 1) {
    // Three read-outs of loggers 417 and 52 give "Loggers 417, 52, 3 read-outs": a space before
    // the first serial number, commas after it, and "417" first because bytes are compared, not
    // numbers.
    std::string separator = " ";
    for (const std::string& serial : loggers) {
      set.title.append(separator).append(serial.empty() ? "?" : Latin1ToUtf8(serial));
      separator = ", ";
    }
  }
  set.title.append(", ").append(std::to_string(readouts.size())).append(" read-outs");
  return set;
}

std::string HistoryTitle(std::string_view serial_number) {
  return LoggerName(serial_number) + ", every archived record";
}

Result<RecordSet> LoggerHistorySet(ArchiveQueries& archive, std::string_view serial_number) {
  auto stored = archive.LoggerHistory(serial_number);
  if (!stored.ok()) return Result<RecordSet>::Failed(stored.error());
  RecordSet set;
  set.title = HistoryTitle(serial_number);
  set.records.reserve(stored.value().size());
  for (StoredRecord& record : stored.value())
    set.records.push_back(WithoutWords(std::move(record)));
  return set;
}

Result<CsvExportEnd> ExportReadoutsCsv(ArchiveQueries& archive, std::span<const ReadoutId> readouts,
                                       CsvConvention convention, TextSink& sink,
                                       const ProfileOfLogger& profile_of) {
  // No offset is passed: the read-outs may come from different loggers, and ExportCsv applies a
  // single offset to the whole export.
  return ExportCsv(
      [&](const RecordVisitor& visit) { return archive.VisitRecordsOf(readouts, visit); },
      convention, sink, profile_of);
}

Result<CsvExportEnd> ExportHistoryCsv(ArchiveQueries& archive, std::string_view serial_number,
                                      CsvConvention convention, TextSink& sink,
                                      const ProfileOfLogger& profile_of,
                                      std::optional<double> offset) {
  // The lambda may capture by reference because ExportCsv runs it before returning.
  return ExportCsv(
      [&](const RecordVisitor& visit) { return archive.VisitLoggerHistory(serial_number, visit); },
      convention, sink, profile_of, offset);
}

std::optional<double> CalibrationOffsetOf(LoggerRegistry& registry,
                                          std::string_view serial_number) {
  const auto loggers = registry.ListLoggers();
  if (!loggers.ok()) return std::nullopt;
  for (const LoggerFacts& logger : loggers.value()) {
    // A logger without a calibration is passed over, which ends in the same none as an unknown
    // serial number.
    if (logger.serial_number == serial_number && logger.calibration) {
      return logger.calibration->offset;
    }
  }
  return std::nullopt;
}

std::optional<std::string> WithdrawalRefusal(std::span<const ReadoutSummary> readouts) {
  // The first read-out that stands in the way decides the message, so one is enough to refuse the
  // whole selection. An empty selection is not refused.
  for (const ReadoutSummary& readout : readouts) {
    const std::string named =
        "The read-out of " + LoggerName(readout.serial_number) + " started " + StartedText(readout);
    if (readout.state == ReadoutState::InProgress) {
      return named + " is still being read and cannot be withdrawn.";
    }
    if (readout.withdrawal_reason) return named + " is withdrawn already.";
  }
  return std::nullopt;
}

std::string WithdrawalQuestion(std::span<const ReadoutSummary> readouts) {
  // front() is used only when there is exactly one read-out; other counts give "these 3
  // read-outs".
  const std::string which = readouts.size() == 1
                                ? "the read-out of " + LoggerName(readouts.front().serial_number) +
                                      " started " + StartedText(readouts.front()) + " (" +
                                      std::to_string(readouts.front().records) + " records)"
                                : "these " + std::to_string(readouts.size()) + " read-outs";
  return "Why withdraw " + which +
         "? It stays in the archive, hidden from the list and left out of the logger's "
         "history; the reason goes into the audit trail with your user name.";
}

Result<Done> WithdrawReadouts(ReadoutWithdrawal& withdrawal,
                              std::span<const ReadoutSummary> readouts, const std::string& reason) {
  // Nothing here undoes earlier steps: a failure at the third of five leaves the first two
  // withdrawn and the last two untouched.
  for (const ReadoutSummary& readout : readouts) {
    auto withdrawn = withdrawal.Withdraw(readout.id, reason);
    if (!withdrawn.ok()) return withdrawn;
  }
  return Done{};
}

std::optional<std::int32_t> ArchivedReadoutHistory::LastRecordCount(
    std::string_view serial_number) {
  const auto last = archive_.LastReadoutOf(serial_number);
  // The order matters: the result must be good before its value is read, and the value present
  // before its state is.
  if (!last.ok() || !last.value() || last.value()->state != ReadoutState::Complete) {
    return std::nullopt;
  }
  return last.value()->records;
}

}  // namespace tempovik
