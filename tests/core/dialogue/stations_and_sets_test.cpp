// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/dialogue/dialogue_fixture.h"

namespace tempovik::testing {
namespace {

using Sends = std::vector<std::string>;

// At level 7 the reply holds sets and stations, with a leading lower-case "a" for alphabetic sets.
// In the rows of older levels the first number is the station count, so "a3:25" gives 0 sets and 3
// stations.
TEST_F(DialogueTest, SetsAndStationsReply) {
  struct Case {
    std::int32_t level;
    std::string reply;
    std::int32_t sets, stations;
    bool alpha;
    // On in the level 7 rows up to 999 stations; off at 1500 stations and in the rows of older
    // levels.
    bool set_button;
    bool station_button;  // false: left as it was (Read/Start disabled it)
  };
  const std::vector<Case> cases = {
      {7, "a3:25\r\n", 3, 25, true, true, true},      {7, "A3:25\r\n", 3, 25, false, true, true},
      {7, "2:1500\r\n", 2, 1500, false, false, true}, {7, "2:999\r\n", 2, 999, false, true, true},
      {7, "4\r\n", 4, 0, false, true, true},          {7, "\r\n", 0, 0, false, true, true},
      {5, "25\r\n", 0, 25, false, false, true},       {5, "a3:25\r\n", 0, 3, false, false, true},
      {0, "a3:25\r\n", 0, 3, false, false, false},
  };
  for (const Case& c : cases) {
    // Alphabetic sets before, so that each reply is seen to set the type afresh.
    ReadConfiguration(7, "a1:1");
    ReadVersion(std::to_string(c.level) + ":00");
    TakeLog();
    // The log quotes the reply without its "\r\n". A bare line end leaves an empty word, and both
    // counts become 0.
    Receive(c.reply);
    const std::string name = std::to_string(c.level) + " " + Quoted(c.reply);
    EXPECT_EQ(dialogue.SetCount(), c.sets) << name;
    EXPECT_EQ(dialogue.StationCount(), c.stations) << name;
    EXPECT_EQ(dialogue.AlphaSets(), c.alpha) << name;
    // Nothing is sent.
    EXPECT_EQ(
        TakeLog(),
        (Log{"sets " + Quoted(c.reply.substr(0, c.reply.size() - 2)) + " " +
             std::to_string(c.sets) + " " + std::to_string(c.stations) +
             (c.alpha ? " alphabetic" : " numeric") + (c.set_button ? " sets:on" : " sets:off") +
             (c.station_button ? " stations:on" : " stations:as-is") + " (no read-out)"}))
        << name;
    EXPECT_EQ(dialogue.CurrentCommand(), Command::E);
  }
}

// A first word "Sets" asks for the set count, a second word "stations" for the station count, and
// a first word "stored" ends the exchange with "E". Alphabetic sets send "a" before the number. At
// level 5 no "stored" is awaited, so "E" follows the station count at once.
TEST_F(DialogueTest, StationSettingPrompts) {
  struct Case {
    const char* name;
    std::int32_t level;
    bool alpha;
    std::int32_t sets, stations;
    std::vector<std::string> chunks;
    Sends expected;
    bool finished;  // "E" sent and the end told
  };
  // Words are compared whole and by case. "Sets?" in the full exchange draws no answer, since "?"
  // belongs to the word. "stored stations" fits two rules and draws both answers, while "Sets
  // stations" is taken as the set prompt alone.
  const std::vector<Case> cases = {
      {"alphabetic sets", 7, true, 3, 25, {"Sets (0-9)\r\n"}, {"a", "3\r"}, false},
      {"numeric sets", 7, false, 3, 25, {"Sets (0-9)\r\n"}, {"3\r"}, false},
      {"sets prompt naming stations", 7, false, 3, 25, {"Sets stations\r\n"}, {"3\r"}, false},
      {"ten sets or more keep their CR", 7, false, 12, 25, {"Sets\r\n"}, {"12\r"}, false},
      {"old logger ends after stations",
       5,
       false,
       0,
       25,
       {"Number stations\r\n"},
       {"25\r", "E"},
       true},
      {"new logger waits for stored",
       7,
       false,
       0,
       1500,
       {"Number stations\r\n"},
       {"1500\r"},
       false},
      {"new logger full exchange",
       7,
       true,
       4,
       25,
       {"Sets?\r\n", "Sets 0-9\r\n", "Number stations\r\n", "stored OK\r\n"},
       {"a", "4\r", "25\r", "E"},
       true},
      {"stored prompt naming stations",
       7,
       false,
       0,
       25,
       {"stored stations\r\n"},
       {"25\r", "E"},
       true},
      {"words must match exactly",
       7,
       false,
       1,
       2,
       {"Stored\r\n", "storedOK\r\n", "stored:\r\n", "sets\r\n", "Number stations:\r\n",
        "Number Stations\r\n", "stations\r\n", "\r\n"},
       {},
       false},
  };
  for (const Case& c : cases) {
    // Older loggers report the station count alone.
    const std::string counts = std::to_string(c.sets) + ":" + std::to_string(c.stations);
    // Gives the dialogue the case's counts in the form its level reads: "a3:25" from level 7 on,
    // "25" below.
    ReadConfiguration(c.level,
                      c.level >= 7 ? (c.alpha ? "a" : "") + counts : std::to_string(c.stations));
    // The station entry starts the exchange with the station count it holds.
    std::string cells = std::to_string(c.stations);
    // Pads to the four cells of the entry, so 25 is passed as "25" and two blanks.
    cells.resize(4, ' ');
    dialogue.StationEditExit(cells);
    // Leaving the entry can itself set the sets to 0, as it does with 1500 stations, so the
    // starting state is checked before the prompts come.
    ASSERT_EQ(dialogue.SetCount(), c.sets) << c.name;
    ASSERT_EQ(dialogue.AlphaSets(), c.alpha) << c.name;
    // Drops the "F" that leaving the entry sent; the expected sends begin with the answer to the
    // first prompt.
    ForgetLogAndSends();
    for (const std::string& chunk : c.chunks) Receive(chunk);
    EXPECT_EQ(TakeSent(), c.expected) << c.name;
    EXPECT_EQ(dialogue.CurrentCommand(), c.finished ? Command::E : Command::F) << c.name;
    const Log told = TakeLog();
    // Checks both directions: "stations stored" must come last where the exchange finishes and
    // must not where it is still open.
    EXPECT_EQ(!told.empty() && told.back() == "stations stored", c.finished) << c.name;
  }
}

// Levels 6 and 7 are the two sides of the change. The count of 4 reaches the choice in both reply
// forms.
TEST_F(DialogueTest, StationButtonOffersTheListToOlderLoggersAndTheEditToNewer) {
  for (const auto& [level, entry] : {std::pair{3, "list"}, std::pair{6, "list"},
                                     std::pair{7, "digits"}, std::pair{12, "digits"}}) {
    ReadConfiguration(level, level >= 7 ? "2:4" : "4");
    ForgetLogAndSends();
    dialogue.StationButtonClick();
    EXPECT_EQ(TakeLog(), (Log{std::string("station choice ") + entry + " 4"})) << level;
  }
}

// The list counts from 0 and its first entry is one station, so index 4 means 5.
TEST_F(DialogueTest, PickingFromTheListStartsTheSetting) {
  dialogue.StationCountPicked(4);
  EXPECT_EQ(log, (Log{"awaiting reply to \"F\"", "stations chosen list 5", "send \"F\""}));
  EXPECT_EQ(dialogue.StationCount(), 5);
  EXPECT_EQ(dialogue.CurrentCommand(), Command::F);
}

TEST_F(DialogueTest, ListPickWithNothingPickedDoesNothing) {
  dialogue.StationCountPicked(-1);
  dialogue.SetCountPicked(-1, true);
  EXPECT_TRUE(log.empty());
}

// Leading blanks are skipped and the number stops at the next one, so "1 2 " gives 1, and empty
// cells give 0. With 1200 or 1500 stations the sets drop to 0; 999 keeps the 3.
TEST_F(DialogueTest, LeavingTheStationEditTakesItsNumber) {
  struct Case {
    std::string cells;
    std::int32_t stations, sets;
  };
  const std::vector<Case> cases = {
      {"12  ", 12, 3},   {"    ", 0, 3},    {"  5 ", 5, 3},   {"1 2 ", 1, 3},
      {"1500", 1500, 0}, {"1200", 1200, 0}, {"999 ", 999, 3},
  };
  for (const Case& c : cases) {
    // Brings back the 3 sets, which a row with 1200 or 1500 stations has cleared.
    ReadConfiguration(7, "3:25");
    ForgetLogAndSends();
    dialogue.StationEditExit(c.cells);
    EXPECT_EQ(dialogue.StationCount(), c.stations) << Quoted(c.cells);
    EXPECT_EQ(dialogue.SetCount(), c.sets) << Quoted(c.cells);
    // No "awaiting reply": the status keeps asking for the number until the setting ends.
    EXPECT_EQ(TakeLog(),
              (Log{"stations chosen digits " + std::to_string(c.stations), "send \"F\""}));
    EXPECT_EQ(dialogue.CurrentCommand(), Command::F);
  }
}

TEST_F(DialogueTest, SetButtonPreselectsTheCurrentType) {
  for (const auto& [reply, told] :
       {std::pair{"a2:5", "set choice alphabetic"}, std::pair{"2:5", "set choice numeric"}}) {
    ReadConfiguration(7, reply);
    ForgetLogAndSends();
    dialogue.SetButtonClick();
    EXPECT_EQ(TakeLog(), Log{told});
  }
}

// The picked index is the count itself, unlike in the station list. A pick of 0 also turns an
// alphabetic choice into numeric.
TEST_F(DialogueTest, PickingASetCountCommitsTypeAndCount) {
  struct Case {
    bool alphabetic;
    int picked;
    std::int32_t sets;
    bool alpha;
  };
  for (const Case& c : {Case{true, 0, 0, false}, Case{true, 4, 4, true}, Case{false, 4, 4, false},
                        Case{false, 0, 0, false}}) {
    dialogue.SetCountPicked(c.picked, c.alphabetic);
    EXPECT_EQ(dialogue.SetCount(), c.sets);
    EXPECT_EQ(dialogue.AlphaSets(), c.alpha);
    EXPECT_EQ(TakeLog(),
              (Log{"awaiting reply to \"F\"",
                   "sets chosen " + std::to_string(c.sets) + (c.alpha ? " alphabetic" : " numeric"),
                   "send \"F\""}));
  }
  // After a pick of 0 the sets answer carries no alphabetic marker.
  dialogue.SetCountPicked(0, true);
  // Drops the "F" sent by the pick, leaving the answer to the prompt alone.
  TakeSent();
  Receive("Sets\r\n");
  EXPECT_EQ(TakeSent(), Sends{"0\r"});
}

// The pick makes the setting the awaited exchange in place of the records. A record still on its
// way is then neither shown nor answered with "O", and the prompt after it gets the 5.
TEST_F(DialogueTest, SetChoiceDuringAReadoutTakesOverTheDialogue) {
  ReadConfiguration(7, "2:25");
  StartReadoutUpToRecords();
  dialogue.SetCountPicked(5, false);
  // Without this the empty-log check below would see what the pick itself logged.
  ForgetLogAndSends();
  Receive("14:05 21/03/04 21.5C\r\n");  // the record in flight is not a prompt
  EXPECT_TRUE(log.empty());
  Receive("Sets\r\n");
  EXPECT_EQ(TakeSent(), Sends{"5\r"});
}

}  // namespace
}  // namespace tempovik::testing
