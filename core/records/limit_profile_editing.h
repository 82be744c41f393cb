// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/result.h"
#include "core/records/limit_profile.h"

namespace tempovik {

// The rules of a profile as the Limits dialog's table edits them: one text per column, in
// the words of the settings file.
struct RuleCells {
  std::string level;      // "alarm", "warning"
  std::string direction;  // "above", "below"
  std::string threshold;  // "8", "-0.5"
  std::string unit;       // "C", "F"
  std::string kind;       // "instant", "consecutive", "cumulative"
  std::string duration;   // "1h"; empty for an instant rule
  std::string delay;      // "15min"; empty for none
};

RuleCells CellsOfRule(const LimitRule& rule);

// The rule the cells give, or why not, naming the row from 1: "Rule 2: a consecutive rule
// needs a duration, such as 1h".
Result<LimitRule> RuleFromCells(std::size_t row, const RuleCells& cells);

// The profile a name and the table's rows give, or every problem with it, each a sentence:
// the name, each row that does not read, and what ProfileProblems finds in the whole.
Result<LimitProfile> ProfileFromCells(const std::string& name, std::span<const RuleCells> rows);

// A name for a copy of `name` that none of `taken` (nor a preset) has: "Copy of Fridge",
// then "Copy of Fridge (2)" and on.
std::string CopyName(std::string_view name, std::span<const std::string> taken);

}  // namespace tempovik
