// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/dialogue/dialogue_fixture.h"

namespace tempovik::testing {
namespace {

using Sends = std::vector<std::string>;

TEST_F(DialogueTest, SetsAndStationsReply) {
  struct Case {
    std::int32_t level;
    std::string reply;
    std::int32_t sets, stations;
    bool alpha;
    bool set_button;
    std::optional<bool> station_button;  // nullopt: left as it was (disabled)
  };
  const std::vector<Case> cases = {
      {7, "a3:25\r\n", 3, 25, true, true, true},
      {7, "A3:25\r\n", 3, 25, false, true, true},
      {7, "2:1500\r\n", 2, 1500, false, false, true},
      {7, "2:999\r\n", 2, 999, false, true, true},
      {7, "4\r\n", 4, 0, false, true, true},
      {7, "\r\n", 0, 0, false, true, true},
      {5, "25\r\n", 0, 25, false, false, true},
      {5, "a3:25\r\n", 0, 3, false, false, true},
      {0, "a3:25\r\n", 0, 3, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Alphabetic sets before, so that each reply is seen to set the type afresh.
    ReadConfiguration(7, "a1:1");
    ReadVersion(std::to_string(c.level) + ":00");
    window.enabled.clear();
    TakeSent();
    Receive(c.reply);
    const std::string name = std::to_string(c.level) + " " + Quoted(c.reply);
    EXPECT_EQ(dialogue.SetCount(), c.sets) << name;
    EXPECT_EQ(dialogue.StationCount(), c.stations) << name;
    EXPECT_EQ(dialogue.AlphaSets(), c.alpha) << name;
    EXPECT_EQ(window.captions[Label::StationsLabel], c.reply.substr(0, c.reply.size() - 2)) << name;
    EXPECT_EQ(window.enabled[Control::SetButton], c.set_button) << name;
    if (c.station_button) {
      EXPECT_EQ(window.enabled[Control::StationButton], *c.station_button) << name;
    } else {
      EXPECT_EQ(window.enabled.count(Control::StationButton), 0u) << name;
    }
    EXPECT_TRUE(line.sent.empty()) << name;
    EXPECT_EQ(dialogue.CurrentCommand(), Command::E);
  }
}

TEST_F(DialogueTest, StationSettingPrompts) {
  struct Case {
    const char* name;
    std::int32_t level;
    bool alpha;
    std::int32_t sets, stations;
    std::vector<std::string> chunks;
    Sends expected;
    bool finished;  // "E" sent and the status says so
  };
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
    ReadConfiguration(c.level,
                      c.level >= 7 ? (c.alpha ? "a" : "") + counts : std::to_string(c.stations));
    // The station entry starts the exchange with the station count it holds.
    window.station_edit = std::to_string(c.stations);
    window.station_edit.resize(4, ' ');
    dialogue.StationEditExit();
    ASSERT_EQ(dialogue.SetCount(), c.sets) << c.name;
    ASSERT_EQ(dialogue.AlphaSets(), c.alpha) << c.name;
    ForgetLogAndSends();
    window.captions[Label::Label1] = "before";
    for (const std::string& chunk : c.chunks) Receive(chunk);
    EXPECT_EQ(TakeSent(), c.expected) << c.name;
    EXPECT_EQ(dialogue.CurrentCommand(), c.finished ? Command::E : Command::F) << c.name;
    EXPECT_EQ(window.captions[Label::Label1],
              c.finished ? "Number of stations has been set" : "before")
        << c.name;
  }
}

TEST_F(DialogueTest, StationButtonOffersTheListToOlderLoggers) {
  ReadConfiguration(3, "4");
  TakeLog();
  dialogue.StationButtonClick();
  EXPECT_EQ(log, (Log{"caption Label1 \"Ensure Tempovik is switched on, then select number\"",
                      "enable ListBox1", "show ListBox1", "select ListBox1 3"}));
  for (const auto& [count, index] : {std::pair{0, -1}, std::pair{8, 7}, std::pair{25, -1}}) {
    ReadConfiguration(3, std::to_string(count));
    dialogue.StationButtonClick();
    EXPECT_EQ(window.ItemIndex(ListBox::ListBox1), index) << count;
  }
}

TEST_F(DialogueTest, StationButtonOffersTheEditToNewerLoggers) {
  ReadVersion("7:00");
  TakeLog();
  window.station_edit = "12  ";
  dialogue.StationButtonClick();
  EXPECT_EQ(log, (Log{"caption Label1 \"Ensure Tempovik is switched on, then enter number\"",
                      "enable StationEdit", "show StationEdit", "clear StationEdit",
                      "focus StationEdit", "show CheckBox1"}));
  EXPECT_EQ(window.station_edit, "    ");
}

TEST_F(DialogueTest, PickingFromTheListStartsTheSetting) {
  window.item_index[ListBox::ListBox1] = 4;
  dialogue.ListBox1Click();
  EXPECT_EQ(log, (Log{"caption Label1 \"No Reply from Tempovik !\"", "disable ListBox1",
                      "hide ListBox1", "send \"F\""}));
  EXPECT_EQ(dialogue.StationCount(), 5);
  EXPECT_EQ(dialogue.CurrentCommand(), Command::F);
}

TEST_F(DialogueTest, ListClickWithNothingPickedDoesNothing) {
  window.item_index[ListBox::ListBox1] = -1;
  window.item_index[ListBox::SetListBox] = -1;
  dialogue.ListBox1Click();
  dialogue.SetListBoxClick();
  EXPECT_TRUE(log.empty());
}

TEST_F(DialogueTest, LeavingTheStationEditTakesItsNumber) {
  struct Case {
    std::string text;
    std::int32_t stations, sets;
  };
  const std::vector<Case> cases = {
      {"12  ", 12, 3},   {"    ", 0, 3},    {"  5 ", 5, 3},   {"1 2 ", 1, 3},
      {"1500", 1500, 0}, {"1200", 1200, 0}, {"999 ", 999, 3},
  };
  for (const Case& c : cases) {
    ReadConfiguration(7, "3:25");
    ForgetLogAndSends();
    window.station_edit = c.text;
    window.captions[Label::Label1] = "Ensure Tempovik is switched on, then enter number";
    dialogue.StationEditExit();
    EXPECT_EQ(dialogue.StationCount(), c.stations) << Quoted(c.text);
    EXPECT_EQ(dialogue.SetCount(), c.sets) << Quoted(c.text);
    EXPECT_EQ(TakeSent(), Sends{"F"});
    EXPECT_EQ(dialogue.CurrentCommand(), Command::F);
    EXPECT_EQ(window.captions[Label::Label1], "Ensure Tempovik is switched on, then enter number");
  }
  EXPECT_FALSE(window.visible[Control::StationEdit]);
  EXPECT_FALSE(window.visible[Control::CheckBox1]);
}

TEST_F(DialogueTest, SetButtonPreselectsTheCurrentType) {
  ReadConfiguration(7, "a2:5");
  ForgetLogAndSends();
  window.item_index[ListBox::SetListBox] = 6;
  dialogue.SetButtonClick();
  EXPECT_EQ(log, (Log{"show SetGroup", "show alphaButton", "show NumerButton", "check NumerButton",
                      "check alphaButton", "show SetListBox"}));
  EXPECT_TRUE(window.IsChecked(RadioButton::alphaButton));
  EXPECT_EQ(window.ItemIndex(ListBox::SetListBox), 6);
  EXPECT_TRUE(line.sent.empty());
}

TEST_F(DialogueTest, PickingASetCountCommitsTypeAndCount) {
  struct Case {
    bool alphabetic;
    int picked;
    std::int32_t sets;
    bool alpha;
  };
  for (const Case& c : {Case{true, 0, 0, false}, Case{true, 4, 4, true}, Case{false, 4, 4, false},
                        Case{false, 0, 0, false}}) {
    window.SetChecked(c.alphabetic ? RadioButton::alphaButton : RadioButton::NumerButton, true);
    window.item_index[ListBox::SetListBox] = c.picked;
    dialogue.SetListBoxClick();
    EXPECT_EQ(dialogue.SetCount(), c.sets);
    EXPECT_EQ(dialogue.AlphaSets(), c.alpha);
    EXPECT_EQ(TakeSent(), Sends{"F"});
    EXPECT_EQ(window.captions[Label::Label1], "No Reply from Tempovik !");
    EXPECT_FALSE(window.visible[Control::SetListBox]);
    EXPECT_FALSE(window.visible[Control::SetGroup]);
  }
  // After a pick of 0 the sets answer carries no alphabetic marker.
  window.SetChecked(RadioButton::alphaButton, true);
  window.item_index[ListBox::SetListBox] = 0;
  dialogue.SetListBoxClick();
  TakeSent();
  Receive("Sets\r\n");
  EXPECT_EQ(TakeSent(), Sends{"0\r"});
}

TEST_F(DialogueTest, SetChoiceDuringAReadoutTakesOverTheDialogue) {
  ReadConfiguration(7, "2:25");
  ASSERT_TRUE(window.enabled[Control::SetButton]);
  StartReadoutUpToRecords();
  EXPECT_TRUE(window.enabled[Control::SetButton]);  // a new read-out leaves it as it was
  window.item_index[ListBox::SetListBox] = 5;
  dialogue.SetListBoxClick();
  TakeSent();
  Receive("14:05 21/03/04 21.5C\r\n");  // the record in flight is not a prompt
  EXPECT_TRUE(line.sent.empty());
  EXPECT_TRUE(window.Lines().empty());
  Receive("Sets\r\n");
  EXPECT_EQ(TakeSent(), Sends{"5\r"});
}

}  // namespace
}  // namespace tempovik::testing
