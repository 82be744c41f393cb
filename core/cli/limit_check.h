// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/cli/run_result.h"
#include "core/records/archived_record.h"
#include "core/records/limit_verdicts.h"

namespace tempovik {

// What --check-limits says after the summary, and how the run ends for it.
struct LimitCheckOutcome {
  // Done when every logger passed or only warned, LimitsAlarm when a rule of alarm level
  // was broken, NoLimitsSet when a logger has no profile to check against (an alarm of
  // another logger still says alarm).
  RunEnd end = RunEnd::Done;
  std::vector<std::string> lines;  // UTF-8, one logger after the other
};

// Checks the records of each logger against its profile.
LimitCheckOutcome CheckLimits(std::span<const ArchivedRecord> records,
                              const ProfileOfLogger& profile_of);

}  // namespace tempovik
