// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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
  // The simulator's log, which grows with every byte it receives and sends.
  QString LogPath() const { return directory_.filePath(QStringLiteral("sim.log")); }

  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(2000)) process_.kill();
    process_.waitForFinished(2000);
  }

  // The bytes received so far, joined, in the log's escaped form.
  std::string Received() const {
    std::string received;
    for (const std::string& bytes : Logged("rx")) received += bytes;
    return received;
  }

  // The bytes sent so far, one entry for each write of a reply or of a part of one that
  // the fault options cut, as they went out.
  std::vector<std::string> Sent() const {
    std::vector<std::string> sent;
    for (const std::string& bytes : Logged("tx")) sent.push_back(Unescaped(bytes));
    return sent;
  }

 private:
  // The escaped bytes of the log's lines of `direction` ("rx" or "tx").
  std::vector<std::string> Logged(const std::string& direction) const {
    std::ifstream log(LogPath().toStdString());
    std::string line;
    std::vector<std::string> logged;
    std::string marker = " ";
    marker.append(direction).append(" \"");
    while (std::getline(log, line)) {
      const auto at = line.find(marker);
      if (at == std::string::npos || line.back() != '"') continue;
      const auto start = at + marker.size();
      logged.push_back(line.substr(start, line.size() - 1 - start));
    }
    return logged;
  }

  // Undoes the log's escapes: \r, \n, \\, \" and \xHH.
  static std::string Unescaped(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\\' || i + 1 == text.size()) {
        bytes += text[i];
        continue;
      }
      const char code = text[++i];
      if (code == 'r') {
        bytes += '\r';
      } else if (code == 'n') {
        bytes += '\n';
      } else if (code == 'x' && i + 2 < text.size()) {
        bytes += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
      } else {
        bytes += code;
      }
    }
    return bytes;
  }

  QTemporaryDir directory_;
  QProcess process_;
  std::string device_path_;
};

}  // namespace tempovik::testing
