// SPDX-License-Identifier: GPL-3.0-or-later
// The read-out just made, collected from the dialogue's events as a read-out runs.
#include "core/records/current_readout.h"

#include <gtest/gtest.h>

#include "core/records/csv_export.h"
#include "tests/core/dialogue/dialogue_fixture.h"
#include "tests/core/records/archived_records.h"
#include "tests/support/text_sinks.h"

namespace tempovik::testing {
namespace {

class CurrentReadoutTest : public DialogueTest {
 protected:
  CurrentReadoutTest() {
    // Beside another listener, as the window program wires it.
    fan_out.Add(listener);
    fan_out.Add(current);
    dialogue.Listen(fan_out);
    // The computer's clock 7 min 42 s ahead of the logger's "09:41 15/06/04".
    now.local = {2004, 6, 15, 9, 48, 42};
  }

  const RecordSet& Shown() const { return current.Records(); }

  CurrentReadout current;
  DialogueFanOut fan_out;
};

TEST_F(CurrentReadoutTest, NothingBeforeTheFirstReadout) {
  EXPECT_TRUE(Shown().records.empty());
  EXPECT_FALSE(Shown().clock_difference_seconds);
}

TEST_F(CurrentReadoutTest, CollectsEachRecordWithTheLoggerAndTheReadoutStart) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  Receive("14:35 30/02/04 -02.0F 12 7\r\n");  // a date that does not exist
  Receive("No records\r\n");

  EXPECT_EQ(Shown().title, "Logger 417, read out 2004-06-15 09:48");
  EXPECT_EQ(Shown().clock_difference_seconds, -(7 * 60 + 42));
  ASSERT_EQ(Shown().records.size(), 2U);
  const ArchivedRecord& first = Shown().records[0];
  EXPECT_EQ(first.serial_number, "417");
  EXPECT_EQ(first.timestamp, At("2004-03-21T14:05"));
  EXPECT_EQ(first.temperature_text, "21.5");
  EXPECT_EQ(first.temperature, 21.5);
  EXPECT_EQ(first.unit, "C");
  EXPECT_EQ(first.readout_utc_ms, now.utc_ms);
  EXPECT_FALSE(Shown().records[1].timestamp);
  EXPECT_EQ(Shown().records[1].temperature_text, "-02.0");
  EXPECT_EQ(Shown().records[1].unit, "F");
  EXPECT_EQ(Shown().records[1].fourth_field, "12");

  // What the CSV export makes of them: the record without a timestamp keeps its row.
  StringSink csv;
  ASSERT_TRUE(WriteCsv(Shown().records, CsvConvention::CommaAndDecimalPoint, csv));
  EXPECT_NE(csv.text.find("\r\n417,,-2.0,F,12,"), std::string::npos) << csv.text;
}

TEST_F(CurrentReadoutTest, AnInterruptedReadoutKeepsItsRecordsUntilTheNextStarts) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  dialogue.Stoprecords();
  EXPECT_EQ(Shown().records.size(), 1U);

  dialogue.Getdata();
  EXPECT_TRUE(Shown().records.empty());
  EXPECT_FALSE(Shown().clock_difference_seconds);
  Receive("5120\r\n");
  Receive("99:99 15/06/04\r\n");  // a clock that names no moment: no difference known
  Receive("08:00 22/03/04 19.0C\r\n");
  EXPECT_EQ(Shown().title, "Logger 5120, read out 2004-06-15 09:48");
  EXPECT_FALSE(Shown().clock_difference_seconds);
  ASSERT_EQ(Shown().records.size(), 1U);
  EXPECT_EQ(Shown().records[0].serial_number, "5120");
  // The other listener heard the same read-outs.
  EXPECT_EQ(listener.records.size(), 2U);
}

TEST(DefaultFileStemTest, NamesTheLoggerAndTheLatestReadoutDateWithSafeCharactersOnly) {
  ArchivedRecord record = Reading("2004-03-21T14:05", 21.5);
  record.readout_utc_ms = SecondsSinceEpoch(At("2004-03-22T23:59")) * 1000;
  ArchivedRecord later = record;
  later.readout_utc_ms = SecondsSinceEpoch(At("2004-04-01T00:00")) * 1000;
  ArchivedRecord other_logger = record;
  other_logger.serial_number = "5120";
  ArchivedRecord odd_serial = record;
  odd_serial.serial_number = "../4 7\xB0";

  struct Case {
    std::vector<ArchivedRecord> records;
    const char* stem;
  };
  const Case cases[] = {
      {{}, "records"},
      {{record}, "417_2004-03-22"},
      {{later, record}, "417_2004-04-01"},
      {{record, other_logger}, "records_2004-03-22"},
      {{odd_serial}, "___4_7__2004-03-22"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultFileStem(c.records), c.stem);
}

}  // namespace
}  // namespace tempovik::testing
