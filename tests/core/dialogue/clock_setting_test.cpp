// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/dialogue/dialogue_fixture.h"

namespace tempovik::testing {
namespace {

using Sends = std::vector<std::string>;

// The answer the dialogue gives to the prompt for `field`.
class ClockSettingTest : public DialogueTest {
 protected:
  // Empties the list of sends first, so that the "S" of the button press or an earlier answer is
  // not taken for this one. All that is sent in reply is joined; an empty result means the prompt
  // went unanswered.
  std::string AnswerTo(const std::string& field) {
    TakeSent();
    Receive("Enter " + field + "\r\n");
    std::string answer;
    for (const std::string& sent : TakeSent()) answer += sent;
    return answer;
  }
};

TEST_F(ClockSettingTest, SetTimeTakesOneReadingOfTheClock) {
  now.local = {2026, 12, 14, 9, 5, 0};
  dialogue.SettimebuttonClick();
  // Checked before any prompt arrives, as the answers would add to the log.
  EXPECT_EQ(log, (Log{"send \"S\"", "awaiting reply to \"S\""}));
  EXPECT_EQ(dialogue.CurrentCommand(), Command::S);
  EXPECT_EQ(AnswerTo("date"), "14\r");
  EXPECT_EQ(AnswerTo("month"), "12\r");
  EXPECT_EQ(AnswerTo("year"), "26\r");
  EXPECT_EQ(AnswerTo("hours"), "09\r");
  EXPECT_EQ(AnswerTo("minutes"), "05\r");
}

// The year is cut to its last two digits with the leading zero kept, so 2105 and 2005 give the
// same answer.
TEST_F(ClockSettingTest, YearsKeepTwoDigits) {
  for (const auto& [year, digits] :
       {std::pair{2000, "00\r"}, std::pair{1999, "99\r"}, std::pair{2105, "05\r"}}) {
    now.local.year = year;
    dialogue.SettimebuttonClick();
    EXPECT_EQ(AnswerTo("year"), digits);
  }
}

// Any field can be asked for in any order and more than once. Words after the second do not
// matter, as in "Enter year now", and a reply starting with "time" reports the clock as stored
// without leaving command S.
TEST_F(DialogueTest, PromptsAreAnsweredByTheirSecondWord) {
  struct Case {
    std::string prompt;
    Log told;
  };
  const std::vector<Case> cases = {
      {"Enter hours\r\n", {"clock field \"hours\" \"14\\r\"", "send \"14\\r\""}},
      {"Enter minutes\r\n", {"clock field \"minutes\" \"07\\r\"", "send \"07\\r\""}},
      {"Enter date\r\n", {"clock field \"date\" \"03\\r\"", "send \"03\\r\""}},
      {"Enter month\r\n", {"clock field \"month\" \"02\\r\"", "send \"02\\r\""}},
      {"Enter year now\r\n", {"clock field \"year\" \"27\\r\"", "send \"27\\r\""}},
      // Repeated: the same answer.
      {"Enter hours\r\n", {"clock field \"hours\" \"14\\r\"", "send \"14\\r\""}},
      {"time stored\r\n", {"clock stored"}},
      {"time\r\n", {"clock stored"}},
      // Still answered after "time".
      {"Enter minutes\r\n", {"clock field \"minutes\" \"07\\r\"", "send \"07\\r\""}},
  };
  now.local = {2027, 2, 3, 14, 7, 0};
  dialogue.SettimebuttonClick();
  // Drops the entries of the button press, so each case sees only what its own prompt caused.
  TakeLog();
  for (const Case& c : cases) {
    Receive(c.prompt);
    EXPECT_EQ(TakeLog(), c.told) << Quoted(c.prompt);
    EXPECT_EQ(dialogue.CurrentCommand(), Command::S);
  }
}

// The field must match as a whole word and in lower case, after "Enter": "Enter hour" and "Enter
// Hours" get nothing, nor does a bare "hours".
TEST_F(DialogueTest, PromptNamingNoFieldIsLeftUnanswered) {
  dialogue.SettimebuttonClick();
  TakeLog();
  for (const char* prompt : {"Enter Hours\r\n", "Enter\r\n", "Enter hour\r\n", "hours\r\n", "\r\n",
                             "Enter ho", "Enter 99\r\n"}) {
    Receive(prompt);
    EXPECT_TRUE(log.empty()) << Quoted(prompt);
  }
}

TEST_F(ClockSettingTest, AnswersComeFromThePressNotFromThePrompt) {
  now.local = {2026, 12, 14, 9, 5, 0};
  dialogue.SettimebuttonClick();
  // The clock moves on between press and prompt. Were it read at each prompt, a set begun at 09:59
  // could answer hours with 09 and, a minute later, minutes with 00, leaving the logger an hour
  // behind.
  now.local = {2026, 12, 14, 9, 6, 0};
  EXPECT_EQ(AnswerTo("minutes"), "05\r");
}

}  // namespace
}  // namespace tempovik::testing
