// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/logger_overview.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tempovik {
namespace {

// Derives a logger's state from its stored facts and the current time, and words it for table
// cells and warnings. OverviewOf does the deriving; the text functions only read the
// LoggerOverview it fills, so they stay consistent with each other and with the moment passed in
// as `now`. Optional values that could not be derived become empty cells. Retirement is tested
// first in NeedsAttention, CalibrationWarning and MarksText, and silences whatever else would be
// reported.
constexpr std::int64_t kMsPerMinute = 60'000;
constexpr std::int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;
constexpr std::int32_t kLongestNotReadDays = 3650;

std::string Fixed(double value, int decimals) {
  char text[64];
  // snprintf writes at most 63 characters and the terminator, so a very large value is cut short
  // instead of overrunning the buffer.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

CalendarDate DateOf(const LocalDateTime& time) { return {time.year, time.month, time.day}; }

}  // namespace

LoggerOverviewSettings ReadLoggerOverviewSettings(SettingsFile& settings) {
  LoggerOverviewSettings read;
  const std::string text = settings.ReadString("Loggers", "NotReadAfterDays", "");
  std::int32_t days = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, days);
  // The whole text must be a number from 1 to the longest allowed: "30 days", "0" and "4000" all
  // leave the default in place.
  if (error == std::errc() && stop == end && days >= 1 && days <= kLongestNotReadDays) {
    read.not_read_after_days = days;
  }
  return read;
}

bool LoggerOverview::NeedsAttention() const {
  if (Retired()) return false;
  // Only these three states count. A calibration due today or soon, a full memory or a drifting
  // clock does not call for attention here.
  return calibration_due == CalibrationDue::Overdue || never_read || not_read_too_long;
}

std::optional<double> LoggerOverview::Offset() const {
  // This offset belongs to the calibration; the clock's offset is a separate value in `clock`.
  if (!facts.calibration) return std::nullopt;
  return facts.calibration->offset;
}

LoggerOverview OverviewOf(const LoggerFacts& facts, const ComputerTime& now,
                          const LoggerOverviewSettings& settings) {
  LoggerOverview overview;
  overview.facts = facts;
  if (facts.last_readout_utc_ms) {
    // Elapsed time is taken from UTC, so a change to or from summer time does not alter it. It is
    // negative when the read-out lies ahead of the computer's clock.
    overview.since_last_readout_ms = now.utc_ms - *facts.last_readout_utc_ms;
    // The comparison is strict: with a setting of 30 days, a read-out exactly 2,592,000,000 ms old
    // is not yet too long ago.
    overview.not_read_too_long =
        *overview.since_last_readout_ms >
        static_cast<std::int64_t>(settings.not_read_after_days) * kMsPerDay;
  } else {
    // Kept apart from not_read_too_long, which needs an earlier read-out to measure from;
    // OverviewOf never sets both.
    overview.never_read = true;
  }
  if (facts.records_in_memory) {
    overview.memory_used_percent = MemoryUsedPercent(*facts.records_in_memory, facts.memory_size);
  }
  overview.clock = ClockDriftOf(facts.clock_readings);
  if (facts.calibration) {
    // Due dates are calendar days, so they are compared with the local date and not with UTC.
    const CalendarDate today = DateOf(now.local);
    const CalendarDate& due = facts.calibration->due;
    // Without a calibration this stays unset, which is how CalibrationDueText and
    // CalibrationWarning know to say nothing.
    overview.days_until_due = DaysBetween(today, due);
    if (today > due) {
      overview.calibration_due = CalibrationDue::Overdue;
    } else if (today == due) {
      // The tests run from the nearest date outwards, and the order matters: a day within one
      // month of the due date also passes the three-month test. For a due date of 15 June, 15 May
      // is within one month, 14 May and 15 March within three, and 14 March in order.
      overview.calibration_due = CalibrationDue::Today;
    } else if (today >= AddMonths(due, -1)) {
      overview.calibration_due = CalibrationDue::WithinOneMonth;
    } else if (today >= AddMonths(due, -3)) {
      overview.calibration_due = CalibrationDue::WithinThreeMonths;
    } else {
      overview.calibration_due = CalibrationDue::InOrder;
    }
  }
  return overview;
}

std::string HowLongAgo(std::int64_t milliseconds) {
  // Division drops the remainder, so 47 hours read as "1 day" and 59 seconds as "0 minutes".
  if (milliseconds >= kMsPerDay) return Counted(milliseconds / kMsPerDay, "day");
  if (milliseconds >= kMsPerHour) return Counted(milliseconds / kMsPerHour, "hour");
  // A negative time, from a read-out ahead of the computer's clock, is shown as 0 minutes.
  return Counted(milliseconds < 0 ? 0 : milliseconds / kMsPerMinute, "minute");
}

std::string CalibrationDueText(const LoggerOverview& logger) {
  if (!logger.facts.calibration || !logger.days_until_due) return {};
  const std::string date = ToIsoDate(logger.facts.calibration->due);
  const std::int64_t days = *logger.days_until_due;
  if (days == 0) return date + " (today)";
  // The count is negative once the date has passed and is turned round for the text: -3 gives
  // "overdue by 3 days".
  if (days < 0) return date + " (overdue by " + Counted(-days, "day") + ")";
  return date + " (in " + Counted(days, "day") + ")";
}

std::string Counted(std::int64_t count, std::string_view unit) {
  std::string text = std::to_string(count) + " " + std::string(unit);
  // Zero takes the plural as well. Only units that form it with a plain "s" can be passed.
  if (count != 1) text += "s";
  return text;
}

std::optional<std::string> CalibrationWarning(const LoggerOverview& logger) {
  // Tested before the date is read, since both optionals are dereferenced below.
  if (logger.Retired() || !logger.facts.calibration || !logger.days_until_due) {
    return std::nullopt;
  }
  std::string text = "Logger " + logger.facts.serial_number;
  if (!logger.facts.name.empty()) text += " (" + logger.facts.name + ")";
  const std::string date = ToIsoDate(logger.facts.calibration->due);
  const std::int64_t days = *logger.days_until_due;
  switch (logger.calibration_due) {
    // A date more than three months off gives no warning, although CalibrationDueText still shows
    // it.
    case CalibrationDue::NotRecorded:
    case CalibrationDue::InOrder:
      return std::nullopt;
    case CalibrationDue::WithinThreeMonths:
    case CalibrationDue::WithinOneMonth:
      return text + ": calibration due on " + date + ", in " + Counted(days, "day") + ".";
    case CalibrationDue::Today:
      return text + ": calibration due today, " + date + ".";
    case CalibrationDue::Overdue:
      return text + ": calibration overdue since " + date + ".";
  }
  // Reached only when the value is none of the enumerators.
  return std::nullopt;
}

std::string_view ColumnKey(LoggerColumn column) {
  // With no default label, a compiler that checks switches over enumerations can point here when a
  // column is added; ColumnTitle and CellText need the same new case.
  switch (column) {
    case LoggerColumn::SerialNumber:
      return "serial-number";
    case LoggerColumn::Name:
      return "name";
    case LoggerColumn::Location:
      return "location";
    case LoggerColumn::LastReadout:
      return "last-readout";
    case LoggerColumn::SinceLastReadout:
      return "since-last-readout";
    case LoggerColumn::RecordsHeld:
      return "records";
    case LoggerColumn::MemoryUsed:
      // The unit is part of the key because CellText gives the number without one; the same holds
      // for the clock's offset and drift.
      return "memory-used-percent";
    case LoggerColumn::ClockOffset:
      return "clock-offset-s";
    case LoggerColumn::ClockDrift:
      return "clock-drift-ppm";
    case LoggerColumn::CalibrationDue:
      return "calibration-due";
    case LoggerColumn::Marks:
      return "marks";
    case LoggerColumn::UnacknowledgedAlarms:
      return "unacknowledged-alarms";
  }
  return {};
}

std::string_view ColumnTitle(LoggerColumn column) {
  switch (column) {
    case LoggerColumn::SerialNumber:
      return "Serial number";
    case LoggerColumn::Name:
      return "Name";
    case LoggerColumn::Location:
      return "Location";
    case LoggerColumn::LastReadout:
      return "Last read-out";
    case LoggerColumn::SinceLastReadout:
      return "Since";
    case LoggerColumn::RecordsHeld:
      return "Records";
    case LoggerColumn::MemoryUsed:
      return "Memory used";
    case LoggerColumn::ClockOffset:
      return "Clock offset";
    case LoggerColumn::ClockDrift:
      return "Drift";
    case LoggerColumn::CalibrationDue:
      return "Calibration due";
    case LoggerColumn::Marks:
      return "Marks";
    case LoggerColumn::UnacknowledgedAlarms:
      return "Unacknowledged alarms";
  }
  return {};
}

std::string CellText(const LoggerOverview& logger, LoggerColumn column) {
  const LoggerFacts& facts = logger.facts;
  switch (column) {
    case LoggerColumn::SerialNumber:
      return facts.serial_number;
    case LoggerColumn::Name:
      return facts.name;
    case LoggerColumn::Location:
      return facts.location;
    case LoggerColumn::LastReadout:
      // An empty cell stands for a value that is not known, so that it cannot be taken for a
      // measured 0.
      return facts.last_readout_local ? ToIsoMinutes(*facts.last_readout_local) : std::string();
    case LoggerColumn::SinceLastReadout:
      return logger.since_last_readout_ms ? HowLongAgo(*logger.since_last_readout_ms)
                                          : std::string();
    case LoggerColumn::RecordsHeld:
      // This is not the count behind the memory percentage, which OverviewOf takes from
      // records_in_memory.
      return std::to_string(facts.records_held);
    case LoggerColumn::MemoryUsed:
      return logger.memory_used_percent ? Fixed(*logger.memory_used_percent, 1) : std::string();
    case LoggerColumn::ClockOffset:
      return logger.clock ? std::to_string(logger.clock->offset_seconds) : std::string();
    case LoggerColumn::ClockDrift:
      // Two tests are needed: a single reading gives a clock offset but no rate.
      if (!logger.clock || !logger.clock->ppm) return {};
      // Whole seconds of offset limit what the rate can say: shown with its uncertainty.
      return Fixed(*logger.clock->ppm, 1) + " ± " + Fixed(logger.clock->ppm_uncertainty, 1);
    case LoggerColumn::CalibrationDue:
      return CalibrationDueText(logger);
    case LoggerColumn::Marks:
      return MarksText(logger);
    case LoggerColumn::UnacknowledgedAlarms:
      return std::to_string(facts.unacknowledged_alarms);
  }
  return {};
}

std::string MarksText(const LoggerOverview& logger) {
  // Stands alone: a retired logger's due date and read-outs are not marked.
  if (logger.Retired()) return "retired";
  std::string marks;
  // Puts the comma before every mark but the first, giving for example "calibration overdue, not
  // read for 45 days".
  const auto add = [&marks](const std::string& mark) {
    if (!marks.empty()) marks += ", ";
    marks += mark;
  };
  switch (logger.calibration_due) {
    case CalibrationDue::NotRecorded:
    case CalibrationDue::InOrder:
      break;
    case CalibrationDue::WithinThreeMonths:
      add("calibration due within 3 months");
      break;
    case CalibrationDue::WithinOneMonth:
      add("calibration due within 1 month");
      break;
    case CalibrationDue::Today:
      add("calibration due today");
      break;
    case CalibrationDue::Overdue:
      add("calibration overdue");
      break;
  }
  if (logger.never_read) add("never read");
  // OverviewOf sets the flag only along with the elapsed time; testing both keeps the dereference
  // valid for an overview filled in some other way.
  if (logger.not_read_too_long && logger.since_last_readout_ms) {
    add("not read for " + HowLongAgo(*logger.since_last_readout_ms));
  }
  return marks;
}

}  // namespace tempovik
