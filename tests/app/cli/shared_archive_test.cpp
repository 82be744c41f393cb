// SPDX-License-Identifier: GPL-3.0-or-later
// A PostgreSQL archive shared by workstations, set up by its owner with
// `tempovik-cli archive init-server`, on the fixture's server: the owner is a role of its own
// that owns the database, each workstation logs in as a member of the workstations' role,
// and read-outs come from tempovik-cli reading tempovik-sim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"
#include "tests/qt/archive_fixture.h"
#include "tests/support/simulator_process.h"

namespace tempovik::archive_testing {
namespace {

using ::testing::HasSubstr;

// Drives the built command-line program and plain SQL against a PostgreSQL database made for each
// test, to pin down what an owner and the workstation logins may do. SetUp creates the database as
// superuser and hands it to lab_owner; InitServer then runs as that owner and makes the
// workstations' role, which has to exist before AddWorkstation can put a login in it. CliReadout
// fills the archive from a simulated logger through StartCli and Finish. The server is the only
// thing the started programs share, since each gets a home folder numbered by how many processes
// came before it.
constexpr int kRunTimeoutMs = 60'000;
// Has to be a plain lower-case identifier: AddWorkstation puts it into SQL without quotes, and the
// expected outputs below spell it out.
constexpr char kWorkstations[] = "lab_ws";

struct Ran {
  // Stays -1 when the program timed out or crashed, so a test that expects a particular exit
  // status fails then too.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// What a statement did on a connection of the test's own: empty on success, else the
// SQLSTATE and the server's words.
struct Refusal {
  // Holds the word "connect" in place of an SQLSTATE when the connection could not even be opened.
  QString state;
  QString text;
};

// SetUp and the helpers are public because CliReadout, which is no test of this fixture, calls
// StartCli and Finish.
class SharedArchiveTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(directory_.isValid());
    PostgresServer& server = SharedPostgres();
    ASSERT_TRUE(server.Ready()) << server.Problem();
    // The tests name read-outs by the ids 1, 2 and 3, which works only in a database that holds
    // none yet.
    const std::string database = server.CreateDatabase();
    superuser_ = server.Settings(database);
    // An owner as a lab has one: no superuser, the database's owner, allowed to make roles.
    ASSERT_EQ(Run(superuser_,
                  {"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE "
                   "rolname = 'lab_owner') THEN CREATE ROLE lab_owner LOGIN "
                   "CREATEROLE; END IF; END $$",
                   QString::fromStdString("ALTER DATABASE " + database + " OWNER TO lab_owner")})
                  .text,
              "");
    // Same server and database as the superuser's settings; only the login differs.
    owner_ = As("lab_owner");
  }

  ArchiveSettings As(const std::string& user) const {
    ArchiveSettings settings = superuser_;
    settings.user = user;
    return settings;
  }

  // A login role for one workstation, in the workstations' role.
  void AddWorkstation(const std::string& login) {
    // Roles belong to the whole server and not to one database, so an earlier test may have made
    // this login already, and CREATE ROLE has no IF NOT EXISTS of its own. A login that exists is
    // left as it is. IN ROLE fails unless the workstations' role is there, so init-server must
    // have run.
    ASSERT_EQ(Run(superuser_,
                  {QString::fromStdString("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE "
                                          "rolname = '" +
                                          login + "') THEN CREATE ROLE " + login +
                                          " LOGIN IN ROLE " + kWorkstations + "; END IF; END $$")})
                  .text,
              "");
  }

  // Runs `statements` in order on a connection of its own; the first refusal, if any.
  static Refusal Run(const ArchiveSettings& settings, const QStringList& statements) {
    // One fixed name is enough, because the connection is removed again before the function
    // returns.
    const QString connection = QStringLiteral("tempovik-test-shared");
    Refusal refusal;
    {
      QSqlDatabase database = QSqlDatabase::addDatabase("QPSQL", connection);
      database.setHostName(QString::fromStdString(settings.host));
      // The port must be set in `settings`: reading an empty optional this way is undefined.
      database.setPort(*settings.port);
      database.setDatabaseName(QString::fromStdString(settings.database));
      database.setUserName(QString::fromStdString(settings.user));
      if (!database.open()) {
        refusal = {QStringLiteral("connect"), database.lastError().text()};
      } else {
        for (const QString& statement : statements) {
          QSqlQuery query(database);
          if (!query.exec(statement)) {
            refusal = {query.lastError().nativeErrorCode(), query.lastError().databaseText()};
            // The statements after a refused one are not run. Those before it keep their effect,
            // as no transaction holds them together.
            break;
          }
        }
      }
    }
    // Qt wants no database or query object left on a connection when it is removed, which is why
    // both live in the block above.
    QSqlDatabase::removeDatabase(connection);
    return refusal;
  }

  // tempovik-cli with the settings [Archive] of `settings`, in a home of its own.
  QProcess* StartCli(const ArchiveSettings& settings, const QStringList& arguments) {
    return StartCliWith(
        QString::fromStdString("[Archive]\nDriver=QPSQL\nHost=" + settings.host +
                               "\nPort=" + std::to_string(*settings.port) +
                               "\nDatabase=" + settings.database + "\nUser=" + settings.user + "\n")
            .toUtf8(),
        arguments);
  }

  // The name comes from the number of processes started so far: with two started it is "2", and it
  // stays "2" until StartCliWith has stored the third. A test can thus learn the home of a program
  // before starting it.
  QString NextHome() const { return directory_.filePath(QString::number(processes_.size())); }

  QProcess* StartCliWith(const QByteArray& ini_text, const QStringList& arguments) {
    // Taken once, at the start: after the push_back below, NextHome would name another folder.
    const QString home = NextHome();
    EXPECT_TRUE(QDir(home).mkpath("config/tempovik"));
    QFile ini(home + "/config/tempovik/KVT.INI");
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(ini_text);
    // Closing writes out the buffered text, so the program finds its settings complete when it
    // starts.
    ini.close();
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(TEMPOVIK_CLI), arguments);
    // The fixture owns the process. Since it lives on the heap, the pointer handed out stays valid
    // when the vector grows.
    processes_.push_back(std::move(process));
    return processes_.back().get();
  }

  static Ran Finish(QProcess* process) {
    Ran ran;
    // After a timeout the result keeps its -1 and empty texts, and the process is left to the
    // fixture, whose destruction kills it.
    if (!process->waitForFinished(kRunTimeoutMs)) return ran;
    // exitCode() means something only after a normal exit, so a crash is turned into -1.
    ran.exit_code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    ran.out = process->readAllStandardOutput().toStdString();
    ran.err = process->readAllStandardError().toStdString();
    return ran;
  }

  Ran Cli(const ArchiveSettings& settings, const QStringList& arguments) {
    return Finish(StartCli(settings, arguments));
  }

  Ran InitServer() {
    // Runs as the owner and not as superuser, so it must get by with owning the database and
    // having CREATEROLE.
    return Cli(owner_, {"archive", "init-server", "--workstation-role", kWorkstations});
  }

  // The archive set up, and workstation "bench_1" in it.
  void SetUpShared() {
    const Ran init = InitServer();
    ASSERT_EQ(init.exit_code, 0) << init.err;
    AddWorkstation("bench_1");
  }

  // Declared before the processes, so it is destroyed after them and no home is deleted under a
  // running program.
  QTemporaryDir directory_;
  ArchiveSettings superuser_;
  ArchiveSettings owner_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

// tempovik-cli reading a simulated logger of serial number `serial` into the archive.
class CliReadout {
 public:
  // The simulator is a member and so is running before the body asks for its device path. The
  // read-out begins here, in the background, and Finish only waits for it. The object must stay
  // alive until then, because it owns the logger being read.
  CliReadout(SharedArchiveTest& test, const ArchiveSettings& settings, const std::string& serial)
      : logger_({"--no-pacing", "--records", "6", "--serial", QString::fromStdString(serial)}) {
    process_ = test.StartCli(settings, {"read", "--fast", "--archive", "--port",
                                        QString::fromStdString(logger_.DevicePath())});
  }
  Ran Finish() { return SharedArchiveTest::Finish(process_); }

 private:
  testing::SimulatorProcess logger_;
  // Owned by the fixture's list of processes, not by this class.
  QProcess* process_ = nullptr;
};

TEST_F(SharedArchiveTest, InitServerRunsAgainAndPrintsWhatItGranted) {
  const Ran first = InitServer();
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr("role lab_ws: made, without login"));
  EXPECT_THAT(first.out, HasSubstr("granted lab_ws: INSERT on loggers, readouts, records"));
  EXPECT_THAT(first.out, HasSubstr("granted lab_ws: EXECUTE on tempovik_withdraw_readout"));
  EXPECT_THAT(first.out, HasSubstr("trigger readouts_sealed"));
  const Ran second = InitServer();
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_THAT(second.out, HasSubstr("role lab_ws: there already"));
  // Compares from the first line break on: the opening line may differ, as the role is made once
  // and found the next time, but the grants and triggers reported after it must be the same.
  EXPECT_EQ(first.out.substr(first.out.find('\n')), second.out.substr(second.out.find('\n')));

  // A name that is not one plain identifier never reaches the server.
  const Ran odd = Cli(owner_, {"archive", "init-server", "--workstation-role", "ws\"; DROP"});
  EXPECT_EQ(odd.exit_code, 64);
  EXPECT_THAT(odd.err, HasSubstr("--workstation-role"));

  // An archive file has no roles: refused, and no file made.
  const QString file = NextHome() + "/archive.sqlite";
  const Ran on_sqlite = Finish(StartCliWith(
      "[Archive]\nDriver=QSQLITE\nFile=" + file.toUtf8() + "\n", {"archive", "init-server"}));
  EXPECT_EQ(on_sqlite.exit_code, 64);
  EXPECT_THAT(on_sqlite.err, HasSubstr("sets up a PostgreSQL archive"));
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SharedArchiveTest, AWorkstationAddsReadoutsAndChangesNothingKept) {
  SetUpShared();
  const ArchiveSettings bench = As("bench_1");
  CliReadout readout(*this, bench, "417");
  const Ran read = readout.Finish();
  // The statements below aim at the rows of this read-out, one of them by its id 1, so it has to
  // be in the archive first.
  ASSERT_EQ(read.exit_code, 0) << read.err;

  struct Case {
    const char* who;
    QString statement;
    const char* state;  // the SQLSTATE
    const char* words;
  };
  // A missing grant and a refusing trigger both give 42501 here, so the words tell which one
  // stopped the statement. The table readouts shows both: a workstation has no right to set
  // started_local, while for ended_how it has the right and is stopped by the seal.
  const std::vector<Case> cases = {
      // What the workstation's role was never granted.
      {"bench_1", "UPDATE records SET temperature = 99", "42501", "permission denied"},
      {"bench_1", "DELETE FROM records", "42501", "permission denied"},
      {"bench_1", "UPDATE readouts SET started_local = 'x'", "42501", "permission denied"},
      {"bench_1", "DELETE FROM readouts", "42501", "permission denied"},
      {"bench_1", "UPDATE audit_trail SET details = 'x'", "42501", "permission denied"},
      {"bench_1",
       "INSERT INTO readout_tombstones VALUES (1, 'x', 'u', 'h', 0, 'to hide read-out 1')", "42501",
       "permission denied"},
      {"bench_1",
       "SELECT tempovik_append_audit_entry('u', 'h', 'v', '417', 'readout-started', 'x', 0)",
       "42501", "permission denied"},
      {"bench_1", "CREATE FUNCTION tempovik_guard_records() RETURNS int LANGUAGE sql AS 'SELECT 1'",
       "42501", "permission denied"},
      // What it may write, but never to a sealed read-out.
      {"bench_1", "UPDATE readouts SET ended_how = 'stopped'", "42501", "is sealed"},
      {"bench_1", "UPDATE readouts SET version = 'other'", "42501", "is written once"},
      {"bench_1", "INSERT INTO raw_replies VALUES (1, 999, 0, '\\x3030')", "42501", "is sealed"},
      {"bench_1", "UPDATE records SET id = id", "42501", "never changed"},
      // The owner may, as the tables' owner; the triggers refuse all the same.
      {"lab_owner", "UPDATE readouts SET ended_utc_ms = 0", "42501", "is sealed"},
      {"lab_owner", "DELETE FROM raw_replies", "42501", "is sealed"},
      {"lab_owner", "DELETE FROM readout_records", "42501", "is sealed"},
      {"lab_owner", "DELETE FROM readouts", "42501", "only a purge erases it"},
      {"lab_owner", "UPDATE records SET temperature = 99", "42501", "never changed"},
      {"lab_owner", "DELETE FROM readout_seals", "42501", "only ever added to"},
  };
  for (const Case& c : cases) {
    // Each case has a connection of its own, so a refusal cannot affect the next. A statement the
    // server accepts leaves the state empty and fails the comparison.
    const Refusal refusal = Run(As(c.who), {c.statement});
    EXPECT_EQ(refusal.state, QLatin1String(c.state)) << c.who << ": " << c.statement.toStdString();
    EXPECT_THAT(refusal.text.toStdString(), HasSubstr(c.words))
        << c.who << ": " << c.statement.toStdString();
  }

  const Ran verify = Cli(bench, {"archive", "verify"});
  EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;
}

TEST_F(SharedArchiveTest, WithdrawAndPurgeGoThroughTheServerFunctionsWithTheirEntries) {
  SetUpShared();
  const ArchiveSettings bench = As("bench_1");
  // One after the other, so that logger 417 gets read-out 1 and logger 418 read-out 2; the
  // interrupted one below becomes 3.
  for (const char* serial : {"417", "418"}) {
    CliReadout readout(*this, bench, serial);
    const Ran read = readout.Finish();
    ASSERT_EQ(read.exit_code, 0) << read.err;
  }
  // A read-out cut short, never sealed: its writer killed mid-way.
  {
    WriterProcess writer(bench, {"--serial", "419", "--records", "4", "--pause-after", "2"});
    // The writer pauses after 2 of its 4 records. Waiting for that makes the count certain when
    // the purge below reports 2 records erased.
    ASSERT_TRUE(writer.WaitForLine("paused")) << writer.Output().toStdString();
    writer.Kill();
  }

  {
    auto archive = SqlArchive::Open(bench);
    ASSERT_TRUE(archive.ok()) << archive.error();
    SqlAuditTrail trail(*archive.value());
    // The letters outside ASCII check that a reason comes back from the server unchanged; it is
    // compared again further down.
    ASSERT_TRUE(trail.Withdraw(1, "F\u00fchler au\u00dferhalb der Halterung").ok());
    const auto again = trail.Withdraw(1, "twice");
    ASSERT_FALSE(again.ok());
    EXPECT_THAT(again.error(), HasSubstr("withdrawn already"));
    const auto unsealed = trail.Purge(3, "test read-out, cut short");
    ASSERT_TRUE(unsealed.ok()) << unsealed.error();
    EXPECT_EQ(unsealed.value().records_erased, 2);
  }
  // Unlike read-out 3, this one is sealed, and it is purged through the command line instead of
  // the class.
  const Ran purge = Cli(bench, {"archive", "purge", "2", "--reason", "read from the wrong logger"});
  EXPECT_EQ(purge.exit_code, 0) << purge.err;

  // The function itself refuses a blank reason, whoever calls it.
  for (const QString& blank : {QStringLiteral("''"), QStringLiteral("E' \\t\\n'")}) {
    for (const char* function : {"tempovik_withdraw_readout", "tempovik_purge_readout"}) {
      // The second blank is an escape string that the server turns into a space, a tab and a line
      // break. Read-out 1 is withdrawn already, so a complaint about the reason shows that
      // withdrawing checks the reason before the read-out's state.
      const Refusal refusal =
          Run(bench, {QStringLiteral("SELECT %1(1, %2, 'u', 'h', 'v')").arg(function, blank)});
      EXPECT_EQ(refusal.state, "23514") << function << " " << blank.toStdString();
      EXPECT_THAT(refusal.text.toStdString(), HasSubstr("A reason must be given"));
    }
  }

  auto archive = SqlArchive::OpenForReading(bench);
  ASSERT_TRUE(archive.ok()) << archive.error();
  SqlAuditTrail trail(*archive.value());
  const auto entries = trail.List({});
  ASSERT_TRUE(entries.ok()) << entries.error();
  std::vector<std::string> said;
  for (const AuditEntry& entry : entries.value()) {
    if (entry.action == AuditAction::ReadoutWithdrawn ||
        entry.action == AuditAction::ReadoutPurged) {
      said.push_back(entry.serial_number + ": " + entry.details);
    }
  }
  // Three succeeded, in the order 1, 3, 2, hence the serial numbers 417, 419, 418 below. The
  // repeated withdrawal and the four calls with a blank reason must have left no entry.
  ASSERT_EQ(said.size(), 3u);
  EXPECT_THAT(said[0], ::testing::StartsWith("417: read-out 1 of "));
  EXPECT_THAT(said[0], ::testing::EndsWith("; reason: F\u00fchler au\u00dferhalb der Halterung"));
  EXPECT_THAT(said[1], ::testing::StartsWith("419: read-out 3 of "));
  EXPECT_THAT(said[1], HasSubstr(", 2 records erased; reason: test read-out, cut short"));
  EXPECT_THAT(said[2], ::testing::StartsWith("418: read-out 2 of "));
  // The withdrawn read-out stays, listed when asked for; the purged ones are gone.
  const auto listed =
      archive.value()->ListReadouts({.serial_number = {}, .limit = {}, .include_withdrawn = true});
  ASSERT_TRUE(listed.ok()) << listed.error();
  // Three read-outs were begun and two purged, which leaves the withdrawn one.
  ASSERT_EQ(listed.value().size(), 1u);
  EXPECT_EQ(listed.value()[0].id, 1);

  // The entries the server wrote continue the chain as the program's own do.
  const Ran verify = Cli(bench, {"archive", "verify"});
  EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;
}

TEST_F(SharedArchiveTest, TwoWorkstationsAtOnceLeaveChainsThatVerify) {
  SetUpShared();
  AddWorkstation("bench_2");
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    // Both constructors start their program before either Finish waits, so the two workstations
    // read and write to the archive at the same time.
    CliReadout first(*this, As("bench_1"), "417");
    CliReadout second(*this, As("bench_2"), "512");
    const Ran first_ran = first.Finish();
    const Ran second_ran = second.Finish();
    ASSERT_EQ(first_ran.exit_code, 0) << first_ran.err;
    ASSERT_EQ(second_ran.exit_code, 0) << second_ran.err;
  }
  auto archive = SqlArchive::OpenForReading(As("bench_1"));
  ASSERT_TRUE(archive.ok()) << archive.error();
  const auto listed = archive.value()->ListReadouts({});
  ASSERT_TRUE(listed.ok()) << listed.error();
  // Two workstations over 3 rounds make 6 read-outs.
  EXPECT_EQ(listed.value().size(), 2u * kRounds);
  SqlAuditTrail trail(*archive.value());
  const auto entries = trail.List({});
  ASSERT_TRUE(entries.ok()) << entries.error();
  std::map<std::string, int> completed;
  for (const AuditEntry& entry : entries.value()) {
    if (entry.action == AuditAction::ReadoutCompleted) ++completed[entry.serial_number];
  }
  // Comparing whole maps also catches an entry under a serial number that nobody read.
  EXPECT_EQ(completed, (std::map<std::string, int>{{"417", kRounds}, {"512", kRounds}}));

  // Two writers that each continued from the same last entry would split the chain, and this is
  // where it would show.
  const Ran verify = Cli(As("bench_2"), {"archive", "verify"});
  EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;
}

}  // namespace
}  // namespace tempovik::archive_testing
