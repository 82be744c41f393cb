// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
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

// The worked read-out, reply by reply, with what each reply must send and tell.
const std::vector<Step> kWorkedReadout = {
    {"417\r\n", {"serial \"417\"", "send \"T\""}},
    {"09:41 15/06/04\r\n",
     {"clock \"09:41\\t15/06/2004\" 2004-06-15T09:41:00 at 2026-12-14T09:05:30", "send \"O\""}},
    {"14:05 21/03/04 21.5C\r\n",
     {"record shown \"14:05\\t21/03/2004\\t21.5\" \"C\" 1", "send \"O\"",
      "record \"14:05\\t21/03/2004\\t21.5\" 2004-03-21T14:05:00 21.5 \"C\" \"\""}},
    {"14:35 21/03/", {"searching \"\""}},
    {"04 22.0C\r\n",
     {"record shown \"14:35\\t21/03/2004\\t22.0\" \"C\" 2", "send \"O\"",
      "record \"14:35\\t21/03/2004\\t22.0\" 2004-03-21T14:35:00 22 \"C\" \"\""}},
    {"14:40 21/03/04 19.5F 12 7\r\n",
     {"record shown \"14:40\\t21/03/2004\\t19.5\\t12\" \"F\" 3", "send \"O\"",
      "record \"14:40\\t21/03/2004\\t19.5\\t12\" 2004-03-21T14:40:00 19.5 \"F\" \"12\""}},
    {"No records\r\n", {"no more records 3", "send \"V\"", "ended Complete 3"}},
    {"D2:08 500\r\n", {"version \"D2:08\" \"500\" level 0", "send \"E\""}},
    {"2:16\r\n", {"sets \"2:16\" 0 2 numeric sets:off stations:as-is"}},
};

TEST_F(DialogueTest, WorkedReadoutDayFirst) {
  dialogue.Getdata();
  TakeLog();
  for (const Step& step : kWorkedReadout) {
    Receive(step.chunk);
    EXPECT_EQ(TakeLog(), step.expected) << Quoted(step.chunk);
  }
  EXPECT_EQ(dialogue.RecordCount(), 3);
  EXPECT_EQ(dialogue.FirmwareLevel(), 0);
  EXPECT_EQ(dialogue.CurrentCommand(), Command::E);
}

TEST_F(DialogueTest, WorkedReadoutMonthFirst) {
  dialogue.SetDateMode(DateOrder::MMDD);
  dialogue.Getdata();
  for (const Step& step : kWorkedReadout) Receive(step.chunk);
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "clock \"09:41\\t06/15/2004\" 2004-06-15T09:41:00 at 2026-12-14T09:05:30"),
            log.end());
  Lines lines;
  for (const RecordRead& record : listener.records) lines.push_back(record.notepad_line);
  EXPECT_EQ(lines, (Lines{"14:05\t03/21/2004\t21.5", "14:35\t03/21/2004\t22.0",
                          "14:40\t03/21/2004\t19.5\t12"}));
}

// What a listener keeps of a read-out whatever the link's cuts: the sends, the final records,
// the end and the header. How a record was shown on its way (shown, corrected, searching)
// depends on where the link cut it.
Log Lasting(const Log& log) {
  Log lasting;
  for (const std::string& entry : log) {
    if (!entry.starts_with("record shown") && !entry.starts_with("record corrected") &&
        !entry.starts_with("searching")) {
      lasting.push_back(entry);
    }
  }
  return lasting;
}

// A record reply is expected whole or cut before its unit letter: a cut after the letter
// ends the record there (the logger's reply of 22 characters or less has no fourth field).
TEST_F(DialogueTest, WorkedReadoutWithARecordCutAtEveryByteTellsTheSame) {
  std::vector<std::string> chunks;
  for (const Step& step : kWorkedReadout) chunks.push_back(step.chunk);
  chunks[3] += chunks[4];  // the worked read-out's own cut, joined
  chunks.erase(chunks.begin() + 4);
  const auto replay = [&](const std::vector<std::string>& replies) {
    Dialogue fresh{line, questions, clock};
    fresh.Listen(listener);
    fresh.Getdata();
    TakeLog();
    for (const std::string& reply : replies) {
      fresh.Comm1Rx(reply.data(), static_cast<std::int32_t>(reply.size()));
    }
    const Log told = TakeLog();
    const auto shown = std::count_if(told.begin(), told.end(), [](const std::string& entry) {
      return entry.starts_with("record shown");
    });
    EXPECT_EQ(shown, 3) << "one line per record";
    return Lasting(told);
  };
  const Log whole = replay(chunks);
  for (std::size_t r = 2; r <= 4; ++r) {
    const std::string& record = chunks[r];
    const std::size_t unit_at = record.find_first_of("CF", 6);
    for (std::size_t cut = 1; cut <= unit_at; ++cut) {
      std::vector<std::string> cut_chunks = chunks;
      cut_chunks[r] = record.substr(0, cut);
      cut_chunks.insert(cut_chunks.begin() + static_cast<std::ptrdiff_t>(r) + 1,
                        record.substr(cut));
      EXPECT_EQ(replay(cut_chunks), whole)
          << "record " << r << " cut after " << Quoted(record.substr(0, cut));
    }
  }
}

TEST_F(DialogueTest, SwitchingDateOrderAffectsOnlyLaterLines) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  dialogue.SetDateMode(DateOrder::MMDD);
  Receive("14:35 21/03/04 22.0C\r\n");
  ASSERT_EQ(listener.records.size(), 2u);
  EXPECT_EQ(listener.records[0].notepad_line, "14:05\t21/03/2004\t21.5");
  EXPECT_EQ(listener.records[1].notepad_line, "14:35\t03/21/2004\t22.0");
}

TEST_F(DialogueTest, ClockReplyYears) {
  struct Case {
    std::string reply, shown;
  };
  const std::vector<Case> cases = {
      {"09:41 15/06/79\r\n", "09:41\t15/06/2079"}, {"09:41 15/06/80\r\n", "09:41\t15/06/1980"},
      {"09:41 15/06/00\r\n", "09:41\t15/06/2000"}, {"09:41 15/06/0A\r\n", "09:41\t15/06/2000"},
      {"09:41 15/06\r\n", "09:41\t15/06/2000"},    {"09:41 15/06/2004\r\n", "09:41\t15/06/3904"},
      {"9:1 45/13/04\r\n", "9:1\t45/13/2004"},  // shown as received
  };
  for (const Case& c : cases) {
    dialogue.PromptTime();
    TakeLog();
    Receive(c.reply);
    const Log told = TakeLog();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].starts_with("clock " + Quoted(c.shown))) << told[0];
    EXPECT_EQ(told[1], "send \"O\"");
  }
}

// What the dialogue does with each kind of reading, as the first record reply of a read-out;
// the readings themselves are tested in record_reply_test.cpp.
TEST_F(DialogueTest, RecordsWithAYearAreShownAndTheNextIsAskedForWhenWhole) {
  struct Case {
    std::string reply;
    Log told;
  };
  const std::vector<Case> cases = {
      {"14:05 21/03/04 21.5C\r\n",
       {"record shown \"14:05\\t21/03/2004\\t21.5\" \"C\" 1", "send \"O\"",
        "record \"14:05\\t21/03/2004\\t21.5\" 2004-03-21T14:05:00 21.5 \"C\" \"\""}},
      // Any other unit waits for the rest of the record.
      {"14:05 21/03/04 21.5K\r\n", {"record shown \"14:05\\t21/03/2004\\t21.5\" \"K\" 1"}},
      {"14:05 21/03/0A 21.5C\r\n", {"searching \"C\"", "send \"O\""}},
      {"NO records\r\n", {"searching \"\""}},
  };
  for (const Case& c : cases) {
    StartReadoutUpToRecords();
    TakeLog();
    Receive(c.reply);
    EXPECT_EQ(TakeLog(), c.told) << Quoted(c.reply);
  }
}

TEST_F(DialogueTest, EndOfRecordsReportsTheCount) {
  for (const int records : {0, 1, 12}) {
    StartReadoutUpToRecords();
    for (int i = 0; i < records; ++i) Receive("14:05 21/03/04 21.5C\r\n");
    TakeLog();
    Receive("No records\r\n");
    const std::string count = std::to_string(records);
    EXPECT_EQ(TakeLog(),
              (Log{"no more records " + count, "send \"V\"", "ended Complete " + count}));
  }
}

TEST_F(DialogueTest, RecordCutAfterItsYearIsShownAndThenCorrected) {
  StartReadoutUpToRecords();
  TakeLog();
  Receive("14:05 21/03/04 21");
  Receive(".5C\r\n");
  EXPECT_EQ(TakeLog(),
            (Log{"record shown \"14:05\\t21/03/2004\\t21\" \"\" 1",
                 "record corrected \"14:05\\t21/03/2004\\t21\" to \"14:05\\t21/03/2004\\t21.5\" "
                 "\"C\" 1",
                 "send \"O\"",
                 "record \"14:05\\t21/03/2004\\t21.5\" 2004-03-21T14:05:00 21.5 \"C\" \"\""}));
  EXPECT_EQ(dialogue.RecordCount(), 1);
}

TEST_F(DialogueTest, PendingTextAtItsLimitAddsNoFurtherLines) {
  StartReadoutUpToRecords();
  const std::string chunk = "14:05 21/03/04 " + std::string(75, 'x');
  for (int i = 0; i < 10; ++i) Receive(chunk);
  EXPECT_EQ(dialogue.PendingRecordText().size(), 255u);
  // The second chunk joined on gives the record a fourth field; the line is corrected, not
  // repeated.
  const Log told = TakeLog();
  EXPECT_EQ(std::count_if(told.begin(), told.end(),
                          [](const std::string& e) { return e.starts_with("record shown"); }),
            1);
  EXPECT_TRUE(
      told.back().starts_with("record corrected \"14:05\\t21/03/2004\\txxxx\\t21\" to "
                              "\"14:05\\t21/03/2004\\txxxx\\t21\""))
      << told.back();
  EXPECT_EQ(dialogue.RecordCount(), 1);
}

TEST_F(DialogueTest, OverlongRecordLineIsCutTo255Characters) {
  // Chunks hold 90 bytes at most: the record's first words come in three.
  StartReadoutUpToRecords();
  Receive(std::string(90, 't'));
  Receive(std::string(90, 't'));
  Receive(std::string(60, 't') + " 1/1/04");
  Receive(" 21.5C\r\n");
  ASSERT_EQ(listener.records.size(), 1u);
  EXPECT_EQ(listener.records[0].notepad_line, std::string(240, 't') + "\t1/1/2004\t21.5");
  // Years widen from two digits to four, so a joined text of 255 characters can make a
  // longer line.
  Receive(std::string(90, 't'));
  Receive(std::string(90, 't'));
  Receive(std::string(20, 't'));
  Receive(std::string(42, 't') + " 1/1/04 21.5C");
  ASSERT_EQ(listener.records.size(), 2u);
  EXPECT_EQ(listener.records[1].notepad_line, std::string(242, 't') + "\t1/1/2004\t21.");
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
    TakeLog();
    Receive(c.word + " 500\r\n");
    EXPECT_EQ(TakeLog(), (Log{"version " + Quoted(c.word) + " \"500\" level " +
                                  std::to_string(c.level) + " (no read-out)",
                              "send \"E\""}));
  }
}

}  // namespace
}  // namespace tempovik::testing
