// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace tempovik::testing {

// An X server of its own (Xvfb), with a window manager (openbox) unless asked for none, so
// that a program under test gets the close request a user's click on the title bar sends.
// Tells nothing when one of them is missing or does not start: `Ready()` is then false.
class VirtualDisplay {
 public:
  enum class WindowManager { Openbox, None };

  explicit VirtualDisplay(WindowManager window_manager = WindowManager::Openbox) {
    // Xvfb picks a free display and writes its number on the descriptor given.
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    if (!server_.waitForStarted() || !server_.waitForReadyRead(kStartMs)) return;
    display_ = QStringLiteral(":") + QString::fromLatin1(server_.readLine().trimmed());
    if (window_manager == WindowManager::None) {
      ready_ = true;
      return;
    }

    window_manager_.setProcessEnvironment(Environment());
    // Openbox runs the start-up command once it manages the screen.
    window_manager_.start(QStringLiteral("openbox"),
                          {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                           QStringLiteral("echo managing")});
    if (!window_manager_.waitForStarted()) return;
    QByteArray said;
    while (!said.contains("managing\n") && window_manager_.waitForReadyRead(kStartMs)) {
      said += window_manager_.readAllStandardOutput();
    }
    ready_ = said.contains("managing\n");
  }

  ~VirtualDisplay() {
    for (QProcess* process : {&window_manager_, &server_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(kStartMs)) process->kill();
      process->waitForFinished();
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Ready() const { return ready_; }
  const QString& Name() const { return display_; }

  // The environment of a program that shows its windows here.
  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    return environment;
  }

  // Runs an X tool (xdotool, wmctrl, xprop) on this display; its standard output, or
  // nothing when it failed or did not end within `timeout_ms`.
  std::optional<QString> Run(const QString& tool, const QStringList& arguments,
                             int timeout_ms = kStartMs) const {
    const Finished finished = Execute(tool, arguments, timeout_ms);
    if (!finished.succeeded) return std::nullopt;
    return finished.out;
  }

  // The first window whose title matches `title_pattern`, once it is shown. xdotool's search
  // walks every window on the screen and stops with BadWindow when one is destroyed under it
  // (the box that just closed, a transient of the program's); the search then starts again,
  // within the same deadline.
  std::optional<QString> WaitForWindow(const QString& title_pattern) const {
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
      const Finished search =
          Execute(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--sync"),
                   QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title_pattern},
                  static_cast<int>(deadline.remainingTime()));
      if (search.succeeded) {
        if (search.out.isEmpty()) return std::nullopt;
        return search.out.section('\n', 0, 0);
      }
      if (!search.err.contains(QStringLiteral("BadWindow"))) return std::nullopt;
    }
    return std::nullopt;
  }

  // Asks the window manager to close the window, as the title bar's close button does.
  bool CloseWindow(const QString& window) const {
    return Run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), window})
        .has_value();
  }

  // Gives the window the focus and types `key` (e.g. "Return", "Escape") into it.
  bool Type(const QString& window, const QString& key) const {
    return Run(QStringLiteral("xdotool"),
               {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                QStringLiteral("key"), key})
        .has_value();
  }

  // Returns once the window is gone: xprop watches it until it is destroyed.
  bool WaitUntilGone(const QString& window) const {
    QProcess watch;
    watch.setProcessEnvironment(Environment());
    watch.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("-spy")});
    return watch.waitForFinished(kStartMs);
  }

 private:
  static constexpr int kStartMs = 20'000;

  struct Finished {
    bool succeeded = false;
    QString out;
    QString err;
  };

  Finished Execute(const QString& tool, const QStringList& arguments, int timeout_ms) const {
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(tool, arguments);
    if (!process.waitForFinished(timeout_ms)) {
      process.kill();
      process.waitForFinished();
      return {};
    }
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError())};
  }

  QProcess server_;
  QProcess window_manager_;
  QString display_;
  bool ready_ = false;
};

}  // namespace tempovik::testing
