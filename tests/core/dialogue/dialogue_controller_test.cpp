// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/dialogue/dialogue_fixture.h"

namespace tempovik::testing {
namespace {

using Sends = std::vector<std::string>;

// Whichever limit comes first wins: 120 bytes are cut to 90, and "abcd", NUL, "efg" to "abcd". A
// NUL at the very start leaves an empty text.
TEST_F(DialogueTest, ChunkIsCutAtNinetyBytesAndAtTheFirstNul) {
  struct Case {
    std::string chunk, text_seen;
  };
  const std::vector<Case> cases = {
      {std::string(120, 'x'), std::string(90, 'x')},
      {std::string(90, 'y'), std::string(90, 'y')},
      {std::string("abcd\0efg", 8), "abcd"},
      {std::string("\0abc", 4), ""},
      {std::string(89, 'z') + std::string("\0", 1), std::string(89, 'z')},
  };
  for (const Case& c : cases) {
    // An incomplete record keeps the whole chunk text, so it shows what was read.
    dialogue.PromptRecord();
    Receive(c.chunk);
    EXPECT_EQ(dialogue.PendingRecordText(), c.text_seen) << Quoted(c.chunk);
  }
}

TEST_F(DialogueTest, ChunkForNoCommandIsDropped) {
  struct Case {
    const char* name;
    std::function<void(Dialogue&)> before;
    Command state;
  };
  const std::vector<Case> cases = {
      {"no command yet", [](Dialogue&) {}, Command::None},
      {"stopped", [](Dialogue& d) { d.Stoprecords(); }, Command::X},
      {"recover memory", [](Dialogue& d) { d.Recovermemory1Click(); }, Command::M},
  };
  for (const Case& c : cases) {
    // A new dialogue for each case, so no command carries over, but on the fixture's line and log.
    Dialogue fresh{line, questions, clock};
    fresh.Listen(listener);
    c.before(fresh);
    TakeLog();
    // Holds words that the replies to several commands are known by, so a handler that ran by
    // mistake would leave a trace in the log.
    const std::string reply = "417 14:05 21/03/04 21.5C stored Sets stations time\r\n";
    fresh.Comm1Rx(reply.data(), static_cast<std::int32_t>(reply.size()));
    EXPECT_TRUE(log.empty()) << c.name;
    EXPECT_EQ(fresh.CurrentCommand(), c.state) << c.name;
  }
}

// A null pointer with a positive size, or a negative size with real text, is read as no text at
// all. Only the first log entry is compared, because handling the reply may add more after it.
TEST_F(DialogueTest, NullOrNegativeChunkIsAnEmptyReply) {
  dialogue.PromptSernum();
  TakeLog();
  dialogue.Comm1Rx(nullptr, 5);
  EXPECT_EQ(TakeLog().front(), "serial \"\"");
  dialogue.PromptSernum();
  TakeLog();
  dialogue.Comm1Rx("417", -1);
  EXPECT_EQ(TakeLog().front(), "serial \"\"");
}

// The "#27" goes out before "N" unless recover memory was the command just before, in which case
// "M" is followed directly by "N". The command is N and the count zero in every case.
TEST_F(DialogueTest, ReadStartSendsEscapeUnlessRecoverMemoryCameFirst) {
  struct Case {
    const char* name;
    std::function<void(Dialogue&)> before;
    Sends expected;
  };
  const std::vector<Case> cases = {
      {"fresh", [](Dialogue&) {}, {"#27", "N"}},
      {"after recover memory", [](Dialogue& d) { d.Recovermemory1Click(); }, {"M", "N"}},
      {"pressed twice", [](Dialogue& d) { d.Getdata(); }, {"#27", "N", "#27", "N"}},
      {"after a stop", [](Dialogue& d) { d.Stoprecords(); }, {"#27", "N"}},
      {"after set time", [](Dialogue& d) { d.SettimebuttonClick(); }, {"S", "#27", "N"}},
  };
  for (const Case& c : cases) {
    // No listener is attached here; the commands must work without one.
    Dialogue fresh{line, questions, clock};
    c.before(fresh);
    fresh.Getdata();
    EXPECT_EQ(TakeSent(), c.expected) << c.name;
    EXPECT_EQ(fresh.CurrentCommand(), Command::N) << c.name;
    EXPECT_EQ(fresh.RecordCount(), 0) << c.name;
  }
}

TEST_F(DialogueTest, ReadStartEndsTheLastReadoutThenAsksForTheSerialNumber) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  ASSERT_EQ(dialogue.RecordCount(), 1);
  TakeLog();
  dialogue.Getdata();
  // The order matters to a listener: the old read-out ends, with its 1 record, before the new one
  // starts, and the new one has started before "N" goes out, so no reply can arrive without a
  // read-out to belong to.
  EXPECT_EQ(log, (Log{
                     "read-out requested",
                     "ended Restarted 1",
                     "send \"#27\"",
                     "awaiting reply to \"N\"",
                     "started ReadStart \"/dev/ttyS1\" 2026-12-14T09:05:30",
                     "send \"N\"",
                 }));
  EXPECT_EQ(dialogue.RecordCount(), 0);
}

TEST_F(DialogueTest, ClearMemoryAsksFirstAndOnYesClearsTheLoggerAndReadsItAgain) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  TakeLog();
  questions.answer = true;
  dialogue.Clearmemory1Click();
  // No "read-out requested": the notepad keeps its lines.
  EXPECT_EQ(log, (Log{
                     "ask clear memory",
                     "answer Yes",
                     "ended Restarted 1",
                     "send \"C\"",
                     "send \"#27\"",
                     "awaiting reply to \"N\"",
                     "started ClearMemory \"/dev/ttyS1\" 2026-12-14T09:05:30",
                     "send \"N\"",
                 }));
  EXPECT_EQ(dialogue.RecordCount(), 0);
  EXPECT_EQ(dialogue.CurrentCommand(), Command::N);
}

TEST_F(DialogueTest, ClearMemoryAnsweredNoSendsNothing) {
  // Puts the dialogue in command E, so that the last check can tell an untouched command from a
  // reset one.
  dialogue.PromptStations();
  TakeLog();
  questions.answer = false;
  dialogue.Clearmemory1Click();
  EXPECT_EQ(log, (Log{"ask clear memory", "answer No"}));
  EXPECT_EQ(dialogue.CurrentCommand(), Command::E);
}

TEST_F(DialogueTest, ChunkArrivingWhileClearMemoryAsksIsHandledAtOnce) {
  ReadVersion("7:00");
  TakeLog();
  // Runs inside Clearmemory1Click, while the question is open, as a chunk would if the port were
  // served during a dialog box.
  questions.during_question = [this] { Receive("a3:25\r\n"); };
  dialogue.Clearmemory1Click();
  // The reply is handled under the command that was current before the question, so it is logged
  // before the answer. No "ended" entry follows the Yes, as no read-out was running.
  EXPECT_EQ(log, (Log{
                     "ask clear memory",
                     "sets \"a3:25\" 3 25 alphabetic sets:on stations:on (no read-out)",
                     "answer Yes",
                     "send \"C\"",
                     "send \"#27\"",
                     "awaiting reply to \"N\"",
                     "started ClearMemory \"/dev/ttyS1\" 2026-12-14T09:05:30",
                     "send \"N\"",
                 }));
  // The 25 comes from "a3:25"; starting the new read-out does not discard it.
  EXPECT_EQ(dialogue.StationCount(), 25);
}

// After the stop, neither a further record nor "No records" counts or ends the read-out a second
// time: the log holds the one end, with the 1 record read before the click.
TEST_F(DialogueTest, ClickInTheNotepadStopsTheReadout) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  TakeLog();
  dialogue.Stoprecords();
  Receive("14:35 21/03/04 22.0C\r\n");
  Receive("No records\r\n");
  EXPECT_EQ(log, (Log{"ended Stopped 1"}));
  EXPECT_EQ(dialogue.CurrentCommand(), Command::X);
}

}  // namespace
}  // namespace tempovik::testing
