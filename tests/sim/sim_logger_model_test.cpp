// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/sim/logger_model.h"

namespace tempovik::sim {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using namespace std::chrono_literals;

// Sets only the version and two records. The serial number, clock, sets and memory size that the
// tests expect are defaults from elsewhere, so a change to those defaults shows up here as
// failures.
LoggerConfig SmallLogger(std::string version = "E12:05") {
  LoggerConfig config;
  config.version = version;
  config.records = {"14:05 21/03/04 21.5C", "14:35 21/03/04 22.0C"};
  return config;
}

// Feeds a conversation step by step; each step's replies are joined into one string.
class Conversation {
 public:
  explicit Conversation(LoggerConfig config) : model_(std::move(config), start_) {}

  // The time is counted from the start of the conversation, not from the previous step, so 3min
  // followed by 5min means two minutes passed between them.
  std::string Send(std::string_view bytes, std::chrono::minutes later = 0min) {
    std::string out;
    for (const auto& reply : model_.Receive(bytes, start_ + later)) out += reply.bytes;
    return out;
  }
  LoggerModel& Model() { return model_; }

 private:
  // Must stay declared before model_, whose initialiser reads it.
  LoggerModel::Clock::time_point start_ = LoggerModel::Clock::now();
  LoggerModel model_;
};

TEST(SimLoggerModelTest, ReadOutAnswersEveryCommandWithOneLine) {
  Conversation logger(SmallLogger());
  // The steps share one logger and depend on their order: each "O" moves one record on, and after
  // the second record the "No records" reply repeats.
  const std::pair<std::string, std::string> steps[] = {
      {"#27", ""},
      {"N", "417\r\n"},
      {"T", "09:41 15/06/04\r\n"},
      {"O", "14:05 21/03/04 21.5C\r\n"},
      {"O", "14:35 21/03/04 22.0C\r\n"},
      {"O", "No records\r\n"},
      {"O", "No records\r\n"},
      {"V", "E12:05 500\r\n"},
      {"E", "3:25\r\n"},
  };
  for (const auto& [sent, expected] : steps) EXPECT_EQ(logger.Send(sent), expected) << sent;
}

TEST(SimLoggerModelTest, WakeUpAndRecoverRewindAndClearEmptiesTheMemory) {
  Conversation logger(SmallLogger());
  // One call may carry several commands; their replies come back joined in the order of the
  // commands.
  EXPECT_EQ(logger.Send("#27NOO"), "417\r\n14:05 21/03/04 21.5C\r\n14:35 21/03/04 22.0C\r\n");
  EXPECT_EQ(logger.Send("#27O"), "14:05 21/03/04 21.5C\r\n");
  EXPECT_EQ(logger.Send("MO"), "14:05 21/03/04 21.5C\r\n");
  EXPECT_EQ(logger.Send("C"), "");
  // The wake-up goes back to the first record, so finding none here shows that "C" emptied the
  // memory and did not just move to its end.
  EXPECT_EQ(logger.Send("#27O"), "No records\r\n");
}

TEST(SimLoggerModelTest, ClockRunsOnFromItsSetting) {
  Conversation logger(SmallLogger());
  // 09:41 plus 61 minutes is 10:42.
  EXPECT_EQ(logger.Send("T", 61min), "10:42 15/06/04\r\n");
  // June has 30 days, so 17 days after the 15th is 2 July at the same time of day.
  EXPECT_EQ(logger.Send("T", 24h * 17), "09:41 02/07/04\r\n");
}

TEST(SimLoggerModelTest, ClockSettingPromptsEachFieldAndStoresTheAnswers) {
  Conversation logger(SmallLogger());
  EXPECT_EQ(logger.Send("S"), "Enter hours\r\n");
  EXPECT_EQ(logger.Send("14\r"), "Enter minutes\r\n");
  EXPECT_EQ(logger.Send("05\r"), "Enter date\r\n");
  EXPECT_EQ(logger.Send("2"), "");  // an answer may arrive in pieces
  EXPECT_EQ(logger.Send("9\r"), "Enter month\r\n");
  EXPECT_EQ(logger.Send("02\r"), "Enter year\r\n");
  // The clock starts from the stored time when the last answer arrives, at 3 minutes. Two minutes
  // later, 14:05 has become 14:07.
  EXPECT_EQ(logger.Send("08\r", 3min), "time and date stored\r\n");
  EXPECT_EQ(logger.Send("T", 5min), "14:07 29/02/08\r\n");
}

TEST(SimLoggerModelTest, StationSettingFollowsTheFirmwareLevel) {
  {
    SCOPED_TRACE("level 7 or more: sets, then stations, then a closing line");
    Conversation logger(SmallLogger("E12:05"));
    EXPECT_EQ(logger.Send("F"), "Sets 0-9, a for alphabetic\r\n");
    // The answer is complete only with the carriage return, so "a" alone gets no reply and "a4" is
    // taken as one answer.
    EXPECT_EQ(logger.Send("a"), "");
    EXPECT_EQ(logger.Send("4\r"), "Enter stations per set\r\n");
    EXPECT_EQ(logger.Send("120\r"), "stored OK\r\n");
    EXPECT_EQ(logger.Send("E"), "a4:120\r\n");
    // A whole setting in one call. The new answer has no "a", and the closing "E" shows that the
    // earlier alphabetic mark went with the old setting.
    EXPECT_EQ(logger.Send("F0\r8\rE"),
              "Sets 0-9, a for alphabetic\r\nEnter stations per set\r\n"
              "stored OK\r\n0:8\r\n");
  }
  {
    SCOPED_TRACE("below level 7: stations only, closed silently");
    Conversation logger(SmallLogger("D2:08"));
    // At this level the reply holds the stations alone, without the sets and the colon seen above.
    EXPECT_EQ(logger.Send("E"), "25\r\n");
    EXPECT_EQ(logger.Send("F"), "Enter stations per set\r\n");
    EXPECT_EQ(logger.Send("8\r"), "");
    EXPECT_EQ(logger.Send("E"), "8\r\n");
  }
}

TEST(SimLoggerModelTest, CommandDuringAPromptEndsThePromptAndIsAnswered) {
  Conversation logger(SmallLogger());
  // The "1" stays behind as an unfinished answer to the hours prompt.
  EXPECT_EQ(logger.Send("S1"), "Enter hours\r\n");
  EXPECT_EQ(logger.Send("#27N"), "417\r\n");
  // With the prompt ended, the carriage return completes nothing, and the unchanged clock below
  // confirms that the "1" was dropped.
  EXPECT_EQ(logger.Send("\r"), "");
  EXPECT_EQ(logger.Send("T"), "09:41 15/06/04\r\n");
}

TEST(SimLoggerModelTest, GeneratedRecordsAreWholeRecordRepliesOfTheChosenUnit) {
  // Starts 55 minutes before the new year, so at 30-minute steps the third record falls on 1
  // January.
  const LoggerTime first{2004, 12, 31, 23, 5};
  const auto celsius = GenerateRecords(25, first, 30, TemperatureUnit::Celsius);
  ASSERT_THAT(celsius, SizeIs(25));
  EXPECT_EQ(celsius[0], "23:05 31/12/04 18.0C");
  EXPECT_EQ(celsius[1], "23:35 31/12/04 21.7C");
  EXPECT_EQ(celsius[2], "00:05 01/01/05 25.4C");
  // Whole replies of 20 characters: a four-character temperature and the unit letter.
  EXPECT_THAT(celsius, Each(SizeIs(20)));
  // The length check holds only while each temperature has four characters: "100.0" would make 21
  // and "9.9" only 19.
  const auto fahrenheit = GenerateRecords(60, first, 1, TemperatureUnit::Fahrenheit);
  EXPECT_THAT(fahrenheit, Each(SizeIs(20)));
  for (const auto& record : fahrenheit) EXPECT_EQ(record.back(), 'F') << record;
  EXPECT_TRUE(GenerateRecords(0, first, 30, TemperatureUnit::Celsius).empty());
}

TEST(SimLoggerModelTest, RecordRepliesAreMarkedForTheFaultOptions) {
  Conversation logger(SmallLogger());
  // Calls the model directly, because Send() joins the replies and loses the is_record marks.
  const auto replies = logger.Model().Receive("NOOO", LoggerModel::Clock::now());
  ASSERT_THAT(replies, SizeIs(4));
  EXPECT_FALSE(replies[0].is_record);
  EXPECT_TRUE(replies[1].is_record);
  EXPECT_TRUE(replies[2].is_record);
  EXPECT_FALSE(replies[3].is_record);  // "No records"
}

TEST(SimLoggerModelTest, FirmwareLevelComesFromTheVersionWord) {
  // The number after "E" is the level itself, whereas "D12" and "D15" both give 6 and "D1" gives
  // 0. The part after the colon may be absent, and a word that does not fit gives 0.
  const std::pair<std::string, int> cases[] = {
      {"D1:05", 0}, {"D12:05", 6}, {"E1:12", 1}, {"E12:05", 12}, {"D15", 6}, {"abc", 0}, {"", 0},
  };
  for (const auto& [version, level] : cases) EXPECT_EQ(FirmwareLevelOf(version), level) << version;
}

TEST(SimLoggerModelTest, TimeArithmeticCrossesDaysMonthsAndLeapYears) {
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((LoggerTime{2004, 12, 31, 23, 50}.PlusMinutes(20)), (LoggerTime{2005, 1, 1, 0, 10}));
  EXPECT_EQ((LoggerTime{2004, 2, 28, 23, 59}.PlusMinutes(1)), (LoggerTime{2004, 2, 29, 0, 0}));
  // 2003 is not a leap year, so the same step that reaches 29 February in 2004 reaches 1 March
  // here.
  EXPECT_EQ((LoggerTime{2003, 2, 28, 23, 59}.PlusMinutes(1)), (LoggerTime{2003, 3, 1, 0, 0}));
  EXPECT_EQ(FormatLoggerTime(LoggerTime{2079, 1, 2, 3, 4}), "03:04 02/01/79");
}

}  // namespace
}  // namespace tempovik::sim
