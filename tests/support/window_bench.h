// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/window_program.h"
#include "qt/widgets/kvtint.h"
#include "tests/support/recording_fakes.h"

namespace tempovik::testing {

// The window program on recording fakes, shown, so its start-up has run. The driver, the
// line and the directory log apart, so that a test reads each on its own.
struct WindowBench {
  WindowBench() {
    directory.existing.insert("/home/operator");
    program.window().show();
    QApplication::setActiveWindow(&program.window());
  }
  template <typename Control>
  Control* Find(const char* name) {
    return program.window().findChild<Control*>(QLatin1StringView(name));
  }

  Log driver_log;
  Log line_log;
  Log directory_log;
  FakePortDriver driver{driver_log};
  RecordingLine line{line_log};
  MemorySettingsFile settings;
  FakeDirectory directory{directory_log};
  Log log_lines;  // what the program logs
  // The serial devices the system lists, as a test plugs and unplugs them.
  std::vector<SerialPortEntry> serial_ports;
  std::string archive_location = "/home/operator/.local/share/tempovik/archive.sqlite";
  WindowProgram program{WindowProgramParts{
      .driver = driver,
      .line = line,
      .settings = settings,
      .directory = directory,
      .clock =
          [] {
            return ComputerTime{.local = {2026, 12, 14, 7, 5, 0}, .utc_ms = 0};
          },
      .use_port_devices = [](const PortDevicePaths&) {},
      .default_directory = "/home/operator",
      .log = [this](std::string_view logged) { log_lines.emplace_back(logged); },
      .first_start = false,
      .list_serial_ports = [this] { return serial_ports; },
      .archive_location = [this] { return archive_location; },
  }};
  Tkvtint& window = program.window();
};

// Runs `answer` on the next modal window of kind `Modal` (message box, dialog) as soon as it
// is open. Gives up after about ten seconds, so a box that never opens does not hold the test.
template <typename Modal = QWidget>
void AnswerNextModal(std::function<void(std::type_identity_t<Modal>&)> answer) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, answer = std::move(answer)] {
    auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
    if (modal == nullptr && ++*tries < 1000) return;
    poll->stop();
    poll->deleteLater();
    if (modal != nullptr) answer(*modal);
  });
  poll->start(10);
}

}  // namespace tempovik::testing
