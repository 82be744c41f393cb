// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV export written to disk through QSaveFile.
#include "qt/csv_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "core/dialogue/date_time.h"
#include "tests/support/file_size_limit.h"

namespace tempovik {
namespace {

// Checks the CSV export against real files in a temporary folder, comparing bytes on disk rather
// than what the exporter reports. Readings builds the records, ExportCsvFile writes them and gives
// nothing on success or the reason as text, and ContentOf reads the result back. A file that
// cannot be opened reads as "(missing)", so it cannot be mistaken for an empty one.
QByteArray ContentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Returns void, as the ASSERT macros need. The file is closed on return, so its bytes are in place
// before the export starts.
void Put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// `count` readings of logger 417 every 10 minutes, read out at 2004-03-21 14:40:07 UTC.
std::vector<ArchivedRecord> Readings(int count) {
  std::vector<ArchivedRecord> records;
  const std::int64_t start = SecondsSinceEpoch({2004, 3, 21, 0, 0, 0});
  for (int i = 0; i < count; ++i) {
    // Odd rows carry the text "-02.0" beside the value -2.0, and the tests expect "-2.0" in the
    // file, so the leading zero must not survive the export.
    records.push_back(ArchivedRecord{
        .serial_number = "417",
        .timestamp = FromSecondsSinceEpoch(start + 600 * i),
        .temperature_text = i % 2 == 0 ? "21.5" : "-02.0",
        .temperature = i % 2 == 0 ? 21.5 : -2.0,
        .unit = "C",
        .fourth_field = "",
        .readout_utc_ms = (start + 14 * 3600 + 40 * 60 + 7) * 1000,
    });
  }
  return records;
}

class CsvFileTest : public ::testing::Test {
 protected:
  QString PathOf(const char* name) const { return folder.filePath(QLatin1StringView(name)); }
  QTemporaryDir folder;
};

TEST_F(CsvFileTest, WritesTheRowsInEitherConventionInPlaceOfAnOldFile) {
  // 500 bytes is longer than the 172 the export writes, so any remainder of the old file would
  // show at the end.
  Put(PathOf("417.csv"), QByteArray(500, 'o'));
  const std::vector<ArchivedRecord> records = Readings(2);
  EXPECT_EQ(ExportCsvFile(records, CsvConvention::CommaAndDecimalPoint, PathOf("417.csv")),
            std::nullopt);
  EXPECT_EQ(ContentOf(PathOf("417.csv")),
            "Serial number,Timestamp,Temperature,Unit,Fourth field,Read-out (UTC)\r\n"
            "417,2004-03-21T00:00,21.5,C,,2004-03-21T14:40:07Z\r\n"
            "417,2004-03-21T00:10,-2.0,C,,2004-03-21T14:40:07Z\r\n");
  EXPECT_EQ(ExportCsvFile(records, CsvConvention::SemicolonAndDecimalComma, PathOf("417.csv")),
            std::nullopt);
  EXPECT_EQ(ContentOf(PathOf("417.csv")),
            "Serial number;Timestamp;Temperature;Unit;Fourth field;Read-out (UTC)\r\n"
            "417;2004-03-21T00:00;21,5;C;;2004-03-21T14:40:07Z\r\n"
            "417;2004-03-21T00:10;-2,0;C;;2004-03-21T14:40:07Z\r\n");
  // QSaveFile writes to a temporary file beside the target and renames it on commit; none may be
  // left.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"417.csv"});
}

TEST_F(CsvFileTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  const QByteArray old_content = "the export before\r\n";
  // A short export fails only when its last piece is flushed, a long one part-way.
  for (const int count : {20, 20000}) {
    Put(PathOf("417.csv"), old_content);
    std::optional<QString> failure;
    {
      // A row takes 51 bytes and the header 70, so 20 rows make 1090, just over the limit. The
      // block lifts the limit again before the next round's Put.
      const testing::FileSizeLimit full_disk(1000);
      failure =
          ExportCsvFile(Readings(count), CsvConvention::CommaAndDecimalPoint, PathOf("417.csv"));
    }
    ASSERT_TRUE(failure.has_value()) << count;
    // The system's own message for EFBIG, passed on unchanged.
    EXPECT_EQ(*failure, QStringLiteral("File too large")) << count;
    EXPECT_EQ(ContentOf(PathOf("417.csv")), old_content) << count;
    // No half-written temporary file is left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"417.csv"}) << count;
  }
}

TEST_F(CsvFileTest, AMissingFolderIsReported) {
  // The export does not create folders. Only a non-empty reason is asked for, not its wording.
  const QString path = PathOf("no such folder/417.csv");
  const auto failure = ExportCsvFile(Readings(1), CsvConvention::CommaAndDecimalPoint, path);
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->isEmpty());
  EXPECT_FALSE(QFile::exists(path));
}

TEST(CsvConventionForTest, SemicolonsWhereTheLocaleWritesADecimalComma) {
  EXPECT_EQ(CsvConventionFor(QLocale(QLocale::English, QLocale::UnitedStates)),
            CsvConvention::CommaAndDecimalPoint);
  // With a decimal comma, 21,5 would split into two fields if commas also separated them. Explicit
  // locales keep the test independent of the machine's own.
  EXPECT_EQ(CsvConventionFor(QLocale(QLocale::German, QLocale::Germany)),
            CsvConvention::SemicolonAndDecimalComma);
  EXPECT_EQ(CsvConventionFor(QLocale(QLocale::French, QLocale::France)),
            CsvConvention::SemicolonAndDecimalComma);
}

}  // namespace
}  // namespace tempovik
