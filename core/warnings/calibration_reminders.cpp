// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/warnings/calibration_reminders.h"

namespace tempovik {
std::optional<ReadoutWarning> CalibrationDueWarning(const LoggerOverview& logger) {
  // The code below reads the calibration and the days without testing them again, so both must be
  // present from here on.
  if (logger.Retired() || !logger.facts.calibration || !logger.days_until_due) {
    return std::nullopt;
  }
  const std::string due = ToIsoDate(logger.facts.calibration->due);
  const std::int64_t days = *logger.days_until_due;
  switch (logger.calibration_due) {
    case CalibrationDue::NotRecorded:
    case CalibrationDue::InOrder:
      return std::nullopt;
    case CalibrationDue::WithinThreeMonths:
      return ReadoutWarning{
          WarningKind::CalibrationDueWithinThreeMonths,
          "Calibration due on " + due + ", in " + Counted(days, "day") + ": book it."};
    case CalibrationDue::WithinOneMonth:
      return ReadoutWarning{WarningKind::CalibrationDueWithinOneMonth,
                            "Calibration due on " + due + ", in " + Counted(days, "day") + "."};
    // Today shares its kind with the last month. `Due` tells warnings apart by kind, so a logger
    // already warned within the month is not warned again on the day itself.
    case CalibrationDue::Today:
      return ReadoutWarning{WarningKind::CalibrationDueWithinOneMonth,
                            "Calibration due today, " + due + "."};
    // The days are negative once the date has passed; negating them turns -3 into a count of 3.
    case CalibrationDue::Overdue:
      return ReadoutWarning{WarningKind::CalibrationOverdue,
                            "Calibration overdue since " + due + " (" + Counted(-days, "day") +
                                "): its readings are not covered by a calibration."};
  }
  return std::nullopt;
}

std::vector<LoggerWarning> CalibrationReminders::Due(std::span<const LoggerFacts> loggers,
                                                     const ComputerTime& now,
                                                     const LoggerOverviewSettings& settings) {
  std::vector<LoggerWarning> due;
  for (const LoggerFacts& facts : loggers) {
    std::optional<ReadoutWarning> warning = CalibrationDueWarning(OverviewOf(facts, now, settings));
    // `emplace` reports false when this serial number and kind were given before. A logger without
    // a warning leaves the test earlier and records nothing, so its later warning still comes
    // through.
    if (!warning || !given_.emplace(facts.serial_number, warning->kind).second) continue;
    due.push_back(LoggerWarning{.serial_number = facts.serial_number,
                                .logger_name = facts.name,
                                .warning = std::move(*warning)});
  }
  return due;
}

}  // namespace tempovik
