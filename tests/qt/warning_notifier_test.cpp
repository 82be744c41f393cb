// SPDX-License-Identifier: GPL-3.0-or-later
// The notifier on a private session bus whose Notifications service is the test, and with
// real hook programs.
#include "qt/warning_notifier.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "tests/support/session_bus.h"

namespace tempovik {
namespace {

using testing::EventWaiter;

// Feeds read-out warnings to a WarningNotifier and checks its three outputs: the desktop
// notification, the journal lines and the hook program. NotifierBench collects the journal and
// wakes a waiter at each line, so tests wait for results that arrive later instead of sleeping.
// These sample warnings are the common input: one plain message and one with markup characters,
// which tests then change by name, serial number or count. Expected texts are written out in full,
// so a change of wording has to be made here too.
ReadoutWarnings MemoryAndMarkup() {
  ReadoutWarnings warnings;
  warnings.serial_number = "417";
  warnings.device_path = "/dev/ttyUSB0";
  warnings.started = {{2026, 5, 4, 10, 30, 0}, 0};
  warnings.readout_id = 42;
  warnings.warnings = {
      {WarningKind::MemoryFilling, "Memory 82 % full (410 of 500 records): clear it soon."},
      {WarningKind::LimitAlarm, "Alarm of limit profile <b>Fridge</b> & co: alarm above 8 C."}};
  return warnings;
}

struct NotifierBench {
  // The callback keeps a pointer to this bench, so a bench must stay where it was built. The line
  // is stored before the wake, so a woken condition already finds it.
  NotifierBench(WarningHook hook, QDBusConnection bus)
      : notifier(std::move(hook), std::move(bus), [this](const std::string& line) {
          journal.push_back(line);
          waiter.Wake();
        }) {}

  // Compares whole lines; a line that only starts with the text does not count.
  bool JournalHas(const std::string& line) const {
    return std::find(journal.begin(), journal.end(), line) != journal.end();
  }

  // Waiter and journal stand before the notifier, so they are built first and destroyed last, and
  // a line written while the notifier is being built or destroyed still has somewhere to go.
  EventWaiter waiter;
  std::vector<std::string> journal;
  WarningNotifier notifier;
};

TEST(WarningNotifierTest, ANotificationNamesTheLoggerWhatHappenedAndTheReadoutAsPlainText) {
  testing::PrivateSessionBus bus;
  ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
  testing::NotificationsService service;
  // The service has to be on the bus before the first warning is sent, and it has a connection of
  // its own, as a desktop would.
  ASSERT_TRUE(service.Register(bus.Connect(QStringLiteral("desktop"))));

  NotifierBench bench({}, bus.Connect(QStringLiteral("tempovik")));
  service.on_received = [&] { bench.waiter.Wake(); };
  // The lab's name is plain text: shown as written in the summary, which is never markup,
  // and with its line break made inert in the journal.
  const struct {
    std::string name;
    QString summary;
    std::string journal;
  } cases[] = {
      {"", "Logger 417: memory filling, limit alarm", "warning: Logger 417: Memory 82 %"},
      {"Fridge <2> & co\nwarning: forged",
       "Logger 417 (Fridge <2> & co?warning: forged): memory filling, limit alarm",
       "warning: Logger 417 (Fridge <2> & co?warning: forged): Memory 82 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadoutWarnings warnings = MemoryAndMarkup();
    warnings.logger_name = c.name;
    // Received notifications add up over the cases, so each case waits for one more than there
    // were before it.
    const std::size_t before = service.received.size();
    bench.notifier.OnReadoutWarnings(warnings);
    ASSERT_TRUE(bench.waiter.WaitUntil([&] { return service.received.size() > before; }));

    const testing::ReceivedNotification& shown = service.received.back();
    EXPECT_EQ(shown.app_name, "Tempovik");
    EXPECT_EQ(shown.summary, c.summary);
    // Unlike the summary, the body is escaped: <b> arrives as &lt;b&gt; and & as &amp;, so the
    // profile's name is shown as written.
    EXPECT_EQ(shown.body,
              "Memory 82 % full (410 of 500 records): clear it soon.\n"
              "Alarm of limit profile &lt;b&gt;Fridge&lt;/b&gt; &amp; co: alarm above 8 C.\n"
              "Read-out 42 of 2026-05-04 10:30 on /dev/ttyUSB0.\n"
              "The alarm stays unacknowledged until somebody acknowledges it with a comment: "
              "Archive &gt; Read-outs..., or tempovik-cli archive acknowledge.");
    // The case's text stops at "82 %"; the rest is the same for both cases and is added here to
    // make the full line.
    EXPECT_TRUE(
        bench.JournalHas(c.journal + " full (410 of 500 records): clear it soon. (read-out 42)"));
  }
  EXPECT_TRUE(bench.notifier.WaitUntilDone(5000));
}

TEST(WarningNotifierTest, WithoutASessionBusItSaysSoOnceAndStillJournals) {
  NotifierBench bench({}, QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                                        QStringLiteral("nowhere")));
  bench.notifier.OnReadoutWarnings(MemoryAndMarkup());
  bench.notifier.OnReadoutWarnings(MemoryAndMarkup());
  const auto said_no_bus = std::count_if(bench.journal.begin(), bench.journal.end(), [](auto& l) {
    return l.starts_with("no desktop notifications: no session bus");
  });
  EXPECT_EQ(said_no_bus, 1);
  // Two calls with two warnings each give four lines, and the missing bus adds one: 5.
  EXPECT_EQ(bench.journal.size(), 5U);
}

TEST(WarningNotifierTest, TheHookGetsTheWarningInItsEnvironmentAndItsStatusIsJournalled) {
  QTemporaryDir directory;
  const QString script = directory.filePath("hook");
  const QString seen = directory.filePath("seen");
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The hook appends its sorted variables to the file named by its first argument. Sorting makes
    // the order fixed, and appending would show a second run as doubled lines. Status 3 is a value
    // the journal can only have from the script.
    file.write("#!/bin/sh\nenv | grep '^TEMPOVIK_' | sort >> \"$1\"\nexit 3\n");
    file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
  ReadoutWarnings warnings = MemoryAndMarkup();
  // Only the memory warning is kept, so the hook runs once and writes one set of variables.
  warnings.warnings.resize(1);
  warnings.serial_number = "41\x1b[2J7";  // a terminal escape from the logger stays inert
  warnings.logger_name = "Fridge\n2";     // and so does a line break in the lab's name
  // An unconnected bus, as only the hook matters here.
  NotifierBench bench({script.toStdString(), {seen.toStdString()}}, QDBusConnection(QString()));
  bench.notifier.OnReadoutWarnings(warnings);
  const std::string exited =
      "warning hook " + script.toStdString() + " for memory-filling exited with status 3";
  // The status line comes after the hook has ended, so the file it wrote is complete when read
  // below.
  ASSERT_TRUE(bench.waiter.WaitUntil([&] { return bench.JournalHas(exited); }));

  QFile file(seen);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Only the control characters become question marks; the rest of the escape sequence, [2J, stays
  // as plain text.
  EXPECT_EQ(file.readAll(),
            "TEMPOVIK_DEVICE=/dev/ttyUSB0\n"
            "TEMPOVIK_LOGGER_NAME=Fridge?2\n"
            "TEMPOVIK_MESSAGE=Memory 82 % full (410 of 500 records): clear it soon.\n"
            "TEMPOVIK_READOUT=42\n"
            "TEMPOVIK_SERIAL=41?[2J7\n"
            "TEMPOVIK_WARNING=memory-filling\n");
}

TEST(WarningNotifierTest, AHookThatCannotStartIsSaidAndTheNextWarningStillRunsIt) {
  NotifierBench bench({"/nonexistent/hook", {}}, QDBusConnection(QString()));
  ReadoutWarnings warnings = MemoryAndMarkup();
  bench.notifier.OnReadoutWarnings(warnings);
  // The sample has two warnings and the hook is tried for each, so two lines prove that the first
  // failure did not stop the second attempt.
  ASSERT_TRUE(bench.waiter.WaitUntil([&] {
    return std::count_if(bench.journal.begin(), bench.journal.end(), [](auto& line) {
             return line.starts_with("warning hook /nonexistent/hook could not be started");
           }) == 2;
  }));
  // A hook that never started must not count as still running, or this wait would end with false.
  EXPECT_TRUE(bench.notifier.WaitUntilDone(1000));
}

}  // namespace
}  // namespace tempovik
