// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive's read-outs as the window's "Read-outs..." dialog and the command line show
// them, and the records they hand on to the notepad, the CSV export, the chart and the
// report. Toolkit-free: the dialog and the command line only forward to these.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue/record_reply.h"
#include "core/ports/archive_evidence.h"
#include "core/ports/archive_store.h"
#include "core/ports/audit_trail.h"
#include "core/ports/logger_registry.h"
#include "core/ports/readout_history.h"
#include "core/ports/result.h"
#include "core/ports/text_sink.h"
#include "core/records/csv_export.h"
#include "core/records/record_set.h"

namespace tempovik {

// "Logger 417" (its bytes as Latin-1), "unknown logger" without a serial number.
std::string LoggerName(std::string_view serial_number);
// "Logger 417, every archived record": the title of a logger's history.
std::string HistoryTitle(std::string_view serial_number);

// "complete", "interrupted", "in progress".
std::string_view StateName(ReadoutState state);

// The logger's clock against the computer's, for a list: "7 min 12 s behind",
// "2 h 05 min ahead", "0 s"; empty when unknown.
std::string ClockDifferenceCell(std::optional<std::int64_t> difference_seconds);

// The computer's local time of the start, "2026-12-14 09:05:07".
std::string StartedText(const ReadoutSummary& readout);

// The notepad lines of archived records in `order`, made as the read-out made them.
std::vector<std::string> NotepadLines(std::span<const StoredRecord> records, DateOrder order);

// The records the chosen read-outs read, each read-out's in the order read. The title names
// the logger and the start; one read-out also gives its clock difference.
// With `evidence`, one read-out's set carries its seal and whether it still holds.
Result<RecordSet> RecordsOfReadouts(ArchiveQueries& archive,
                                    std::span<const ReadoutSummary> readouts,
                                    ArchiveEvidence* evidence = nullptr);

// Every record the archive holds of one logger, each once, in time order.
Result<RecordSet> LoggerHistorySet(ArchiveQueries& archive, std::string_view serial_number);

// How a CSV export from the archive ended when the archive could be read to the end.
enum class CsvExportEnd {
  Written,
  OutputRefused,  // the sink refused a write: its own FailureReason says why
};

// The records the read-outs read, or every record of a logger each once, as CSV rows into
// `sink`, each row as the archive reads it: the same rows in the same order as
// RecordsOfReadouts and LoggerHistorySet give, without ever holding them all. Failed when
// the archive failed, with its reason; what was written until then stays in the sink.
// With `profile_of`, the rows have the verdict column (see CsvExport).
Result<CsvExportEnd> ExportReadoutsCsv(ArchiveQueries& archive, std::span<const ReadoutId> readouts,
                                       CsvConvention convention, TextSink& sink,
                                       const ProfileOfLogger& profile_of = {});
// With a calibration `offset`, the history's rows have the corrected column (see CsvExport).
Result<CsvExportEnd> ExportHistoryCsv(ArchiveQueries& archive, std::string_view serial_number,
                                      CsvConvention convention, TextSink& sink,
                                      const ProfileOfLogger& profile_of = {},
                                      std::optional<double> offset = std::nullopt);

// The offset of the logger's newest calibration; none without one, or when the archive
// keeps no calibrations (an older archive read as it is) or cannot list its loggers.
std::optional<double> CalibrationOffsetOf(LoggerRegistry& registry, std::string_view serial_number);

// Why the chosen read-outs cannot be withdrawn (one is still being read, or withdrawn
// already); none when they can.
std::optional<std::string> WithdrawalRefusal(std::span<const ReadoutSummary> readouts);
// The question that asks for the reason to withdraw them.
std::string WithdrawalQuestion(std::span<const ReadoutSummary> readouts);
// Withdraws them one after the other, each with its audit entry; stops at the first failure.
Result<Done> WithdrawReadouts(ReadoutWithdrawal& withdrawal,
                              std::span<const ReadoutSummary> readouts, const std::string& reason);

// The archive answers how many records a logger gave when last read out whole, for the
// command line's estimate of the time left.
class ArchivedReadoutHistory : public ReadoutHistory {
 public:
  explicit ArchivedReadoutHistory(ArchiveQueries& archive) : archive_(archive) {}

  // None when the archive fails, knows no read-out of the logger, or the newest one was not
  // complete: a read-out cut short counts too few records for an honest estimate.
  std::optional<std::int32_t> LastRecordCount(std::string_view serial_number) override;

 private:
  ArchiveQueries& archive_;
};

}  // namespace tempovik
