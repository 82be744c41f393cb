// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV exports that stream from the archive row by row, on an SQLite file and on a
// PostgreSQL server: the same bytes as the records written, or merged into a history, give
// when exported whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archive_browsing.h"
#include "core/records/csv_export.h"
#include "core/records/merged_history.h"
#include "tests/qt/archive_fixture.h"
#include "tests/support/text_sinks.h"

namespace tempovik::archive_testing {
namespace {

using testing::GeneratedRecords;
using testing::MakeRecord;
using testing::StringSink;

// A record whose words name no date: it has no timestamp and is never merged.
RecordRead Untimed(std::string temperature_text) {
  RecordRead record = MakeRecord({2026, 5, 1, 8, 0, 0}, std::move(temperature_text));
  record.day_word = "31";
  record.month_word = "02";
  record.timestamp.reset();
  return record;
}

// The records as the export of read-out `n` of `serial_number` gives them.
std::vector<ArchivedRecord> AsExported(const std::vector<RecordRead>& records,
                                       const std::string& serial_number, int n) {
  std::vector<ArchivedRecord> exported;
  for (const RecordRead& record : records) {
    exported.push_back({.serial_number = serial_number,
                        .timestamp = record.timestamp,
                        .temperature_text = record.temperature_text,
                        .temperature = record.temperature,
                        .unit = record.unit,
                        .fourth_field = record.fourth_field,
                        .readout_utc_ms = StartTime(n).utc_ms});
  }
  return exported;
}

std::string Csv(const std::vector<ArchivedRecord>& records) {
  StringSink sink;
  EXPECT_TRUE(WriteCsv(records, CsvConvention::CommaAndDecimalPoint, sink));
  return sink.text;
}

// Logger 417 read three times, its memory growing, with a record that shares a minute with
// another, and records without a timestamp; logger 418 read in between with the same times.
class ArchiveCsvExportTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    if (HasFatalFailure()) return;
    archive = OpenArchive();
    ASSERT_TRUE(archive);
    const std::vector<RecordRead> memory = GeneratedRecords(6, {2026, 5, 1, 8, 0, 0});
    first = {memory[0], memory[1], Untimed("20.0"), memory[2], memory[3]};
    second = {memory[0], memory[1], memory[2], memory[3], memory[4], memory[5], Untimed("20.0")};
    // Another temperature in the minute of memory[1]: its own record, after memory[1].
    third = {MakeRecord({2026, 5, 1, 8, 15, 0}, "-05.2", "C", "S1"), memory[5]};
    ReadOut(*archive, 0, "417", first);
    ReadOut(*archive, 1, "418", first);
    ReadOut(*archive, 2, "417", second);
    ReadOut(*archive, 3, "417", third);
    const std::vector<ReadoutSummary> listed = List(*archive);
    ASSERT_EQ(listed.size(), 4U);
    for (auto newest = listed.rbegin(); newest != listed.rend(); ++newest) {
      ids.push_back(newest->id);
    }
  }

  std::unique_ptr<SqlArchive> archive;
  std::vector<RecordRead> first, second, third;
  std::vector<ReadoutId> ids;  // oldest first
};

TEST_P(ArchiveCsvExportTest, ReadoutsStreamTheRowsTheirRecordsGiveInTheOrderAsked) {
  std::vector<ArchivedRecord> third_then_first = AsExported(third, "417", 3);
  const std::vector<ArchivedRecord> of_first = AsExported(first, "417", 0);
  third_then_first.insert(third_then_first.end(), of_first.begin(), of_first.end());
  const struct {
    const char* name;
    std::vector<ReadoutId> readouts;
    std::string expected;
  } cases[] = {
      {"one read-out", {ids[2]}, Csv(AsExported(second, "417", 2))},
      {"another logger's", {ids[1]}, Csv(AsExported(first, "418", 1))},
      {"two, newest first", {ids[3], ids[0]}, Csv(third_then_first)},
      {"none", {}, Csv({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringSink sink;
    const auto exported =
        ExportReadoutsCsv(*archive, c.readouts, CsvConvention::CommaAndDecimalPoint, sink);
    ASSERT_TRUE(exported.ok()) << exported.error();
    EXPECT_EQ(exported.value(), CsvExportEnd::Written);
    EXPECT_EQ(sink.text, c.expected);
  }
}

TEST_P(ArchiveCsvExportTest, HistoryStreamsTheRowsOfEveryReadoutMergedWhole) {
  std::vector<ArchivedRecord> every_readout;
  for (const ReadoutId id : {ids[0], ids[2], ids[3]}) {
    for (const StoredRecord& stored : RecordsOf(*archive, {id})) {
      every_readout.push_back(stored.record);
    }
  }
  const std::vector<ArchivedRecord> merged = MergeReadouts(every_readout);
  // Six minutes, the second temperature in one of them, and the two untimed records.
  ASSERT_EQ(merged.size(), 6U + 1U + 2U);

  for (const CsvConvention convention :
       {CsvConvention::CommaAndDecimalPoint, CsvConvention::SemicolonAndDecimalComma}) {
    StringSink expected;
    ASSERT_TRUE(WriteCsv(merged, convention, expected));
    StringSink sink;
    const auto exported = ExportHistoryCsv(*archive, "417", convention, sink);
    ASSERT_TRUE(exported.ok()) << exported.error();
    EXPECT_EQ(exported.value(), CsvExportEnd::Written);
    EXPECT_EQ(sink.text, expected.text);
  }
}

TEST_P(ArchiveCsvExportTest, AnOutputThatRefusesStopsTheExportAndTheArchiveReadsOn) {
  StringSink full_disk(1);
  const auto exported =
      ExportHistoryCsv(*archive, "417", CsvConvention::CommaAndDecimalPoint, full_disk);
  ASSERT_TRUE(exported.ok()) << exported.error();
  EXPECT_EQ(exported.value(), CsvExportEnd::OutputRefused);

  // A reading stopped after two rows reads no third; on PostgreSQL its unread rows must not
  // spill into the next query.
  for (int stop_after = 1; stop_after <= 2; ++stop_after) {
    int visited = 0;
    const auto history = archive->VisitLoggerHistory(
        "417", [&](const StoredRecord&) { return ++visited < stop_after; });
    ASSERT_TRUE(history.ok()) << history.error();
    EXPECT_EQ(visited, stop_after);
    const auto readouts = archive->VisitRecordsOf(
        ids, [&](const StoredRecord&) { return ++visited < 2 * stop_after; });
    ASSERT_TRUE(readouts.ok()) << readouts.error();
    EXPECT_EQ(visited, 2 * stop_after);
    EXPECT_EQ(List(*archive).size(), 4U);
  }
  EXPECT_EQ(RecordsOf(*archive, {ids[2]}).size(), second.size());
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveCsvExportTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace tempovik::archive_testing
