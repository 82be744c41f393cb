// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/warning_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "core/warnings/readout_warning_monitor.h"

namespace tempovik {
namespace {

// Passes warnings about loggers on to a journal, to the desktop's notification service over D-Bus,
// and to a configured hook program. OnReadoutWarnings puts a read-out's warnings into one
// notification, OnLoggerWarning takes a single warning that has no read-out, and both end in Send
// and RunHook. Those two start their work and return; the outcome arrives later through Qt
// signals, and until then the work is listed in pending_ or hooks_. WaitUntilDone waits on both
// lists, and the destructor kills the hooks that are left.
constexpr int kNotificationShownMs = -1;  // the service's own choice
// A hook that has not ended by then is stopped: a stuck mail command must not pile up.
constexpr int kHookTimeLimitMs = 60'000;

// Control characters from the logger's bytes never reach a terminal, a notification or an
// environment variable; the rest of Latin-1 comes through as it is.
QString PlainSerial(std::string_view serial_number) {
  QString text =
      QString::fromLatin1(serial_number.data(), static_cast<qsizetype>(serial_number.size()));
  for (QChar& c : text) {
    // Latin-1 maps each byte to one character, so this tests the bytes themselves: 0x0A and 0x9B
    // become a question mark, 0xE9 stays é.
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) c = QLatin1Char('?');
  }
  return text;
}

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The lab's name for the logger, for an environment variable: plain text on one line.
QString PlainName(const std::string& name) {
  QString text = Utf8(name);
  for (QChar& c : text) {
    // The test follows the UTF-8 decoding, so the byte 0x80 inside À (C3 80) is not mistaken for a
    // control character.
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) c = QLatin1Char('?');
  }
  return text;
}

QString LoggerNamed(const ReadoutWarnings& warnings) {
  return Utf8(LoggerCalled(warnings.serial_number, warnings.logger_name, warnings.device_path));
}

// What each kind says in a summary.
QString Headline(WarningKind kind) {
  // Without a default label, a compiler that checks enum switches can point out a new kind that
  // has no headline. A value outside the enumeration gives an empty string.
  switch (kind) {
    case WarningKind::MemoryFilling:
      return QStringLiteral("memory filling");
    case WarningKind::MemoryNearlyFull:
      return QStringLiteral("memory nearly full");
    case WarningKind::ClockOffset:
      return QStringLiteral("clock off");
    case WarningKind::ClockDrift:
      return QStringLiteral("clock drifting");
    case WarningKind::ReadoutInterrupted:
      return QStringLiteral("read-out interrupted");
    case WarningKind::LoggerSilent:
      return QStringLiteral("no answer");
    case WarningKind::LimitWarning:
      return QStringLiteral("limit warning");
    case WarningKind::LimitAlarm:
      return QStringLiteral("limit alarm");
    case WarningKind::CalibrationDueWithinThreeMonths:
      return QStringLiteral("calibration due within 3 months");
    case WarningKind::CalibrationDueWithinOneMonth:
      return QStringLiteral("calibration due within 1 month");
    case WarningKind::CalibrationOverdue:
      return QStringLiteral("calibration overdue");
  }
  return {};
}

}  // namespace

NotificationText NotificationFor(const ReadoutWarnings& warnings) {
  QStringList headlines;
  for (const ReadoutWarning& warning : warnings.warnings) headlines << Headline(warning.kind);
  NotificationText text;
  // A memory filling and a clock offset together read "<logger>: memory filling, clock off". The
  // summary is not escaped, since the notification specification allows markup only in the body.
  text.summary =
      LoggerNamed(warnings) + QStringLiteral(": ") + headlines.join(QStringLiteral(", "));
  QStringList lines;
  for (const ReadoutWarning& warning : warnings.warnings) lines << Utf8(warning.message);
  QString readout = warnings.readout_id ? QStringLiteral("Read-out %1").arg(*warnings.readout_id)
                                        : QStringLiteral("Read-out (not archived)");
  // Both values go in through one arg() call, which fills the places in a single pass, so a %2
  // inside the first value would not be replaced.
  readout += QStringLiteral(" of %1 on %2.")
                 .arg(QString::fromStdString(ToIsoMinutes(warnings.started.local))
                          .replace(QLatin1Char('T'), QLatin1Char(' ')),
                      QString::fromStdString(warnings.device_path));
  lines << readout;
  const bool alarm =
      std::any_of(warnings.warnings.begin(), warnings.warnings.end(),
                  [](const ReadoutWarning& w) { return w.kind == WarningKind::LimitAlarm; });
  if (alarm) {
    lines << QStringLiteral(
        "The alarm stays unacknowledged until somebody acknowledges it with a comment: "
        "Archive > Read-outs..., or tempovik-cli archive acknowledge.");
  }
  // The Notifications service may read the body as markup: what looks like a tag or an
  // entity is shown as the characters it is.
  text.body = lines.join(QLatin1Char('\n')).toHtmlEscaped();
  return text;
}

WarningNotifier::WarningNotifier(WarningHook hook, QDBusConnection bus, Journal journal)
    : hook_(std::move(hook)), bus_(std::move(bus)), journal_(std::move(journal)) {}

WarningNotifier::~WarningNotifier() {
  for (QProcess* process : hooks_) {
    // Disconnecting comes first: waitForFinished() can emit finished, whose handler would erase
    // from hooks_ while this loop walks it. Each hook may hold up the destructor for a second.
    process->disconnect();
    process->kill();
    process->waitForFinished(1000);
  }
}

void WarningNotifier::OnReadoutWarnings(const ReadoutWarnings& warnings) {
  // The journal gets every warning before a notification or hook is tried, so a failure there
  // loses none.
  for (const ReadoutWarning& warning : warnings.warnings) {
    journal_("warning: " + WarningLine(warnings, warning));
  }
  Notify(warnings);
  if (!hook_.program.empty()) {
    // Three warnings make one notification but three hook processes, which may run side by side.
    for (const ReadoutWarning& warning : warnings.warnings) RunHook(warnings, warning);
  }
}

void WarningNotifier::OnLoggerWarning(const LoggerWarning& warning) {
  const std::string logger = LoggerCalled(warning.serial_number, warning.logger_name, {});
  journal_("warning: " + logger + ": " + warning.warning.message);
  // The body is plain text escaped as a read-out's is.
  Send({Utf8(logger) + QStringLiteral(": ") + Headline(warning.warning.kind),
        Utf8(warning.warning.message).toHtmlEscaped()},
       warning.warning.kind == WarningKind::CalibrationOverdue);
  if (!hook_.program.empty()) {
    // No read-out and no device: their variables are empty.
    const ReadoutWarnings about{.serial_number = warning.serial_number,
                                .logger_name = warning.logger_name,
                                .device_path = {},
                                .started = {},
                                .readout_id = std::nullopt,
                                .warnings = {warning.warning}};
    // `about` ends with this block while the hook runs on, so RunHook has to copy whatever it uses
    // later.
    RunHook(about, warning.warning);
  }
}

void WarningNotifier::Notify(const ReadoutWarnings& warnings) {
  // One urgent warning raises the whole notification: a limit alarm beside a clock offset is
  // urgent, a clock offset alone is not.
  const bool urgent =
      std::any_of(warnings.warnings.begin(), warnings.warnings.end(), [](const ReadoutWarning& w) {
        return w.kind == WarningKind::LimitAlarm || w.kind == WarningKind::MemoryNearlyFull;
      });
  Send(NotificationFor(warnings), urgent);
}

void WarningNotifier::Send(const NotificationText& text, bool urgent) {
  if (!bus_.isConnected()) {
    // The flag is never cleared, so the journal says this once in the notifier's life however many
    // warnings follow.
    if (!said_no_bus_) {
      said_no_bus_ = true;
      journal_("no desktop notifications: no session bus (" +
               bus_.lastError().message().toStdString() + "); warnings go to this journal only");
    }
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  // The specification wants the urgency as a D-Bus byte, which uchar becomes; an int would be sent
  // as another type. 2 is critical, 1 is normal.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgent ? 2 : 1)));
  hints.insert(QStringLiteral("category"), QStringLiteral("device"));
  // Order and types must match the Notify signature: 0U, unsigned, means that no earlier
  // notification is replaced, and the empty list means no action buttons.
  call << QStringLiteral("Tempovik") << 0U << QStringLiteral("tempovik") << text.summary
       << text.body << QStringList() << hints << kNotificationShownMs;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  pending_.push_back(watcher);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    const QDBusPendingReply<quint32> reply = *watcher;
    if (reply.isError()) {
      journal_("desktop notification not shown: " + reply.error().message().toStdString());
    }
    // The watcher leaves the list before it is deleted, so WaitUntilDone finds no dead pointer
    // there. deleteLater is needed because this runs inside the watcher's own signal.
    pending_.erase(std::remove(pending_.begin(), pending_.end(), watcher), pending_.end());
    watcher->deleteLater();
  });
}

void WarningNotifier::RunHook(const ReadoutWarnings& warnings, const ReadoutWarning& warning) {
  auto* process = new QProcess(this);
  // The environment set below replaces the inherited one entirely, so it starts as a copy;
  // otherwise the hook would lose PATH and the like.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TEMPOVIK_WARNING"),
                     QString::fromLatin1(WarningKindName(warning.kind)));
  environment.insert(QStringLiteral("TEMPOVIK_SERIAL"), PlainSerial(warnings.serial_number));
  environment.insert(QStringLiteral("TEMPOVIK_LOGGER_NAME"), PlainName(warnings.logger_name));
  // A read-out that is not archived still sets the variable, to an empty value, which also hides
  // one inherited under the same name.
  environment.insert(QStringLiteral("TEMPOVIK_READOUT"),
                     warnings.readout_id ? QString::number(*warnings.readout_id) : QString());
  environment.insert(QStringLiteral("TEMPOVIK_DEVICE"),
                     QString::fromStdString(warnings.device_path));
  environment.insert(QStringLiteral("TEMPOVIK_MESSAGE"), Utf8(warning.message));
  process->setProcessEnvironment(environment);
  process->setProgram(Utf8(hook_.program));
  QStringList arguments;
  for (const std::string& argument : hook_.arguments) arguments << Utf8(argument);
  // Program and arguments are passed separately and no shell reads them, so spaces and quotes in
  // an argument arrive unchanged.
  process->setArguments(arguments);
  // The hook's own output goes where this program's goes, for the journal.
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  // A hook that reads its input meets the end of file at once instead of waiting for a terminal.
  process->setStandardInputFile(QProcess::nullDevice());
  hooks_.push_back(process);

  // The handlers run after this method has returned, when `warning` may be gone, so they capture
  // copies.
  const std::string name = hook_.program;
  const std::string kind(WarningKindName(warning.kind));
  // Runs once per process, from finished or from a failed start, which emits no finished.
  const auto forget = [this, process] {
    hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), process), hooks_.end());
    process->deleteLater();
  };
  connect(process, &QProcess::finished, this,
          [this, name, kind, forget](int exit_code, QProcess::ExitStatus status) {
            // A hook killed at the time limit ends here too, so the journal has two lines for it.
            if (status == QProcess::CrashExit) {
              journal_("warning hook " + name + " for " + kind + " ended abnormally");
            } else {
              journal_("warning hook " + name + " for " + kind + " exited with status " +
                       std::to_string(exit_code));
            }
            forget();
          });
  connect(process, &QProcess::errorOccurred, this,
          [this, process, name, forget](QProcess::ProcessError error) {
            // A crash is also reported by finished, so acting on it here would forget the process
            // twice.
            if (error != QProcess::FailedToStart) return;
            journal_("warning hook " + name +
                     " could not be started: " + process->errorString().toStdString());
            forget();
          });
  // With the process as its context, the timer does nothing once the process object is deleted.
  // The 60 s in the message has to follow kHookTimeLimitMs.
  QTimer::singleShot(kHookTimeLimitMs, process, [this, process, name] {
    journal_("warning hook " + name + " still running after 60 s: stopped");
    process->kill();
  });
  process->start();
}

bool WarningNotifier::WaitUntilDone(int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  // Both loops walk copies, because the handlers erase from the lists while the waiting goes on.
  for (QDBusPendingCallWatcher* watcher : std::vector(pending_)) {
    watcher->waitForFinished();
  }
  for (QProcess* process : std::vector(hooks_)) {
    // The hooks share one deadline: of 5000 ms, a first hook that takes 3000 leaves 2000 for the
    // next.
    if (!process->waitForFinished(static_cast<int>(deadline.remainingTime()))) return false;
  }
  return pending_.empty() || !deadline.hasExpired();
}

}  // namespace tempovik
