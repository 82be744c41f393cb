// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/limit_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/core/records/archived_records.h"

namespace tempovik {
namespace {

using ::testing::ElementsAre;

// A reading with the given time and temperature, assigned to a logger by its serial number.
ArchivedRecord Of(std::string serial_number, std::string_view iso, double temperature) {
  ArchivedRecord record = testing::Reading(iso, temperature);
  record.serial_number = std::move(serial_number);
  return record;
}

// Each logger against its own profile; the worst verdict decides the status, an alarm before
// a logger that could not be checked.
TEST(LimitCheckTest, EachLoggerAgainstItsProfileAndTheWorstDecides) {
  // Serial number 99 is left out on purpose, so that one logger has no limits to be checked
  // against.
  const std::map<std::string, LimitProfile> profiles = {
      {"417", {"Fridge", {ParseRule("alarm above 8 C instant").value()}}},
      {"5120", {"Room", {ParseRule("warning above 25 C instant").value()}}},
  };
  // An empty result is how the check learns that a logger has no profile; it then reports
  // NoLimitsSet.
  const ProfileOfLogger profile_of = [&](std::string_view serial) -> std::optional<LimitProfile> {
    const auto found = profiles.find(std::string(serial));
    if (found == profiles.end()) return std::nullopt;
    return found->second;
  };
  // 9.0 C breaks the 8 C limit at 14:00 and 5.0 C at 14:10 is back within it, which gives the "10
  // min counted" in the report below.
  const std::vector<ArchivedRecord> fridge_alarm = {Of("417", "2004-03-21T14:00", 9.0),
                                                    Of("417", "2004-03-21T14:10", 5.0)};
  // 26 C breaks only a warning rule, so on its own it leaves the run at Done with status 0.
  const std::vector<ArchivedRecord> room_warning = {Of("5120", "2004-03-21T14:00", 26.0),
                                                    Of("5120", "2004-03-21T14:10", 20.0)};
  const std::vector<ArchivedRecord> unknown = {Of("99", "2004-03-21T14:00", 50.0)};
  // Takes its first list by value and appends to that copy, so the lists above can be used in
  // several cases.
  const auto joined = [](std::vector<ArchivedRecord> a, const std::vector<ArchivedRecord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::vector<ArchivedRecord> records;
    RunEnd end;
    int exit_status;
  };
  // The alarm comes last in its mixed cases, after a warning or after a logger without limits, and
  // the logger without limits also follows a warning. Alarm wins with 2, then missing limits with
  // 78; a warning does not change the status.
  const Case cases[] = {
      {"nothing read", {}, RunEnd::Done, 0},
      {"warning only", room_warning, RunEnd::Done, 0},
      {"alarm", joined(room_warning, fridge_alarm), RunEnd::LimitsAlarm, 2},
      {"no limits", joined(room_warning, unknown), RunEnd::NoLimitsSet, 78},
      {"alarm and no limits", joined(unknown, fridge_alarm), RunEnd::LimitsAlarm, 2},
  };
  for (const Case& c : cases) {
    const LimitCheckOutcome outcome = CheckLimits(c.records, profile_of);
    EXPECT_EQ(outcome.end, c.end) << c.name;
    EXPECT_EQ(ExitCode(RunResult{.end = outcome.end, .signal_number = 0, .records = 1}),
              c.exit_status)
        << c.name;
  }
  // The alarm decides the status, but the report must still name the logger that was not checked.
  EXPECT_THAT(
      CheckLimits(joined(unknown, fridge_alarm), profile_of).lines,
      ElementsAre("Logger 99: no limits set, nothing checked", "Logger 417, profile Fridge: alarm",
                  "  Rule 1 (alarm above 8 C instant): alarm, broken at 2004-03-21 14:00, "
                  "10 min counted"));
}

}  // namespace
}  // namespace tempovik
