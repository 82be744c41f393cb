// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "core/records/limit_profile_settings.h"
#include "core/records/logger_overview.h"
#include "qt/computer_clock.h"
#include "qt/serial_port_listing.h"

namespace tempovik {

Application::Application()
    : settings_(IniSettingsFile::DefaultPath()),
      directory_(QDir::currentPath()),
      program_(WindowProgramParts{
          .driver = comm1_,
          .line = comm1_,
          .settings = settings_,
          .directory = directory_,
          .clock = ReadComputerClock,
          .use_port_devices =
              [this](const PortDevicePaths& paths) { comm1_.SetDevicePaths(paths); },
          // The home directory stands for the drive root as the default working directory.
          .default_directory = QDir::homePath().toStdString(),
          // Standard error ends in the session's log when no terminal is there.
          .log =
              [](std::string_view line) {
                std::fprintf(stderr, "tempovik: %.*s\n", static_cast<int>(line.size()),
                             line.data());
              },
          .first_start = !QFileInfo::exists(IniSettingsFile::DefaultPath()),
          .list_serial_ports = ListSerialPorts,
          // The archive opened below; when it could not be opened, why.
          .archive_location =
              [this] {
                if (archive_ != nullptr) return archive_location_;
                std::string location = archive_location_;
                return location.append(" (not in use: ").append(archive_problem_).append(")");
              },
      }),
      program_end_([this] { kvtint().CloseUnattended(); }, [this] { kvtint().SessionEnding(); }) {
  OpenArchive();
  comm1_.OnReceiveData = [this](const char* data, std::int32_t size) {
    program_.dialogue().Comm1Rx(data, size);
  };
  comm1_.OnSendTimedOut = [this](std::int32_t sent, std::int32_t count) {
    program_.port_choice().SendTimedOut(sent, count);
  };
  comm1_.OnConnectionLost = [this](std::string_view reason) {
    program_.dialogue().EndReadout(ReadoutEnd::ConnectionLost);
    program_.port_choice().ConnectionLost(reason);
  };
}

// A store that cannot be opened (damaged, of a newer version, a wrong driver, a server out of
// reach) is left as it is, and the program goes on without it. The operator hears of it once,
// in a box after start-up, before any read-out: a status line would be overwritten by the
// port's own status at once, and the box is the one place that cannot be missed.
void Application::OpenArchive() {
  auto settings = ReadArchiveSettings(settings_, SqlArchive::DefaultFile());
  if (settings.ok()) {
    archive_location_ = ArchiveName(settings.value());
    auto opened = SqlArchive::Open(settings.value());
    if (opened.ok()) {
      archive_ = std::move(opened).value();
    } else {
      archive_problem_ = opened.error();
      // A file this user cannot write can still be browsed. A server is not asked twice:
      // one out of reach would hold the start-up back again.
      if (settings.value().driver == ArchiveDriver::Sqlite) {
        auto readable = SqlArchive::OpenForReading(settings.value());
        if (readable.ok()) archive_for_reading_ = std::move(readable).value();
      }
    }
  } else {
    archive_location_ = settings_.FileName();
    archive_problem_ = settings.error();
  }
  archiver_ = std::make_unique<ReadoutArchiver>(archive_.get(), program_.archive_notices(),
                                                [] { return QDateTime::currentMSecsSinceEpoch(); });
  // The trail of an archive open for reading only can be shown, and not written.
  if (archive_) {
    audit_trail_ = std::make_unique<SqlAuditTrail>(*archive_);
  } else if (archive_for_reading_) {
    audit_trail_ = std::make_unique<SqlAuditTrail>(*archive_for_reading_);
  }
  SqlAuditTrail* writable_trail = archive_ ? audit_trail_.get() : nullptr;
  audit_recorder_ =
      std::make_unique<AuditRecorder>(writable_trail, archive_.get(), program_.archive_notices());
  // The archive hears each event before the window does, and the audit trail after the
  // archive, so that a read-out is kept before its entry says so; the window shows a record
  // only once the archive has kept it.
  program_.ahead_of_window().Add(*archiver_);
  program_.ahead_of_window().Add(*audit_recorder_);
  program_.HoldRecordsUntilKept(*archiver_);
  WatchReadouts();
  program_.record_views().UseAuditTrail(writable_trail);
  program_.archive_browser().UseAuditTrail(audit_trail_.get(), writable_trail);
  SqlArchive* browsed = archive_ ? archive_.get() : archive_for_reading_.get();
  program_.archive_browser().UseArchive(browsed, archive_problem_);
  program_.clear_guard().UseArchive(browsed);
  if (browsed != nullptr) logger_registry_ = std::make_unique<SqlLoggerRegistry>(*browsed);
  program_.archive_browser().UseLoggerRegistry(
      logger_registry_.get(), ReadLoggerOverviewSettings(settings_), ReadComputerClock);
  WarnOfCalibrationsDue();
  if (archive_ == nullptr) {
    QTimer::singleShot(0, &program_.window(), [this] {
      program_.window().ShowMessage(MessageKind::Warning,
                                    "Read-outs will not be archived in this session.",
                                    archive_problem_);
    });
  }
}

void Application::WatchReadouts() {
  const WarningSettings chosen = ReadWarningSettings(settings_);
  if (archive_) clock_history_ = std::make_unique<ArchivedClockReadings>(archive_.get());
  warning_archiver_ = std::make_unique<WarningArchiver>(archive_.get(), program_.archive_notices());
  notifier_ = std::make_unique<WarningNotifier>(
      chosen.hook, QDBusConnection::sessionBus(),
      [](const std::string& line) { std::fprintf(stderr, "tempovik: %s\n", line.c_str()); });
  warnings_ = std::make_unique<ReadoutWarningMonitor>(
      chosen.thresholds,
      WarningMonitorParts{.clock_history = clock_history_.get(),
                          .profile_of =
                              [this](std::string_view serial_number) {
                                return LoadLoggerProfile(settings_, serial_number).profile;
                              },
                          .archived_readout = [this] { return archiver_->ArchivedReadout(); }});
  warnings_->Add(*warning_archiver_);
  warnings_->Add(program_.warning_view());
  warnings_->Add(*notifier_);
  program_.ahead_of_window().Add(*warnings_);
}

// In a box after start-up, as the archive's own problem is: a calibration that lapses
// unnoticed is an audit finding.
void Application::WarnOfCalibrationsDue() {
  if (logger_registry_ == nullptr) return;
  // An archive that cannot list its loggers says so in the Loggers window.
  const auto loggers = logger_registry_->ListLoggers();
  if (!loggers.ok()) return;
  const ComputerTime now = ReadComputerClock();
  const LoggerOverviewSettings settings = ReadLoggerOverviewSettings(settings_);
  std::string warnings;
  for (const LoggerFacts& facts : loggers.value()) {
    if (auto warning = CalibrationWarning(OverviewOf(facts, now, settings))) {
      warnings += *warning + "\n";
    }
  }
  if (warnings.empty()) return;
  QTimer::singleShot(0, &program_.window(), [this, warnings] {
    program_.window().ShowMessage(MessageKind::Warning, "Calibrations are due.", warnings);
  });
}

Application::~Application() { program_.dialogue().EndReadout(ReadoutEnd::ProgramClosed); }

int Application::ExitStatus(int loop_status) const {
  if (loop_status != 0) return loop_status;
  return program_.startup().ClosedUnsaved() ? 1 : 0;
}

}  // namespace tempovik
