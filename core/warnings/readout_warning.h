// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue/date_time.h"

namespace tempovik {

// What a read-out can find that a person should hear of.
enum class WarningKind {
  MemoryFilling,       // the memory is 80 % full or more
  MemoryNearlyFull,    // 95 % or more: records are about to be lost
  ClockOffset,         // the logger's clock is off the computer's beyond the setting
  ClockDrift,          // it drifts faster than the setting between read-outs
  ReadoutInterrupted,  // the read-out ended before the logger's last record
  LoggerSilent,        // the logger never answered
  LimitWarning,        // records broke a warning rule of the logger's limit profile
  LimitAlarm,          // records broke an alarm rule
  // Of the logger rather than a read-out, given by watch: its calibration is due ...
  CalibrationDueWithinThreeMonths,  // ... within three months
  CalibrationDueWithinOneMonth,     // ... within one month, or today
  CalibrationOverdue,               // ... or was due before today
};

// The kind's name in the archive, in the hook's environment and in the journal:
// "memory-80", "clock-offset", "limit-alarm" ...
std::string_view WarningKindName(WarningKind kind);
std::optional<WarningKind> WarningKindNamed(std::string_view name);

struct ReadoutWarning {
  WarningKind kind = WarningKind::MemoryFilling;
  // One or two sentences, plain UTF-8 text never read as markup:
  // "Memory 82 % full (410 of 500 records): read the logger out and clear it soon."
  std::string message;

  friend bool operator==(const ReadoutWarning&, const ReadoutWarning&) = default;
};

// The warnings found at one read-out.
struct ReadoutWarnings {
  std::string serial_number;  // the logger's bytes; empty when it never gave it
  // The name the lab gave the logger in the archive (UTF-8 text); empty when it has none.
  std::string logger_name;
  std::string device_path;
  ComputerTime started;
  std::optional<std::int64_t> readout_id;  // the read-out's number in the archive
  std::vector<ReadoutWarning> warnings;
};

}  // namespace tempovik
