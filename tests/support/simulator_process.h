#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <fstream>
#include <string>

namespace tempovik::serial_testing {

// tempovik-sim run as a child process, unpaced and logging to a file of its own. The
// device path is its first line of output; the log's "rx" lines hold every byte the tool
// sent, as the simulator printed them (CR as \r).
class SimulatorProcess {
 public:
  explicit SimulatorProcess(QStringList options) {
    options << "--no-pacing"
            << "--log" << LogPath();
    process_.start(QStringLiteral(TEMPOVIK_SIM_PATH), options);
    if (!process_.waitForReadyRead(5000)) return;
    device_path_ = process_.readLine().trimmed().toStdString();
  }
  ~SimulatorProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(2000)) process_.kill();
    process_.waitForFinished(2000);
  }
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  const std::string& DevicePath() const { return device_path_; }
  bool Running() const { return process_.state() == QProcess::Running; }

  // The bytes received so far, joined, in the log's escaped form.
  std::string Received() const {
    std::ifstream log(LogPath().toStdString());
    std::string line;
    std::string received;
    const std::string marker = " rx \"";
    while (std::getline(log, line)) {
      const auto at = line.find(marker);
      if (at == std::string::npos || line.back() != '"') continue;
      const auto start = at + marker.size();
      received += line.substr(start, line.size() - 1 - start);
    }
    return received;
  }

 private:
  QString LogPath() const { return directory_.filePath(QStringLiteral("sim.log")); }

  QTemporaryDir directory_;
  QProcess process_;
  std::string device_path_;
};

}  // namespace tempovik::serial_testing
