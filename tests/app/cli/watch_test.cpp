// SPDX-License-Identifier: GPL-3.0-or-later
// tempovik-cli watch end to end: the built program watches a temporary folder that stands for
// /dev/serial/by-id, tempovik-sim makes its link there, and the desktop notifications go to
// a private session bus whose Notifications service is this test.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qt/sql_archive.h"
#include "tests/support/session_bus.h"
#include "tests/support/simulator_process.h"

namespace tempovik {
namespace {

// Runs the built watch program against simulated loggers and checks its journal, its archive, the
// files it writes and its desktop notifications. A test writes the settings, starts the watcher
// and then a logger whose link appears in the watched folder. What the watcher prints gathers in
// said_ and notifications gather in service_; both wake waiter_, which then tries the awaited
// condition again. Settings have to be written before StartWatch, or be followed by SIGHUP, since
// the watcher reads them at those moments. SetUp puts the folders and the private bus into the
// environment, which every program started later inherits.
constexpr int kReadoutTimeoutMs = 60'000;

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_FALSE(bus_.Address().isEmpty()) << "dbus-daemon did not start";
    // The service is on the bus before any watcher starts, so the first notification already finds
    // a receiver.
    ASSERT_TRUE(service_.Register(bus_.Connect(QStringLiteral("desktop"))));
    service_.on_received = [this] { waiter_.Wake(); };
    for (const char* folder : {"config/tempovik", "data", "by-id", "out"}) {
      ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
    }
    // Set on the test process itself, because a QProcess given no environment of its own passes
    // this one on. That covers the watcher, RunCli and whatever the watcher starts. The next
    // test's SetUp overwrites the values.
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.Address().toUtf8());
  }

  void TearDown() override {
    if (watch_.state() != QProcess::NotRunning) {
      // Asks with SIGTERM first, so that the watcher can end a running read-out itself; one still
      // alive after 20 seconds is killed when watch_ is destroyed.
      watch_.terminate();
      watch_.waitForFinished(20'000);
    }
  }

  // Replaces the whole file. `more` continues the section [Automatic read-out], so keys such as
  // Device1 belong to it until `more` opens a section of its own, as the tests with a hook do with
  // [Warnings].
  void WriteSettings(const QByteArray& more = {}) {
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Automatic read-out]\nFolder=" + dir_.filePath("out").toUtf8() +
               "\nTemplate={serial}-{readout}.csv\nRetrySeconds=1\n" + more);
  }
  QString SettingsPath() const { return dir_.filePath("config/tempovik/KVT.INI"); }
  QString Link(const QString& name) const { return dir_.filePath("by-id/" + name); }
  QString Out(const QString& name) const { return dir_.filePath("out/" + name); }

  void StartWatch(const QStringList& options) {
    // Connected before the start, so nothing the watcher says early is missed.
    QObject::connect(&watch_, &QProcess::readyReadStandardError, &watch_, [this] {
      said_ += watch_.readAllStandardError();
      waiter_.Wake();
    });
    // Without this, a test waiting for the watcher to end would not be woken by its end.
    QObject::connect(&watch_, &QProcess::finished, &watch_, [this] { waiter_.Wake(); });
    watch_.start(
        QStringLiteral(TEMPOVIK_CLI),
        QStringList{"watch", "--by-id-folder", dir_.filePath("by-id"), "--fast"} + options);
    // Returning only after this line means that a logger started next appears under a watcher
    // already at work.
    ASSERT_TRUE(WaitToSay("watching "));
  }

  // The watcher's journal has said `text` `times` times.
  bool WaitToSay(const QByteArray& text, int times = 1) {
    // Counts everything said since the start, as said_ is never emptied. To wait for a second
    // occurrence, pass 2; with 1 the first one would satisfy the wait at once.
    const bool said =
        waiter_.WaitUntil([&] { return said_.count(text) >= times; }, kReadoutTimeoutMs);
    EXPECT_TRUE(said) << "never said \"" << text.toStdString() << "\":\n" << said_.toStdString();
    return said;
  }

  std::unique_ptr<testing::SimulatorProcess> StartLogger(const QString& name,
                                                         const QStringList& options) {
    // The link is what the watcher sees as an adapter being plugged in, so `name` must match a
    // Device entry or a --device option. The caller holds the simulator for as long as the logger
    // should exist.
    auto logger = std::make_unique<testing::SimulatorProcess>(
        QStringList{"--link", Link(name), "--no-pacing"} + options, dir_.path());
    EXPECT_FALSE(logger->DevicePath().empty()) << "tempovik-sim did not start";
    return logger;
  }

  // tempovik-cli run to its end with `arguments`, in this test's settings and archive.
  void RunCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(TEMPOVIK_CLI), arguments);
    ASSERT_TRUE(cli.waitForFinished(kReadoutTimeoutMs));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  }

  std::unique_ptr<SqlArchive> Archive() {
    ArchiveSettings settings;
    // Follows from XDG_DATA_HOME in SetUp. Opened for reading only, as the watcher may still be
    // running.
    settings.file = dir_.filePath("data/tempovik/archive.sqlite").toStdString();
    auto opened = SqlArchive::OpenForReading(settings);
    EXPECT_TRUE(opened.ok()) << opened.error();
    // Null when it could not be opened, so callers assert on the result before using it.
    return opened.ok() ? std::move(opened).value() : nullptr;
  }

  // Gives every warning kept for the read-out, so comparing with a list of one also proves that
  // there was no other.
  std::vector<WarningKind> WarningKinds(SqlArchive& archive, ReadoutId readout) {
    std::vector<WarningKind> kinds;
    auto warnings = archive.WarningsOf(readout);
    EXPECT_TRUE(warnings.ok()) << warnings.error();
    if (warnings.ok()) {
      for (const ReadoutWarning& warning : warnings.value()) kinds.push_back(warning.kind);
    }
    return kinds;
  }

  // Declared first and therefore removed last, after the programs that use its folders are gone.
  QTemporaryDir dir_;
  testing::PrivateSessionBus bus_;
  testing::NotificationsService service_;
  testing::EventWaiter waiter_;
  QProcess watch_;
  QByteArray said_;
};

TEST_F(WatchTest, ALoggerThatAppearsIsArchivedWrittenUnderTheTemplateAndItsMemoryNotified) {
  WriteSettings("Device1=usb-sim-417\n");
  // The notification names the logger as the lab knows it, as plain text.
  RunCli({"archive", "logger", "417", "--name", "Fridge <2>"});
  StartWatch({});
  // 410 of 500 records are 82 %, enough for the warning about memory. No serial number is given,
  // and the simulator then answers as 417.
  const auto logger = StartLogger("usb-sim-417", {"--records", "410", "--memory", "500"});
  ASSERT_TRUE(WaitToSay("read-out over (exit status 0)"));

  QFile written(Out("417-1.csv"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << said_.toStdString();
  EXPECT_EQ(written.readAll().count('\n'), 411);  // the header and every record
  auto archive = Archive();
  ASSERT_TRUE(archive);
  const auto readouts = archive->ListReadouts({});
  ASSERT_TRUE(readouts.ok());
  ASSERT_EQ(readouts.value().size(), 1U);
  EXPECT_EQ(readouts.value().front().records, 410);
  EXPECT_EQ(readouts.value().front().state, ReadoutState::Complete);
  EXPECT_EQ(WarningKinds(*archive, 1), std::vector{WarningKind::MemoryFilling});

  // The notification comes over the bus and the journal over a pipe, so having read one does not
  // mean the other has arrived.
  ASSERT_TRUE(waiter_.WaitUntil([&] { return !service_.received.empty(); }));
  EXPECT_EQ(service_.received.front().summary, "Logger 417 (Fridge <2>): memory filling");
  EXPECT_TRUE(service_.received.front().body.startsWith(
      "Memory 82 % full (410 of 500 records): clear it soon.\nRead-out 1 of "))
      << service_.received.front().body.toStdString();
  EXPECT_TRUE(service_.received.front().body.endsWith(" on " + Link("usb-sim-417") + "."));
}

TEST_F(WatchTest, ALinkRemovedMidReadoutEndsItInterruptedWithTheRecordsKept) {
  WriteSettings("Device1=usb-sim-417\n");
  StartWatch({});
  // Reply 13 is the 11th record: its first bytes come, the rest only after a minute.
  const auto logger = StartLogger("usb-sim-417", {"--records", "40", "--cut", "13:5:60000"});
  // The watcher has nothing to say while the reply hangs, so the simulator's log has to do the
  // waking for the wait below.
  QFileSystemWatcher log({logger->LogPath()});
  QObject::connect(&log, &QFileSystemWatcher::fileChanged, &log, [this] { waiter_.Wake(); });
  // Two replies come before the records, so reply 13 carries record 11, and 10 records have come
  // whole by then.
  ASSERT_TRUE(waiter_.WaitUntil([&] { return logger->Sent().size() >= 13; }, kReadoutTimeoutMs));

  // Stands for pulling the plug: only the link goes, while the simulator itself keeps running.
  ASSERT_TRUE(QFile::remove(Link("usb-sim-417")));
  // 143 is 128 + 15, the customary exit status for an end by SIGTERM.
  ASSERT_TRUE(WaitToSay("usb-sim-417: read-out ended (exit status 143)"));
  auto archive = Archive();
  ASSERT_TRUE(archive);
  const auto readouts = archive->ListReadouts({});
  ASSERT_TRUE(readouts.ok());
  ASSERT_EQ(readouts.value().size(), 1U);
  EXPECT_EQ(readouts.value().front().state, ReadoutState::Interrupted);
  EXPECT_EQ(readouts.value().front().records, 10);
  EXPECT_EQ(WarningKinds(*archive, 1), std::vector{WarningKind::ReadoutInterrupted})
      << said_.toStdString();
  QFile written(Out("417-1.csv"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // The header and the 10 whole records; the eleventh, cut short, is not written.
  EXPECT_EQ(written.readAll().count('\n'), 11);
  // Losing one adapter ends its read-out, not the watcher.
  EXPECT_EQ(watch_.state(), QProcess::Running);
}

TEST_F(WatchTest, TwoAdaptersAreReadOutEachIntoItsOwnFile) {
  WriteSettings("Device1=usb-sim-501\n");
  // One adapter comes from the settings and the other from the command line; both must be watched.
  StartWatch({"--device", "usb-sim-502"});
  const auto first = StartLogger("usb-sim-501", {"--serial", "501", "--records", "30"});
  const auto second = StartLogger("usb-sim-502", {"--serial", "502", "--records", "30"});
  // Either may finish first, so the test waits for two endings and not for a particular one.
  ASSERT_TRUE(WaitToSay("read-out over (exit status 0)", 2));
  for (const QString serial : {"501", "502"}) {
    // Which of the two gets the lower read-out number is not fixed, so the number in the file name
    // is left open.
    const QStringList files = QDir(Out("")).entryList({serial + "-*.csv"}, QDir::Files);
    EXPECT_EQ(files.size(), 1) << serial.toStdString() << "\n" << said_.toStdString();
  }
  // Each read-out's lines come whole and named.
  EXPECT_TRUE(said_.contains("usb-sim-501: Logger 501: 30 records read"));
  EXPECT_TRUE(said_.contains("usb-sim-502: Logger 502: 30 records read"));
}

TEST_F(WatchTest, AClockOffWarnsAtEveryReadoutAndTheHookGetsItWhileAFailingHookStopsNothing) {
  const QString hook = dir_.filePath("hook");
  {
    QFile script(hook);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Appends the variables it was given to the file named by its first argument, so that both
    // runs stay on record, and then fails on purpose.
    script.write("#!/bin/sh\nenv | grep '^TEMPOVIK_' | sort >> \"$1\"\nexit 1\n");
    // The file needs the right to execute. The block's end closes it, so the script is complete
    // and no longer open for writing when it is run.
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
  WriteSettings("Device1=usb-sim-417\n[Warnings]\nHook=" + hook.toUtf8() +
                "\nHookArgument1=" + dir_.filePath("seen").toUtf8() + "\n");
  StartWatch({});
  // The format drops the seconds. At 12:00:40 it gives 12:10, which is only 9 minutes 20 seconds
  // ahead, and so the message checked below may say 9 or 10 minutes.
  const QString ahead =
      QDateTime::currentDateTime().addSecs(10 * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  for (int readout = 1; readout <= 2; ++readout) {
    const auto logger = StartLogger("usb-sim-417", {"--records", "3", "--clock", ahead});
    // The number of the round is the count to wait for: in round 2 the first round's line is still
    // in said_.
    ASSERT_TRUE(WaitToSay("for clock-offset exited with status 1", readout));
    logger->Stop();
    // The watcher must have noticed the link go before the next logger makes it again, or there
    // would be no new appearance to read out.
    ASSERT_TRUE(WaitToSay("usb-sim-417 vanished", readout));
  }
  auto archive = Archive();
  ASSERT_TRUE(archive);
  for (const ReadoutId readout : {1, 2}) {
    EXPECT_EQ(WarningKinds(*archive, readout), std::vector{WarningKind::ClockOffset});
  }
  QFile seen(dir_.filePath("seen"));
  ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
  const QByteArray variables = seen.readAll();
  EXPECT_TRUE(variables.contains("TEMPOVIK_WARNING=clock-offset\n")) << variables.toStdString();
  EXPECT_TRUE(variables.contains("TEMPOVIK_SERIAL=417\n"));
  EXPECT_TRUE(variables.contains("TEMPOVIK_LOGGER_NAME=\n"));  // a logger the lab never named
  EXPECT_TRUE(variables.contains("TEMPOVIK_READOUT=2\n"));
  EXPECT_TRUE(variables.contains("TEMPOVIK_MESSAGE=Clock 9 min") ||
              variables.contains("TEMPOVIK_MESSAGE=Clock 10 min"));
  // One for each read-out: the hook's failure holds back neither the notification nor the next
  // round.
  EXPECT_EQ(service_.received.size(), 2U);
}

// A logger plugged in but not yet switched on: the tries before it answers are archived and
// said to nobody, and the read-out comes once it answers.
TEST_F(WatchTest, ALoggerNotYetOnIsTriedAgainUntilItAnswersAndThenArchived) {
  WriteSettings("Device1=usb-sim-417\nRetryForSeconds=60\n");
  // The short timeout makes an unanswered try end soon, so that tries fall within the 3 seconds in
  // which the logger is off.
  StartWatch({"--timeout", "1"});
  const auto logger = StartLogger("usb-sim-417", {"--records", "3", "--off-for", "3"});
  // Waits for an ending of any status and then asks for status 0: a failed try that will be
  // repeated must not be reported as over.
  ASSERT_TRUE(WaitToSay("read-out over"));
  EXPECT_TRUE(said_.contains("usb-sim-417: read-out over (exit status 0)")) << said_.toStdString();
  EXPECT_TRUE(said_.contains("usb-sim-417: trying again in 1 s"));
  QFile log(logger->LogPath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // Proves that the watcher did ask while the logger was off, and did not merely come late.
  EXPECT_TRUE(log.readAll().contains("off: not heard"));

  auto archive = Archive();
  ASSERT_TRUE(archive);
  const auto readouts = archive->ListReadouts({});
  ASSERT_TRUE(readouts.ok());
  // The failed tries are in the archive too, without this serial number, so the read-out is
  // searched for, and its id is taken from the result instead of being assumed to be 1.
  const auto read = std::find_if(readouts.value().begin(), readouts.value().end(),
                                 [](const ReadoutSummary& r) { return r.serial_number == "417"; });
  ASSERT_NE(read, readouts.value().end());
  EXPECT_EQ(read->state, ReadoutState::Complete);
  EXPECT_EQ(read->records, 3);
  EXPECT_TRUE(QFile::exists(Out("417-" + QString::number(read->id) + ".csv")));
  // The message after the check is built only if the check fails, that is, when the list has a
  // first element.
  EXPECT_TRUE(service_.received.empty()) << service_.received.front().summary.toStdString();
}

// Silent beyond the retry period: the last try says so, once, and watch waits for the next
// appearance.
TEST_F(WatchTest, ALoggerSilentBeyondTheRetryPeriodIsNotifiedOnceAndWatchWaitsOn) {
  WriteSettings("Device1=usb-sim-417\nRetryForSeconds=2\n");
  StartWatch({"--timeout", "1"});
  {
    // Off for an hour, far longer than the 2 seconds of retrying, so no try can succeed.
    const auto silent = StartLogger("usb-sim-417", {"--off-for", "3600"});
    ASSERT_TRUE(WaitToSay("read-out over"));
    EXPECT_TRUE(said_.contains("usb-sim-417: trying again in 1 s"));
    // Also makes sure that the wait for this line further down cannot be met by something said
    // earlier.
    EXPECT_FALSE(said_.contains("read-out over (exit status 0)"));
    ASSERT_TRUE(waiter_.WaitUntil([&] { return !service_.received.empty(); }));
    // Named by its link, since a logger that never answered has not told its serial number.
    EXPECT_EQ(service_.received.front().summary,
              "Logger on " + Link("usb-sim-417") + ": no answer");
    silent->Stop();
    ASSERT_TRUE(WaitToSay("usb-sim-417 vanished"));
  }
  const auto answering = StartLogger("usb-sim-417", {"--records", "3"});
  ASSERT_TRUE(WaitToSay("read-out over (exit status 0)"));
  // Still the one about silence: the later read-out succeeds and adds none.
  EXPECT_EQ(service_.received.size(), 1U);
}

// Calibrations falling due reach the notifier at watch's start, and after a read-out for the
// logger it read; each logger and threshold once a run.
TEST_F(WatchTest, CalibrationsFallingDueAreNotifiedAtTheStartAndAfterAReadoutOnceEach) {
  const QString hook = dir_.filePath("hook");
  {
    QFile script(hook);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nenv | grep '^TEMPOVIK_' | sort >> \"$1\"\n");
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
  WriteSettings("Device1=usb-sim-417\n[Warnings]\nHook=" + hook.toUtf8() +
                "\nHookArgument1=" + dir_.filePath("seen").toUtf8() + "\n");
  const QDate today = QDate::currentDate();
  // Records a calibration made a year ago and due `due_in_days` from today; a negative number
  // makes it overdue already.
  const auto calibrate = [&](const QString& serial, const QString& name, int due_in_days) {
    RunCli({"archive", "logger", serial, "--name", name, "--calibrated",
            today.addYears(-1).toString(Qt::ISODate), "--due",
            today.addDays(due_in_days).toString(Qt::ISODate)});
  };
  // Entered before the watcher starts, so it is found by the check at the start.
  calibrate("501", "Freezer", -10);
  StartWatch({});
  ASSERT_TRUE(waiter_.WaitUntil([&] { return service_.received.size() == 1; }));
  EXPECT_EQ(service_.received[0].summary, "Logger 501 (Freezer): calibration overdue");
  EXPECT_EQ(service_.received[0].body,
            "Calibration overdue since " + today.addDays(-10).toString(Qt::ISODate) +
                " (10 days): its readings are not covered by a calibration.");

  // Due while watch runs: 417 is read and warned of; 502 is not read, and waits for its
  // read-out or the next start.
  calibrate("417", "Fridge 2", 20);
  calibrate("502", "Cold room", -3);
  for (int readout = 1; readout <= 2; ++readout) {
    const auto logger = StartLogger("usb-sim-417", {"--records", "3"});
    // Logger 417 is read twice, to show that the second read-out does not repeat the notice of the
    // first.
    ASSERT_TRUE(WaitToSay("read-out over (exit status 0)", readout));
    logger->Stop();
    ASSERT_TRUE(WaitToSay("usb-sim-417 vanished", readout));
  }
  ASSERT_TRUE(waiter_.WaitUntil([&] { return service_.received.size() >= 2; }));
  watch_.terminate();
  // Once the watcher has ended nothing more can be sent, which makes the count of 2 below final:
  // one for 501, one for 417, none for 502.
  ASSERT_TRUE(waiter_.WaitUntil([&] { return watch_.state() == QProcess::NotRunning; }));
  ASSERT_EQ(service_.received.size(), 2U) << said_.toStdString();
  // 20 days ahead falls within the one-month threshold.
  EXPECT_EQ(service_.received[1].summary, "Logger 417 (Fridge 2): calibration due within 1 month");
  EXPECT_EQ(said_.count("warning: Logger 417 (Fridge 2): Calibration due on "), 1)
      << said_.toStdString();

  QFile seen(dir_.filePath("seen"));
  ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
  const QByteArray variables = seen.readAll();
  // The notice at the start belongs to no read-out and no adapter, so the hook gets those two
  // variables set but empty.
  for (const char* variable :
       {"TEMPOVIK_WARNING=calibration-overdue\n", "TEMPOVIK_SERIAL=501\n",
        "TEMPOVIK_LOGGER_NAME=Freezer\n", "TEMPOVIK_WARNING=calibration-due-1-month\n",
        "TEMPOVIK_READOUT=\n", "TEMPOVIK_DEVICE=\n"}) {
    EXPECT_TRUE(variables.contains(variable)) << variable << "\n" << variables.toStdString();
  }
}

TEST_F(WatchTest, SighupReadsTheSettingsAnewWhichWatchNeverWrites) {
  WriteSettings();
  // The adapter that appears later is named only in the settings written after this start, so
  // reading it proves that they were taken up.
  StartWatch({"--device", "usb-sim-1"});
  WriteSettings("Device1=usb-sim-2\n");
  QFile settings(SettingsPath());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  const QByteArray before = settings.readAll();
  ::kill(static_cast<pid_t>(watch_.processId()), SIGHUP);
  ASSERT_TRUE(WaitToSay("reading the settings anew"));
  ::kill(static_cast<pid_t>(watch_.processId()), SIGHUP);
  // The second signal is sent only after the first was answered, because equal signals still
  // pending are merged into one.
  ASSERT_TRUE(WaitToSay("reading the settings anew", 2));
  const auto logger = StartLogger("usb-sim-2", {"--serial", "2", "--records", "3"});
  ASSERT_TRUE(WaitToSay("read-out over (exit status 0)"));
  // The first readAll left the position at the end of the file.
  settings.seek(0);
  EXPECT_EQ(settings.readAll(), before);
}

TEST_F(WatchTest, SigtermEndsTheRunningReadoutCleanlyAndThenTheWatcher) {
  WriteSettings("Device1=usb-sim-417\n");
  StartWatch({});
  const auto logger = StartLogger("usb-sim-417", {"--records", "40", "--cut", "13:5:60000"});
  QFileSystemWatcher log({logger->LogPath()});
  QObject::connect(&log, &QFileSystemWatcher::fileChanged, &log, [this] { waiter_.Wake(); });
  // The logger now hangs in the middle of its eleventh record, so the signal below meets a
  // read-out that is surely running.
  ASSERT_TRUE(waiter_.WaitUntil([&] { return logger->Sent().size() >= 13; }, kReadoutTimeoutMs));

  watch_.terminate();
  ASSERT_TRUE(waiter_.WaitUntil([&] { return watch_.state() == QProcess::NotRunning; }));
  // A normal exit means the watcher handled SIGTERM itself; a process killed by the signal would
  // count as crashed.
  EXPECT_EQ(watch_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(watch_.exitCode(), 0);
  auto archive = Archive();
  ASSERT_TRUE(archive);
  const auto readouts = archive->ListReadouts({});
  ASSERT_TRUE(readouts.ok());
  ASSERT_EQ(readouts.value().size(), 1U);
  EXPECT_EQ(readouts.value().front().state, ReadoutState::Interrupted);
  EXPECT_EQ(readouts.value().front().records, 10);
  // The records kept from an interrupted read-out are still written out before the watcher leaves.
  EXPECT_TRUE(QFile::exists(Out("417-1.csv")));
}

}  // namespace
}  // namespace tempovik
