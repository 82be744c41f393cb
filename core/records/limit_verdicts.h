// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/archived_record.h"
#include "core/records/limit_profile.h"
#include "core/records/rule_excursions.h"

namespace tempovik {

// The texts the report, the chart's table, the CSV export and the command line give about
// a profile's verdicts, in UTF-8, so that every view says the same thing the same way.

// "passed", "warning", "alarm".
std::string_view VerdictName(Verdict verdict);

// A rule as a reader names it, numbered from 1 and in the words the settings file keeps:
// "Rule 2 (alarm above 30 C cumulative 10h)".
std::string RuleName(std::size_t index, const LimitRule& rule);

// A rule's verdict: "Rule 1 (alarm above 45 C consecutive 1h): alarm, broken at
// 2026-12-14 09:05, 1 h 10 min counted" or "...: passed, 20 min counted".
std::string RuleVerdictLine(std::size_t index, const LimitRule& rule, const RuleOutcome& outcome);

// One excursion of one rule, as the excursion tables list them.
struct ExcursionEntry {
  std::size_t rule_index = 0;  // into the profile's rules
  RuleExcursion excursion;
};

// Every excursion of every rule, by start time, a rule listed before a later one on a tie.
std::vector<ExcursionEntry> ExcursionsByStart(const ProfileOutcome& outcome);

// The cells of an excursion table row: rule, start, duration, extreme.
struct ExcursionCells {
  std::string rule;      // "Rule 2"
  std::string start;     // "2026-12-14 09:05"
  std::string duration;  // "1 h 10 min"
  std::string extreme;   // "9.4 °C"
};
ExcursionCells ExcursionRowCells(const LimitProfile& profile, const ExcursionEntry& entry);

// The time a chart shades for excursions of one level: each rule's excursions of that
// level, overlapping ones joined, in time order, in seconds of the logger's wall clock.
struct ShadedSpan {
  std::int64_t start_seconds = 0;
  std::int64_t end_seconds = 0;
};
std::vector<ShadedSpan> ShadedSpans(const LimitProfile& profile, const ProfileOutcome& outcome,
                                    RuleLevel level);

// What the check left out, or "" when it took every record: "3 records left out of the
// limit check: 3 without a unit".
std::string CheckLeftOutText(const ProfileOutcome& outcome);

// Whether the record lies beyond the rule's threshold: the instant test, whatever the
// rule's duration. False for a record without a temperature or a unit it converts from.
bool IsBeyond(const ArchivedRecord& record, const LimitRule& rule);

// The profile a logger's records are checked against, by serial number (the logger's
// Latin-1 bytes); none when it has none.
using ProfileOfLogger = std::function<std::optional<LimitProfile>(std::string_view serial_number)>;

// One logger's records checked against its profile.
struct LoggerCheck {
  std::string serial_number;
  std::optional<LimitProfile> profile;  // none: nothing to check against
  ProfileOutcome outcome;
};

// The records checked logger by logger, in the order each logger first appears; each
// logger's records keep their order, so that a history's cumulative rules add up over all
// its read-outs.
std::vector<LoggerCheck> CheckLoggers(std::span<const ArchivedRecord> records,
                                      const ProfileOfLogger& profile_of);

// The most severe verdict of the checks; passed for none.
Verdict WorstVerdict(std::span<const LoggerCheck> checks);

// The lines that say a logger's check: a heading line naming the logger, the profile and
// its verdict, then one line per rule, then what was left out.
std::vector<std::string> CheckSummaryLines(const LoggerCheck& check);

}  // namespace tempovik
