// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/limit_verdicts.h"

#include <algorithm>
#include <cmath>

#include "core/dialogue/text.h"
#include "core/records/records_text.h"

namespace tempovik {

// Checks records logger by logger against limit profiles and turns the outcomes into sorted lists,
// chart spans and wording. CheckLoggers groups the records by serial number and stores one
// LoggerCheck per logger, which WorstVerdict and CheckSummaryLines then read. Rules and their
// outcomes are paired by index alone, so a ProfileOutcome has to be used with the profile it was
// made from, in the same rule order. The functions keep no state between calls. A verdict outside
// the enumerators reads as "alarm", the severe side.
std::string_view VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed:
      return "passed";
    case Verdict::Warning:
      return "warning";
    case Verdict::Alarm:
      return "alarm";
  }
  return "alarm";
}

// `index` counts from 0, as the vectors do, and is shifted by one only for display.
std::string RuleName(std::size_t index, const LimitRule& rule) {
  return "Rule " + std::to_string(index + 1) + " (" + RuleText(rule) + ")";
}

std::string RuleVerdictLine(std::size_t index, const LimitRule& rule, const RuleOutcome& outcome) {
  std::string line = RuleName(index, rule) + ": " + std::string(VerdictName(outcome.verdict));
  // The moment is present only for a rule that was broken, so a passed rule's line goes straight
  // on to the counted time.
  if (outcome.broken_at) line += ", broken at " + FormatMoment(*outcome.broken_at);
  line += ", " + FormatDuration(outcome.counted_seconds) + " counted";
  return line;
}

std::vector<ExcursionEntry> ExcursionsByStart(const ProfileOutcome& outcome) {
  std::vector<ExcursionEntry> entries;
  for (std::size_t rule = 0; rule < outcome.rules.size(); ++rule) {
    for (const RuleExcursion& excursion : outcome.rules[rule].excursions) {
      // The rule's index travels with the excursion, since after sorting the position no longer
      // tells which rule it belongs to.
      entries.push_back(ExcursionEntry{rule, excursion});
    }
  }
  // Entries were gathered rule by rule, so a stable sort leaves the lower rule index first when
  // two start in the same second; std::sort could swap them.
  std::stable_sort(
      entries.begin(), entries.end(), [](const ExcursionEntry& a, const ExcursionEntry& b) {
        return SecondsSinceEpoch(a.excursion.start) < SecondsSinceEpoch(b.excursion.start);
      });
  return entries;
}

ExcursionCells ExcursionRowCells(const LimitProfile& profile, const ExcursionEntry& entry) {
  // at() throws std::out_of_range when the entry comes from a profile with more rules than this
  // one.
  const LimitRule& rule = profile.rules.at(entry.rule_index);
  return ExcursionCells{
      .rule = "Rule " + std::to_string(entry.rule_index + 1),
      .start = FormatMoment(entry.excursion.start),
      .duration = FormatDuration(entry.excursion.duration_seconds),
      .extreme = FormatTemperature(entry.excursion.extreme,
                                   rule.unit == TemperatureUnit::Celsius ? "C" : "F"),
  };
}

std::vector<ShadedSpan> ShadedSpans(const LimitProfile& profile, const ProfileOutcome& outcome,
                                    RuleLevel level) {
  std::vector<ShadedSpan> spans;
  // Bounded by both sizes, so a profile and an outcome of different length are read only as far as
  // they pair up.
  for (std::size_t rule = 0; rule < outcome.rules.size() && rule < profile.rules.size(); ++rule) {
    if (profile.rules[rule].level != level) continue;
    for (const RuleExcursion& excursion : outcome.rules[rule].excursions) {
      spans.push_back({SecondsSinceEpoch(excursion.start), SecondsSinceEpoch(excursion.end)});
    }
  }
  // The joining below compares each span only with the last joined one, which finds every overlap
  // only when the starts ascend.
  std::sort(spans.begin(), spans.end(), [](const ShadedSpan& a, const ShadedSpan& b) {
    return a.start_seconds < b.start_seconds;
  });
  std::vector<ShadedSpan> joined;
  for (const ShadedSpan& span : spans) {
    // Spans that merely touch are joined too. 100-200, 150-180, 200-300 and 400-500 become 100-300
    // and 400-500; the max keeps 200 when 150-180, lying wholly inside, is merged.
    if (!joined.empty() && span.start_seconds <= joined.back().end_seconds) {
      joined.back().end_seconds = std::max(joined.back().end_seconds, span.end_seconds);
    } else {
      joined.push_back(span);
    }
  }
  return joined;
}

std::string CheckLeftOutText(const ProfileOutcome& outcome) {
  std::vector<std::string> parts;
  // Reasons with a count of 0 are dropped, so an empty `parts` means that nothing was left out.
  const auto add = [&parts](std::int64_t count, std::string_view why) {
    if (count > 0) parts.push_back(std::to_string(count) + " " + std::string(why));
  };
  add(outcome.without_timestamp, "without a timestamp");
  add(outcome.without_temperature, "without a temperature");
  add(outcome.without_unit, "without a unit");
  if (parts.empty()) return {};
  // The sum is a number of records only as long as each record left out is counted under a single
  // reason.
  const std::int64_t total =
      outcome.without_timestamp + outcome.without_temperature + outcome.without_unit;
  std::string text = std::to_string(total) + (total == 1 ? " record" : " records") +
                     " left out of the limit check: ";
  // Counts of 2, 0 and 1 end as "3 records left out of the limit check: 2 without a timestamp, 1
  // without a unit".
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? ", " : "") + parts[i];
  return text;
}

bool IsBeyond(const ArchivedRecord& record, const LimitRule& rule) {
  // An infinite reading would otherwise lie beyond every finite threshold on its side.
  if (!record.temperature || !std::isfinite(*record.temperature)) return false;
  const std::optional<TemperatureUnit> unit = UnitFromLetter(record.unit);
  if (!unit) return false;
  // The threshold is taken in the record's unit, so the reading is compared as it was recorded.
  const double threshold = ThresholdIn(rule, *unit);
  // Both comparisons are strict: a reading equal to the threshold is not beyond it.
  return rule.direction == RuleDirection::Above ? *record.temperature > threshold
                                                : *record.temperature < threshold;
}

std::vector<LoggerCheck> CheckLoggers(std::span<const ArchivedRecord> records,
                                      const ProfileOfLogger& profile_of) {
  // `serials` and `groups` run in parallel: a serial number's position is also that of its
  // records. The linear search keeps the order of first appearance, at a cost that grows with
  // records times loggers.
  std::vector<std::string> serials;
  std::vector<std::vector<ArchivedRecord>> groups;
  for (const ArchivedRecord& record : records) {
    auto found = std::find(serials.begin(), serials.end(), record.serial_number);
    if (found == serials.end()) {
      serials.push_back(record.serial_number);
      groups.emplace_back();
      // push_back may have moved the vector's storage, which makes the old iterator invalid, so it
      // is taken anew.
      found = serials.end() - 1;
    }
    groups[static_cast<std::size_t>(found - serials.begin())].push_back(record);
  }
  std::vector<LoggerCheck> checks;
  checks.reserve(serials.size());
  for (std::size_t i = 0; i < serials.size(); ++i) {
    LoggerCheck check{
        .serial_number = serials[i], .profile = profile_of(serials[i]), .outcome = {}};
    // Without a profile the outcome stays as default-constructed and says nothing about the
    // records; readers must test `profile` first.
    if (check.profile) check.outcome = CheckProfile(groups[i], *check.profile);
    checks.push_back(std::move(check));
  }
  return checks;
}

Verdict WorstVerdict(std::span<const LoggerCheck> checks) {
  Verdict worst = Verdict::Passed;
  for (const LoggerCheck& check : checks) {
    // std::max relies on the enumerators of Verdict rising in severity. Loggers without a profile
    // are passed over, so they neither raise nor lower the result.
    if (check.profile) worst = std::max(worst, check.outcome.verdict);
  }
  return worst;
}

std::vector<std::string> CheckSummaryLines(const LoggerCheck& check) {
  // The serial number is held as Latin-1 bytes and has to be converted before it joins UTF-8 text.
  const std::string logger = "Logger " + Latin1ToUtf8(check.serial_number);
  if (!check.profile) return {logger + ": no limits set, nothing checked"};
  std::vector<std::string> lines;
  lines.push_back(logger + ", profile " + check.profile->name + ": " +
                  std::string(VerdictName(check.outcome.verdict)));
  for (std::size_t i = 0; i < check.profile->rules.size() && i < check.outcome.rules.size(); ++i) {
    lines.push_back("  " + RuleVerdictLine(i, check.profile->rules[i], check.outcome.rules[i]));
  }
  if (const std::string left_out = CheckLeftOutText(check.outcome); !left_out.empty()) {
    lines.push_back("  " + left_out);
  }
  return lines;
}

}  // namespace tempovik
