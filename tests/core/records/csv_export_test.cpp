// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/csv_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/records/archived_records.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/text_sinks.h"

namespace tempovik {
namespace {

using testing::At;
using testing::StringSink;

constexpr CsvConvention kComma = CsvConvention::CommaAndDecimalPoint;
constexpr CsvConvention kSemicolon = CsvConvention::SemicolonAndDecimalComma;

const std::string kCommaHeader =
    "Serial number,Timestamp,Temperature,Unit,Fourth field,Read-out (UTC)\r\n";
const std::string kSemicolonHeader =
    "Serial number;Timestamp;Temperature;Unit;Fourth field;Read-out (UTC)\r\n";

// Read out at 2004-03-21 14:40:07.500 UTC.
const std::int64_t kReadoutMs = SecondsSinceEpoch(At("2004-03-21T14:40")) * 1000 + 7'500;

// Text and number are passed separately because a record keeps both: "-05.2" goes with -5.2, and
// "--.-" with no number. The other values are fixed, so a test's expected row differs only in what
// it sets.
ArchivedRecord Record(std::string temperature_text, std::optional<double> temperature,
                      std::string fourth_field = "") {
  ArchivedRecord record;
  record.serial_number = "417";
  record.timestamp = At("2004-03-21T14:05");
  record.temperature_text = std::move(temperature_text);
  record.temperature = temperature;
  record.unit = "C";
  record.fourth_field = std::move(fourth_field);
  // The time ends in half a second, which the export drops: 14:40:07.500 is written as 14:40:07Z,
  // not rounded up to 08.
  record.readout_utc_ms = kReadoutMs;
  return record;
}

std::string Csv(const std::vector<ArchivedRecord>& records, CsvConvention convention) {
  StringSink sink;
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(WriteCsv(records, convention, sink));
  return sink.text;
}

TEST(CsvExportTest, EmptyInputGivesTheHeaderOnly) {
  EXPECT_EQ(Csv({}, kComma), kCommaHeader);
  EXPECT_EQ(Csv({}, kSemicolon), kSemicolonHeader);
}

TEST(CsvExportTest, RowsInBothConventions) {
  ArchivedRecord without_timestamp = Record("21.0", 21.0);
  without_timestamp.timestamp.reset();
  ArchivedRecord impossible_date = Record("21.5", 21.5);
  // 30 February is a complete LocalDateTime but no real date. Its row stays, with the timestamp
  // cell empty just as for a record that has none.
  impossible_date.timestamp = LocalDateTime{2004, 2, 30, 14, 5, 0};
  ArchivedRecord fahrenheit = Record("102.2", 102.2, "7");
  fahrenheit.unit = "F";
  const std::vector<ArchivedRecord> records = {
      Record("-05.2", -5.2), Record("21.0", 21.0), without_timestamp,
      impossible_date,       fahrenheit,           Record("--.-", std::nullopt),
  };
  // "-05.2" loses its leading zero and 21.0 keeps its decimal. "--.-" starts with a minus but is
  // no number, so it gets an apostrophe and quotes to keep a spreadsheet from taking it as a
  // formula.
  EXPECT_EQ(Csv(records, kComma), kCommaHeader +
                                      "417,2004-03-21T14:05,-5.2,C,,2004-03-21T14:40:07Z\r\n"
                                      "417,2004-03-21T14:05,21.0,C,,2004-03-21T14:40:07Z\r\n"
                                      "417,,21.0,C,,2004-03-21T14:40:07Z\r\n"
                                      "417,,21.5,C,,2004-03-21T14:40:07Z\r\n"
                                      "417,2004-03-21T14:05,102.2,F,7,2004-03-21T14:40:07Z\r\n"
                                      "417,2004-03-21T14:05,\"'--.-\",C,,2004-03-21T14:40:07Z\r\n");
  // The decimal comma needs no quotes here because the separator is a semicolon. Timestamps are
  // the same in both conventions.
  EXPECT_EQ(Csv(records, kSemicolon),
            kSemicolonHeader +
                "417;2004-03-21T14:05;-5,2;C;;2004-03-21T14:40:07Z\r\n"
                "417;2004-03-21T14:05;21,0;C;;2004-03-21T14:40:07Z\r\n"
                "417;;21,0;C;;2004-03-21T14:40:07Z\r\n"
                "417;;21,5;C;;2004-03-21T14:40:07Z\r\n"
                "417;2004-03-21T14:05;102,2;F;7;2004-03-21T14:40:07Z\r\n"
                "417;2004-03-21T14:05;\"'--.-\";C;;2004-03-21T14:40:07Z\r\n");
}

// A calibration's offset gives a column of its own; the stored reading stays beside it.
TEST(CsvExportTest, ACalibrationOffsetAddsACorrectedColumnBesideTheStoredReading) {
  const std::vector<ArchivedRecord> records = {Record("21.5", 21.5), Record("-05.2", -5.2),
                                               Record("--.-", std::nullopt)};
  StringSink comma;
  // The empty argument leaves out the profile lookup, and with it the verdict column. The offset
  // is added to the reading: 21.5 - 0.3 = 21.2 and -5.2 - 0.3 = -5.5. A record without a number
  // gets an empty corrected cell, not the offset alone.
  ASSERT_TRUE(WriteCsv(records, kComma, comma, {}, -0.3));
  EXPECT_EQ(comma.text,
            "Serial number,Timestamp,Temperature,Corrected temperature,Unit,Fourth field,"
            "Read-out (UTC)\r\n"
            "417,2004-03-21T14:05,21.5,21.2,C,,2004-03-21T14:40:07Z\r\n"
            "417,2004-03-21T14:05,-5.2,-5.5,C,,2004-03-21T14:40:07Z\r\n"
            "417,2004-03-21T14:05,\"'--.-\",,C,,2004-03-21T14:40:07Z\r\n");
  StringSink semicolon;
  // Only the first record is passed. 21.5 + 0.25 is written as 21,75, so the corrected value keeps
  // the second decimal that the offset brings in.
  ASSERT_TRUE(WriteCsv({records.data(), 1}, kSemicolon, semicolon, {}, 0.25));
  EXPECT_EQ(semicolon.text,
            "Serial number;Timestamp;Temperature;Corrected temperature;Unit;Fourth field;"
            "Read-out (UTC)\r\n"
            "417;2004-03-21T14:05;21,5;21,75;C;;2004-03-21T14:40:07Z\r\n");
}

TEST(CsvExportTest, LoggerTextIsQuotedOnlyWhereItMustBe) {
  struct Case {
    std::string text;  // the logger's bytes
    std::string with_comma;
    std::string with_semicolon;
  };
  // Two separate rules meet here. Quotes depend on the convention's separator, so "a,b" is quoted
  // in one and plain in the other. The apostrophe depends on the first character: =, +, -, @, tab
  // or carriage return gets one, unless the whole text is a signed number. That is why "-1,5" has
  // none in either convention, while "-2+3" has one in both.
  const Case cases[] = {
      // Plain text and numbers stay as they are, signed numbers included.
      {"7", "7", "7"},
      {"", "", ""},
      {"a=b", "a=b", "a=b"},
      {"+1", "+1", "+1"},
      {"-12.5", "-12.5", "-12.5"},
      {"-1,5", "\"-1,5\"", "-1,5"},
      // The separator, quotes and line ends.
      {"a,b", "\"a,b\"", "a,b"},
      {"a;b", "a;b", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\"", "\"two\r\nlines\""},
      {"end\n", "\"end\n\"", "\"end\n\""},
      // What a spreadsheet would evaluate.
      {"=1+2", "\"'=1+2\"", "\"'=1+2\""},
      {"+41 22 555", "\"'+41 22 555\"", "\"'+41 22 555\""},
      {"-", "\"'-\"", "\"'-\""},
      {"-2+3", "\"'-2+3\"", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\"", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\"", "\"'\tx\""},
      {"\rx", "\"'\rx\"", "\"'\rx\""},
      {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"",
       "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
      // Latin-1 bytes become UTF-8, inside quotes too.
      {"5\xB0", "5\xC2\xB0", "5\xC2\xB0"},
      {"=\xE9t\xE9", "\"'=\xC3\xA9t\xC3\xA9\"", "\"'=\xC3\xA9t\xC3\xA9\""},
      {"\xFF\"", "\"\xC3\xBF\"\"\"", "\"\xC3\xBF\"\"\""},
  };
  for (const Case& c : cases) {
    // In the serial number, the unit and the fourth field alike.
    ArchivedRecord record = Record("21.5", 21.5, c.text);
    // All three cells that hold the logger's own text must follow the same rules, so one case
    // covers each of them.
    record.serial_number = c.text;
    record.unit = c.text;
    EXPECT_EQ(Csv({record}, kComma), kCommaHeader + c.with_comma + ",2004-03-21T14:05,21.5," +
                                         c.with_comma + "," + c.with_comma +
                                         ",2004-03-21T14:40:07Z\r\n")
        << testing::Quoted(c.text);
    EXPECT_EQ(Csv({record}, kSemicolon), kSemicolonHeader + c.with_semicolon +
                                             ";2004-03-21T14:05;21,5;" + c.with_semicolon + ";" +
                                             c.with_semicolon + ";2004-03-21T14:40:07Z\r\n")
        << testing::Quoted(c.text);
  }
}

TEST(CsvExportTest, ManyRowsStreamInPiecesAndStopAtTheFirstRefusal) {
  // A row is 51 bytes, so 20,000 of them come to about 1 MB, enough to make the export write in
  // several pieces.
  const std::vector<ArchivedRecord> records(20'000, Record("21.5", 21.5));
  const std::string row = "417,2004-03-21T14:05,21.5,C,,2004-03-21T14:40:07Z\r\n";

  StringSink sink;
  CsvExport csv(sink, kComma);
  for (const ArchivedRecord& record : records) ASSERT_TRUE(csv.Add(record));
  EXPECT_GT(sink.writes, 1);
  // Before Finish the sink is still short of the full length: the export holds back its last
  // piece. Leaving out Finish would lose the end of the file.
  EXPECT_LT(sink.text.size(), kCommaHeader.size() + records.size() * row.size());
  ASSERT_TRUE(csv.Finish());
  std::string expected = kCommaHeader;
  for (std::size_t i = 0; i < records.size(); ++i) expected += row;
  EXPECT_EQ(sink.text, expected);

  // This sink refuses at its second write. The export still has most of its text to deliver then,
  // so a further attempt would show in the count.
  StringSink full_disk(2);
  EXPECT_FALSE(WriteCsv(records, kComma, full_disk));
  EXPECT_EQ(full_disk.writes, 2);  // nothing more is tried after the refusal
  // No record is added, yet Finish has the header to write. It must report the refusal rather than
  // count an empty export as done.
  CsvExport after_refusal(full_disk, kComma);
  EXPECT_FALSE(after_refusal.Finish());
}

}  // namespace
}  // namespace tempovik

namespace tempovik {
namespace {

// The verdict column names the rules by their words, the logger's own: a record in °F is
// held against a rule in °C converted, and a logger without a profile gets an empty cell.
TEST(CsvExportTest, VerdictColumnNamesTheRulesEachRecordIsBeyond) {
  // The order of the rules matters: a cell that names several lists them in the profile's order,
  // joined by "; ".
  const LimitProfile fridge{"Fridge",
                            {ParseRule("alarm above 8 C instant").value(),
                             ParseRule("warning above 7 C consecutive 30min").value(),
                             ParseRule("alarm below 2 C instant").value()}};
  // Each record is judged by its value alone. The 8.5 is named under the 30-minute rule although
  // the next reading, five minutes later, is cold again. 35 °F is (35 - 32) * 5 / 9, about 1.7 °C,
  // and so below 2 °C.
  std::vector<ArchivedRecord> records = {
      testing::Reading("2004-03-21T14:05", 7.0),        // at the warning's threshold: within
      testing::Reading("2004-03-21T14:10", 8.5),        // beyond both rules above
      testing::Reading("2004-03-21T14:15", 35.0, "F"),  // 1.7 °C
      testing::Reading("2004-03-21T14:20", 9.0, ""),    // no unit: beyond nothing known
  };
  ArchivedRecord other = testing::Reading("2004-03-21T14:25", 30.0);
  other.serial_number = "5120";
  records.push_back(other);
  // Returns nullopt for logger 5120, so its 30.0 gets an empty cell although it is beyond the
  // fridge's upper rules.
  const ProfileOfLogger profile_of = [&](std::string_view serial) -> std::optional<LimitProfile> {
    if (serial == "417") return fridge;
    return std::nullopt;
  };
  StringSink sink;
  ASSERT_TRUE(WriteCsv(records, kSemicolon, sink, profile_of));
  std::vector<std::string> last_cells;
  for (std::size_t start = 0; start < sink.text.size();) {
    const std::size_t end = sink.text.find("\r\n", start);
    const std::string row = sink.text.substr(start, end - start);
    // The last cell normally starts after the last semicolon. A cell naming two rules contains a
    // semicolon itself and is therefore quoted, so there the cut is made at the semicolon before
    // the opening quote. This works because no earlier cell in these rows is quoted.
    last_cells.push_back(row.substr(row.find(";\"") != std::string::npos ? row.find(";\"") + 1
                                                                         : row.rfind(';') + 1));
    // Steps over the two characters of the line end, which each row has, the last one included.
    start = end + 2;
  }
  EXPECT_EQ(last_cells, (std::vector<std::string>{
                            "Beyond rules", "",
                            "\"alarm above 8 C instant; warning above 7 C consecutive 30min\"",
                            "alarm below 2 C instant", "", ""}));
}

}  // namespace
}  // namespace tempovik
