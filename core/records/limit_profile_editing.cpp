// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/limit_profile_editing.h"

#include <algorithm>

#include "core/records/limit_profile_settings.h"

namespace tempovik {
namespace {

// Converts between rules and the text cells of an editable table, and finds names for copied
// profiles. Both directions go through the one-line rule text: CellsOfRule splits what RuleText
// writes, and RuleFromCells joins the trimmed cells into a line for ParseRule, so the grammar is
// kept in one place. ProfileFromCells reads every row that way, collects the problems and gives a
// profile only when there are none. Nothing is kept between calls or written to the settings.
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last + 1 - first));
}

// A cell is one word: blanks inside would shift every word after it.
bool IsOneWord(std::string_view cell) { return cell.find_first_of(" \t") == std::string::npos; }

}  // namespace

RuleCells CellsOfRule(const LimitRule& rule) {
  // The rule's own words, one per cell: RuleText is the one place that writes them.
  std::vector<std::string> words;
  const std::string text = RuleText(rule);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // RuleText writes at least five words with single blanks between them, so these positions exist
  // for every rule; the duration and the delay may follow.
  RuleCells cells{words.at(0), words.at(1), words.at(2), words.at(3), words.at(4), {}, {}};
  std::size_t next = 5;
  if (rule.kind != RuleKind::Instant && next < words.size()) cells.duration = words[next++];
  // Without a delay `next` is already past the last word and the cell stays empty. The word
  // "delay" itself is not put in the cell; RuleFromCells adds it again.
  if (next + 1 < words.size() && words[next] == "delay") cells.delay = words[next + 1];
  return cells;
}

Result<LimitRule> RuleFromCells(std::size_t row, const RuleCells& cells) {
  const std::string prefix = "Rule " + std::to_string(row + 1) + ": ";
  std::string words;
  for (const std::string* cell : {&cells.level, &cells.direction, &cells.threshold, &cells.unit,
                                  &cells.kind, &cells.duration}) {
    const std::string word = Trimmed(*cell);
    if (!IsOneWord(word)) {
      std::string problem = prefix;
      problem.append("\"").append(word).append("\" must be one word");
      return Result<LimitRule>::Failed(problem);
    }
    // Empty cells are left out, not marked, so ParseRule decides whether a word is missing. A
    // duration left in the row of an instant rule is passed on and refused there.
    if (!word.empty()) words += (words.empty() ? "" : " ") + word;
  }
  const std::string delay = Trimmed(cells.delay);
  if (!IsOneWord(delay)) {
    return Result<LimitRule>::Failed(prefix + "\"" + delay + "\" must be one word");
  }
  // The keyword is added only with a value, as ParseRule refuses a "delay" that nothing follows.
  if (!delay.empty()) words += " delay " + delay;
  Result<LimitRule> rule = ParseRule(words);
  if (!rule.ok()) return Result<LimitRule>::Failed(prefix + rule.error());
  return rule;
}

Result<LimitProfile> ProfileFromCells(const std::string& name, std::span<const RuleCells> rows) {
  std::vector<std::string> problems;
  if (const std::string problem = OwnProfileNameProblem(name); !problem.empty()) {
    problems.push_back(problem);
  }
  LimitProfile profile{name, {}};
  for (std::size_t row = 0; row < rows.size(); ++row) {
    Result<LimitRule> rule = RuleFromCells(row, rows[row]);
    if (rule.ok()) {
      profile.rules.push_back(rule.value());
    } else {
      // Reading goes on after a bad row, so that the user sees the problems of all rows at once.
      problems.push_back(rule.error());
    }
  }
  // The whole profile is judged once every row reads: a rule left out would misnumber them.
  if (problems.empty()) problems = ProfileProblems(profile);
  if (problems.empty()) return profile;
  std::string joined;
  for (const std::string& problem : problems) joined += (joined.empty() ? "" : "\n") + problem;
  return Result<LimitProfile>::Failed(joined);
}

std::string CopyName(std::string_view name, std::span<const std::string> taken) {
  std::string base = "Copy of " + std::string(name);
  // Presets count as taken too, and names are compared without regard to ASCII case: "copy of
  // fridge" blocks "Copy of Fridge".
  const auto free = [&](const std::string& candidate) {
    return !FindPreset(candidate) &&
           std::none_of(taken.begin(), taken.end(), [&](const std::string& other) {
             return SameProfileName(other, candidate);
           });
  };
  if (free(base)) return base;
  // Ends because `taken` and the presets are finite, while each number gives a new candidate. The
  // number is appended to `base`, not to the last candidate, so "(2)" is followed by "(3)" and not
  // by "(2) (3)".
  for (int number = 2;; ++number) {
    std::string candidate = base + " (" + std::to_string(number) + ")";
    if (free(candidate)) return candidate;
  }
}

}  // namespace tempovik
