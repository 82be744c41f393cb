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
#include "qt/sql_logger_names.h"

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
          // The archive opened below; while it is being opened, or when it could not be, so.
          .archive_location =
              [this] {
                std::string location = archive_location_;
                if (archive_connecting_) return location.append(" (connecting)");
                if (archive_ != nullptr) return location;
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

// The archive is opened aside, so that the window shows at once and a read-out started at
// once runs: what the dialogue tells waits until the archive is open or given up (a server
// that never answers, after the connect timeout), and then goes to it and on, in order.
void Application::OpenArchive() {
  archiver_ = std::make_unique<ReadoutArchiver>(nullptr, program_.archive_notices(),
                                                [] { return QDateTime::currentMSecsSinceEpoch(); });
  audit_recorder_ = std::make_unique<AuditRecorder>(nullptr, nullptr, program_.archive_notices());
  // The archive hears each event before the window does, and the audit trail after the
  // archive, so that a read-out is kept before its entry says so; the window shows a record
  // only once the archive has kept it.
  program_.ahead_of_window().Add(*archiver_);
  program_.ahead_of_window().Add(*audit_recorder_);
  program_.HoldRecordsUntilKept(*archiver_);
  WatchReadouts();
  auto settings = ReadArchiveSettings(settings_, SqlArchive::DefaultFile());
  if (!settings.ok()) {
    archive_location_ = settings_.FileName();
    archive_problem_ = settings.error();
    ArchiveSettled();
    return;
  }
  archive_location_ = ArchiveName(settings.value());
  archive_connecting_ = true;
  program_.AwaitArchive();
  program_.archive_browser().AwaitArchive("Connecting to the archive, " + archive_location_ +
                                          ": the read-outs open once it answers.");
  opening_ = std::make_unique<ArchiveOpening>(
      settings.value(),
      [this, where = settings.value()](Result<std::unique_ptr<SqlArchive>> opened) {
        ArchiveOpened(where, std::move(opened));
      });
}

void Application::ArchiveOpened(const ArchiveSettings& settings,
                                Result<std::unique_ptr<SqlArchive>> opened) {
  archive_connecting_ = false;
  if (opened.ok()) {
    archive_ = std::move(opened).value();
    archiver_->UseStore(archive_.get());
  } else {
    archive_problem_ = opened.error();
    // A file this user cannot write can still be browsed. A server is not asked twice:
    // one out of reach would keep the operator waiting again.
    if (settings.driver == ArchiveDriver::Sqlite) {
      auto readable = SqlArchive::OpenForReading(settings);
      if (readable.ok()) archive_for_reading_ = std::move(readable).value();
    }
  }
  ArchiveSettled();
}

// A store that cannot be opened (damaged, of a newer version, a wrong driver, a server out of
// reach) is left as it is, and the program goes on without it. The operator hears of it once,
// in a box: a status line would be overwritten by the port's own status at once, and the box
// is the one place that cannot be missed.
void Application::ArchiveSettled() {
  // The trail of an archive open for reading only can be shown, and not written.
  if (archive_) {
    audit_trail_ = std::make_unique<SqlAuditTrail>(*archive_);
  } else if (archive_for_reading_) {
    audit_trail_ = std::make_unique<SqlAuditTrail>(*archive_for_reading_);
  }
  SqlAuditTrail* writable_trail = archive_ ? audit_trail_.get() : nullptr;
  if (audit_trail_) {
    alarms_ = std::make_unique<SqlAlarmAcknowledgements>(
        archive_ ? *archive_ : *archive_for_reading_, *audit_trail_);
  }
  audit_recorder_->UseArchive(writable_trail, archive_.get());
  clock_history_->UseArchive(archive_.get());
  warning_archiver_->UseStore(archive_.get());
  // The records read meanwhile go to the archive, or past it, and to the notepad, the audit
  // trail and the warnings, which now have the archive too.
  program_.ArchiveSettled();
  program_.record_views().UseAuditTrail(writable_trail);
  program_.archive_browser().UseAuditTrail(audit_trail_.get(), writable_trail);
  program_.archive_browser().UseAlarms(alarms_.get());
  SqlArchive* browsed = archive_ ? archive_.get() : archive_for_reading_.get();
  program_.archive_browser().UseArchive(browsed, archive_problem_);
  program_.clear_guard().UseArchive(browsed);
  if (browsed != nullptr) logger_registry_ = std::make_unique<SqlLoggerRegistry>(*browsed);
  if (browsed != nullptr) history_readings_ = std::make_unique<SqlHistoryReadings>(*browsed);
  program_.archive_browser().UseHistoryReadings(history_readings_.get());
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
  // The archive's parts come once it is open (ArchiveSettled).
  clock_history_ = std::make_unique<ArchivedClockReadings>(nullptr);
  warning_archiver_ = std::make_unique<WarningArchiver>(nullptr, program_.archive_notices());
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
                          .archived_readout = [this] { return archiver_->ArchivedReadout(); },
                          .logger_name_of =
                              [this](std::string_view serial_number) {
                                SqlArchive* named_in =
                                    archive_ ? archive_.get() : archive_for_reading_.get();
                                if (named_in == nullptr) return std::string();
                                auto named = ArchivedLoggerName(*named_in, serial_number);
                                return named.ok() ? named.value() : std::string();
                              }});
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

// A read-out the closing window ends is still archived when the archive is being opened:
// the close waits for it, at most the connect timeout.
Application::~Application() {
  program_.dialogue().EndReadout(ReadoutEnd::ProgramClosed);
  if (archive_connecting_) opening_->Finish();
}

int Application::ExitStatus(int loop_status) const {
  if (loop_status != 0) return loop_status;
  return program_.startup().ClosedUnsaved() ? 1 : 0;
}

}  // namespace tempovik
