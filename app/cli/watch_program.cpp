// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/watch_program.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <optional>

#include "app/cli/calibration_watch.h"
#include "core/archive/archive_settings.h"
#include "core/cli/command_line.h"
#include "core/cli/console_text.h"
#include "core/cli/output_template.h"
#include "core/cli/run_result.h"
#include "core/cli/udev_rule.h"
#include "core/records/logger_overview.h"
#include "core/warnings/warning_settings.h"
#include "qt/repeating_signal.h"
#include "qt/serial_device_facts.h"
#include "qt/signal_pipe.h"
#include "qt/sql_archive.h"
#include "qt/warning_notifier.h"

namespace tempovik {
namespace {

// Keeps the watched devices and runs this same program once for each read-out. A change in the
// folder leads to Rescan, which compares the links with present_ and starts or ends read-outs; the
// end of a process leads to Finished, which tries again, looks at calibrations or leaves the
// device until it is plugged in anew. The handlers run in turn on one event loop, so the shared
// state needs no lock. A device that vanishes mid read-out moves from present_ to ending_, and
// once stopping_ is set the loop ends when no read-out is left.
void Say(const std::string& line) {
  const std::string text = std::string(kCliProgramName) + " watch: " + PrintableText(line) + "\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.data(), text.size());
}

std::string Hex4(std::uint16_t value) {
  char text[8];
  // Padded to four lower-case digits: 1027 gives "0403".
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// The adapter's VID:PID behind a by-id link, when it is a USB adapter's.
std::optional<UsbIds> UsbIdsOf(const QString& device_path) {
  const UdevRuleDevice device = UdevRuleDeviceAt(device_path.toStdString());
  if (!device.usb) return std::nullopt;
  return UsbIds{Hex4(device.usb->vendor_id), Hex4(device.usb->product_id)};
}

// One watched device that is present, and its read-out process while one runs.
struct Present {
  QString link;  // the path in the by-id folder
  // Null before the first try and again from Finished until the next try starts.
  std::unique_ptr<QProcess> reading;
  // Set once when the device appears, so all its tries share one deadline.
  QDeadlineTimer retry_until;
  // The running try leaves its silence unsaid, for a later try to say.
  bool retried = false;
  // Taken just before the process starts; bounds which read-outs the calibration check looks at
  // afterwards.
  std::int64_t try_started_utc_ms = 0;
  // Destroying the timer cancels the waiting try.
  std::unique_ptr<QTimer> retry;
  // Output after the last newline, kept until the rest of its line arrives.
  QByteArray unfinished_line;
};

class Watcher {
 public:
  Watcher(const WatchRequest& request, IniSettingsFile& settings)
      : request_(request),
        settings_(settings),
        folder_(QString::fromStdString(request.by_id_folder)),
        notifier_(WarningHook{}, QDBusConnection::sessionBus(),
                  [this](const std::string& line) {
                    // --quiet leaves the warnings to the desktop and the hook, as read does.
                    if (!request_.quiet) Say(line);
                  }),
        calibrations_(notifier_, [](const std::string& line) { Say(line); }) {
    ReadSettings();
    QObject::connect(&folder_watch_, &QFileSystemWatcher::directoryChanged, &folder_watch_,
                     [this] { Rescan(); });
  }

  int Run() {
    SignalPipe stop_signals({SIGINT, SIGTERM}, [this](int) { Stop(); });
    RepeatingSignal reload(SIGHUP, [this] {
      Say("SIGHUP: reading the settings anew");
      ReadSettings();
      // A device whose entry has left the settings counts as vanished here, which ends its
      // read-out; one newly named is read without being plugged in again.
      Rescan();
    });
    if (watched_.empty()) {
      Say("no devices to watch: name them with --device, or as Device1, Device2 ... in [" +
          std::string(kAutomaticReadoutSection) + "] of " + settings_.FileName());
      return ExitCode(RunResult{.end = RunEnd::UsageError, .signal_number = 0, .records = 0});
    }
    if (!request_.quiet) {
      Say("watching " + folder_.toStdString() + " for " + Joined(watched_) + "; records go to " +
          OutputTemplate().toStdString());
    }
    calibrations_.CheckAll();
    // The folder watch reports changes only, so devices already plugged in are found by this first
    // scan, which also sets the watch up.
    Rescan();
    loop_.exec();
    // A notification or hook still under way is given a moment, as read gives its own.
    constexpr int kNotifierGraceMs = 5000;
    notifier_.WaitUntilDone(kNotifierGraceMs);
    return 0;
  }

 private:
  static std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
  }

  void ReadSettings() {
    settings_.Open();
    watch_ = ReadWatchSettings(settings_);
    // Built afresh from the command line's devices, so that a reload replaces the settings'
    // entries and does not add to them.
    watched_ = request_.devices;
    watched_.insert(watched_.end(), watch_.devices.begin(), watch_.devices.end());
    if (auto problem = OutputTemplateProblem(watch_.file_template)) {
      Say(*problem + "; using {serial}-{date}-{time}.csv");
      watch_.file_template = WatchSettings{}.file_template;
    }
    notifier_.SetHook(ReadWarningSettings(settings_).hook);
    if (request_.archive) {
      calibrations_.UseSettings(ReadArchiveSettings(settings_, SqlArchive::DefaultFile()),
                                ReadLoggerOverviewSettings(settings_));
    }
  }

  QString OutputTemplate() const {
    QString folder = QString::fromStdString(watch_.folder);
    if (folder.isEmpty()) {
      folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
               QStringLiteral("/Tempovik read-outs");
    }
    // filePath() returns an absolute template unchanged, and then the folder has no part in it.
    return QDir(folder).filePath(QString::fromStdString(watch_.file_template));
  }

  // inotify on the folder, or, while it does not exist (no USB serial device has been
  // plugged in since boot), on the nearest folder above it that does.
  void WatchFolder() {
    // With neither /dev/serial nor /dev/serial/by-id present this climbs to /dev. When /dev/serial
    // is made, the change calls Rescan, which comes back here and moves the watch one step down.
    QString watched = folder_;
    while (!QFileInfo(watched).isDir() && watched != QStringLiteral("/")) {
      watched = QFileInfo(watched).path();
    }
    const QStringList now = folder_watch_.directories();
    // Qt drops a deleted folder from directories() by itself, so the list is then empty and the
    // watch is set again further up.
    if (now.size() == 1 && now.front() == watched) return;
    if (!now.isEmpty()) folder_watch_.removePaths(now);
    if (!folder_watch_.addPath(watched)) Say("cannot watch " + watched.toStdString());
  }

  void Rescan() {
    if (stopping_) return;
    // Before the listing, so that a link made in between is either listed or reported as a change.
    WatchFolder();
    const QDir folder(folder_);
    std::map<QString, bool> seen;
    for (const QString& name :
         folder.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
      const QString link = folder.filePath(name);
      if (!Watched(name, link)) continue;
      seen[name] = true;
      if (present_.count(name) == 0) Appeared(name, link);
    }
    for (auto it = present_.begin(); it != present_.end();) {
      if (seen.count(it->first) == 0) {
        // Moved out before the erase, since Vanished may have to keep the device alive beyond its
        // entry here.
        Vanished(it->first, std::move(it->second));
        it = present_.erase(it);
      } else {
        ++it;
      }
    }
  }

  bool Watched(const QString& name, const QString& link) const {
    std::optional<UsbIds> usb;
    // Kept apart from `usb`, where nullopt is also a valid answer. The look-up is made at most
    // once a link, and only when an entry with a colon calls for it.
    bool usb_looked_up = false;
    for (const std::string& entry : watched_) {
      if (entry.find(':') != std::string::npos && !usb_looked_up) {
        usb = UsbIdsOf(link);
        usb_looked_up = true;
      }
      if (WatchedDeviceMatches(entry, name.toStdString(), usb)) return true;
    }
    return false;
  }

  void Appeared(const QString& name, const QString& link) {
    auto present = std::make_unique<Present>();
    present->link = link;
    present->retry_until = QDeadlineTimer(watch_.retry_for_seconds * 1000);
    // The object stays at its address when its unique_ptr moves into the map and later to ending_,
    // so the process's handlers can hold this reference.
    Present& device = *present;
    present_[name] = std::move(present);
    if (!request_.quiet) Say(name.toStdString() + " appeared");
    StartReadout(name, device);
  }

  // `device` leaves the present ones; a read-out still running is ended as `read` ends on
  // SIGTERM, its records kept and archived, and says when it is over.
  void Vanished(const QString& name, std::unique_ptr<Present> device) {
    device->retry.reset();
    if (device->reading && device->reading->state() != QProcess::NotRunning) {
      Say(name.toStdString() +
          " vanished during its read-out: the read-out ends, keeping what was read");
      // Only asks the process to end and returns at once; the device must live on in ending_
      // because the handlers for its last output and its end still use it.
      device->reading->terminate();
      ending_.push_back(std::move(device));
    } else if (!request_.quiet) {
      Say(name.toStdString() + " vanished");
    }
  }

  QStringList ReadArguments(const Present& device) const {
    QStringList arguments = {QStringLiteral("read"),
                             QStringLiteral("--port"),
                             device.link,
                             QStringLiteral("--output-template"),
                             OutputTemplate(),
                             QStringLiteral("--format"),
                             QString::fromLatin1(FormatName(watch_.format))};
    arguments += request_.read_options;
    return arguments;
  }

  void StartReadout(const QString& name, Present& device) {
    device.reading = std::make_unique<QProcess>();
    QProcess& process = *device.reading;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(ReadArguments(device));
    // Standard output and error come as one stream, so Relay sees both through readAll().
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Nobody answers a question here: a read from the null device meets its end at once, where the
    // watcher's own terminal would keep it waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The watcher's own environment may carry the variable; it must be set only for a try marked
    // below.
    environment.remove(QString::fromLatin1(kRetriedVariable));
    // A silent logger is tried again while a try still fits before the deadline.
    device.retried = device.retry_until.remainingTime() > watch_.retry_seconds * 1000;
    device.try_started_utc_ms = QDateTime::currentMSecsSinceEpoch();
    // With 60 s of retrying and 10 s between tries, a try begun 45 s after the device appeared has
    // 15 s left and is marked; one begun at 52 s has 8 s left and is not.
    if (device.retried) {
      environment.insert(QString::fromLatin1(kRetriedVariable), QStringLiteral("1"));
    }
    process.setProcessEnvironment(environment);
    // Its own process group: a Ctrl-C at the terminal reaches the watcher alone, which
    // passes it on once; a second signal would end the read-out at once.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    QObject::connect(&process, &QProcess::readyRead, &process,
                     [this, name, &device] { Relay(name, device, false); });
    QObject::connect(&process, &QProcess::finished, &process,
                     [this, name, &device](int exit_code, QProcess::ExitStatus) {
                       // First the rest of the output, since Finished takes the process away and
                       // Relay then has nothing to read from.
                       Relay(name, device, true);
                       Finished(name, device, exit_code);
                     });
    process.start();
  }

  // The read-out's own lines, each said as this program's with the device's name, so that
  // two read-outs at once stay apart line by line.
  void Relay(const QString& name, Present& device, bool flush) {
    if (!device.reading) return;
    // A chunk may end anywhere: "ab\ncd" says "ab" and keeps "cd" until its newline comes, or
    // until the flush at the end of the process.
    device.unfinished_line += device.reading->readAll();
    qsizetype end = 0;
    while ((end = device.unfinished_line.indexOf('\n')) >= 0) {
      const QByteArray line = device.unfinished_line.left(end);
      device.unfinished_line.remove(0, end + 1);
      SayFrom(name, line);
    }
    if (flush && !device.unfinished_line.isEmpty()) {
      SayFrom(name, device.unfinished_line);
      device.unfinished_line.clear();
    }
  }

  void SayFrom(const QString& name, QByteArray line) {
    // The progress line's carriage returns leave only its last state.
    const qsizetype cr = line.lastIndexOf('\r');
    // "10%\r50%" leaves "50%". A line that ends in a carriage return leaves nothing and is not
    // said.
    if (cr >= 0) line = line.mid(cr + 1);
    if (line.isEmpty()) return;
    const std::string text = name.toStdString() + ": " + line.toStdString() + "\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.data(), text.size());
  }

  void Finished(const QString& name, Present& device, int exit_code) {
    // This runs inside the process's own finished signal, so deleting it here would destroy the
    // sender while it is still emitting. The null pointer also takes it out of the count in
    // Reading().
    device.reading.release()->deleteLater();
    // Copied because the erase below destroys `device`; after it, the paths for a vanished device
    // must not touch `device` again.
    const std::int64_t try_started_utc_ms = device.try_started_utc_ms;
    // Compared by address, as the same name may already be back in present_ with a new device.
    const auto ended = std::find_if(ending_.begin(), ending_.end(),
                                    [&device](const auto& e) { return e.get() == &device; });
    const bool vanished = ended != ending_.end();
    if (vanished) {
      Say(name.toStdString() + ": read-out ended (exit status " + std::to_string(exit_code) + ")");
      ending_.erase(ended);  // `device` with it
    }
    if (stopping_) {
      // Stop left the loop running for the read-outs under way; the last one to end quits it.
      if (Reading() == 0) loop_.quit();
      return;
    }
    if (vanished) {
      // What was read before the device vanished may still have been archived, so the calibrations
      // are checked here too, but no further try is made.
      calibrations_.CheckReadSince(try_started_utc_ms);
      return;
    }
    const int silent =
        ExitCode(RunResult{.end = RunEnd::LoggerSilent, .signal_number = 0, .records = 0});
    const int busy = ExitCode(RunResult{.end = RunEnd::PortBusy, .signal_number = 0, .records = 0});
    // A try that left its silence unsaid is always followed by one more, however slowly it
    // ended: the last try is the one that tells a person.
    if ((exit_code == silent || exit_code == busy) &&
        (!device.retry_until.hasExpired() || device.retried)) {
      if (!request_.quiet) {
        Say(name.toStdString() + ": trying again in " + std::to_string(watch_.retry_seconds) +
            " s");
      }
      device.retry = std::make_unique<QTimer>();
      device.retry->setSingleShot(true);
      // Looks the device up by name when the time has come and holds no reference to it.
      QObject::connect(device.retry.get(), &QTimer::timeout, device.retry.get(), [this, name] {
        const auto found = present_.find(name);
        if (found != present_.end() && !stopping_) StartReadout(name, *found->second);
      });
      device.retry->start(static_cast<int>(watch_.retry_seconds * 1000));
      return;
    }
    // The entry stays in present_, so Rescan does not start another read-out until the link has
    // gone and come back.
    if (!request_.quiet) {
      Say(name.toStdString() + ": read-out over (exit status " + std::to_string(exit_code) +
          "); waiting for the device to appear again");
    }
    calibrations_.CheckReadSince(try_started_utc_ms);
  }

  int Reading() const {
    // Those in ending_ count without a look at their state, since Finished removes each when its
    // process ends.
    int count = static_cast<int>(ending_.size());
    for (const auto& [name, device] : present_) {
      if (device->reading && device->reading->state() != QProcess::NotRunning) ++count;
    }
    return count;
  }

  void Stop() {
    if (stopping_) return;
    stopping_ = true;
    if (!request_.quiet) Say("stopping");
    // Read-outs in ending_ were told to end when their devices vanished. A second signal would cut
    // them short, so only the present ones are told here.
    for (auto& [name, device] : present_) {
      device->retry.reset();
      if (device->reading && device->reading->state() != QProcess::NotRunning) {
        device->reading->terminate();
      }
    }
    // With nothing running no Finished will follow to quit the loop, so it is done here.
    if (Reading() == 0) loop_.quit();
  }

  // Held by reference, as are the settings: both must outlive the watcher, which RunWatch ensures
  // by running it to its end.
  const WatchRequest& request_;
  IniSettingsFile& settings_;
  QString folder_;
  WatchSettings watch_;
  std::vector<std::string> watched_;
  // Declared before calibrations_, which is constructed with it; members are built in this order.
  WarningNotifier notifier_;
  CalibrationWatch calibrations_;
  QFileSystemWatcher folder_watch_;
  // Keyed by the link's name in the folder; an entry lasts while the link is there and watched,
  // whether or not a read-out runs.
  std::map<QString, std::unique_ptr<Present>> present_;
  // Read-outs of devices that vanished, until they have ended.
  std::vector<std::unique_ptr<Present>> ending_;
  QEventLoop loop_;
  // Set once and never cleared: from then on Rescan does nothing and no further try starts.
  bool stopping_ = false;
};

}  // namespace

int RunWatch(const WatchRequest& request, IniSettingsFile& settings) {
  Watcher watcher(request, settings);
  return watcher.Run();
}

}  // namespace tempovik
