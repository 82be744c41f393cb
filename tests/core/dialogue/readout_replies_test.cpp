// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/dialogue/dialogue_fixture.h"

namespace tempovik::testing {
namespace {

using Lines = std::vector<std::string>;

struct Step {
  std::string chunk;
  Log expected;
};

// A read-out as the logger would give it, reply by reply, with what each reply must do.
const std::vector<Step> kWorkedReadout = {
    {"417\r\n", {"caption Label1 \" \"", "caption SerialLabel \"417\"", "send \"T\""}},
    {"09:41 15/06/04\r\n", {"caption TimeDateLabel \"09:41\\t15/06/2004\"", "send \"O\""}},
    {"14:05 21/03/04 21.5C\r\n",
     {"caption UnitsLabel \"C\"", "append \"14:05\\t21/03/2004\\t21.5\"",
      "caption Label1 \"1 Records Found\"", "send \"O\""}},
    {"14:35 21/03/",
     {"caption UnitsLabel \"\"", "caption Label1 \"Searching for data,please wait..\""}},
    {"04 22.0C\r\n",
     {"caption UnitsLabel \"C\"", "append \"14:35\\t21/03/2004\\t22.0\"",
      "caption Label1 \"2 Records Found\"", "send \"O\""}},
    {"14:40 21/03/04 19.5F 12 7\r\n",
     {"caption UnitsLabel \"F\"", "append \"14:40\\t21/03/2004\\t19.5\\t12\"",
      "caption Label1 \"3 Records Found\"", "send \"O\""}},
    {"No records\r\n", {"caption Label1 \"3 Records Found\"", "send \"V\""}},
    {"D2:08 500\r\n",
     {"caption VersionLabel \"D2:08\"", "caption CapacityLabel \"500\"", "send \"E\""}},
};

TEST_F(DialogueTest, WorkedReadoutDayFirst) {
  dialogue.Getdata();
  TakeLog();
  for (const Step& step : kWorkedReadout) {
    Receive(step.chunk);
    EXPECT_EQ(TakeLog(), step.expected) << Quoted(step.chunk);
  }
  EXPECT_EQ(
      window.memo,
      "14:05\t21/03/2004\t21.5\r\n14:35\t21/03/2004\t22.0\r\n14:40\t21/03/2004\t19.5\t12\r\n");
  EXPECT_EQ(dialogue.RecordCount(), 3);
  EXPECT_EQ(dialogue.FirmwareLevel(), 0);
  EXPECT_EQ(dialogue.CurrentCommand(), Command::E);
}

TEST_F(DialogueTest, WorkedReadoutMonthFirst) {
  dialogue.SetDateMode(DateOrder::MMDD);
  dialogue.Getdata();
  for (const Step& step : kWorkedReadout) Receive(step.chunk);
  EXPECT_EQ(window.captions[Label::TimeDateLabel], "09:41\t06/15/2004");
  EXPECT_EQ(window.Lines(), (Lines{"14:05\t03/21/2004\t21.5", "14:35\t03/21/2004\t22.0",
                                   "14:40\t03/21/2004\t19.5\t12"}));
}

TEST_F(DialogueTest, SwitchingDateOrderAffectsOnlyLaterLines) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  dialogue.SetDateMode(DateOrder::MMDD);
  Receive("14:35 21/03/04 22.0C\r\n");
  EXPECT_EQ(window.Lines(), (Lines{"14:05\t21/03/2004\t21.5", "14:35\t03/21/2004\t22.0"}));
}

TEST_F(DialogueTest, ClockReplyYears) {
  struct Case {
    std::string reply, caption;
  };
  const std::vector<Case> cases = {
      {"09:41 15/06/79\r\n", "09:41\t15/06/2079"}, {"09:41 15/06/80\r\n", "09:41\t15/06/1980"},
      {"09:41 15/06/00\r\n", "09:41\t15/06/2000"}, {"09:41 15/06/0A\r\n", "09:41\t15/06/2000"},
      {"09:41 15/06\r\n", "09:41\t15/06/2000"},    {"09:41 15/06/2004\r\n", "09:41\t15/06/3904"},
      {"9:1 45/13/04\r\n", "9:1\t45/13/2004"},  // shown as received
  };
  for (const Case& c : cases) {
    dialogue.PromptTime();
    Receive(c.reply);
    EXPECT_EQ(window.captions[Label::TimeDateLabel], c.caption) << Quoted(c.reply);
    EXPECT_EQ(dialogue.CurrentCommand(), Command::O);
  }
}

struct RecordCase {
  std::string reply;
  Lines lines;       // notepad afterwards
  std::string unit;  // UnitsLabel
  std::string status;
  bool asks_next;  // "O" sent for the next record
};

class RecordEffectsTest : public DialogueTest {
 protected:
  // Each case is the first record reply of an empty notepad.
  void CheckRecordReplies(const std::vector<RecordCase>& cases) {
    for (const RecordCase& c : cases) {
      StartReadoutUpToRecords();
      TakeSent();
      Receive(c.reply);
      EXPECT_EQ(window.Lines(), c.lines) << Quoted(c.reply);
      EXPECT_EQ(window.captions[Label::UnitsLabel], c.unit) << Quoted(c.reply);
      EXPECT_EQ(window.captions[Label::Label1], c.status) << Quoted(c.reply);
      EXPECT_EQ(TakeSent(), c.asks_next ? Lines{"O"} : Lines{}) << Quoted(c.reply);
    }
  }
};

// What the dialogue does with each kind of reading; the readings themselves are tested
// in record_reply_test.cpp.
TEST_F(RecordEffectsTest, ShowsRecordsWithAYearAndAsksForTheNextWhenWhole) {
  const std::vector<RecordCase> cases = {
      {"14:05 21/03/04 21.5C\r\n", {"14:05\t21/03/2004\t21.5"}, "C", "1 Records Found", true},
      {"14:05 21/03/04 21.5K\r\n", {"14:05\t21/03/2004\t21.5"}, "K", "1 Records Found", false},
      {"14:05 21/03/0A 21.5C\r\n", {}, "C", "Searching for data,please wait..", true},
      {"NO records\r\n", {}, "", "Searching for data,please wait..", false},
  };
  CheckRecordReplies(cases);
}

TEST_F(DialogueTest, EndOfRecordsReportsTheCount) {
  struct Case {
    int records;
    std::string status;
  };
  for (const Case& c : {Case{0, "Tempovik memory is empty !"}, Case{1, "1 Records Found"},
                        Case{12, "12 Records Found"}}) {
    StartReadoutUpToRecords();
    for (int i = 0; i < c.records; ++i) Receive("14:05 21/03/04 21.5C\r\n");
    TakeSent();
    window.captions[Label::UnitsLabel] = "C";
    Receive("No records\r\n");
    EXPECT_EQ(window.captions[Label::Label1], c.status);
    EXPECT_EQ(window.captions[Label::UnitsLabel], "C");
    EXPECT_EQ(TakeSent(), Lines{"V"});
  }
}

// Runs a read-out whose records arrive as `chunks`, and gives the notepad and the count.
struct ReadoutResult {
  std::string memo;
  std::int32_t count;
  bool operator==(const ReadoutResult&) const = default;
};

class SplitRecordTest : public DialogueTest {
 protected:
  ReadoutResult Run(const std::vector<std::string>& chunks) {
    window.memo.clear();
    StartReadoutUpToRecords();
    for (const std::string& chunk : chunks) Receive(chunk);
    Receive("No records\r\n");
    return {window.memo, dialogue.RecordCount()};
  }
};

TEST_F(SplitRecordTest, RecordCutAnywhereBeforeItsUnitGivesOneLine) {
  const std::vector<std::string> records = {
      "14:05 21/03/04 21.5C\r\n",
      "14:40 21/03/04 19.5F 12 7\r\n",
      "14:45 21/03/04 -05.2C\r\n",
  };
  const ReadoutResult whole = Run(records);
  ASSERT_EQ(whole.count, 3);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::string& record = records[r];
    const std::size_t unit_at = record.find_first_of("CF", 6);
    for (std::size_t cut = 1; cut <= unit_at; ++cut) {
      std::vector<std::string> chunks;
      for (std::size_t other = 0; other < records.size(); ++other) {
        if (other != r) {
          chunks.push_back(records[other]);
          continue;
        }
        chunks.push_back(record.substr(0, cut));
        chunks.push_back(record.substr(cut));
      }
      EXPECT_EQ(Run(chunks), whole)
          << "record " << r << " cut after " << Quoted(record.substr(0, cut));
    }
  }
}

TEST_F(SplitRecordTest, CompletedRecordGoesAfterTextTheOperatorTyped) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21");
  window.memo += "typed";
  Receive(".5C\r\n");
  EXPECT_EQ(window.Lines(), (Lines{"14:05\t21/03/2004\t21", "typed", "14:05\t21/03/2004\t21.5"}));
  EXPECT_EQ(dialogue.RecordCount(), 1);
}

TEST_F(SplitRecordTest, PendingTextAtItsLimitAddsNoFurtherLines) {
  StartReadoutUpToRecords();
  const std::string chunk = "14:05 21/03/04 " + std::string(75, 'x');
  for (int i = 0; i < 10; ++i) Receive(chunk);
  EXPECT_EQ(dialogue.PendingRecordText().size(), 255u);
  // The second chunk joined on gives the record a fourth field; the line is corrected, not
  // repeated.
  EXPECT_EQ(window.Lines(), Lines{"14:05\t21/03/2004\txxxx\t21"});
  EXPECT_EQ(dialogue.RecordCount(), 1);
}

TEST_F(DialogueTest, OverlongRecordLineIsCutTo255Characters) {
  // Chunks hold 90 bytes at most: the record's first words come in three.
  dialogue.PromptRecord();
  Receive(std::string(90, 't'));
  Receive(std::string(90, 't'));
  Receive(std::string(60, 't') + " 1/1/04");
  Receive(" 21.5C\r\n");
  ASSERT_EQ(window.Lines().size(), 1u);
  EXPECT_EQ(window.Lines()[0], std::string(240, 't') + "\t1/1/2004\t21.5");
  // Years widen from two digits to four, so a joined text of 255 characters can make a
  // longer line.
  dialogue.PromptRecord();
  window.memo.clear();
  Receive(std::string(90, 't'));
  Receive(std::string(90, 't'));
  Receive(std::string(20, 't'));
  Receive(std::string(42, 't') + " 1/1/04 21.5C");
  ASSERT_EQ(window.Lines().size(), 1u);
  EXPECT_EQ(window.Lines()[0], std::string(242, 't') + "\t1/1/2004\t21.");
}

TEST_F(DialogueTest, VersionWords) {
  struct Case {
    std::string word;
    std::int32_t level;
  };
  const std::vector<Case> cases = {{"D1:05", 0},   {"D12:05", 6}, {"E1:12", 1},
                                   {"E12:05", 12}, {"D15", 6},    {"Vxx", 0},
                                   {"D7", 6},      {"D6:99", 0},  {"7.2", 72}};
  for (const Case& c : cases) {
    dialogue.PromptVersion();
    TakeSent();
    Receive(c.word + " 500\r\n");
    EXPECT_EQ(dialogue.FirmwareLevel(), c.level) << c.word;
    EXPECT_EQ(window.captions[Label::VersionLabel], c.word);
    EXPECT_EQ(TakeSent(), Lines{"E"});
  }
}

}  // namespace
}  // namespace tempovik::testing

namespace tempovik::testing {
namespace {

// The logger's bytes are Latin-1: labels get them as UTF-8 text, the notepad as they came.
TEST_F(DialogueTest, LabelsShowTheLoggersBytesAsTextAndTheNotepadKeepsThem) {
  dialogue.Getdata();
  Receive(
      "N\xB0"
      "417\r\n");
  Receive("09:41 15/06/04\r\n");
  Receive("14:05 21/03/04 21.5\xB0\r\n");
  EXPECT_EQ(window.captions[Label::SerialLabel],
            "N\xC2\xB0"
            "417");
  EXPECT_EQ(window.captions[Label::UnitsLabel], "\xC2\xB0");
  EXPECT_EQ(window.Lines(), (Lines{"14:05\t21/03/2004\t21.5"}));
}

}  // namespace
}  // namespace tempovik::testing
