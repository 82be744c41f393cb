// SPDX-License-Identifier: GPL-3.0-or-later
// tempovik-cli end to end: the built program against tempovik-sim on a real pseudo-terminal,
// beside the window reading the same simulated logger. The window and the command line frame
// replies at their line ends (fast read-out, --fast) except where the poll is what is
// compared: the poll adds 450 ms a reply and is not what these tests are about.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/window_driver.h"
#include "qt/comm_port_driver.h"
#include "qt/sql_archive.h"
#include "qt/sql_logger_registry.h"
#include "tests/support/pty_pair.h"
#include "tests/support/simulator_process.h"

namespace tempovik {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace drive = window_driver;

// The longest wait for one run of the program or one read-out in the window, in milliseconds.
constexpr int kRunTimeoutMs = 60'000;

// Records as the logger sends them; the last one in Fahrenheit and with a fourth field that
// holds a byte outside ASCII, which must reach the output unchanged.
constexpr char kRecords[] =
    "14:05 21/03/04 21.5C\n"
    "14:35 21/03/04 22.0C\n"
    "14:40 21/03/04 19.5F \xb0"
    "12 7\n";

// What kRecords becomes in the text output: the year 04 is written 2004, the unit is dropped,
// fields are parted by tabs and the fourth field follows where there is one. The fifth word, 7,
// does not appear. The literal is split after \xb0 because the compiler would otherwise read the
// digits 12 as part of the hex escape.
constexpr char kRecordLines[] =
    "14:05\t21/03/2004\t21.5\r\n"
    "14:35\t21/03/2004\t22.0\r\n"
    "14:40\t21/03/2004\t19.5\t\xb0"
    "12\r\n";

// The output is kept as bytes, not decoded text, because the tests compare bytes outside ASCII.
struct Finished {
  int exit_status = -1;
  QByteArray out;
  QByteArray err;
};

// Each test gets a temporary directory with its own settings, archive and logger link. The
// simulator is started by the test itself, since some tests need other options or no logger at
// all.
class CliProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("config/tempovik"));
    WriteFile("records.txt", kRecords);
    // Set in this process, so that the window, which runs inside it, and the child programs, which
    // inherit the variables, use the same settings and archive.
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
    WriteFile("config/tempovik/KVT.INI", "[Configuration]\nDirectory=" + dir_.path().toUtf8() +
                                             "\nFastReadout=1\n[Ports]\nCOM2=" + Logger().toUtf8() +
                                             "\n");
  }

  // The window makes the configured directory, here the temporary one, the current directory of
  // this process. Going back happens before the fixture is destroyed and that directory is
  // removed.
  void TearDown() override { QDir::setCurrent(start_directory_); }

  // The logger's clock is fixed, so that what the tool shows of it is known.
  void StartLogger(const QStringList& options = {"--no-pacing", "--clock", "2004-06-15 09:41",
                                                 "--records-file", "records.txt"}) {
    // The new simulator is constructed before the assignment destroys an old one. A test that
    // starts a second logger on the same link therefore resets sim_ first.
    sim_ = std::make_unique<testing::SimulatorProcess>(QStringList{"--link", Logger()} + options,
                                                       dir_.path());
    ASSERT_FALSE(sim_->DevicePath().empty()) << "tempovik-sim did not start";
  }

  // Returns nothing so that it can use ASSERT. Such a failure leaves just this function, which is
  // why tests wrap the call in ASSERT_NO_FATAL_FAILURE. Relative paths in the arguments are
  // resolved in the temporary directory.
  void Start(QProcess& cli, const QStringList& arguments) {
    cli.setWorkingDirectory(dir_.path());
    cli.start(QStringLiteral(TEMPOVIK_CLI), arguments);
    ASSERT_TRUE(cli.waitForStarted());
  }

  // Apart from Start so that a test can answer a question or send a signal while the program runs.
  // It returns the output not yet read: whatever a test took from the process before is missing
  // here.
  Finished Wait(QProcess& cli) {
    EXPECT_TRUE(cli.waitForFinished(kRunTimeoutMs)) << "tempovik-cli still running";
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
  }

  // Runs tempovik-cli with standard input a pipe (no terminal) that ends at once.
  Finished Run(const QStringList& arguments) {
    // The process is local to the call, so commands run strictly one after another, and each opens
    // the port and the archive anew.
    QProcess cli;
    Start(cli, arguments);
    cli.closeWriteChannel();
    return Wait(cli);
  }

  // The window's read-out of the same logger, saved with "Save &As..".
  QByteArray WindowSaveAs() {
    // The window lives until this function returns. It has to be gone before a command reads the
    // logger, as a port held by one program is refused to the next.
    Application program;
    program.kvtint().show();
    QWidget& window = program.kvtint();
    // The read button is enabled once the port is open, so a click before that would do nothing.
    EXPECT_TRUE(drive::WaitUntil([&] { return drive::IsEnabled(window, "ReadButton"); }, 5000));
    drive::Click(window, "ReadButton");
    // The station button becomes enabled when the read-out has ended. Saving earlier could write
    // an incomplete notepad.
    EXPECT_TRUE(
        drive::WaitUntil([&] { return drive::IsEnabled(window, "StationButton"); }, kRunTimeoutMs));
    const QString saved = dir_.filePath("window.txt");
    drive::SaveNotepadAs(window, saved);
    return ReadFile(saved);
  }

  // Runs tempovik-cli as a user who owns none of the test's files, as root (in CI) could
  // write them all; `wrapper` goes before it (a command that runs the rest).
  Finished RunAsAnotherUser(const QStringList& arguments, const QStringList& wrapper = {}) {
    // util-linux's runuser lives in sbin, which not every PATH holds.
    const QString runuser = QStandardPaths::findExecutable("runuser", {"/usr/sbin", "/sbin"});
    QProcess cli;
    cli.setWorkingDirectory(dir_.path());
    // The words are chained: the wrapper, if there is one, runs runuser, which runs the tool as
    // nobody. Without a wrapper the command starts with runuser itself.
    const QStringList command =
        wrapper + QStringList{runuser, "-u", "nobody", "--", QStringLiteral(TEMPOVIK_CLI)} +
        arguments;
    // QProcess takes the program and its arguments apart, so the first word is the program and the
    // rest are passed on.
    cli.start(command.first(), command.mid(1));
    EXPECT_TRUE(cli.waitForStarted());
    cli.closeWriteChannel();
    return Wait(cli);
  }

  QString ArchiveFile() const { return dir_.filePath("data/tempovik/archive.sqlite"); }

  // A complete read-out of logger `serial_number` into the archive, written as a read-out
  // writes it; its id.
  ReadoutId ArchiveReadout(const std::string& serial_number,
                           const std::vector<RecordRead>& records) {
    // Writes in this process, without a logger, which lets a test choose serial numbers and field
    // contents freely. The archive object is local, so it is closed before a command opens the
    // file.
    ArchiveSettings settings;
    settings.file = ArchiveFile().toStdString();
    auto archive = SqlArchive::Open(settings);
    EXPECT_TRUE(archive.ok()) << archive.error();
    // EXPECT does not end the function, and a failed open has no archive to take out. The 0
    // returned then merely lets the caller go on to its own failures.
    if (!archive.ok()) return 0;
    SqlArchive& writer = *archive.value();
    // The calendar time is fixed while the UTC milliseconds are the real current time.
    const ComputerTime now{{2026, 5, 4, 10, 30, 0}, QDateTime::currentMSecsSinceEpoch()};
    // The calls follow the order of a real read-out: begin, serial number, records, end. Each
    // later call needs the id that begins it.
    const auto readout = writer.BeginReadout({ReadoutTrigger::ReadStart, now, "/dev/ttyUSB0"});
    EXPECT_TRUE(readout.ok() && writer.NoteSerialNumber(readout.value(), serial_number).ok());
    for (const RecordRead& record : records) {
      EXPECT_TRUE(writer.AddRecord(readout.value(), record, now.utc_ms).ok());
    }
    EXPECT_TRUE(writer.EndReadout(readout.value(), ReadoutEnd::Complete, now.utc_ms).ok());
    return readout.value();
  }

  QString Logger() const { return dir_.filePath("logger"); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Needs a running simulator, as it goes straight through sim_.
  std::string Received() const { return sim_->Received(); }

  void WriteFile(const QString& name, const QByteArray& content) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  // A file that cannot be opened gives a marker text, so that a missing file and an empty one
  // compare differently.
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
  }

  QTemporaryDir dir_;
  // Taken when the fixture is constructed, before a window can change the current directory.
  QString start_directory_ = QDir::currentPath();
  // Declared after dir_ and so destroyed before it: the simulator is gone when its directory is
  // removed.
  std::unique_ptr<testing::SimulatorProcess> sim_;
};

// Reads the same memory four times: by the window, into a file, to standard output and with the
// poll. The expected traffic is therefore one group of commands repeated four times. Each group
// has four O for three records, because it takes one more to learn that no record is left.
TEST_F(CliProgramTest, ReadOutToAFileAndToStandardOutputIsTheWindowsSaveAs) {
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  const QByteArray window_file = WindowSaveAs();
  ASSERT_EQ(window_file, kRecordLines);

  const Finished to_file = Run({"read", "--fast", "--output", "out.txt"});
  EXPECT_EQ(to_file.exit_status, 0) << to_file.err.data();
  EXPECT_EQ(ReadFile(Path("out.txt")), window_file);
  EXPECT_EQ(to_file.out, "");
  // The text stops within the duration, so that a run of a few seconds passes whatever its exact
  // length.
  EXPECT_THAT(to_file.err.toStdString(), StartsWith("Logger 417: 3 records read in 0:0"));

  const Finished to_stdout = Run({"read", "--fast"});
  EXPECT_EQ(to_stdout.exit_status, 0) << to_stdout.err.data();
  EXPECT_EQ(to_stdout.out, window_file);

  // The poll frames the replies otherwise and changes nothing that is read or sent.
  const Finished polled = Run({"read"});
  EXPECT_EQ(polled.exit_status, 0) << polled.err.data();
  EXPECT_EQ(polled.out, window_file);

  // Every byte the logger got from the CLI is what it got from the window.
  EXPECT_EQ(Received(), "#27NTOOOOVE#27NTOOOOVE#27NTOOOOVE#27NTOOOOVE");
}

TEST_F(CliProgramTest, OptionsOverrideTheSettingsFile) {
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  // With -o - the records go to standard output, while what --verbose adds goes to standard error.
  // The two can thus be checked apart.
  const Finished finished = Run({"read", "--fast", "--port", Logger(), "--date-order", "MMDD",
                                 "--stop-bits", "1", "--verbose", "--no-archive", "-o", "-"});
  EXPECT_EQ(finished.exit_status, 0) << finished.err.data();
  // The day and month change places: 21/03/2004 under the settings is 03/21/2004 with MMDD. The
  // clock line in the verbose output follows the same order.
  EXPECT_THAT(finished.out.toStdString(), StartsWith("14:05\t03/21/2004\t21.5\r\n"));
  EXPECT_THAT(finished.err.toStdString(),
              AllOf(HasSubstr("Serial number 417\n"), HasSubstr("Logger clock 09:41 06/15/2004\n"),
                    HasSubstr("Version E12:05, memory size 500, sets and stations 3:25\n")));
}

TEST_F(CliProgramTest, SetClockAnswersTheLoggersPromptsWithTheComputersTime) {
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  // The minute may turn while the command runs, so the time is taken before and after it, and
  // either answer is accepted.
  const QDateTime before = QDateTime::currentDateTime();
  const Finished finished = Run({"set-clock", "--fast"});
  const QDateTime after = QDateTime::currentDateTime();

  EXPECT_EQ(finished.exit_status, 0) << finished.err.data();
  EXPECT_EQ(finished.err, "Time and date stored in Tempovik OK\n");
  const auto answers = [](const QDateTime& t) {
    // Quoted parts of a Qt date format are literal, and each \r here is a backslash and an r, the
    // form the comparison expects a carriage return to have in Received. At 09:41 on 15 June 2004
    // the text is S09\r41\r15\r06\r04\r.
    return t.toString("'S'HH'\\r'mm'\\r'dd'\\r'MM'\\r'yy'\\r'").toStdString();
  };
  EXPECT_THAT(Received(), ::testing::AnyOf(answers(before), answers(after)));
}

TEST_F(CliProgramTest, ClearMemoryAsksOnTheTerminalAndRefusesWithoutOne) {
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  // Run gives the program a closed pipe as standard input, so there is no one to ask. It must
  // refuse before it sends the logger anything.
  const Finished refused = Run({"clear-memory"});
  EXPECT_EQ(refused.exit_status, 64);
  EXPECT_THAT(refused.err.toStdString(), HasSubstr("give --yes to clear without asking"));
  EXPECT_EQ(Received(), "");

  // A person at a terminal answers the question, once the records are read out and archived.
  testing::PtyPair terminal;
  ASSERT_TRUE(terminal.Ok());
  QProcess cli;
  // Standard input is a terminal now, while standard error stays a pipe that the test can read the
  // question from.
  cli.setStandardInputFile(QString::fromStdString(terminal.SlavePath()));
  ASSERT_NO_FATAL_FAILURE(Start(cli, {"clear-memory", "--fast"}));
  // waitForReadyRead watches the current read channel. Without this it would wait on standard
  // output, where the question never appears.
  cli.setReadChannel(QProcess::StandardError);
  QByteArray question;
  // The question ends without a line break, so the loop looks for its last characters. It gives up
  // when nothing new comes for ten seconds.
  while (!question.endsWith("[y/N] ") && cli.waitForReadyRead(10'000)) {
    question += cli.readAllStandardError();
  }
  EXPECT_EQ(question, "Clear Tempovik Memory: Are You Sure? [y/N] ");
  // Written to the other end of the pseudo-terminal, as if typed. The program can go on after this
  // line.
  terminal.Write("y\n");
  const Finished cleared = Wait(cli);
  EXPECT_EQ(cleared.exit_status, 0) << cleared.err.data();
  // The text starts with the result because the loop above has already taken the question out of
  // standard error.
  EXPECT_THAT(cleared.err.toStdString(), StartsWith("Logger 417: memory cleared, 3 records read"));
  // A full read-out comes first, then C, then a second read-out with a single O, as the cleared
  // memory has no record to give.
  EXPECT_EQ(Received(), "#27NTOOOOVEC#27NTOVE");

  const Finished with_yes = Run({"clear-memory", "--yes", "--quiet", "--fast"});
  EXPECT_EQ(with_yes.exit_status, 0);
  EXPECT_EQ(with_yes.err, "");
  // The whole traffic since the simulator started. The second command finds the memory empty, so
  // its read-out before C has one O as well.
  EXPECT_EQ(Received(), "#27NTOOOOVEC#27NTOVE#27NTOVEC#27NTOVE");
}

TEST_F(CliProgramTest, ClearMemoryRefusesWhenTheLoggerGoesSilentBeforeItsRecordsAreArchived) {
  ASSERT_NO_FATAL_FAILURE(
      StartLogger({"--no-pacing", "--records-file", "records.txt", "--vanish-after", "2"}));
  // --yes skips the question but not the condition that the records are archived first. The short
  // timeout keeps the wait for the silent logger to about two seconds.
  const Finished refused = Run({"clear-memory", "--yes", "--fast", "--timeout", "2"});
  EXPECT_EQ(refused.exit_status, 5) << refused.err.data();
  EXPECT_THAT(refused.err.toStdString(),
              HasSubstr("memory not cleared: the read-out before it did not reach the logger's "
                        "end of records"));
  // C is the command that clears the memory, so its absence shows that the records are still in
  // the logger.
  EXPECT_THAT(Received(), Not(HasSubstr("C")));
  // What was read is kept, as an interrupted read-out in the archive.
  EXPECT_EQ(refused.out.count('\n'), 2);
  const Finished listed = Run({"archive"});
  // The two numbers are the columns for records read and records new to the archive.
  EXPECT_THAT(listed.out.toStdString(), HasSubstr("\t2\t2\t"));
  EXPECT_THAT(listed.out.toStdString(), HasSubstr("interrupted"));
}

TEST_F(CliProgramTest, EachFailureHasItsOwnExitStatusAndKeepsWhatWasRead) {
  // Each row is one failure: how the logger is started, the command, and what must be left behind
  // in status, message and output file.
  const struct {
    const char* name;
    QStringList logger;  // empty: no simulator
    QStringList arguments;
    int exit_status;
    const char* said;
    QByteArray output;  // the output file afterwards
  } cases[] = {
      {"a missing device",
       {},
       {"read", "--port", Path("none"), "-o", "o.txt"},
       66,
       "tempovik-cli: Unable to connect to specified Port !\n",
       "(no file)"},
      {"an output that cannot be created",
       {"--no-pacing"},
       {"read", "-o", "missing/o.txt"},
       73,
       "tempovik-cli: cannot create missing/o.txt: ",
       "(no file)"},
      {"a logger that vanishes",
       {"--no-pacing", "--records", "6", "--vanish-after", "3"},
       {"read", "--fast", "-o", "o.txt"},
       74,
       "tempovik-cli: connection to the logger lost (device no longer available)\n"
       "3 records read, kept in o.txt\n",
       "14:05\t21/03/2004\t18.0\r\n14:35\t21/03/2004\t21.7\r\n15:05\t21/03/2004\t25.4\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must be judged by its own output, so a file left by the previous one is removed
    // first.
    QFile::remove(Path("o.txt"));
    // Ends the previous simulator before another takes over the same link. For the missing device
    // none is started.
    sim_.reset();
    if (!c.logger.isEmpty()) {
      ASSERT_NO_FATAL_FAILURE(StartLogger(c.logger));
    }
    const Finished finished = Run(c.arguments);
    EXPECT_EQ(finished.exit_status, c.exit_status);
    EXPECT_THAT(finished.err.toStdString(), HasSubstr(c.said));
    EXPECT_EQ(ReadFile(Path("o.txt")), c.output);
    // An output that cannot be created is noticed before the logger is spoken to, so no command is
    // sent whose answer would be lost. Checking sim_ first guards the call to Received.
    if (sim_ && c.exit_status == 73) {
      EXPECT_EQ(Received(), "");
    }
  }
}

TEST_F(CliProgramTest, BusyPortAndSilentLoggerEachSaySo) {
  // The window, or any program of ours, holds the port.
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  // The port is held by the same driver class the window uses, here in the test's own process.
  TCommPortDriver holder;
  holder.SetDevicePaths({Logger().toStdString(), "", "", ""});
  holder.SetComPort(TComPortNumber::pnCOM1);
  ASSERT_TRUE(holder.OpenPort());
  const Finished busy = Run({"read"});
  EXPECT_EQ(busy.exit_status, 75);
  EXPECT_THAT(busy.err.toStdString(), HasSubstr("(in use by another program)"));
  // Frees the logger's port. The second half uses a pseudo-terminal of its own.
  holder.ClosePort();

  // A terminal with nothing behind it answers nothing.
  testing::PtyPair silent;
  ASSERT_TRUE(silent.Ok());
  // One second is enough here, as no reply will come. The message must name the device and the
  // time waited.
  const Finished silence =
      Run({"read", "--port", QString::fromStdString(silent.SlavePath()), "--timeout", "1"});
  EXPECT_EQ(silence.exit_status, 69);
  EXPECT_THAT(silence.err.toStdString(),
              AllOf(HasSubstr("No Reply from Tempovik ! Nothing came from " + silent.SlavePath() +
                              " for 1 s"),
                    HasSubstr("\n0 records read\n")));
  // The tool did speak first: its opening command reached the terminal, so the silence was on the
  // other side.
  EXPECT_EQ(silent.Read(4), "#27N");
}

TEST_F(CliProgramTest, SigtermMidReadOutClosesThePortAndKeepsTheRecordsSoFar) {
  // The simulator keeps its pacing here, unlike in the other tests, so that the read-out lasts
  // long enough to be interrupted.
  ASSERT_NO_FATAL_FAILURE(StartLogger({"--records", "25"}));
  QProcess cli;
  ASSERT_NO_FATAL_FAILURE(Start(cli, {"read", "-o", "o.txt"}));
  // The records are asked for one at a time, so a fourth O means that three have been answered.
  // The signal then arrives with something to keep and with many of the 25 records still to come.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::string received = Received();
        return std::count(received.begin(), received.end(), 'O') >= 4;
      },
      20'000));
  cli.terminate();
  const Finished finished = Wait(cli);

  // 143 is 128 plus 15, the number of SIGTERM, as a shell would report it. Wait also expects a
  // normal exit, so the program must handle the signal and end by itself rather than be killed by
  // it.
  EXPECT_EQ(finished.exit_status, 143);
  const QList<QByteArray> lines = ReadFile(Path("o.txt")).split('\n');
  // Splitting at line breaks leaves one empty part after the last one, so three records give four
  // parts. The same count, less one, must appear in the message.
  ASSERT_GE(lines.size(), 4);  // three records or more, and what follows the last line break
  EXPECT_EQ(lines.front(), "14:05\t21/03/2004\t18.0\r");
  // An empty last part means the file ends with a whole line and no record was cut in the middle.
  EXPECT_EQ(lines.back(), "");
  EXPECT_THAT(finished.err.toStdString(),
              AllOf(StartsWith("tempovik-cli: terminated\n"),
                    HasSubstr(std::to_string(lines.size() - 1) + " records read, kept in o.txt")));
  // V comes after the records in a whole read-out. Its absence shows that this one was broken off.
  EXPECT_THAT(Received(), Not(HasSubstr("V")));

  // The port is free again at once.
  TCommPortDriver next;
  next.SetDevicePaths({Logger().toStdString(), "", "", ""});
  next.SetComPort(TComPortNumber::pnCOM1);
  EXPECT_TRUE(next.OpenPort()) << next.LastOpenError();
}

TEST_F(CliProgramTest, PortsListsTheSettingsPortsThatLeadToADevice) {
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  const Finished finished = Run({"ports"});
  EXPECT_EQ(finished.exit_status, 0) << finished.err.data();
  // The settings name the logger by its link, but the listing must show the device the link leads
  // to. A pseudo-terminal has none of the adapter details, so those columns hold a dash, and the
  // last column names the settings port.
  const QList<QByteArray> lines = finished.out.split('\n');
  EXPECT_EQ(lines.front(), "device\tby-id\tdescription\tmaker\tusb\tserial-number\tsettings");
  EXPECT_TRUE(
      lines.contains(QByteArray::fromStdString(sim_->DevicePath()) + "\t-\t-\t-\t-\t-\tCOM2"))
      << finished.out.data();
}

// A pseudo-terminal is no USB adapter: no rule, and a status a script can tell from others.
TEST_F(CliProgramTest, UdevRuleIsRefusedForADeviceThatIsNoUsbAdapter) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  const QString terminal = QString::fromStdString(pty.SlavePath());
  // Replaces the settings from SetUp, so that COM3 leads to the pseudo-terminal.
  WriteFile("config/tempovik/KVT.INI", "[Ports]\nCOM3=" + terminal.toUtf8() + "\n");
  // A port may be given by path or by its settings name in either case; the message then shows the
  // name and the path behind it. Status 65 is for a device of the wrong kind, 66 for one that does
  // not exist.
  const struct {
    QStringList arguments;
    int exit_status;
    std::string message;
  } cases[] = {
      {{"ports", "--udev-rule", terminal}, 65, pty.SlavePath() + " is no USB serial adapter"},
      {{"ports", "--quiet", "--udev-rule", "com3"},
       65,
       "COM3 (" + pty.SlavePath() + ") is no USB serial adapter"},
      {{"ports", "--udev-rule", Path("gone")}, 66, Path("gone").toStdString() + ": no such device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Finished finished = Run(c.arguments);
    EXPECT_EQ(finished.exit_status, c.exit_status);
    // Nothing may reach standard output on a refusal, since a user is likely to redirect it into a
    // rules file.
    EXPECT_EQ(finished.out, "");
    EXPECT_THAT(finished.err.toStdString(), StartsWith("tempovik-cli: " + c.message));
  }
}

TEST_F(CliProgramTest, ReadOutsAreArchivedListedAndExportedAsCsv) {
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  const Finished as_csv = Run({"read", "--fast", "--format", "csv"});
  ASSERT_EQ(as_csv.exit_status, 0) << as_csv.err.data();
  const QList<QByteArray> rows = as_csv.out.split('\n');
  ASSERT_EQ(rows.size(), 5) << as_csv.out.data();  // header, three records, the empty rest
  EXPECT_EQ(rows[0], "Serial number,Timestamp,Temperature,Unit,Fourth field,Read-out (UTC)\r");
  EXPECT_THAT(rows[1].toStdString(), StartsWith("417,2004-03-21T14:05,21.5,C,,"));
  // CSV is written in UTF-8, so the logger's single byte b0 becomes the two bytes c2 b0. The plain
  // text output keeps the byte as it came.
  EXPECT_THAT(rows[3].toStdString(), StartsWith("417,2004-03-21T14:40,19.5,F,\xc2\xb0"
                                                "12,"));
  const Finished again = Run({"read", "--fast", "--output", "again.txt"});
  ASSERT_EQ(again.exit_status, 0) << again.err.data();

  // Newest first; the second read-out of the same memory adds nothing.
  const Finished listed = Run({"archive", "--serial", "417"});
  ASSERT_EQ(listed.exit_status, 0) << listed.err.data();
  QList<QByteArray> lines = listed.out.split('\n');
  // The header, two read-outs and the empty part after the last line break.
  ASSERT_EQ(lines.size(), 4) << listed.out.data();
  EXPECT_EQ(lines[0],
            "id\tserial-number\tstarted\trecords\tnew-records\tclock-difference-s\tstate");
  const QList<QByteArray> newest = lines[1].split('\t');
  const QList<QByteArray> oldest = lines[2].split('\t');
  ASSERT_EQ(newest.size(), 7);
  ASSERT_EQ(oldest.size(), 7);
  // Both read-outs count three records, but the newer one added 0 to the archive and the older one
  // 3.
  EXPECT_EQ(newest[1] + ' ' + newest[3] + ' ' + newest[4] + ' ' + newest[6], "417 3 0 complete");
  EXPECT_EQ(oldest[1] + ' ' + oldest[3] + ' ' + oldest[4] + ' ' + oldest[6], "417 3 3 complete");
  EXPECT_EQ(Run({"archive", "--serial", "999"}).out, lines[0] + '\n');

  // One read-out, both, and the history: the history holds each record once.
  const auto record_rows = [&](const QStringList& arguments) {
    // Each CSV line ends in CR LF, so the number of line ends less the header is the number of
    // records.
    const Finished exported = Run(QStringList{"archive", "--format", "csv"} + arguments);
    EXPECT_EQ(exported.exit_status, 0) << exported.err.data();
    return exported.out.count("\r\n") - 1;
  };
  EXPECT_EQ(record_rows({QString::fromLatin1(newest[0])}), 3);
  // Asked for by id, each read-out gives all it read, so records shared by the two appear twice: 3
  // and 3 make 6.
  EXPECT_EQ(record_rows({QString::fromLatin1(newest[0]), QString::fromLatin1(oldest[0])}), 6);
  EXPECT_EQ(record_rows({"--serial", "417", "--history"}), 3);
  // Streamed from the archive, the first read-out gives the bytes it gave as it was read; the
  // second read the same memory, so the history is the first one's rows, into a file too.
  const Finished first = Run({"archive", "--format", "csv", QString::fromLatin1(oldest[0])});
  // Even the read-out time in the last column must come back unchanged for the bytes to be equal.
  EXPECT_EQ(first.out, as_csv.out);
  EXPECT_EQ(Run({"archive", "--format", "csv", "--serial", "417", "--history", "-o", "h.csv"})
                .exit_status,
            0);
  EXPECT_EQ(ReadFile(Path("h.csv")), as_csv.out);

  const Finished unknown = Run({"archive", "--format", "csv", "987654"});
  EXPECT_EQ(unknown.exit_status, 64);
  EXPECT_THAT(unknown.err.toStdString(), HasSubstr("no read-out 987654"));
}

// The logger's own profile: its 22.0 °C breaks the alarm above 21.8 °C, and its 19.5 °F
// (-6.9 °C) lies below the warning's 0 °C once converted.
TEST_F(CliProgramTest, CheckLimitsSaysTheVerdictsAndAnAlarmInTheExitStatus) {
  WriteFile("config/tempovik/KVT.INI",
            "[Configuration]\nDirectory=" + dir_.path().toUtf8() +
                "\n[Ports]\nCOM2=" + Logger().toUtf8() +
                "\n[Profiles]\n417=Warm room\n[Profile list]\nProfile1=Warm room\n"
                "[Profile Warm room]\nRule1=alarm above 21.8 C instant\n"
                "Rule2=warning below 0 C instant\n");
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  const Finished read =
      Run({"read", "--fast", "--format", "csv", "--with-verdicts", "--check-limits"});
  // The read-out itself succeeded. Status 2 reports the alarm, which outranks the warning that was
  // found too.
  EXPECT_EQ(read.exit_status, 2) << read.err.data();
  const QList<QByteArray> rows = read.out.split('\n');
  ASSERT_EQ(rows.size(), 5) << read.out.data();
  EXPECT_THAT(rows[0].toStdString(), EndsWith(",Read-out (UTC),Beyond rules\r"));
  // The verdict column is last: empty for 21.5 C, which lies between 0 and 21.8, and otherwise the
  // text of the rule broken.
  EXPECT_THAT(rows[1].toStdString(), EndsWith("Z,\r"));
  EXPECT_THAT(rows[2].toStdString(), EndsWith("Z,alarm above 21.8 C instant\r"));
  EXPECT_THAT(rows[3].toStdString(), EndsWith("Z,warning below 0 C instant\r"));
  // The five minutes run from the reading of 22.0 at 14:35 to the next one at 14:40, which is back
  // within that rule.
  EXPECT_THAT(read.err.toStdString(),
              AllOf(HasSubstr("Logger 417: 3 records read"),
                    HasSubstr("Logger 417, profile Warm room: alarm\n"),
                    HasSubstr("Rule 1 (alarm above 21.8 C instant): alarm, broken at "
                              "2004-03-21 14:35, 5 min counted\n"),
                    HasSubstr("Rule 2 (warning below 0 C instant): warning")));

  // The archive's records checked again give the same verdict; the CSV is what it was.
  const Finished history = Run({"archive", "--format", "csv", "--with-verdicts", "--serial", "417",
                                "--history", "--check-limits"});
  EXPECT_EQ(history.exit_status, 2) << history.err.data();
  EXPECT_EQ(history.out, read.out);
  EXPECT_THAT(history.err.toStdString(), HasSubstr("Logger 417, profile Warm room: alarm"));

  // Without limits for the logger there is nothing to check against, which a script learns.
  WriteFile("config/tempovik/KVT.INI", "[Configuration]\nDirectory=" + dir_.path().toUtf8() +
                                           "\n[Ports]\nCOM2=" + Logger().toUtf8() + "\n");
  // The records were checked against limits before, yet now there are none: the limits come from
  // the settings at the time of the check. Status 78 keeps this apart from a check that was
  // passed.
  const Finished unchecked =
      Run({"archive", "--format", "csv", "--serial", "417", "--history", "--check-limits"});
  EXPECT_EQ(unchecked.exit_status, 78) << unchecked.err.data();
  EXPECT_THAT(unchecked.err.toStdString(), HasSubstr("Logger 417: no limits set, nothing checked"));

  const Finished text_with_verdicts = Run({"read", "--with-verdicts"});
  // The plain text lines have no column for verdicts, so the combination is refused as a usage
  // error.
  EXPECT_EQ(text_with_verdicts.exit_status, 64);
  EXPECT_THAT(text_with_verdicts.err.toStdString(), HasSubstr("give --format csv"));
}

TEST_F(CliProgramTest, LoggersAreNamedCalibratedAndListedWithTheirCertificateKept) {
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  // Puts logger 417 and its records into the archive, which the commands below then describe.
  ASSERT_EQ(Run({"read", "--fast", "--output", "out.txt"}).exit_status, 0);

  // Trimming removes the last line end, so the first line is the header and each further line is a
  // record.
  const auto history_rows = [this] {
    const Finished history = Run({"archive", "--format", "csv", "--serial", "417", "--history"});
    EXPECT_EQ(history.exit_status, 0) << history.err.data();
    return history.out.trimmed().split('\n');
  };
  // No calibration, no corrected column.
  EXPECT_THAT(history_rows().value(0).toStdString(), Not(HasSubstr("Corrected")));

  // A certificate that cannot be read is named, and nothing of the command is kept.
  const QStringList calibration = {"--calibrated",         "2026-01-10", "--due",
                                   "2099-01-10",           "--offset",   "-0.3",
                                   "--certificate-number", "CAL-7"};
  const Finished missing = Run(QStringList{"archive", "logger", "417", "--name", "Fridge 2",
                                           "--certificate", "missing.pdf"} +
                               calibration);
  // The command also carries a name and a calibration. One unreadable file must stop them all, so
  // that no half of the command is stored.
  EXPECT_EQ(missing.exit_status, 66);
  EXPECT_THAT(missing.err.toStdString(),
              HasSubstr("the certificate file missing.pdf does not exist; nothing was changed."));

  // A NUL and a byte that is no UTF-8 among the certificate's bytes.
  constexpr char kCertificate[] = "%PDF-1.4\0\xff certificate";
  // sizeof counts past the NUL in the middle, where a string function would stop. The 1 taken off
  // is the terminator the compiler adds.
  constexpr qsizetype kCertificateSize = sizeof(kCertificate) - 1;
  WriteFile("certificate.pdf", QByteArray(kCertificate, kCertificateSize));
  const Finished kept =
      Run(QStringList{"archive", "logger", "417", "--name", "Fridge 2", "--location", "Pharmacy",
                      "--certificate", "certificate.pdf"} +
          calibration);
  ASSERT_EQ(kept.exit_status, 0) << kept.err.data();
  // A calibration date on its own is not a complete calibration and is refused as a usage error.
  EXPECT_EQ(Run({"archive", "logger", "417", "--calibrated", "2026-01-10"}).exit_status, 64);

  // The history's CSV gives the corrected reading beside the stored one.
  const QList<QByteArray> history = history_rows();
  ASSERT_GE(history.size(), 2);
  EXPECT_THAT(history[0].toStdString(), HasSubstr("Temperature,Corrected temperature,"));
  // Splitting at commas works because the first four fields hold none. They are serial number,
  // timestamp, stored reading and corrected reading, so a stored 21.5 goes with 21.2.
  for (const QByteArray& row : history.mid(1)) {
    const QList<QByteArray> fields = row.split(',');
    ASSERT_GE(fields.size(), 4) << row.data();
    // The tolerance absorbs the rounding of decimal fractions in binary.
    EXPECT_NEAR(fields[3].toDouble(), fields[2].toDouble() - 0.3, 1e-9) << row.data();
  }

  const Finished listed = Run({"archive", "loggers", "--format", "csv"});
  ASSERT_EQ(listed.exit_status, 0) << listed.err.data();
  const QList<QByteArray> rows = listed.out.split('\n');
  ASSERT_EQ(rows.size(), 3) << listed.out.data();
  EXPECT_EQ(rows[0],
            "serial-number,name,location,last-readout,since-last-readout,records,"
            "memory-used-percent,clock-offset-s,clock-drift-ppm,calibration-due,marks,"
            "unacknowledged-alarms\r");
  EXPECT_THAT(rows[1].toStdString(), StartsWith("417,Fridge 2,Pharmacy,"));
  EXPECT_THAT(rows[1].toStdString(), HasSubstr(",3,"));  // the records held
  // The number of days left depends on the day of the test, so the text is checked just up to it.
  // A due date in 2099 keeps it in the future.
  EXPECT_THAT(rows[1].toStdString(), HasSubstr(",2099-01-10 (in "));

  ArchiveSettings settings;
  settings.file = ArchiveFile().toStdString();
  // The certificate is fetched through the program's own classes, opened for reading.
  auto archive = SqlArchive::OpenForReading(settings);
  ASSERT_TRUE(archive.ok()) << archive.error();
  // The registry works on the archive it is given, so the archive is declared first and outlives
  // it.
  SqlLoggerRegistry registry(*archive.value());
  const auto certificate = registry.CertificateFileOf("417");
  ASSERT_TRUE(certificate.ok()) << certificate.error();
  // The length is passed explicitly, or the expected string would end at the NUL and the
  // comparison would miss the bytes after it.
  EXPECT_EQ(certificate.value(),
            std::string(kCertificate, static_cast<std::size_t>(kCertificateSize)));
}

TEST_F(CliProgramTest, TheAuditTrailListsWhatWasDoneAndKnowsTheFilesItExported) {
  ASSERT_NO_FATAL_FAILURE(StartLogger());
  // Leaves three entries: the read-out's start, its completion and the CSV file written.
  ASSERT_EQ(Run({"read", "--fast", "--format", "csv", "-o", "read.csv"}).exit_status, 0);
  ASSERT_EQ(Run({"set-clock", "--fast"}).exit_status, 0);
  const Finished exported =
      Run({"archive", "--format", "csv", "--serial", "417", "--history", "-o", "history.csv"});
  ASSERT_EQ(exported.exit_status, 0) << exported.err.data();

  const Finished listed = Run({"archive", "audit"});
  ASSERT_EQ(listed.exit_status, 0) << listed.err.data();
  EXPECT_EQ(listed.err, "");
  QList<QByteArray> lines = listed.out.trimmed().split('\n');
  // A header and five entries: three from the read-out, one for the clock and one for the history
  // file.
  ASSERT_EQ(lines.size(), 6) << listed.out.data();
  EXPECT_EQ(lines[0],
            "sequence\ttime-utc\tuser\thost\tprogram-version\tserial-number\taction\t"
            "details\thash");
  // Setting the clock alone reads no serial number: its entry names no logger.
  std::vector<std::string> entries;
  for (const QByteArray& line : lines.mid(1)) {
    const QList<QByteArray> fields = line.split('\t');
    ASSERT_EQ(fields.size(), 9) << line.data();
    // Serial number and action joined by a space, so the clock entry, which has no serial number,
    // begins with that space.
    entries.push_back(fields[5].toStdString() + " " + fields[6].toStdString());
  }
  EXPECT_EQ(entries,
            (std::vector<std::string>{"417 readout-started", "417 readout-completed",
                                      "417 export-written", " clock-set", "417 export-written"}));
  EXPECT_THAT(lines[4].toStdString(), HasSubstr("logger clock before: unknown; sent: hours"));
  // The header and the four entries of logger 417; the clock entry is left out because it names no
  // logger.
  EXPECT_EQ(Run({"archive", "audit", "--serial", "417"}).out.count('\n'), 5);

  const Finished as_csv = Run({"archive", "audit", "--format", "csv"});
  ASSERT_EQ(as_csv.exit_status, 0) << as_csv.err.data();
  EXPECT_THAT(as_csv.out.toStdString(),
              StartsWith("sequence,time-utc,user,host,program-version,serial-number,action,"
                         "details,hash\r\n1,"));

  // Each file the tool wrote is known by its bytes; one byte changed, and it is not.
  for (const char* file : {"read.csv", "history.csv"}) {
    const Finished verified = Run({"archive", "verify", file});
    EXPECT_EQ(verified.exit_status, 0) << verified.out.data() << verified.err.data();
    EXPECT_THAT(verified.out.toStdString(),
                AllOf(StartsWith(std::string(file) + " is byte for byte the export of "),
                      HasSubstr(Path(file).toStdString())));
  }
  // One digit of a reading differs, which leaves the file a well-formed CSV. It must still be
  // refused, since the comparison is of bytes and not of structure.
  QByteArray changed = ReadFile(Path("read.csv"));
  changed.replace("21.5", "21.4");
  WriteFile("changed.csv", changed);
  const Finished refused = Run({"archive", "verify", "changed.csv"});
  EXPECT_EQ(refused.exit_status, 65);
  EXPECT_THAT(refused.out.toStdString(),
              HasSubstr("changed.csv is no export this archive records"));
  // A file that does not exist has a status of its own, apart from the 65 of a file that is no
  // known export.
  EXPECT_EQ(Run({"archive", "verify", "missing.csv"}).exit_status, 66);
  // Without a file, verify checks the archive's own seals.
  EXPECT_EQ(Run({"archive", "verify"}).exit_status, 0);
}

TEST_F(CliProgramTest, AnArchiveThatCannotBeOpenedNeitherStopsAReadOutNorIsTouched) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("data/tempovik"));
  // Begins with the 16 bytes that open every SQLite 3 database, the last of them a NUL, so the
  // file passes for one until more is read. The NUL is appended separately because a string
  // literal would end at it.
  const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(1, '\0') + "cut short";
  WriteFile("data/tempovik/archive.sqlite", damaged);
  ASSERT_NO_FATAL_FAILURE(StartLogger());

  // The records reach the output; the exit status says the archive did not get them.
  const Finished read = Run({"read", "--fast", "--output", "out.txt"});
  // The same status as for an output that cannot be created, although here the output file is
  // complete. A script thus learns that something was not kept.
  EXPECT_EQ(read.exit_status, 73);
  EXPECT_EQ(ReadFile(Path("out.txt")), kRecordLines);
  EXPECT_THAT(read.err.toStdString(),
              HasSubstr(Path("data/tempovik/archive.sqlite").toStdString()));
  // Without the archive the same read-out succeeds, so the status above came from the archive
  // alone.
  EXPECT_EQ(Run({"read", "--fast", "--no-archive", "--output", "-"}).exit_status, 0);

  const Finished listed = Run({"archive"});
  EXPECT_EQ(listed.exit_status, 66);
  EXPECT_THAT(listed.err.toStdString(),
              HasSubstr(Path("data/tempovik/archive.sqlite").toStdString()));
  // Checked after all three commands: none of them may repair, replace or truncate the file.
  EXPECT_EQ(ReadFile(Path("data/tempovik/archive.sqlite")), damaged);
}

// Two records as the logger sends them, of 21.5 and 22.0 degrees.
std::vector<RecordRead> TwoRecords(const std::string& fourth_field = "") {
  std::vector<RecordRead> records;
  for (const auto& [minute, text] : {std::pair{5, "21.5"}, std::pair{35, "22.0"}}) {
    RecordRead record;
    record.time_word = "14:" + std::to_string(minute);
    record.day_word = "21";
    record.month_word = "03";
    record.year_word = "04";
    // The same moment the day, month and year words give, with 04 read as 2004.
    record.timestamp = LocalDateTime{2004, 3, 21, 14, minute, 0};
    record.temperature_text = text;
    record.temperature = std::stod(text);
    record.unit = "C";
    record.fourth_field = fourth_field;
    records.push_back(record);
  }
  return records;
}

// Every file of a folder with its bytes.
std::map<QString, QByteArray> Files(const QString& folder) {
  // Comparing two such maps finds changed bytes and also files that appeared or vanished, such as
  // a log left beside the archive. Hidden files are included for that reason.
  std::map<QString, QByteArray> files;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    QFile file(QDir(folder).filePath(name));
    files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
  }
  return files;
}

TEST_F(CliProgramTest, ReadingTheArchiveNeedsNoWriteAccessAndLeavesItAsItWas) {
  // Changing owners, running as nobody and mounting are refused to an ordinary user, so the test
  // is skipped there.
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user and mounting need root";
  const ReadoutId readout = ArchiveReadout("417", TwoRecords());
  const QString folder = QFileInfo(ArchiveFile()).path();
  const auto own = [](const QString& path, const char* user) {
    return QProcess::execute("chown", {user, path}) == 0;
  };
  // The other user reaches the settings and the archive, and may write no more than a case
  // lets it.
  for (const QString& path : {dir_.path(), dir_.filePath("data"), folder}) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
  }
  // deny sets up the restriction and says whether that worked; wrapper goes before the command for
  // a restriction that exists just while it runs.
  struct Case {
    const char* name;
    std::function<bool()> deny;
    QStringList wrapper;
  };
  const Case cases[] = {
      {"a folder the user cannot write", [] { return true; }, {}},
      {"a file of mode 444 in the user's own folder",
       [&] {
         return own(folder, "nobody") &&
                ::chmod(QFile::encodeName(ArchiveFile()).constData(), 0444) == 0;
       },
       {}},
      // The mount lives as long as the program, in a mount namespace of its own.
      {"a read-only mount",
       [] { return true; },
       {"unshare", "--mount", "--", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"",
        folder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what an earlier case changed, so that each one starts from a folder owned by root and
    // a file of mode 644.
    ASSERT_TRUE(own(folder, "root") &&
                ::chmod(QFile::encodeName(ArchiveFile()).constData(), 0644) == 0);
    ASSERT_TRUE(c.deny());
    // Taken after the restriction is in place, so the comparison at the end sees what the commands
    // did and nothing else.
    const auto before = Files(folder);

    // In the mount case the shell receives the folder as $0 and the rest of the command as $@. It
    // mounts the folder read-only over itself and then becomes runuser and the tool.
    const Finished listed = RunAsAnotherUser({"archive"}, c.wrapper);
    EXPECT_EQ(listed.exit_status, 0) << listed.err.data();
    EXPECT_THAT(listed.out.toStdString(), HasSubstr("\n" + std::to_string(readout) + "\t417\t"));
    const Finished exported =
        RunAsAnotherUser({"archive", "--format", "csv", QString::number(readout)}, c.wrapper);
    EXPECT_EQ(exported.exit_status, 0) << exported.err.data();
    EXPECT_EQ(exported.out.count("\r\n417,2004-03-21T14:"), 2) << exported.out.data();
    const Finished history =
        RunAsAnotherUser({"archive", "--format", "csv", "--serial", "417", "--history"}, c.wrapper);
    EXPECT_EQ(history.exit_status, 0) << history.err.data();
    // The logger has one read-out, so its history and that read-out must give the same bytes.
    EXPECT_EQ(history.out, exported.out);

    // Reading must leave no trace: no changed archive and no extra file beside it, even where the
    // user could create one.
    EXPECT_EQ(Files(folder), before);
  }
}

TEST_F(CliProgramTest, LoggerTextIsInertOnATerminalAndKeptAsItIsInAFile) {
  // ESC, TAB, CR and CSI (0x9B) in the serial number and in a fourth field.
  const std::string serial = "41\x1b[2J\t7\r\x9b";
  const ReadoutId readout = ArchiveReadout(serial, TwoRecords("\x1b]0;x\a\t\r\x9b"));
  const QString id = QString::number(readout);
  // Runs a command with a pseudo-terminal as its standard output and returns what a person would
  // have been shown.
  const auto on_a_terminal = [&](const QStringList& arguments) {
    testing::PtyPair terminal;
    EXPECT_TRUE(terminal.Ok());
    QProcess cli;
    cli.setStandardOutputFile(QString::fromStdString(terminal.SlavePath()));
    Start(cli, arguments);
    cli.closeWriteChannel();
    EXPECT_EQ(Wait(cli).exit_status, 0);
    // All of it is in the terminal's buffer once the program has ended.
    return terminal.Read(std::size_t{1} << 20);
  };
  // Counts ESC, BEL and CSI, which a terminal could act on. Tabs and carriage returns are not
  // counted, as the output uses them itself. The cast matters: where char is signed, 0x9b would be
  // negative and never match.
  const auto raw_controls = [](const std::string& text) {
    return std::count_if(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte == 0x1b || byte == 0x07 || byte == 0x9b;
    });
  };

  // A listing never gains a column; on a terminal nothing of the logger's acts.
  const Finished piped = Run({"archive"});
  ASSERT_EQ(piped.exit_status, 0) << piped.err.data();
  for (const QByteArray& line : piped.out.trimmed().split('\n')) {
    // Six tabs part seven columns. The tab inside the serial number must therefore be written as a
    // backslash and a t, or the line would have seven.
    EXPECT_EQ(line.count('\t'), 6) << line.data();
  }
  // In a pipe just the tab and the carriage return are escaped, as they would break the columns
  // and lines; ESC and 9b pass through unchanged.
  EXPECT_THAT(piped.out.toStdString(), HasSubstr("\t41\x1b[2J\\t7\\r\x9b\t"));
  const std::string listed = on_a_terminal({"archive"});
  // On a terminal the same field has its ESC and 9b spelled out as well.
  EXPECT_THAT(listed, HasSubstr("\t41\\x1b[2J\\t7\\r\\x9b\t"));
  EXPECT_EQ(raw_controls(listed), 0) << listed;

  // CSV keeps the data, quoted, in a file or pipe; a terminal shows it escaped.
  const std::string quoted_serial = "\"41\x1b[2J\t7\r\xc2\x9b\"";
  const std::string quoted_fourth = "\"\x1b]0;x\a\t\r\xc2\x9b\"";
  const Finished csv = Run({"archive", "--format", "csv", id});
  ASSERT_EQ(csv.exit_status, 0) << csv.err.data();
  // Two records, so the quoted serial number must appear twice, each time followed directly by its
  // timestamp.
  EXPECT_EQ(csv.out.count(QByteArray::fromStdString(quoted_serial + ",2004-03-21T14:")), 2);
  EXPECT_EQ(csv.out.count(QByteArray::fromStdString("C," + quoted_fourth + ",")), 2);
  EXPECT_EQ(Run({"archive", "--format", "csv", id, "-o", "out.csv"}).exit_status, 0);
  EXPECT_EQ(ReadFile(Path("out.csv")), csv.out);
  const std::string shown = on_a_terminal({"archive", "--format", "csv", id});
  // The quotes and line ends stay as in the file; just the control bytes inside the fields are
  // spelled out. The byte 9b appears as \x9b, not as the two UTF-8 bytes the file holds.
  EXPECT_THAT(shown, HasSubstr("\r\n\"41\\x1b[2J\\t7\\r\\x9b\",2004-03-21T14:"));
  EXPECT_THAT(shown, HasSubstr(",C,\"\\x1b]0;x\\x07\\t\\r\\x9b\","));
  EXPECT_EQ(raw_controls(shown), 0) << shown;
}

TEST_F(CliProgramTest, UsageErrorsExitWith64AndAHint) {
  // In turn: no command at all, a value out of range, an unknown option, a history without a
  // logger, and an option that belongs to another command.
  for (const QStringList& arguments :
       {QStringList{}, QStringList{"read", "--stop-bits", "3"}, QStringList{"read", "--bogus"},
        QStringList{"archive", "--history"}, QStringList{"read", "--udev-rule", "/dev/null"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    // No simulator is started, so these errors must be found from the arguments alone.
    const Finished finished = Run(arguments);
    EXPECT_EQ(finished.exit_status, 64);
    EXPECT_THAT(finished.err.toStdString(), HasSubstr("Try 'tempovik-cli --help'."));
  }
}

}  // namespace
}  // namespace tempovik
