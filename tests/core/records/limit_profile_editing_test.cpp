// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/limit_profile_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tempovik {
namespace {

TEST(LimitProfileEditingTest, CellsGiveTheRuleBackOrSayWhichRowIsWrong) {
  for (const char* text :
       {"alarm above 45 C consecutive 1h", "warning below -0.5 F instant",
        "alarm above 30 C cumulative 10h delay 15min", "warning above 7 C instant delay 90s"}) {
    const LimitRule rule = ParseRule(text).value();
    // Takes a rule apart into cells and puts it together again. Sign, fraction, unit, duration and
    // delay must all survive, or a rule would change just by being opened for editing.
    const Result<LimitRule> back = RuleFromCells(0, CellsOfRule(rule));
    ASSERT_TRUE(back.ok()) << text << ": " << back.error();
    EXPECT_EQ(back.value(), rule) << text;
  }
  struct Case {
    RuleCells cells;
    // Only the start of the message, so a case may leave the rest open, as the one with "30" and
    // no time unit does.
    std::string problem;
  };
  const Case cases[] = {
      {{"alarm", "above", "8", "C", "consecutive", "", ""},
       "Rule 3: a consecutive rule needs a duration, such as 1h"},
      {{"alarm", "above", "8", "C", "consecutive", "30", ""}, "Rule 3: "},
      {{"alarm", "above", "8 C", "C", "instant", "", ""}, "Rule 3: \"8 C\" must be one word"},
      {{"alarm", "over", "8", "C", "instant", "", ""},
       "Rule 3: \"over\" is neither above nor below"},
  };
  for (const Case& c : cases) {
    // The row index counts from 0 and the message from 1, so index 2 is reported as "Rule 3".
    const Result<LimitRule> rule = RuleFromCells(2, c.cells);
    ASSERT_FALSE(rule.ok()) << c.problem;
    EXPECT_EQ(rule.error().rfind(c.problem, 0), 0U) << rule.error();
  }
}

TEST(LimitProfileEditingTest, ACopyTakesTheFirstFreeName) {
  // Names are compared without regard to case, so "copy of fridge" takes the plain name. Numbering
  // starts at 2, which is taken too, and so 3 is the first free one.
  const std::vector<std::string> taken = {"copy of fridge", "Copy of Fridge (2)"};
  EXPECT_EQ(CopyName("Fridge", {}), "Copy of Fridge");
  EXPECT_EQ(CopyName("Fridge", taken), "Copy of Fridge (3)");
}

}  // namespace
}  // namespace tempovik
