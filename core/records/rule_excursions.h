// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/dialogue/date_time.h"
#include "core/records/archived_record.h"
#include "core/records/limit_profile.h"

namespace tempovik {

// A rule's or a profile's outcome, in rising severity.
enum class Verdict { Passed, Warning, Alarm };

// A run of consecutive readings beyond a rule's threshold, with no gap and no clock set
// back between them.
struct RuleExcursion {
  LocalDateTime start;  // the first reading beyond
  LocalDateTime end;    // where the last reading's time ends (see CheckProfile)
  std::int64_t duration_seconds = 0;
  // The part after the rule's delay: what counts towards its duration.
  std::int64_t counted_seconds = 0;
  // The farthest reading beyond, in the rule's unit.
  double extreme = 0.0;
  std::int64_t records = 0;
};

struct RuleOutcome {
  std::vector<RuleExcursion> excursions;  // in time order
  // What the rule compares with its duration: for an instant or consecutive rule the
  // longest excursion's counted time, for a cumulative one the sum of them all.
  std::int64_t counted_seconds = 0;
  // The moment the rule was first broken: when an excursion had lasted the delay and the
  // duration, or when the counted times reached the duration.
  std::optional<LocalDateTime> broken_at;
  Verdict verdict = Verdict::Passed;  // the rule's level when broken
};

struct ProfileOutcome {
  std::vector<RuleOutcome> rules;     // one per rule of the profile, in its order
  Verdict verdict = Verdict::Passed;  // the most severe of the rules'
  std::int64_t records_checked = 0;
  // Left out, so that a view can say how many: records without a valid timestamp, records
  // whose temperature is not a number, and records whose unit is neither °C nor °F.
  std::int64_t without_timestamp = 0;
  std::int64_t without_temperature = 0;
  std::int64_t without_unit = 0;
  // The usual spacing of the records checked (see LoggingInterval).
  std::optional<std::int64_t> interval_seconds;
};

// Checks one logger's records against every rule of `profile`.
//
// Records are taken in the order given: a read-out's in the order the logger stored them,
// a history's as MergeReadouts orders them, so that a cumulative rule adds up the time
// beyond over every read-out. Records in °F are checked against a rule in °C, and the
// other way round, by converting the threshold.
//
// Time is weighted: each reading stands for the time until the next one, the temperature
// being taken to hold until the logger measures again. Where that time is not known, the
// reading stands for one usual interval (none while no interval is known, as for a single
// record) and the excursion ends there: after the last reading, before a gap (more than
// twice the usual interval), and before a reading whose time is earlier than its own, a
// logger's clock set back, which thus never gives negative time.
ProfileOutcome CheckProfile(std::span<const ArchivedRecord> records, const LimitProfile& profile);

}  // namespace tempovik
