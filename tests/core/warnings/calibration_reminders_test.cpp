// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/warnings/calibration_reminders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tempovik {
namespace {

// Counts the local time as if it were UTC, so the milliseconds do not depend on the time zone of
// the machine that runs the test.
ComputerTime At(const LocalDateTime& local) { return {local, SecondsSinceEpoch(local) * 1000}; }

LoggerFacts DueOn(std::string serial_number, std::string name, CalendarDate due) {
  LoggerFacts facts;
  facts.serial_number = std::move(serial_number);
  facts.name = std::move(name);
  Calibration calibration;
  calibration.due = due;
  calibration.calibrated = AddMonths(due, -12);
  facts.calibration = calibration;
  return facts;
}

// One watch run that looks at the same loggers day after day: each logger is warned once per
// threshold it reaches, never twice for the same one.
TEST(CalibrationRemindersTest, EachLoggerIsWarnedOncePerThresholdOverARun) {
  // Long overdue by the last days of the run, yet absent from every expected list: retirement
  // silences a logger, and a retirement time of 0 still counts as retired.
  LoggerFacts retired = DueOn("9", "Old", {2026, 8, 1});
  retired.retired_utc_ms = 0;
  // Without a calibration there is no due date to count from, so this logger stays silent as well.
  LoggerFacts never_calibrated;
  never_calibrated.serial_number = "8";
  const std::vector<LoggerFacts> loggers = {DueOn("417", "Fridge 2", {2026, 8, 31}),
                                            DueOn("501", "", {2026, 9, 30}), retired,
                                            never_calibrated};
  // Thresholds are calendar months before the due date, not fixed numbers of days. For 417, due on
  // 2026-08-31, three months before is 2026-05-31, 92 days ahead, so 2026-05-30 is still quiet. A
  // day between looks may be skipped: 501 becomes overdue on 2026-10-01 but is told so on
  // 2026-12-24, with the 85 days counted up to that look.
  const struct {
    LocalDateTime now;
    std::vector<std::string> expected;  // "serial kind: message"
  } days[] = {
      {{2026, 5, 30, 12, 0, 0}, {}},
      {{2026, 5, 31, 9, 0, 0},
       {"417 calibration-due-3-months: Calibration due on 2026-08-31, in 92 days: book it."}},
      {{2026, 6, 1, 9, 0, 0}, {}},
      {{2026, 7, 1, 9, 0, 0},
       {"501 calibration-due-3-months: Calibration due on 2026-09-30, in 91 days: book it."}},
      {{2026, 7, 31, 9, 0, 0},
       {"417 calibration-due-1-month: Calibration due on 2026-08-31, in 31 days."}},
      {{2026, 8, 31, 9, 0, 0},  // 417 due today: still its one-month threshold
       {"501 calibration-due-1-month: Calibration due on 2026-09-30, in 30 days."}},
      {{2026, 9, 2, 9, 0, 0},
       {"417 calibration-overdue: Calibration overdue since 2026-08-31 (2 days): its readings "
        "are not covered by a calibration."}},
      {{2026, 12, 24, 9, 0, 0},
       {"501 calibration-overdue: Calibration overdue since 2026-09-30 (85 days): its readings "
        "are not covered by a calibration."}},
  };
  // One object serves the whole run because it remembers what it has given. Made anew for each
  // day, it would warn of 417 again on 2026-06-01.
  CalibrationReminders reminders;
  for (const auto& day : days) {
    SCOPED_TRACE(ToIsoMinutes(day.now));
    std::vector<std::string> given;
    for (const LoggerWarning& due : reminders.Due(loggers, At(day.now), {})) {
      given.push_back(due.serial_number + " " + std::string(WarningKindName(due.warning.kind)) +
                      ": " + due.warning.message);
      EXPECT_EQ(due.logger_name, due.serial_number == "417" ? "Fridge 2" : "");
    }
    // Compares whole lists, so a repeated, additional or missing warning fails the day it happens
    // on.
    EXPECT_EQ(given, day.expected);
  }
}

}  // namespace
}  // namespace tempovik
