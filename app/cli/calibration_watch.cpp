// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/calibration_watch.h"

#include <utility>
#include <vector>

#include "qt/computer_clock.h"
#include "qt/sql_archive.h"
#include "qt/sql_logger_registry.h"

namespace tempovik {

// Looks through the archive's loggers for calibrations falling due and hands each reminder to the
// listener. UseSettings has to come first, since Check returns at once without it. Check opens the
// archive, lists and filters the loggers, and lets reminders_ pick what to report; what goes wrong
// ends in Failed, which keeps quiet about a repeated problem.
CalibrationWatch::CalibrationWatch(LoggerWarningListener& listener, Say say)
    : listener_(listener), say_(std::move(say)) {}

void CalibrationWatch::UseSettings(Result<ArchiveSettings> archive,
                                   LoggerOverviewSettings overview) {
  archive_ = std::move(archive);
  overview_ = overview;
}

void CalibrationWatch::Check(std::optional<std::int64_t> read_since) {
  if (!archive_) return;
  if (!archive_->ok()) return Failed(archive_->error());
  auto opened = SqlArchive::OpenForReading(archive_->value());
  if (!opened.ok()) return Failed(opened.error());
  SqlLoggerRegistry registry(*opened.value());
  auto listed = registry.ListLoggers();
  if (!listed.ok()) return Failed(listed.error());
  said_failure_.clear();
  std::vector<LoggerFacts> loggers = std::move(listed).value();
  // Loggers with no read-out are dropped too. With read_since 1000, a newest read-out at 999 goes
  // and one at 1000 stays.
  if (read_since) {
    std::erase_if(loggers, [&](const LoggerFacts& facts) {
      return !facts.last_readout_utc_ms || *facts.last_readout_utc_ms < *read_since;
    });
  }
  for (const LoggerWarning& due : reminders_.Due(loggers, ReadComputerClock(), overview_)) {
    listener_.OnLoggerWarning(due);
  }
}

void CalibrationWatch::Failed(const std::string& problem) {
  if (problem == said_failure_) return;
  said_failure_ = problem;
  say_("calibrations not checked: " + problem);
}

}  // namespace tempovik
