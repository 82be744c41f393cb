// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/csv_file.h"

#include <cerrno>
#include <cstring>

namespace tempovik {

SaveFileSink::SaveFileSink(const QString& path) : file_(path) {}

bool SaveFileSink::Open() { return file_.open(); }

bool SaveFileSink::Write(std::string_view text) {
  const auto size = static_cast<qint64>(text.size());
  errno = 0;
  return file_.write(text.data(), size) == size || Failed();
}

bool SaveFileSink::Commit() {
  // A write that fails while the buffer is flushed inside commit() would still replace the
  // file with what got written; flushing first makes that failure seen.
  errno = 0;
  if (!file_.flush()) {
    Failed();
    file_.cancelWriting();
    return false;
  }
  errno = 0;
  return file_.commit() || Failed();
}

// Keeps the reason of the first failure: cancelling the file afterwards gives its own. A
// failed write leaves QFileDevice's text at "Unknown error"; the system's error says why.
bool SaveFileSink::Failed() {
  if (error_.isEmpty()) {
    error_ = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file_.errorString();
  }
  return false;
}

std::optional<QString> ExportCsvFile(std::span<const ArchivedRecord> records,
                                     CsvConvention convention, const QString& path,
                                     const ProfileOfLogger& profile_of,
                                     std::optional<double> offset) {
  SaveFileSink sink(path);
  if (!sink.Open()) return sink.ErrorString();
  if (!WriteCsv(records, convention, sink, profile_of, offset)) return sink.ErrorString();
  if (!sink.Commit()) return sink.ErrorString();
  return std::nullopt;
}

CsvConvention CsvConventionFor(const QLocale& locale) {
  return locale.decimalPoint() == QStringLiteral(",") ? CsvConvention::SemicolonAndDecimalComma
                                                      : CsvConvention::CommaAndDecimalPoint;
}

}  // namespace tempovik
