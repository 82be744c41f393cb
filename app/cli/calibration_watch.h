// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/archive/archive_settings.h"
#include "core/ports/result.h"
#include "core/records/logger_overview.h"
#include "core/warnings/calibration_reminders.h"

namespace tempovik {

// watch's reminders of calibrations falling due: at its start for every logger the archive
// knows, and after each read-out for the loggers read since it began, each logger and
// threshold once a run. The archive is opened for reading at each look and closed again, so
// that one made or changed meanwhile by the read-outs is seen as it is.
class CalibrationWatch {
 public:
  using Say = std::function<void(const std::string& line)>;

  CalibrationWatch(LoggerWarningListener& listener, Say say);

  // The archive and the loggers table's settings, as the settings file gives them now.
  void UseSettings(Result<ArchiveSettings> archive, LoggerOverviewSettings overview);

  void CheckAll() { Check(std::nullopt); }
  // The loggers whose newest read-out began at `utc_ms` or later.
  void CheckReadSince(std::int64_t utc_ms) { Check(utc_ms); }

 private:
  void Check(std::optional<std::int64_t> read_since);
  // Says a failure once, until the next look succeeds: a server out of reach is not said
  // at every read-out.
  void Failed(const std::string& problem);

  LoggerWarningListener& listener_;
  Say say_;
  std::optional<Result<ArchiveSettings>> archive_;
  LoggerOverviewSettings overview_;
  CalibrationReminders reminders_;
  std::string said_failure_;
};

}  // namespace tempovik
