#include "app/application.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <cstdio>

#include "app/archive_location.h"
#include "qt/serial_port_listing.h"

namespace tempovik {
namespace {

ComputerTime ReadComputerClock() {
  const QDateTime now = QDateTime::currentDateTime();
  return ComputerTime{.local = LocalDateTime{.year = now.date().year(),
                                             .month = now.date().month(),
                                             .day = now.date().day(),
                                             .hour = now.time().hour(),
                                             .minute = now.time().minute(),
                                             .second = now.time().second()},
                      .utc_ms = now.toMSecsSinceEpoch()};
}

}  // namespace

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
          // Until the archive is opened by the program, its place as the settings give it.
          .archive_location = [this] { return ArchiveLocation(settings_); },
      }),
      program_end_([this] { kvtint().CloseUnattended(); }, [this] { kvtint().SessionEnding(); }) {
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

Application::~Application() { program_.dialogue().EndReadout(ReadoutEnd::ProgramClosed); }

int Application::ExitStatus(int loop_status) const {
  if (loop_status != 0) return loop_status;
  return program_.startup().ClosedUnsaved() ? 1 : 0;
}

}  // namespace tempovik
