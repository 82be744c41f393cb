// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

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
  // The archive hears each event before the window does, and the window shows a record
  // only once the archive has kept it.
  program_.ahead_of_window().Add(*archiver_);
  program_.HoldRecordsUntilKept(*archiver_);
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
  // The records read meanwhile go to the archive, or past it, and to the notepad.
  program_.ArchiveSettled();
  program_.archive_browser().UseArchive(archive_ ? archive_.get() : archive_for_reading_.get(),
                                        archive_problem_);
  if (archive_ == nullptr) {
    QTimer::singleShot(0, &program_.window(), [this] {
      program_.window().ShowMessage(MessageKind::Warning,
                                    "Read-outs will not be archived in this session.",
                                    archive_problem_);
    });
  }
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
