// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/dialogue/date_time.h"
#include "core/ports/logger_registry.h"
#include "core/records/logger_overview.h"
#include "core/warnings/readout_warning.h"

namespace tempovik {

// A warning about a logger itself rather than one of its read-outs: its calibration falling
// due.
struct LoggerWarning {
  std::string serial_number;  // the logger's bytes
  std::string logger_name;    // the lab's name for it (UTF-8); empty when it has none
  ReadoutWarning warning;
};

// Hears each logger warning: the notifier.
class LoggerWarningListener {
 public:
  virtual ~LoggerWarningListener() = default;
  virtual void OnLoggerWarning(const LoggerWarning& warning) = 0;
};

// The calibration warning that the logger's overview calls for, at three thresholds: due
// within three months, due within one month (the due date itself included), and overdue.
// None for a retired logger, one without a calibration, or one in order.
std::optional<ReadoutWarning> CalibrationDueWarning(const LoggerOverview& logger);

// Gives each logger's calibration warning once per threshold over a run, however often the
// loggers are looked at: a logger that moves on to the next threshold is warned again.
class CalibrationReminders {
 public:
  // The warnings that `loggers` call for at `now` and this run has not given yet.
  std::vector<LoggerWarning> Due(std::span<const LoggerFacts> loggers, const ComputerTime& now,
                                 const LoggerOverviewSettings& settings);

 private:
  std::set<std::pair<std::string, WarningKind>> given_;
};

}  // namespace tempovik
