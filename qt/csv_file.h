// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <span>
#include <string_view>

#include "core/ports/text_sink.h"
#include "core/records/archived_record.h"
#include "core/records/csv_export.h"
#include "qt/output_file.h"

namespace tempovik {

// A text sink on an output file: the export's pieces go to a temporary file beside the target,
// which replaces the target only at `Commit`.
class SaveFileSink : public TextSink {
 public:
  explicit SaveFileSink(const QString& path);

  // False, with the reason in `ErrorString`, when the file cannot be created.
  bool Open();
  bool Write(std::string_view text) override;
  // Puts the written text in place of the target; false when that failed, and the target
  // is then as it was.
  bool Commit();
  // Why the first operation that failed did.
  QString ErrorString() const { return error_.isEmpty() ? file_.errorString() : error_; }

 private:
  bool Failed();

  OutputFile file_;
  QString error_;
};

// Writes `records` as CSV to the file at `path` in one step: the file is replaced only when
// every row was written, so a failed export leaves an existing file as it was. Returns why
// it failed ("No space left on device"), or nothing when the file was written.
// With `profile_of`, the rows have the verdict column; with `offset`, the corrected one
// (see CsvExport).
std::optional<QString> ExportCsvFile(std::span<const ArchivedRecord> records,
                                     CsvConvention convention, const QString& path,
                                     const ProfileOfLogger& profile_of = {},
                                     std::optional<double> offset = std::nullopt);

// The convention a spreadsheet of `locale` expects: semicolons where it writes a decimal comma.
CsvConvention CsvConventionFor(const QLocale& locale);

}  // namespace tempovik
