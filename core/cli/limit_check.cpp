// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/limit_check.h"

#include <algorithm>

namespace tempovik {

// Turns the checks that CheckLoggers makes of the records into lines of text and the end of the
// run. Without any checks, a single line says so and the end stays Done.
LimitCheckOutcome CheckLimits(std::span<const ArchivedRecord> records,
                              const ProfileOfLogger& profile_of) {
  LimitCheckOutcome outcome;
  const std::vector<LoggerCheck> checks = CheckLoggers(records, profile_of);
  if (checks.empty()) {
    outcome.lines.emplace_back("No records to check against limits");
    return outcome;
  }
  const bool unchecked = std::any_of(checks.begin(), checks.end(),
                                     [](const LoggerCheck& check) { return !check.profile; });
  for (const LoggerCheck& check : checks) {
    for (std::string& line : CheckSummaryLines(check)) outcome.lines.push_back(std::move(line));
  }
  // Alarm is tested first: one logger in alarm and another without a profile end as LimitsAlarm,
  // not NoLimitsSet.
  if (WorstVerdict(checks) == Verdict::Alarm) {
    outcome.end = RunEnd::LimitsAlarm;
  } else if (unchecked) {
    outcome.end = RunEnd::NoLimitsSet;
  }
  return outcome;
}

}  // namespace tempovik
