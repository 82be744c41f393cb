// SPDX-License-Identifier: GPL-3.0-or-later
// What belongs to a read-out: its start, its findings, each record once final, and its end.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/dialogue/dialogue_fixture.h"

namespace tempovik::testing {
namespace {

// The events that a read-out's listener (the archive) acts on, in the order told.
class ReadoutEventsTest : public DialogueTest {
 protected:
  // Empties the log through TakeLog and keeps the entries a listener would act on, in their order.
  // Sends and status entries fall out, so an expected list states events alone.
  Log TakeEvents() {
    Log events;
    for (const std::string& entry : TakeLog()) {
      // The opening quote in "record \"" and "sets \"" matters: it lets through a final record or
      // a sets reply but not "record shown", "record corrected" or "sets chosen", which begin with
      // the same word.
      const bool of_readout = entry.starts_with("started ") || entry.starts_with("serial ") ||
                              entry.starts_with("clock ") || entry.starts_with("record \"") ||
                              entry.starts_with("ended ") || entry.starts_with("version ") ||
                              entry.starts_with("sets \"");
      // Version and sets replies are logged outside a read-out too, with this suffix. They are
      // dropped here, so such an entry reaches a test only when the dialogue counted it to a
      // read-out.
      if (of_readout && !entry.ends_with(" (no read-out)")) events.push_back(entry);
    }
    return events;
  }
};

// Replies follow the order the dialogue asks in: serial, clock, records, version, sets. "ended"
// comes at "No records", yet the version and sets after it still count to the read-out, for they
// carry no suffix.
TEST_F(ReadoutEventsTest, WholeReadoutReportsEachFindingOnce) {
  dialogue.Getdata();
  Receive("417\r\n");
  Receive("09:41 15/06/04\r\n");
  Receive("14:05 21/03/04 21.5C\r\n");
  Receive("14:35 21/03/");  // the link cuts this record in two
  // Joined to the piece before it, this gives "14:35 21/03/04 -02.0C": one record from two pieces,
  // so the final count is 3.
  Receive("04 -02.0C\r\n");
  Receive("14:40 30/02/04 19.5F 12 7\r\n");  // a date that does not exist
  Receive("No records\r\n");
  Receive("D2:08 500\r\n");
  Receive("a3:25\r\n");
  EXPECT_EQ(TakeEvents(),
            (Log{
                "started ReadStart \"/dev/ttyS1\" 2026-12-14T09:05:30",
                "serial \"417\"",
                "clock \"09:41\\t15/06/2004\" 2004-06-15T09:41:00 at 2026-12-14T09:05:30",
                "record \"14:05\\t21/03/2004\\t21.5\" 2004-03-21T14:05:00 21.5 \"C\" \"\"",
                "record \"14:35\\t21/03/2004\\t-02.0\" 2004-03-21T14:35:00 -2 \"C\" \"\"",
                "record \"14:40\\t30/02/2004\\t19.5\\t12\" - 19.5 \"F\" \"12\"",
                "ended Complete 3",
                "version \"D2:08\" \"500\" level 0",
                // An older logger: the station count alone.
                "sets \"a3:25\" 0 3 numeric sets:off stations:as-is",
            }));
  // The words stay as received, "04" and not 2004, so a listener can still tell what the logger
  // sent when the timestamp is missing.
  EXPECT_EQ(listener.records[2].day_word, "30");
  EXPECT_EQ(listener.records[2].month_word, "02");
  EXPECT_EQ(listener.records[2].year_word, "04");
  EXPECT_EQ(listener.records[2].time_word, "14:40");
}

TEST_F(ReadoutEventsTest, ClockThatNamesNoMomentKeepsItsText) {
  StartReadoutUpToRecords();
  TakeEvents();
  dialogue.Getdata();
  Receive("417\r\n");
  Receive("25:41 15/06/04\r\n");
  EXPECT_EQ(TakeEvents().back(), "clock \"25:41\\t15/06/2004\" - at 2026-12-14T09:05:30");
}

TEST_F(ReadoutEventsTest, EachWayOfStartingIsNamed) {
  struct Case {
    const char* name;
    std::function<void()> start;
    std::string started;
  };
  const std::vector<Case> cases = {
      {"read/start", [this] { dialogue.Getdata(); }, "started ReadStart"},
      {"clear memory",
       [this] {
         questions.answer = true;
         dialogue.Clearmemory1Click();
       },
       "started ClearMemory"},
      {"recover memory then read/start",
       [this] {
         // The two calls together must give one start event, named after the recovery although
         // Getdata by itself gives a plain ReadStart.
         dialogue.Recovermemory1Click();
         dialogue.Getdata();
       },
       "started RecoverMemory"},
  };
  for (const Case& c : cases) {
    // Ends the read-out left by the case before and drops its "ended" event. Otherwise the next
    // start would report "ended Restarted" first, and two events would come instead of one.
    dialogue.Stoprecords();
    TakeEvents();
    c.start();
    const Log started = TakeEvents();
    ASSERT_EQ(started.size(), 1u) << c.name;
    EXPECT_EQ(started[0].substr(0, c.started.size()), c.started) << c.name;
  }
}

TEST_F(ReadoutEventsTest, InterruptedReadoutSaysHowAndHowManyRecords) {
  struct Case {
    const char* name;
    std::function<void()> interrupt;
    std::string ended;
  };
  const std::vector<Case> cases = {
      {"click in the notepad", [this] { dialogue.Stoprecords(); }, "ended Stopped 2"},
      {"read/start again", [this] { dialogue.Getdata(); }, "ended Restarted 2"},
      {"set time", [this] { dialogue.SettimebuttonClick(); }, "ended Restarted 2"},
      {"recover memory", [this] { dialogue.Recovermemory1Click(); }, "ended Restarted 2"},
      {"connection lost", [this] { dialogue.EndReadout(ReadoutEnd::ConnectionLost); },
       "ended ConnectionLost 2"},
      {"program closed", [this] { dialogue.EndReadout(ReadoutEnd::ProgramClosed); },
       "ended ProgramClosed 2"},
  };
  for (const Case& c : cases) {
    StartReadoutUpToRecords();
    Receive("14:05 21/03/04 21.5C\r\n");
    Receive("14:35 21/03/04 22.0C\r\n");
    TakeEvents();
    c.interrupt();
    const Log after = TakeEvents();
    ASSERT_FALSE(after.empty()) << c.name;
    // Compares the first event alone, since read/start again goes on to report a new start after
    // the end.
    EXPECT_EQ(after[0], c.ended) << c.name;
    // Closes a read-out that the interruption itself may have begun, so that the next case starts
    // from rest.
    dialogue.EndReadout(ReadoutEnd::ProgramClosed);
  }
}

// A record with a readable year is shown at once but reported when its unit, C or F, arrives.
// Ending the read-out reports one that is still waiting, before "ended", with an empty unit and
// the 22 read so far.
TEST_F(ReadoutEventsTest, RecordShownButNeverCompletedIsReportedAtTheEnd) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  Receive("14:35 21/03/04 22");  // shown, its unit never comes
  TakeEvents();
  dialogue.Stoprecords();
  EXPECT_EQ(TakeEvents(),
            (Log{"record \"14:35\\t21/03/2004\\t22\" 2004-03-21T14:35:00 22 \"\" \"\"",
                 "ended Stopped 2"}));
  EXPECT_EQ(listener.records.size(), 2u);
}

// The first piece has a readable year and is shown. Joined to the second, the year word is no
// number, so the record is reported from the reading already shown: the 22.0C is left out and the
// value is "-".
TEST_F(ReadoutEventsTest, RecordWhoseLastPieceSpoilsItsYearKeepsTheLineItGave) {
  StartReadoutUpToRecords();
  Receive("14:35 21/03/04");
  Receive("x 22.0C\r\n");  // the year word becomes "04x"
  Receive("No records\r\n");
  const Log reported = TakeEvents();
  // Keeps the unsigned index below from wrapping under zero.
  ASSERT_GE(reported.size(), 2u);
  EXPECT_EQ(reported[reported.size() - 2],
            "record \"14:35\\t21/03/2004\\t\" 2004-03-21T14:35:00 - \"\" \"\"");
  EXPECT_EQ(reported.back(), "ended Complete 1");
}

TEST_F(ReadoutEventsTest, NothingIsReportedOutsideAReadout) {
  // The station setting reads the configuration back; that belongs to no read-out.
  ReadConfiguration(7, "2:25");
  dialogue.StationCountPicked(3);
  // "stored" makes the dialogue ask for the configuration again; the "2:4" that answers is marked
  // as outside a read-out and filtered out.
  Receive("stored\r\n");
  Receive("2:4\r\n");
  dialogue.Stoprecords();
  dialogue.EndReadout(ReadoutEnd::ProgramClosed);
  EXPECT_TRUE(TakeEvents().empty());

  // Nor records after the line was lost mid read-out, should any still come.
  StartReadoutUpToRecords();
  dialogue.EndReadout(ReadoutEnd::ConnectionLost);
  TakeEvents();
  Receive("14:05 21/03/04 21.5C\r\n");
  EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace
}  // namespace tempovik::testing

namespace tempovik::testing {
namespace {

// Both listeners write to one shared log, so an event handed round shows as two equal neighbours.
// If the first were given two different events before the second got one, the pairs would not
// match.
TEST_F(DialogueTest, FanOutHandsEachEventToEveryListenerBeforeTheNext) {
  Log events;
  RecordingListener first{events};
  RecordingListener second{events};
  DialogueFanOut fan_out;
  fan_out.Add(first);
  fan_out.Add(second);
  dialogue.Listen(fan_out);
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  Receive("No records\r\n");
  Receive("E12:05 500\r\n");
  Receive("a3:25\r\n");
  // An odd count would make the loop read past the last entry.
  ASSERT_EQ(events.size() % 2, 0u);
  for (std::size_t i = 0; i < events.size(); i += 2) EXPECT_EQ(events[i], events[i + 1]);
  EXPECT_EQ(first.records.size(), 1u);
  EXPECT_EQ(second.records.size(), 1u);
}

}  // namespace
}  // namespace tempovik::testing

namespace tempovik::testing {
namespace {

// Whatever acts on the read-out (the archive writes to disk) comes after the next command.
TEST_F(DialogueTest, TheLoggerIsAskedBeforeTheRecordOrTheEndIsReported) {
  StartReadoutUpToRecords();
  TakeLog();
  Receive("14:05 21/03/04 21.5C\r\n");
  Log seen = TakeLog();
  ASSERT_GE(seen.size(), 2u);
  // The whole order is "record shown", the send of "O", then "record": showing comes before the
  // request, reporting after it.
  EXPECT_EQ(seen[seen.size() - 2], "send \"O\"");
  EXPECT_TRUE(seen.back().starts_with("record ")) << seen.back();

  Receive("No records\r\n");
  seen = TakeLog();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2], "send \"V\"");
  EXPECT_EQ(seen.back(), "ended Complete 1");
}

}  // namespace
}  // namespace tempovik::testing
