#pragma once

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ports/port_driver.h"
#include "core/ports/serial_line.h"
#include "core/startup.h"
#include "qt/widgets/kvtint.h"

namespace tempovik::testing {

// Logs every port operation as one line ("open COM3", "close", "stop bits 1").
class LoggingPortDriver : public PortDriver {
 public:
  bool OpenPort() override {
    // The number shown is the enum's value plus one, so a value of 1 is logged as "open COM2".
    log.push_back("open COM" + std::to_string(static_cast<int>(port_) + 1));
    open_ = true;
    return true;
  }
  void ClosePort() override {
    // Closing a port that is not open leaves no line, so a "close" in the log has an "open" before
    // it.
    if (open_) log.push_back("close");
    open_ = false;
  }
  bool IsPortOpen() const override { return open_; }
  void SetComPort(TComPortNumber port) override {
    // A change of port is ignored while the port is open, so ComPort() keeps naming the port that
    // was opened.
    if (!open_) port_ = port;
  }
  TComPortNumber ComPort() const override { return port_; }
  void SetComPortStopBits(TComPortStopBits stop_bits) override {
    log.push_back(stop_bits == TComPortStopBits::sb1BITS ? "stop bits 1" : "stop bits 2");
  }
  TComPortStopBits ComPortStopBits() const override { return TComPortStopBits::sb2BITS; }
  std::string LastOpenError() const override { return {}; }

  std::vector<std::string> log;

 private:
  bool open_ = false;
  TComPortNumber port_ = TComPortNumber::pnCOM2;
};

// Keeps every byte sent, in order.
class CapturingLine : public SerialLine {
 public:
  std::int32_t SendBytes(const char* data, std::int32_t count) override {
    sent.append(data, static_cast<std::size_t>(count));
    return count;
  }
  std::string sent;
};

class MemorySettings : public SettingsFile {
 public:
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) override {
    // A test seeds a setting as values["section/key"]. A stored empty string is returned as it is;
    // the default stands in only for a missing key.
    const auto found = values.find(std::string(section) + "/" + std::string(key));
    return found == values.end() ? std::string(default_value) : found->second;
  }
  void WriteString(std::string_view section, std::string_view key,
                   std::string_view value) override {
    // A written value stays unseen by ReadString until Commit() copies it.
    pending[std::string(section) + "/" + std::string(key)] = std::string(value);
  }
  bool Commit() override {
    // A failed commit leaves values untouched and keeps pending, so a later commit that succeeds
    // still stores those writes.
    if (!commit_succeeds) return false;
    for (const auto& [key, value] : pending) values[key] = value;
    return true;
  }
  std::string FileName() const override { return "/cfg/KVT.INI"; }

  std::map<std::string, std::string> values;
  std::map<std::string, std::string> pending;
  bool commit_succeeds = true;
};

class AnyDirectory : public WorkingDirectory {
 public:
  bool Enter(std::string_view path) override {
    entered.emplace_back(path);
    return true;
  }
  bool CreateOneLevel(std::string_view) override { return true; }
  std::vector<std::string> entered;
};

// A window with fakes around it. The window is shown, so its start-up has run.
struct WindowBench {
  WindowBench() : window(Parts()) {
    window.show();
    QApplication::setActiveWindow(&window);
  }
  KvtintParts Parts() {
    return KvtintParts{
        .comm1 = driver,
        .line = line,
        .clock =
            [] {
              return LocalDateTime{2026, 12, 14, 7, 5};
            },
        .settings = settings,
        .directory = directory,
        .use_port_devices = [](const PortDevicePaths&) {},
        .default_directory = "/home/operator",
    };
  }
  template <typename Control>
  Control* Find(const char* name) {
    return window.findChild<Control*>(QLatin1StringView(name));
  }

  LoggingPortDriver driver;
  CapturingLine line;
  MemorySettings settings;
  AnyDirectory directory;
  // Declared last: the doubles exist before Parts() hands them over, and they are destroyed only
  // after the window.
  Tkvtint window;
};

// A full disk, played by a file size limit: the write fails part-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Once ignored, the
    // write fails with an error instead, so this comes before the limit is set.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit is lowered; with the hard limit unchanged, the destructor may raise it
    // again without privileges.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

// Runs `answer` on the next modal window of kind `Modal` (message box, dialog) as soon as it
// is open. Gives up after about ten seconds, so a box that never opens does not hold the test.
template <typename Modal = QWidget>
void AnswerNextModal(std::function<void(std::type_identity_t<Modal>&)> answer) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, answer = std::move(answer)] {
    // The cast gives null for a modal window of another kind as well, so such a window is left
    // alone and the polling goes on.
    auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
    if (modal == nullptr && ++*tries < 1000) return;
    // Stopped before the answer runs, because an answer that spins the event loop would otherwise
    // be called again by the next tick. The deletion is deferred since this lambda, which belongs
    // to the connection, is still running.
    poll->stop();
    poll->deleteLater();
    if (modal != nullptr) answer(*modal);
  });
  poll->start(10);
}

}  // namespace tempovik::testing
