/*
 * Drives a dialogue through recording fakes and checks what it sends, shows and remembers. A test
 * calls a button method or sets CurrentCommand by hand, then feeds reply chunks through Receive;
 * CurrentCommand decides how a chunk is read or whether it is dropped. Line and window write to
 * one shared log, so comparing the whole log also checks the order of sends and window changes.
 * GoogleTest builds a fresh fixture for each test, so state carries over only between the rounds
 * of a loop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/dialogue_fixture.h"

namespace tempovik::testing {
namespace {

using Sends = std::vector<std::string>;

TEST_F(DialogueTest, ChunkIsCutAtNinetyBytesAndAtTheFirstNul) {
  struct Case {
    std::string chunk, text_seen;
  };
  // The explicit lengths keep the embedded NUL in the string; built from the bare literal,
  // "abcd\0efg" would stop after four characters before Comm1Rx ever saw it.
  const std::vector<Case> cases = {
      {std::string(120, 'x'), std::string(90, 'x')},
      {std::string(90, 'y'), std::string(90, 'y')},
      {std::string("abcd\0efg", 8), "abcd"},
      {std::string("\0abc", 4), ""},
      {std::string(89, 'z') + std::string("\0", 1), std::string(89, 'z')},
  };
  for (const Case& c : cases) {
    // An incomplete record keeps the whole chunk text, so it shows what was read.
    dialogue.CurrentCommand = "O";
    dialogue.PendingRecordText.clear();
    Receive(c.chunk);
    EXPECT_EQ(dialogue.PendingRecordText, c.text_seen) << Quoted(c.chunk);
  }
}

TEST_F(DialogueTest, ChunkForNoCommandIsDropped) {
  // "X" is the state after a stop, and lowercase "o" shows that the case of the letter counts,
  // since "O" is a command whose replies are read.
  for (const char* state : {"", "X", "M", "C", "o", "Z"}) {
    dialogue.CurrentCommand = state;
    Receive("417 14:05 21/03/04 21.5C stored Sets stations time\r\n");
    EXPECT_TRUE(log.empty()) << "state '" << state << "'";
    EXPECT_EQ(dialogue.CurrentCommand, state);
  }
}

TEST_F(DialogueTest, NullOrNegativeChunkIsAnEmptyReply) {
  // Covers a null pointer with a positive length, then a valid pointer with a negative one. The
  // command is set before each call, so the second does not depend on what the first left.
  dialogue.CurrentCommand = "N";
  dialogue.Comm1Rx(nullptr, 5);
  EXPECT_EQ(window.captions[Label::SerialLabel], "");
  dialogue.CurrentCommand = "N";
  dialogue.Comm1Rx("417", -1);
  EXPECT_EQ(window.captions[Label::SerialLabel], "");
}

TEST_F(DialogueTest, ReadStartSendsEscapeUnlessRecoverMemoryCameFirst) {
  struct Case {
    const char* name;
    // Brings about the state under test before the last Getdata; only the case that calls
    // Recovermemory1Click goes without "#27" and gives "M", "N".
    std::function<void()> before;
    Sends expected;
  };
  const std::vector<Case> cases = {
      {"fresh", [] {}, {"#27", "N"}},
      {"after recover memory", [this] { dialogue.Recovermemory1Click(); }, {"M", "N"}},
      {"pressed twice", [this] { dialogue.Getdata(); }, {"#27", "N", "#27", "N"}},
      {"after a stop", [this] { dialogue.Stoprecords(); }, {"#27", "N"}},
      {"after set time", [this] { dialogue.SettimebuttonClick(); }, {"S", "#27", "N"}},
  };
  for (const Case& c : cases) {
    dialogue.CurrentCommand.clear();
    c.before();
    dialogue.Getdata();
    // Taking the sends also empties the list, so the next case starts with none.
    EXPECT_EQ(TakeSent(), c.expected) << c.name;
    EXPECT_EQ(dialogue.CurrentCommand, "N") << c.name;
    EXPECT_EQ(dialogue.RecordCount, 0) << c.name;
  }
}

TEST_F(DialogueTest, ReadStartResetsTheWindowThenAsksForTheSerialNumber) {
  window.memo = "old line\r\n";
  dialogue.RecordCount = 7;
  dialogue.Getdata();
  EXPECT_EQ(log, (Log{
                     "disable StationEdit",
                     "hide StationEdit",
                     "clear Memo1",
                     "disable ListBox1",
                     "hide ListBox1",
                     "hide SetListBox",
                     "hide SetGroup",
                     "hide alphaButton",
                     "hide NumerButton",
                     "caption Label1 \"No Reply from Tempovik !\"",
                     "caption StationsLabel \" \"",
                     "caption VersionLabel \" \"",
                     "caption CapacityLabel \" \"",
                     "disable StationButton",
                     "send \"#27\"",
                     "caption Label1 \"No Reply from Tempovik !\"",
                     "send \"N\"",
                 }));
  EXPECT_EQ(dialogue.RecordCount, 0);
}

TEST_F(DialogueTest, ClearMemoryAnsweredYesClearsTheLoggerAndReadsItAgain) {
  window.memo = "14:05\t21/03/2004\t21.5\r\n";
  dialogue.RecordCount = 1;
  window.confirmation_answer = true;
  dialogue.Clearmemory1Click();
  EXPECT_EQ(log, (Log{
                     "caption Label1 \" \"",
                     "ask \"Clear Tempovik Memory: Are You Sure?\"",
                     "answer Yes",
                     "send \"C\"",
                     "send \"#27\"",
                     "caption Label1 \"No Reply from Tempovik !\"",
                     "send \"N\"",
                 }));
  // Unlike the Read/Start path, this one logs no "clear Memo1": the notepad keeps its text while
  // the count returns to 0.
  EXPECT_EQ(window.memo, "14:05\t21/03/2004\t21.5\r\n");
  EXPECT_EQ(dialogue.RecordCount, 0);
  EXPECT_EQ(dialogue.CurrentCommand, "N");
}

TEST_F(DialogueTest, ClearMemoryAnsweredNoSendsNothing) {
  // "E" must survive a No, so that a stations reply still on its way is read as one.
  dialogue.CurrentCommand = "E";
  window.confirmation_answer = false;
  dialogue.Clearmemory1Click();
  EXPECT_EQ(log, (Log{
                     "caption Label1 \" \"",
                     "ask \"Clear Tempovik Memory: Are You Sure?\"",
                     "answer No",
                 }));
  EXPECT_EQ(dialogue.CurrentCommand, "E");
}

TEST_F(DialogueTest, ChunkArrivingWhileClearMemoryAsksIsHandledAtOnce) {
  dialogue.CurrentCommand = "E";
  dialogue.FirmwareLevel = 7;
  // Runs while the question is open, so the entries of the reply fall between "ask" and "answer".
  // The number after the colon in "a3:25" becomes the station count.
  window.during_confirmation = [this] { Receive("a3:25\r\n"); };
  dialogue.Clearmemory1Click();
  EXPECT_EQ(log, (Log{
                     "caption Label1 \" \"",
                     "ask \"Clear Tempovik Memory: Are You Sure?\"",
                     "caption StationsLabel \"a3:25\"",
                     "enable SetButton",
                     "enable StationButton",
                     "answer Yes",
                     "send \"C\"",
                     "send \"#27\"",
                     "caption Label1 \"No Reply from Tempovik !\"",
                     "send \"N\"",
                 }));
  EXPECT_EQ(dialogue.StationCount, 25);
}

TEST_F(DialogueTest, ClickInTheNotepadStopsTheReadout) {
  StartReadoutUpToRecords();
  Receive("14:05 21/03/04 21.5C\r\n");
  // Drops the entries of the setup, so that the empty log below covers just the stop and the two
  // chunks after it.
  TakeLog();
  dialogue.Stoprecords();
  Receive("14:35 21/03/04 22.0C\r\n");
  Receive("No records\r\n");
  EXPECT_TRUE(log.empty());
  // The record received before the stop stays, with tabs between its fields, a four-digit year and
  // no "C".
  EXPECT_EQ(window.Lines(), (std::vector<std::string>{"14:05\t21/03/2004\t21.5"}));
  EXPECT_EQ(dialogue.CurrentCommand, "X");
}

TEST_F(DialogueTest, SendersSetTheCommandBeforeSending) {
  struct Case {
    void (Dialogue::*sender)();
    const char* letter;
  };
  const std::vector<Case> cases = {{&Dialogue::PromptTime, "T"},
                                   {&Dialogue::PromptRecord, "O"},
                                   {&Dialogue::PromptVersion, "V"},
                                   {&Dialogue::PromptStations, "E"}};
  for (const Case& c : cases) {
    (dialogue.*c.sender)();
    EXPECT_EQ(dialogue.CurrentCommand, c.letter);
    EXPECT_EQ(TakeSent(), Sends{c.letter});
  }
}

}  // namespace
}  // namespace tempovik::testing
