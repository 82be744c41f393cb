// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing printed that the archive lacks, and no archive that holds back the logger:
// tempovik-cli reading tempovik-sim without pacing on a real pseudo-terminal,
//  - killed with SIGKILL at random moments, archiving into an SQLite file and into the
//    PostgreSQL server of the archive's tests: every line it printed before it died must be
//    in the archive;
//  - archiving to a server that takes the connection and never answers: the logger is read
//    meanwhile, and the records come out once the archive is given up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QThread>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "app/window_driver.h"
#include "tests/qt/archive_fixture.h"
#include "tests/support/silent_server.h"
#include "tests/support/simulator_process.h"

namespace tempovik::archive_testing {
namespace {

constexpr int kKills = 50;
constexpr int kLoggerRecords = 12;
constexpr int kRunTimeoutMs = 30'000;
// How long after the chosen line the kill comes: up to about two records' time.
constexpr int kMostMicrosecondsAfterTheLine = 3000;

std::vector<std::string> LinesOf(const QByteArray& printed) {
  std::vector<std::string> lines;
  for (QByteArray line : printed.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty()) lines.push_back(line.toStdString());
  }
  // A line cut short by the kill was not printed whole.
  if (!printed.endsWith('\n') && !lines.empty()) lines.pop_back();
  return lines;
}

// The notepad line of a record as the archive keeps it, in the day-first order.
std::string LineOf(const StoredRecord& stored) {
  std::string line = stored.words.time + "\t" + stored.words.day + "/" + stored.words.month +
                     "/20" + stored.words.year + "\t" + stored.record.temperature_text;
  if (!stored.record.fourth_field.empty()) line += "\t" + stored.record.fourth_field;
  return line;
}

class KilledReadoutTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QDir(directory.path()).mkpath("config/tempovik"));
    ASSERT_TRUE(QDir(directory.path()).mkpath("data"));
    QByteArray archive = "[Archive]\n";
    if (settings.driver == ArchiveDriver::Postgres) {
      archive += "Driver=QPSQL\nHost=" + QByteArray::fromStdString(settings.host) +
                 "\nPort=" + QByteArray::number(settings.port.value_or(5432)) +
                 "\nDatabase=" + QByteArray::fromStdString(settings.database) +
                 "\nUser=" + QByteArray::fromStdString(settings.user) + "\n";
    } else {
      archive += "Driver=QSQLITE\nFile=" + QByteArray::fromStdString(settings.file) + "\n";
    }
    QFile ini(directory.filePath("config/tempovik/KVT.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Configuration]\nDirectory=" + directory.path().toUtf8() + "\n" + archive);
  }

  // tempovik-cli reading the logger, its configuration and data in the test's folder.
  void StartReadout(QProcess& cli) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", directory.filePath("config"));
    environment.insert("XDG_DATA_HOME", directory.filePath("data"));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(TEMPOVIK_CLI), {"read", "--fast", "--port", Logger()});
  }

  QString Logger() const { return directory.filePath("logger"); }
};

TEST_P(KilledReadoutTest, EveryLinePrintedBeforeAKillIsInTheArchive) {
  const unsigned seed = std::random_device{}();
  std::cout << "random seed " << seed << "\n";
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> lines_before_the_kill(0, kLoggerRecords);
  std::uniform_int_distribution<int> microseconds_after(0, kMostMicrosecondsAfterTheLine);

  // One logger for every run: each read-out wakes it, which rewinds its records.
  testing::SimulatorProcess logger(
      {"--link", Logger(), "--no-pacing", "--records", QString::number(kLoggerRecords)},
      directory.path());
  ASSERT_FALSE(logger.DevicePath().empty()) << "tempovik-sim did not start";

  int killed_midway = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    QProcess cli;
    StartReadout(cli);
    ASSERT_TRUE(cli.waitForStarted());
    const int wanted_lines = lines_before_the_kill(random);
    QByteArray printed;
    while (printed.count('\n') < wanted_lines && cli.waitForReadyRead(kRunTimeoutMs)) {
      printed += cli.readAllStandardOutput();
    }
    QThread::usleep(static_cast<unsigned long>(microseconds_after(random)));
    cli.kill();
    ASSERT_TRUE(cli.waitForFinished(kRunTimeoutMs));
    if (cli.exitStatus() == QProcess::CrashExit) ++killed_midway;
    printed += cli.readAllStandardOutput();
    const std::vector<std::string> lines = LinesOf(printed);
    if (lines.empty()) continue;

    const std::unique_ptr<SqlArchive> archive = OpenArchive();
    ASSERT_NE(archive, nullptr);
    const std::vector<ReadoutSummary> newest = List(*archive, {.serial_number = {}, .limit = 1});
    ASSERT_EQ(newest.size(), 1U) << lines.size() << " lines printed, no read-out archived";
    std::vector<std::string> kept;
    for (const StoredRecord& stored : RecordsOf(*archive, {newest.front().id})) {
      kept.push_back(LineOf(stored));
    }
    ASSERT_LE(lines.size(), kept.size()) << "printed: " << lines.back();
    EXPECT_EQ(std::vector<std::string>(kept.begin(),
                                       kept.begin() + static_cast<std::ptrdiff_t>(lines.size())),
              lines);
  }
  // Kills that all came after the end would test nothing.
  EXPECT_GE(killed_midway, kKills / 2);
}

TEST(SilentArchiveServerTest, TheLoggerIsReadAtOnceAndTheRecordsComeOutOnceTheArchiveIsGivenUp) {
  QTemporaryDir directory;
  ASSERT_TRUE(QDir(directory.path()).mkpath("config/tempovik"));
  const testing::SilentServer server;
  ASSERT_NE(server.Port(), 0);
  {
    QFile ini(directory.filePath("config/tempovik/KVT.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Archive]\nDriver=QPSQL\nHost=127.0.0.1\nPort=" + QByteArray::number(server.Port()) +
              "\nDatabase=tempovik\nUser=tech\n");
  }
  const QString logger_path = directory.filePath("logger");
  testing::SimulatorProcess logger({"--link", logger_path, "--no-pacing", "--records", "3"},
                                   directory.path());
  ASSERT_FALSE(logger.DevicePath().empty()) << "tempovik-sim did not start";
  QFileSystemWatcher log_written({logger.LogPath()});

  QProcess cli;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", directory.filePath("config"));
  environment.insert("XDG_DATA_HOME", directory.filePath("data"));
  cli.setProcessEnvironment(environment);
  cli.start(QStringLiteral(TEMPOVIK_CLI), {"read", "--fast", "--port", logger_path});
  ASSERT_TRUE(cli.waitForStarted());

  // The whole read-out, up to the sets and stations ("E"), while the archive still waits.
  ASSERT_TRUE(window_driver::WaitUntil(
      [&] { return logger.Received().find('E') != std::string::npos; }, kRunTimeoutMs))
      << logger.Received();
  EXPECT_EQ(cli.state(), QProcess::Running);
  std::string said = cli.readAllStandardError().toStdString();
  EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("cannot be reached")))
      << "the logger waited for the archive to be given up";
  EXPECT_EQ(cli.readAllStandardOutput(), "") << "records printed before the archive had them";

  ASSERT_TRUE(cli.waitForFinished(kRunTimeoutMs));
  said += cli.readAllStandardError().toStdString();
  EXPECT_THAT(said, ::testing::HasSubstr("cannot be reached"));
  EXPECT_THAT(said, ::testing::HasSubstr("but not all in the archive"));
  EXPECT_EQ(LinesOf(cli.readAllStandardOutput()).size(), 3U) << said;
}

INSTANTIATE_TEST_SUITE_P(Backends, KilledReadoutTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace tempovik::archive_testing
