// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "core/ports/readout_warning_ports.h"
#include "core/warnings/calibration_reminders.h"
#include "core/warnings/warning_settings.h"

class QDBusPendingCallWatcher;
class QProcess;

namespace tempovik {

// Takes each read-out's warnings to a person three ways: a desktop notification through the
// freedesktop Notifications service on the session bus, a line on the journal (standard
// error), and, when the settings name one, a hook command run directly, never through a
// shell, once per warning with the warning in its environment:
//
//   TEMPOVIK_WARNING  the kind: memory-filling, clock-offset, limit-alarm,
//                     calibration-overdue ...
//   TEMPOVIK_SERIAL   the logger's serial number
//   TEMPOVIK_LOGGER_NAME  the name the lab gave it in the archive, empty when none
//   TEMPOVIK_READOUT  the read-out's number in the archive, empty when not archived
//   TEMPOVIK_DEVICE   the serial device
//   TEMPOVIK_MESSAGE  what happened, in one or two sentences
//
// Nothing here waits: a notification that fails, or a hook that fails, hangs or cannot be
// started, is said on the journal and stops nothing. Without a session bus it goes on
// without notifications and says so once.
struct NotificationText;

class WarningNotifier : public QObject, public WarningListener, public LoggerWarningListener {
 public:
  using Journal = std::function<void(const std::string& line)>;

  WarningNotifier(WarningHook hook, QDBusConnection bus, Journal journal);
  ~WarningNotifier() override;

  void SetHook(WarningHook hook) { hook_ = std::move(hook); }
  void OnReadoutWarnings(const ReadoutWarnings& warnings) override;
  // A warning of the logger itself (a calibration falling due): the same three ways, with
  // TEMPOVIK_READOUT and TEMPOVIK_DEVICE empty.
  void OnLoggerWarning(const LoggerWarning& warning) override;

  // Waits up to `timeout_ms` for the notifications sent and the hooks started, for a
  // program about to end; true when all of them are done.
  bool WaitUntilDone(int timeout_ms);

 private:
  void Notify(const ReadoutWarnings& warnings);
  void Send(const NotificationText& text, bool urgent);
  void RunHook(const ReadoutWarnings& warnings, const ReadoutWarning& warning);

  WarningHook hook_;
  QDBusConnection bus_;
  Journal journal_;
  bool said_no_bus_ = false;
  std::vector<QDBusPendingCallWatcher*> pending_;
  std::vector<QProcess*> hooks_;
};

// The notification's summary and body for a read-out's warnings. The body is plain text
// escaped for a service that reads markup.
struct NotificationText {
  QString summary;
  QString body;
};
NotificationText NotificationFor(const ReadoutWarnings& warnings);

}  // namespace tempovik
