#include "app/application.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTime>

namespace tempovik {
namespace {

LocalDateTime ReadLocalClock() {
  const QDateTime now = QDateTime::currentDateTime();
  return LocalDateTime{.year = now.date().year(),
                       .month = now.date().month(),
                       .day = now.date().day(),
                       .hour = now.time().hour(),
                       .minute = now.time().minute()};
}

}  // namespace

Application::Application()
    : settings_(IniSettingsFile::DefaultPath()),
      directory_(QDir::currentPath()),
      kvtint_(KvtintParts{
          .comm1 = comm1_,
          .line = comm1_,
          .clock = ReadLocalClock,
          .settings = settings_,
          .directory = directory_,
          .use_port_devices =
              [this](const PortDevicePaths& paths) { comm1_.SetDevicePaths(paths); },
          // The home directory stands for the drive root as the default working directory.
          .default_directory = QDir::homePath().toStdString(),
      }) {
  comm1_.OnReceiveData = [this](const char* data, std::int32_t size) {
    kvtint_.Comm1Rx(data, size);
  };
  comm1_.OnConnectionLost = [this](std::string_view reason) { kvtint_.ConnectionLost(reason); };
}

}  // namespace tempovik
