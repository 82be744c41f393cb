// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The loggers table: what the archive holds of each logger, with what follows from it at a
// given moment (how long since its last read-out, how full its memory is, how its clock
// runs, when its calibration is due) and the marks a lab acts on. The moment comes in as an
// argument, so that the marks of any day can be checked.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue/date_time.h"
#include "core/ports/logger_registry.h"
#include "core/ports/settings_file.h"

namespace tempovik {

// Where a logger's calibration stands on a day. The warnings come three months before the
// due date, one month before, and on the date; after it the logger is overdue.
enum class CalibrationDue {
  NotRecorded,  // no calibration entered
  InOrder,
  WithinThreeMonths,
  WithinOneMonth,
  Today,
  Overdue,
};

struct LoggerOverviewSettings {
  // A logger not read for longer than this is marked; so is one never read.
  std::int32_t not_read_after_days = 30;
};

// From [Loggers] "NotReadAfterDays" (1 to 3650); anything else gives the default.
LoggerOverviewSettings ReadLoggerOverviewSettings(SettingsFile& settings);

struct LoggerOverview {
  LoggerFacts facts;
  std::optional<std::int64_t> since_last_readout_ms;
  std::optional<double> memory_used_percent;
  std::optional<ClockDrift> clock;
  CalibrationDue calibration_due = CalibrationDue::NotRecorded;
  std::optional<std::int64_t> days_until_due;  // negative once overdue
  bool never_read = false;
  bool not_read_too_long = false;  // read, but longer ago than the setting allows

  bool Retired() const { return facts.retired_utc_ms.has_value(); }
  // Overdue for calibration, or not read for too long; never a retired logger.
  bool NeedsAttention() const;
  // What the offset gives, for charts and exports: none without a calibration.
  std::optional<double> Offset() const;
};

LoggerOverview OverviewOf(const LoggerFacts& facts, const ComputerTime& now,
                          const LoggerOverviewSettings& settings);

// "5 minutes", "3 hours", "12 days": the largest unit that is at least one.
std::string HowLongAgo(std::int64_t milliseconds);

// The calibration's due date and where it stands: "2027-01-15 (in 28 days)",
// "2027-01-15 (today)", "2027-01-15 (overdue by 3 days)"; empty without a calibration.
std::string CalibrationDueText(const LoggerOverview& logger);

// The warning a lab should hear at start-up: "Logger 12345 (Fridge 2): calibration due on
// 2027-01-15, in 28 days." for a due date within three months, today or past; none for a
// retired logger or one in order.
std::optional<std::string> CalibrationWarning(const LoggerOverview& logger);

// "1 day", "3 days": the count with its unit, plural unless it is one.
std::string Counted(std::int64_t count, std::string_view unit);

// The columns of the loggers table, as the command line and the window name them.
enum class LoggerColumn {
  SerialNumber,
  Name,
  Location,
  LastReadout,
  SinceLastReadout,
  RecordsHeld,
  MemoryUsed,
  ClockOffset,
  ClockDrift,
  CalibrationDue,
  Marks,
  UnacknowledgedAlarms,
};
inline constexpr std::array<LoggerColumn, 12> kLoggerColumns = {
    LoggerColumn::SerialNumber,
    LoggerColumn::Name,
    LoggerColumn::Location,
    LoggerColumn::LastReadout,
    LoggerColumn::SinceLastReadout,
    LoggerColumn::RecordsHeld,
    LoggerColumn::MemoryUsed,
    LoggerColumn::ClockOffset,
    LoggerColumn::ClockDrift,
    LoggerColumn::CalibrationDue,
    LoggerColumn::Marks,
    LoggerColumn::UnacknowledgedAlarms,
};

// "serial-number", "last-readout", ...: the heading of the command line's table.
std::string_view ColumnKey(LoggerColumn column);
// "Serial number", "Last read-out", ...: the window's heading.
std::string_view ColumnTitle(LoggerColumn column);

// The cell's text. Texts are UTF-8; the serial number, the logger's bytes, is Latin-1.
std::string CellText(const LoggerOverview& logger, LoggerColumn column);

// The marks a lab acts on, in words: "calibration overdue", "calibration due within 1
// month", "not read for 45 days", "never read", "retired".
std::string MarksText(const LoggerOverview& logger);

}  // namespace tempovik
