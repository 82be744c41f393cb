// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dialogue/record_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using testing::Quoted;

struct ReadingCase {
  std::string reply;
  std::string line;  // as shown, day first
  // The character after the temperature's four, a minus sign not counted: "21.5C" gives C, while
  // "9.5C" is used up by the temperature and leaves none.
  std::string unit;
  // False when the year word is no number, such as "0A"; the line then shows 2000.
  bool year_converted;
  // Depends on a unit of C or F alone: "K" and lower-case "c" leave the record incomplete, a bad
  // year does not.
  bool complete;
};

TEST(RecordReplyTest, LineUnitAndCompleteness) {
  // The first two rows turn on length: with its line end the one is 22 characters and gives no
  // fourth field, the other is 23 and gives 12. In the third row no word follows the 12, and it is
  // not taken.
  const std::vector<ReadingCase> cases = {
      {"1:0 1/1/04 21.5C 1 7\r\n", "1:0\t1/1/2004\t21.5", "C", true, true},
      {"1:0 1/1/04 21.5C 12 7\r\n", "1:0\t1/1/2004\t21.5\t12", "C", true, true},
      {"14:40 21/03/04 19.5F 12\r\n", "14:40\t21/03/2004\t19.5", "F", true, true},
      {"14:05 21/03/04 21.5K\r\n", "14:05\t21/03/2004\t21.5", "K", true, false},
      {"14:05 21/03/04 9.5C\r\n", "14:05\t21/03/2004\t9.5C", "", true, false},
      {"14:05 21/03/04 21.5c\r\n", "14:05\t21/03/2004\t21.5", "c", true, false},
      {"14:05 21/03/79 21.5C\r\n", "14:05\t21/03/2079\t21.5", "C", true, true},
      {"14:05 21/03/80 21.5C\r\n", "14:05\t21/03/1980\t21.5", "C", true, true},
      {"14:05 21/03/0A 21.5C\r\n", "14:05\t21/03/2000\t21.5", "C", false, true},
      {"14:05 21/03/04\r\n", "14:05\t21/03/2004\t", "", true, false},
      {"No.\r\n", "No.\t//2000\t", "", false, false},
      {"NO records\r\n", "NO\trecords//2000\t", "", false, false},
      // A hyphen right before the temperature is its sign; anywhere else it separates.
      {"14:05 21/03/04 -05.2C\r\n", "14:05\t21/03/2004\t-05.2", "C", true, true},
      {"14:40 21/03/04 -12.5F 3 1\r\n", "14:40\t21/03/2004\t-12.5\t3", "F", true, true},
      {"14:05 21/03/04 05.2C\r\n", "14:05\t21/03/2004\t05.2", "C", true, true},
      {"14:05 21-03-04 -05.2C\r\n", "14:05\t21/03/2004\t-05.2", "C", true, true},
      {"-14:05 21/03/04 05.2C\r\n", "14:05\t21/03/2004\t05.2", "C", true, true},
      {"14:05 21/03/-04 05.2C\r\n", "14:05\t21/03/2004\t05.2", "C", true, true},
      {"14:05 21/03/04 - 05.2C\r\n", "14:05\t21/03/2004\t05.2", "C", true, true},
      {"14:05 21/03/04 -\r\n", "14:05\t21/03/2004\t", "", true, false},
  };
  for (const ReadingCase& c : cases) {
    const RecordReplyReading reading = ReadRecordReply(c.reply, DateOrder::DDMM);
    // Holds for "No." and "NO" too, as neither is the exact word that ends the records.
    EXPECT_FALSE(reading.end_of_records) << Quoted(c.reply);
    EXPECT_EQ(reading.line, c.line) << Quoted(c.reply);
    EXPECT_EQ(reading.unit, c.unit) << Quoted(c.reply);
    EXPECT_EQ(reading.year_converted, c.year_converted) << Quoted(c.reply);
    EXPECT_EQ(reading.complete, c.complete) << Quoted(c.reply);
  }
}

// The first word must be exactly "No". In "No-more" the hyphen closes that word, so it counts;
// "Nothing" is one longer word and is read as a record.
TEST(RecordReplyTest, FirstWordNoEndsTheRecords) {
  for (const char* reply : {"No records\r\n", "No\r\n", "No-more"}) {
    EXPECT_TRUE(ReadRecordReply(reply, DateOrder::DDMM).end_of_records) << reply;
  }
  EXPECT_FALSE(ReadRecordReply("Nothing\r\n", DateOrder::DDMM).end_of_records);
}

// Month first swaps the two in the line shown. The words and the moment are read from the reply in
// the same way for both orders, day 21 before month 03.
TEST(RecordReplyTest, DateOrderChangesOnlyTheLine) {
  const RecordReplyReading day_first = ReadRecordReply("14:05 21/03/04 21.5C", DateOrder::DDMM);
  const RecordReplyReading month_first = ReadRecordReply("14:05 21/03/04 21.5C", DateOrder::MMDD);
  EXPECT_EQ(month_first.line, "14:05\t03/21/2004\t21.5");
  EXPECT_EQ(month_first.timestamp, day_first.timestamp);
  EXPECT_EQ(month_first.day_word, "21");
  EXPECT_EQ(month_first.month_word, "03");
}

TEST(RecordReplyTest, TimestampAndValueWhereTheWordsNameThem) {
  struct Case {
    std::string reply;
    // Empty where the words name no moment: 29/02/03, since 2003 is no leap year, or a year word
    // of 2004, which widening by 1900 would turn into 3904.
    std::optional<LocalDateTime> timestamp;
    // Empty where the text is not a plain number; a leading plus sign is enough to rule it out, a
    // leading minus or zero is not.
    std::optional<double> temperature;
    std::string temperature_text;
    std::string fourth_field;
  };
  const std::vector<Case> cases = {
      {"14:05 21/03/04 21.5C", LocalDateTime{2004, 3, 21, 14, 5, 0}, 21.5, "21.5", ""},
      {"23:59 31/12/79 -05.2F 12 7", LocalDateTime{2079, 12, 31, 23, 59, 0}, -5.2, "-05.2", "12"},
      {"0:00 1/1/80 00.0C", LocalDateTime{1980, 1, 1, 0, 0, 0}, 0.0, "00.0", ""},
      {"14:05 29/02/04 21.5C", LocalDateTime{2004, 2, 29, 14, 5, 0}, 21.5, "21.5", ""},
      // Dates and times that do not exist keep their words but name no moment.
      {"14:05 29/02/03 21.5C", std::nullopt, 21.5, "21.5", ""},
      {"24:00 21/03/04 21.5C", std::nullopt, 21.5, "21.5", ""},
      {"14:60 21/03/04 21.5C", std::nullopt, 21.5, "21.5", ""},
      {"14:05 32/03/04 21.5C", std::nullopt, 21.5, "21.5", ""},
      {"14:05 21/13/04 21.5C", std::nullopt, 21.5, "21.5", ""},
      {"1405 21/03/04 21.5C", std::nullopt, 21.5, "21.5", ""},
      {"14:05 21/03/0A 21.5C", std::nullopt, 21.5, "21.5", ""},
      {"14:05 21/03/2004 21.5C", std::nullopt, 21.5, "21.5", ""},
      // A temperature that is not a number keeps its text but has no value.
      {"14:05 21/03/04 2x.5C", LocalDateTime{2004, 3, 21, 14, 5, 0}, std::nullopt, "2x.5", ""},
      {"14:05 21/03/04 infC", LocalDateTime{2004, 3, 21, 14, 5, 0}, std::nullopt, "infC", ""},
      {"14:05 21/03/04 +1.5C", LocalDateTime{2004, 3, 21, 14, 5, 0}, std::nullopt, "+1.5", ""},
  };
  for (const Case& c : cases) {
    const RecordReplyReading reading = ReadRecordReply(c.reply, DateOrder::DDMM);
    EXPECT_EQ(reading.timestamp, c.timestamp) << c.reply;
    // Compares without a tolerance: "-05.2" must convert to the same double as the literal -5.2,
    // and a missing value equals only a missing one.
    EXPECT_EQ(reading.temperature, c.temperature) << c.reply;
    EXPECT_EQ(reading.temperature_text, c.temperature_text) << c.reply;
    EXPECT_EQ(reading.fourth_field, c.fourth_field) << c.reply;
  }
}

}  // namespace
}  // namespace tempovik
