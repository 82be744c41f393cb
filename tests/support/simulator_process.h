#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <fstream>
#include <string>

namespace tempovik::testing {

// tempovik-sim run as a child process, logging to a file of its own, with `options` as
// given (add "--no-pacing" for a logger faster than the line). The device path is its
// first line of output; the log's "rx" lines hold every byte the tool sent, as the
// simulator printed them (CR as \r). `working_directory`, when given, is where the
// simulator looks for the files its options name.
class SimulatorProcess {
 public:
  explicit SimulatorProcess(QStringList options, const QString& working_directory = {}) {
    options << "--log" << LogPath();
    if (!working_directory.isEmpty()) process_.setWorkingDirectory(working_directory);
    process_.start(QStringLiteral(TEMPOVIK_SIM_PATH), options);
    if (!process_.waitForReadyRead(5000)) return;
    device_path_ = process_.readLine().trimmed().toStdString();
  }
  ~SimulatorProcess() { Stop(); }
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  const std::string& DevicePath() const { return device_path_; }
  bool Running() const { return process_.state() == QProcess::Running; }

  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(2000)) process_.kill();
    process_.waitForFinished(2000);
  }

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

}  // namespace tempovik::testing
