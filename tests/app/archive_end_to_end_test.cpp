// SPDX-License-Identifier: GPL-3.0-or-later
// The archive end to end: the programs as built against tempovik-sim on a real
// pseudo-terminal, with the archive a real SQLite file of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/window_driver.h"
#include "qt/sql_archive.h"
#include "tests/support/immutable_file.h"
#include "tests/support/silent_server.h"
#include "tests/support/simulator_process.h"

namespace tempovik {
namespace {

namespace drive = window_driver;

// The programs frame replies at their line ends (fast read-out) against a simulator without
// pacing: the archive, not the pace of the link, is what these tests are about, and with the
// 450 ms poll 300 records would take over two minutes.
constexpr int kReadOutTimeoutMs = 60'000;
constexpr int kFullMemory = 682;
constexpr int kRecordsBeforeTheKill = 300;

class ArchiveEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("config/tempovik"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("data/tempovik"));
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
    WriteFile("config/tempovik/KVT.INI", "[Configuration]\nDirectory=" + dir_.path().toUtf8() +
                                             "\nFastReadout=1\n[Ports]\nCOM2=" + Logger().toUtf8() +
                                             "\n");
    WriteFile("records.txt",
              "14:05 21/03/04 21.5C\n14:35 21/03/04 -02.0C\n14:40 21/03/04 19.5F \xb0"
              "12 7\n");
  }

  void StartLogger(const QStringList& options) {
    sim_ = std::make_unique<testing::SimulatorProcess>(QStringList{"--link", Logger()} + options,
                                                       dir_.path());
    ASSERT_FALSE(sim_->DevicePath().empty()) << "tempovik-sim did not start";
  }

  QString Logger() const { return dir_.filePath("logger"); }
  QString ArchiveFile() const { return dir_.filePath("data/tempovik/archive.sqlite"); }

  void WriteFile(const QString& name, const QByteArray& content) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  Result<std::unique_ptr<SqlArchive>> TryOpenArchive() const {
    ArchiveSettings settings;
    settings.file = ArchiveFile().toStdString();
    return SqlArchive::Open(settings);
  }

  std::unique_ptr<SqlArchive> OpenArchive() {
    auto opened = TryOpenArchive();
    EXPECT_TRUE(opened.ok()) << opened.error();
    return opened.ok() ? std::move(opened).value() : nullptr;
  }

  // The window program in this process: the port open, ready to read.
  std::unique_ptr<Application> StartWindow() {
    auto program = std::make_unique<Application>();
    program->kvtint().show();
    EXPECT_TRUE(
        drive::WaitUntil([&] { return drive::IsEnabled(program->kvtint(), "ReadButton"); }, 5000));
    return program;
  }

  // Archive → "Read-outs...", and the rows of its table once the archive is open.
  static QTableView& ReadoutTable(Application& program) {
    drive::Choose(program.kvtint(), "Readouts1");
    ArchiveBrowser& browser = program.program().archive_browser();
    EXPECT_TRUE(drive::WaitUntil([&] { return browser.Dialog() != nullptr; }, 10'000));
    return *browser.Dialog()->findChild<QTableView*>("ReadoutTable");
  }

  QTemporaryDir dir_;
  std::unique_ptr<testing::SimulatorProcess> sim_;
};

TEST_F(ArchiveEndToEndTest, ReadOutKilledAfterRecord300KeepsThemAndListsAsInterrupted) {
  // Record 301 never comes: reply 1 is the serial number, 2 the clock, records from 3.
  ASSERT_NO_FATAL_FAILURE(
      StartLogger({"--no-pacing", "--records", QString::number(kFullMemory), "--cut",
                   QString::number(kRecordsBeforeTheKill + 3) + ":0"}));
  QProcess window;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  window.setProcessEnvironment(environment);
  window.start(QStringLiteral(TEMPOVIK_DEMO), {"--read-out-to", dir_.filePath("never.txt")});
  ASSERT_TRUE(window.waitForStarted());

  // Woken by the archive's log appearing in its folder, then by every write to it, until the
  // 300th record is committed.
  QFileSystemWatcher watcher({dir_.filePath("data/tempovik")});
  ASSERT_TRUE(
      drive::WaitUntil([&] { return QFile::exists(ArchiveFile() + "-wal"); }, kReadOutTimeoutMs));
  ASSERT_TRUE(watcher.addPath(ArchiveFile() + "-wal"));
  // The log appears before the program has written its tables: until then the file is not
  // yet an archive, and opening it leaves it as it is.
  std::unique_ptr<SqlArchive> watching;
  ASSERT_TRUE(drive::WaitUntil(
      [&] {
        auto opened = TryOpenArchive();
        if (opened.ok()) watching = std::move(opened).value();
        return watching != nullptr;
      },
      kReadOutTimeoutMs));
  const auto records_archived = [&] {
    const auto listed = watching->ListReadouts({});
    return listed.ok() && listed.value().size() == 1 ? listed.value().front().records : -1;
  };
  // A commit shows to a reader only once the writer has synced the log and updated the
  // log's shared index, after its last write to the log; no file event tells of that, and
  // after record 300 none comes. So the count is also looked at again every 100 ms.
  QTimer look_again;
  look_again.start(100);
  EXPECT_TRUE(drive::WaitUntil([&] { return records_archived() >= kRecordsBeforeTheKill; },
                               kReadOutTimeoutMs))
      << records_archived();
  window.kill();
  ASSERT_TRUE(window.waitForFinished(5000));
  EXPECT_EQ(window.exitStatus(), QProcess::CrashExit);
  watching.reset();

  {
    QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "integrity");
    check.setDatabaseName(ArchiveFile());
    ASSERT_TRUE(check.open());
    QSqlQuery integrity(check);
    ASSERT_TRUE(integrity.exec("PRAGMA integrity_check") && integrity.next());
    EXPECT_EQ(integrity.value(0).toString(), "ok");
  }
  QSqlDatabase::removeDatabase("integrity");

  sim_.reset();
  ASSERT_NO_FATAL_FAILURE(StartLogger({"--no-pacing", "--records-file", "records.txt"}));
  std::unique_ptr<Application> next_start = StartWindow();
  QTableView& table = ReadoutTable(*next_start);
  ASSERT_EQ(table.model()->rowCount(), 1);
  EXPECT_EQ(table.model()->index(0, 2).data().toInt(), kRecordsBeforeTheKill);
  EXPECT_EQ(table.model()->index(0, 5).data().toString(), "interrupted");
}

TEST_F(ArchiveEndToEndTest, SameLoggerReadByTheWindowAndTheCliKeepsOneSetOfRecords) {
  ASSERT_NO_FATAL_FAILURE(StartLogger({"--no-pacing", "--records-file", "records.txt"}));
  {
    std::unique_ptr<Application> program = StartWindow();
    drive::Click(program->kvtint(), "ReadButton");
    ASSERT_TRUE(drive::WaitUntil(
        [&] { return drive::IsEnabled(program->kvtint(), "StationButton"); }, kReadOutTimeoutMs));
    drive::Click(program->kvtint(), "ReadButton");
    ASSERT_TRUE(drive::WaitUntil(
        [&] { return !drive::IsEnabled(program->kvtint(), "StationButton"); }, kReadOutTimeoutMs));
    ASSERT_TRUE(drive::WaitUntil(
        [&] { return drive::IsEnabled(program->kvtint(), "StationButton"); }, kReadOutTimeoutMs));
  }
  QProcess cli;
  cli.start(QStringLiteral(TEMPOVIK_CLI), {"read", "--fast", "--output", dir_.filePath("cli.txt")});
  ASSERT_TRUE(cli.waitForFinished(kReadOutTimeoutMs));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

  std::unique_ptr<SqlArchive> archive = OpenArchive();
  ASSERT_NE(archive, nullptr);
  const auto listed = archive->ListReadouts({});
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed.value().size(), 3U);
  const int new_records[] = {0, 0, 3};  // newest first: the CLI's, the window's second, first
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(listed.value()[i].records, 3);
    EXPECT_EQ(listed.value()[i].new_records, new_records[i]);
    EXPECT_EQ(listed.value()[i].state, ReadoutState::Complete);
  }
  EXPECT_EQ(archive->LoggerHistory("417").value().size(), 3U);
}

// What `tempovik-cli archive ...` printed and its exit status.
struct CliOutcome {
  int status = -1;
  QString out;
  QString err;
};

CliOutcome RunCli(const QStringList& arguments) {
  QProcess cli;
  cli.start(QStringLiteral(TEMPOVIK_CLI), arguments);
  CliOutcome outcome;
  if (!cli.waitForFinished(kReadOutTimeoutMs)) return outcome;
  outcome.status = cli.exitCode();
  outcome.out = QString::fromUtf8(cli.readAllStandardOutput());
  outcome.err = QString::fromUtf8(cli.readAllStandardError());
  return outcome;
}

TEST_F(ArchiveEndToEndTest, VerifyFindsATemperatureChangedWithSqlite3AndPurgeKeepsTheChain) {
  ASSERT_NO_FATAL_FAILURE(StartLogger({"--no-pacing", "--records-file", "records.txt"}));
  for (int n = 0; n < 2; ++n) {
    const CliOutcome read = RunCli({"read", "--fast", "--output", dir_.filePath("cli.txt")});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
  }
  CliOutcome verified = RunCli({"archive", "verify"});
  EXPECT_EQ(verified.status, 0) << verified.out.toStdString() << verified.err.toStdString();
  EXPECT_TRUE(verified.err.contains("Checked 2 seals")) << verified.err.toStdString();

  // The second read-out read the same records: one copy, read by both.
  QProcess sqlite3;
  sqlite3.start("sqlite3", {ArchiveFile(),
                            "UPDATE records SET temperature_text = '-01.0', "
                            "temperature = -1.0 WHERE temperature_text = '-02.0'"});
  if (!sqlite3.waitForFinished(10'000) || sqlite3.exitCode() != 0) GTEST_SKIP() << "no sqlite3";
  verified = RunCli({"archive", "verify"});
  EXPECT_EQ(verified.status, 3);
  EXPECT_EQ(verified.out.toStdString(),
            "read-out 1: content changed: record 2: temperature \"-01.0\" where the logger sent "
            "\"-02.0\"\n"
            "read-out 2: content changed: record 2: temperature \"-01.0\" where the logger sent "
            "\"-02.0\"\n");

  EXPECT_EQ(RunCli({"archive", "purge", "1", "--reason", "   "}).status, 64);
  const CliOutcome purged = RunCli({"archive", "purge", "1", "--reason", "test read-out"});
  EXPECT_EQ(purged.status, 0) << purged.err.toStdString();
  EXPECT_TRUE(purged.err.startsWith("Purged read-out 1 (seal ")) << purged.err.toStdString();
  // Read-out 2 still holds the changed record; read-out 1 is gone with its tombstone.
  verified = RunCli({"archive", "verify"});
  EXPECT_EQ(verified.status, 3);
  EXPECT_FALSE(verified.out.contains("read-out 1")) << verified.out.toStdString();
  EXPECT_TRUE(verified.err.contains("1 purged")) << verified.err.toStdString();

  // The purge is in the audit trail, with its reason.
  const CliOutcome audit = RunCli({"archive", "audit"});
  EXPECT_EQ(audit.status, 0) << audit.err.toStdString();
  EXPECT_TRUE(audit.out.contains("readout-purged")) << audit.out.toStdString();
  EXPECT_TRUE(audit.out.contains("reason: test read-out")) << audit.out.toStdString();

  // An audit entry deleted behind the program's back, past its trigger, breaks the chain.
  sqlite3.start("sqlite3", {ArchiveFile(),
                            "DROP TRIGGER audit_trail_no_delete; "
                            "DELETE FROM audit_trail WHERE sequence = 2"});
  ASSERT_TRUE(sqlite3.waitForFinished(10'000) && sqlite3.exitCode() == 0)
      << sqlite3.readAllStandardError().toStdString();
  verified = RunCli({"archive", "verify"});
  EXPECT_EQ(verified.status, 3);
  EXPECT_TRUE(verified.out.contains("audit trail entry 3: ")) << verified.out.toStdString();
}

TEST_F(ArchiveEndToEndTest, DamagedArchiveAtStartIsNamedAndLeftAsItIs) {
  const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(1, '\0') + "cut short";
  WriteFile("data/tempovik/archive.sqlite", damaged);
  ASSERT_NO_FATAL_FAILURE(StartLogger({"--no-pacing", "--records-file", "records.txt"}));

  QString said;
  QString detail;
  drive::WhenModalOpens([&](QWidget& modal) {
    auto& box = static_cast<QMessageBox&>(modal);
    said = box.text();
    detail = box.informativeText();
    box.accept();
  });
  std::unique_ptr<Application> program = StartWindow();
  ASSERT_TRUE(drive::WaitUntil([&] { return !said.isEmpty(); }, 10'000));
  EXPECT_EQ(said, "Read-outs will not be archived in this session.");
  EXPECT_TRUE(detail.contains(ArchiveFile())) << detail.toStdString();
  EXPECT_EQ(program->ArchiveProblem(), detail.toStdString());

  // The read-out goes on into the notepad, and the file stays as it was.
  drive::Click(program->kvtint(), "ReadButton");
  ASSERT_TRUE(drive::WaitUntil([&] { return drive::IsEnabled(program->kvtint(), "StationButton"); },
                               kReadOutTimeoutMs));
  EXPECT_EQ(program->kvtint().Memo1Text().substr(0, 21), "14:05\t21/03/2004\t21.5");
  program.reset();
  QFile file(ArchiveFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), damaged);
  EXPECT_FALSE(QFile::exists(ArchiveFile() + "-wal"));
}

TEST_F(ArchiveEndToEndTest, AnArchiveThatCannotBeWrittenIsNamedWithItsFixAndStillBrowsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "marking a file immutable needs root";
  {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    const ComputerTime now{{2026, 5, 4, 10, 30, 0}, 1'777'890'600'000};
    const auto readout = archive->BeginReadout({ReadoutTrigger::ReadStart, now, "/dev/ttyUSB0"});
    ASSERT_TRUE(readout.ok()) << readout.error();
    ASSERT_TRUE(archive->NoteSerialNumber(readout.value(), "417").ok());
    ASSERT_TRUE(archive->EndReadout(readout.value(), ReadoutEnd::Complete, now.utc_ms).ok());
  }
  QFile file(ArchiveFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  testing::Immutable locked(ArchiveFile());
  ASSERT_TRUE(locked.Ok());
  ASSERT_NO_FATAL_FAILURE(StartLogger({"--no-pacing", "--records-file", "records.txt"}));

  QString detail;
  drive::WhenModalOpens([&](QWidget& modal) {
    auto& box = static_cast<QMessageBox&>(modal);
    detail = box.informativeText();
    box.accept();
  });
  std::unique_ptr<Application> program = std::make_unique<Application>();
  program->kvtint().show();
  ASSERT_TRUE(drive::WaitUntil([&] { return !detail.isEmpty(); }, 10'000));
  EXPECT_TRUE(detail.contains(ArchiveFile() + " cannot be written")) << detail.toStdString();
  EXPECT_TRUE(detail.endsWith("To fix it: sudo chattr -i '" + ArchiveFile() + "'."))
      << detail.toStdString();

  const QTableView& table = ReadoutTable(*program);
  ASSERT_EQ(table.model()->rowCount(), 1);
  program.reset();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  EXPECT_FALSE(QFile::exists(ArchiveFile() + "-wal"));
}

// The archive a PostgreSQL server that takes the connection and never answers: the window
// shows and reads the logger meanwhile, and the records reach the notepad, in order, once the
// archive is given up after the connect timeout. The read-outs asked for meanwhile wait too.
TEST_F(ArchiveEndToEndTest, ASilentArchiveServerHoldsBackNeitherTheWindowNorTheReadOut) {
  const testing::SilentServer server;
  ASSERT_NE(server.Port(), 0);
  WriteFile("config/tempovik/KVT.INI", "[Configuration]\nDirectory=" + dir_.path().toUtf8() +
                                           "\nFastReadout=1\n[Ports]\nCOM2=" + Logger().toUtf8() +
                                           "\n[Archive]\nDriver=QPSQL\nHost=127.0.0.1\nPort=" +
                                           QByteArray::number(server.Port()) +
                                           "\nDatabase=tempovik\nUser=tech\n");
  ASSERT_NO_FATAL_FAILURE(StartLogger({"--no-pacing", "--records-file", "records.txt"}));
  // The box that gives the archive up, and the one that answers "Read-outs..." then.
  QStringList boxes;
  const auto note_box = [&](QWidget& modal) {
    auto& box = static_cast<QMessageBox&>(modal);
    boxes << box.text() + " | " + box.informativeText();
    box.accept();
  };
  drive::WhenModalOpens([&](QWidget& modal) {
    note_box(modal);
    drive::WhenModalOpens(note_box);
  });

  std::unique_ptr<Application> program = StartWindow();
  Tkvtint& window = program->kvtint();
  EXPECT_EQ(program->ArchiveProblem(), "") << "the window waited for the archive to be given up";
  drive::Choose(window, "Readouts1");
  EXPECT_TRUE(drive::Caption(window, "Label1").startsWith("Connecting to the archive, "))
      << drive::Caption(window, "Label1").toStdString();

  // The whole read-out, up to the sets and stations ("E"), while the archive still waits.
  drive::Click(window, "ReadButton");
  ASSERT_TRUE(drive::WaitUntil([&] { return sim_->Received().find('E') != std::string::npos; },
                               kReadOutTimeoutMs))
      << sim_->Received();
  EXPECT_EQ(program->ArchiveProblem(), "") << "the logger waited for the archive to be given up";
  EXPECT_EQ(window.Memo1Text(), "") << "records shown before the archive was settled";

  ASSERT_TRUE(drive::WaitUntil([&] { return boxes.size() == 2; }, kReadOutTimeoutMs))
      << boxes.join('\n').toStdString();
  EXPECT_NE(program->ArchiveProblem().find("cannot be reached"), std::string::npos)
      << program->ArchiveProblem();
  const QString given_up = "Read-outs will not be archived in this session. | " +
                           QString::fromStdString(program->ArchiveProblem());
  const QString not_open =
      "The archive is not open. | " + QString::fromStdString(program->ArchiveProblem());
  EXPECT_TRUE(boxes.contains(given_up)) << boxes.join('\n').toStdString();
  EXPECT_TRUE(boxes.contains(not_open)) << boxes.join('\n').toStdString();
  ASSERT_TRUE(drive::WaitUntil([&] { return drive::IsEnabled(window, "StationButton"); },
                               kReadOutTimeoutMs));
  const std::string records =
      "14:05\t21/03/2004\t21.5\r\n14:35\t21/03/2004\t-02.0\r\n14:40\t21/03/2004\t19.5";
  EXPECT_EQ(window.Memo1Text().substr(0, records.size()), records);
}

}  // namespace
}  // namespace tempovik
