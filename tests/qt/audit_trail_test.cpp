// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/audit/audit_chain.h"
#include "qt/sql_audit_trail.h"
#include "tests/qt/archive_fixture.h"

// The audit trail and withdrawals on an SQLite file and on a PostgreSQL server.
namespace tempovik::archive_testing {
namespace {

using testing::GeneratedRecords;

// Exercises the audit trail and withdrawals against real databases: entries are appended through
// SqlAuditTrail, then read back with List and checked with VerifyChain. Each entry carries the
// hash of the one before it, which is how a missing entry or a changed one comes to light. Some
// tests also alter the tables over a second connection, past the program. The fixture's tests run
// once per backend, while the upgrade test builds an SQLite file by hand. In each test the archive
// is opened first and the trail is made from it.
constexpr LocalDateTime kFirstRecord{2026, 5, 1, 8, 0, 0};

class AuditTrailTest : public ArchiveTest {
 protected:
  // Runs `statements` on the archive's database as someone with the database's own tools
  // would, behind the program's back; the first error, or empty.
  QString Tamper(const QStringList& statements) {
    const QString connection = QStringLiteral("tempovik-test-tamper");
    QString failure;
    {
      // A named connection leaves Qt's default one and the archive's own alone. The name is free
      // again for the next call because it is removed at the end.
      QSqlDatabase database = QSqlDatabase::addDatabase(
          GetParam() == Backend::Sqlite ? "QSQLITE" : "QPSQL", connection);
      if (GetParam() == Backend::Sqlite) {
        database.setDatabaseName(QString::fromStdString(settings.file));
      } else {
        database.setHostName(QString::fromStdString(settings.host));
        // The port is dereferenced without a check, so the fixture's settings must hold one for
        // PostgreSQL.
        database.setPort(*settings.port);
        database.setDatabaseName(QString::fromStdString(settings.database));
        database.setUserName(QString::fromStdString(settings.user));
      }
      if (!database.open()) {
        failure = database.lastError().text();
      } else {
        for (const QString& statement : statements) {
          QSqlQuery query(database);
          if (!query.exec(statement)) {
            failure = query.lastError().databaseText();
            // Later statements are not tried, and those already run stay in effect, as no
            // transaction is opened here.
            break;
          }
        }
      }
    }
    // Qt wants every QSqlDatabase and QSqlQuery on a connection gone before it is removed, hence
    // the inner block around them. The failure text is copied out to a QString that outlives it.
    QSqlDatabase::removeDatabase(connection);
    return failure;
  }

  // Drops what keeps the trail from being changed, as a tamperer with the owner's rights can.
  QStringList WithoutGuards() const {
    if (GetParam() == Backend::Sqlite) {
      // SQLite cannot switch a trigger off, so the two are dropped. PostgreSQL can disable them
      // and leave them defined.
      return {"DROP TRIGGER audit_trail_no_update", "DROP TRIGGER audit_trail_no_delete"};
    }
    return {"ALTER TABLE audit_trail DISABLE TRIGGER USER"};
  }

  // A failed listing marks the test as failed and gives an empty vector, so value() is never
  // called on an error. Callers that index the result must therefore assert its size first.
  static std::vector<AuditEntry> Entries(SqlAuditTrail& trail, const AuditFilter& filter = {}) {
    auto listed = trail.List(filter);
    EXPECT_TRUE(listed.ok()) << listed.error();
    return listed.ok() ? listed.value() : std::vector<AuditEntry>{};
  }

  // Empty means a chain that holds, but also a check that could not run; the latter has already
  // failed the test through the EXPECT.
  static std::vector<AuditChainBreak> Breaks(SqlAuditTrail& trail) {
    auto verified = trail.VerifyChain();
    EXPECT_TRUE(verified.ok()) << verified.error();
    return verified.ok() ? verified.value() : std::vector<AuditChainBreak>{};
  }

  // Returns void because ASSERT_TRUE needs a plain return. A failed append ends only this helper:
  // the calling test goes on, so it should check the number of entries itself.
  static void Append(SqlAuditTrail& trail, AuditAction action, const std::string& serial,
                     const std::string& details) {
    const auto appended =
        trail.Append(AuditNote{.action = action, .serial_number = serial, .details = details});
    ASSERT_TRUE(appended.ok()) << appended.error();
  }
};

TEST_P(AuditTrailTest, EntriesComeBackAsWrittenWithWhoAndWhereAndAChainThatHolds) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  SqlAuditTrail trail(*archive);
  EXPECT_TRUE(Breaks(trail).empty());
  // The logger's bytes are Latin-1 and may hold anything; they stay text.
  Append(trail, AuditAction::ClockSet, "41'7\xb0", "sent: hours 09'); DROP TABLE audit_trail; --");
  // This path is UTF-8 while the serial number above is a lone Latin-1 byte, so the trail has to
  // give both back byte for byte.
  Append(trail, AuditAction::ExportWritten, "", "/tmp/r\xc3\xa9sum\xc3\xa9.csv, SHA-256 ab");
  Append(trail, AuditAction::ReadoutStarted, "417", "read-start on /dev/ttyUSB0");

  const std::vector<AuditEntry> entries = Entries(trail);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].sequence, 1);
  EXPECT_EQ(entries[0].serial_number, "41'7\xb0");
  EXPECT_EQ(entries[0].action, AuditAction::ClockSet);
  EXPECT_EQ(entries[0].details, "sent: hours 09'); DROP TABLE audit_trail; --");
  // User and host are not part of the note passed to Append; the trail fills them in.
  EXPECT_EQ(entries[0].user, OperatingSystemUser());
  EXPECT_FALSE(entries[0].host.empty());
  // The first entry has no predecessor, so its link is empty; the later ones repeat the hash of
  // the entry before.
  EXPECT_TRUE(entries[0].previous_hash.empty());
  EXPECT_EQ(entries[1].details, "/tmp/r\xc3\xa9sum\xc3\xa9.csv, SHA-256 ab");
  EXPECT_EQ(entries[1].previous_hash, entries[0].hash);
  EXPECT_EQ(entries[2].previous_hash, entries[1].hash);
  // Hashing the entry as read back proves that storage changed nothing the canonical form covers.
  EXPECT_EQ(entries[2].hash, SqlAuditTrail::Sha256Hex(AuditCanonicalForm(entries[2])));
  EXPECT_TRUE(Breaks(trail).empty());

  AuditFilter of_logger;
  // Must match the whole number: the first entry's, with its quote and degree byte, does not
  // count.
  of_logger.serial_number = "417";
  EXPECT_EQ(Entries(trail, of_logger).size(), 1u);
  AuditFilter exports;
  exports.action = AuditAction::ExportWritten;
  EXPECT_EQ(Entries(trail, exports).size(), 1u);
  AuditFilter later;
  // One millisecond past the last entry keeps the answer the same whether or not a bound includes
  // its own value: nothing starts that late, and all three entries come before it.
  later.from_utc_ms = entries[2].at_utc_ms + 1;
  EXPECT_EQ(Entries(trail, later).size(), 0u);
  AuditFilter until;
  until.until_utc_ms = entries[2].at_utc_ms + 1;
  EXPECT_EQ(Entries(trail, until).size(), 3u);
}

TEST_P(AuditTrailTest, TheDatabaseRefusesToChangeOrDeleteAnEntry) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  SqlAuditTrail trail(*archive);
  Append(trail, AuditAction::ClockSet, "417", "sent: hours 09");
  // Two calls, because Tamper stops at the first error: in a single list the refused UPDATE would
  // keep the DELETE from being tried.
  EXPECT_NE(Tamper({"UPDATE audit_trail SET details = 'nothing'"}), "");
  EXPECT_NE(Tamper({"DELETE FROM audit_trail"}), "");
  ASSERT_EQ(Entries(trail).size(), 1u);
  EXPECT_EQ(Entries(trail)[0].details, "sent: hours 09");
}

TEST_P(AuditTrailTest, AnEntryDeletedOrChangedBehindTheProgramsBackIsNamed) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  SqlAuditTrail trail(*archive);
  for (int n = 1; n <= 5; ++n) {
    Append(trail, AuditAction::ReadoutStarted, "417", "read-out " + std::to_string(n));
  }
  // The guards must go first, or the database refuses the DELETE and nothing after it runs. An
  // empty result shows that all statements took effect.
  ASSERT_EQ(Tamper(WithoutGuards() + QStringList{"DELETE FROM audit_trail WHERE sequence = 3",
                                                 "UPDATE audit_trail SET details = 'read-out 9' "
                                                 "WHERE sequence = 5"}),
            "");
  const std::vector<AuditChainBreak> breaks = Breaks(trail);
  ASSERT_EQ(breaks.size(), 2u);
  // Entries 1, 2, 4 and 5 are left. The gap is reported at 4, the first entry after it, and 5 is
  // reported because its details no longer fit its hash. Entry 4 itself is unaltered, so it gets
  // no second break.
  EXPECT_EQ(breaks[0].sequence, 4);
  EXPECT_EQ(breaks[0].what, "entry 3 before it is missing");
  EXPECT_EQ(breaks[1].sequence, 5);
  EXPECT_EQ(breaks[1].what, "was changed after it was written");
}

TEST_P(AuditTrailTest, AWithdrawnReadoutIsKeptHiddenLeftOutOfTheHistoryAndAudited) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const std::vector<RecordRead> records = GeneratedRecords(6, kFirstRecord);
  // Six records of one logger are split three and three, so that a history without the first
  // read-out must come to exactly three.
  ReadOut(*archive, 0, "417", {records.begin(), records.begin() + 3});
  ReadOut(*archive, 1, "417", {records.begin() + 3, records.end()});
  const std::vector<ReadoutSummary> before = List(*archive);
  ASSERT_EQ(before.size(), 2u);
  const ReadoutId withdrawn = before[0].id;
  SqlAuditTrail trail(*archive);

  for (const std::string reason : {"", "   ", "\t\n"}) {
    // Tried before the valid withdrawal, so that the refusal can only be about the blank reason
    // and not about a read-out withdrawn already.
    const auto refused = trail.Withdraw(withdrawn, reason);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "A reason must be given: it stays in the audit trail.");
  }
  EXPECT_FALSE(trail.Withdraw(9999, "no such").ok());
  const auto done = trail.Withdraw(withdrawn, "probe was out of its holder");
  ASSERT_TRUE(done.ok()) << done.error();
  const auto again = trail.Withdraw(withdrawn, "twice");
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error().find("withdrawn already"), std::string::npos) << again.error();

  const std::vector<ReadoutSummary> standing = List(*archive);
  ASSERT_EQ(standing.size(), 1u);
  EXPECT_EQ(standing[0].id, before[1].id);
  ReadoutFilter with_withdrawn;
  with_withdrawn.include_withdrawn = true;
  const std::vector<ReadoutSummary> every = List(*archive, with_withdrawn);
  ASSERT_EQ(every.size(), 2u);
  // The first reason still stands: the refused second attempt did not replace it with "twice".
  EXPECT_EQ(every[0].withdrawal_reason, "probe was out of its holder");
  EXPECT_FALSE(every[1].withdrawal_reason);
  // Kept whole: its records still open, and only the history leaves them out.
  EXPECT_EQ(RecordsOf(*archive, {withdrawn}).size(), 3u);
  auto history = archive->LoggerHistory("417");
  ASSERT_TRUE(history.ok()) << history.error();
  EXPECT_EQ(history.value().size(), 3u);

  AuditFilter withdrawals;
  withdrawals.action = AuditAction::ReadoutWithdrawn;
  const std::vector<AuditEntry> entries = Entries(trail, withdrawals);
  // Three blank reasons, an unknown id and a repeat were refused above, and none of them left an
  // entry: only the withdrawal that took effect did.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].serial_number, "417");
  EXPECT_NE(entries[0].details.find("read-out " + std::to_string(withdrawn)), std::string::npos);
  EXPECT_NE(entries[0].details.find("reason: probe was out of its holder"), std::string::npos);
  // The withdrawals table is guarded by the database too, so a withdrawal cannot be quietly
  // undone.
  EXPECT_NE(Tamper({"DELETE FROM readout_withdrawals"}), "");
  EXPECT_TRUE(Breaks(trail).empty());
}

TEST_P(AuditTrailTest, TwoWorkstationsWritingAtOnceLeaveOneChainThatHolds) {
  ASSERT_TRUE(OpenArchive());  // the tables, made once
  constexpr int kEntriesEach = 40;
  // Failures are collected rather than asserted in the thread. Each thread has a vector of its
  // own, so no lock is needed, and the test reads them only after both joins.
  const auto workstation = [this](const std::string& serial, std::vector<std::string>& failures) {
    // A connection of its own, made and used in this thread only, as Qt SQL requires.
    auto archive = SqlArchive::Open(settings);
    if (!archive.ok()) {
      failures.push_back(archive.error());
      return;
    }
    SqlAuditTrail trail(*archive.value());
    for (int n = 0; n < kEntriesEach; ++n) {
      const auto appended = trail.Append(AuditNote{.action = AuditAction::ReadoutStarted,
                                                   .serial_number = serial,
                                                   .details = "entry " + std::to_string(n)});
      if (!appended.ok()) failures.push_back(appended.error());
    }
  };
  std::vector<std::string> first_failures;
  std::vector<std::string> second_failures;
  {
    // std::thread copies its arguments, so std::ref is needed for the failures to reach the
    // vectors out here.
    std::thread first(workstation, "417", std::ref(first_failures));
    std::thread second(workstation, "512", std::ref(second_failures));
    first.join();
    second.join();
  }
  // The message is evaluated only when the expectation fails, so front() is never called on an
  // empty vector.
  EXPECT_TRUE(first_failures.empty()) << first_failures.front();
  EXPECT_TRUE(second_failures.empty()) << second_failures.front();

  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  SqlAuditTrail trail(*archive);
  const std::vector<AuditEntry> entries = Entries(trail);
  // 2 * 40 = 80 entries, none lost. How the two threads interleave is not fixed, so only the count
  // and the chain are checked.
  EXPECT_EQ(entries.size(), 2u * kEntriesEach);
  EXPECT_TRUE(Breaks(trail).empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, AuditTrailTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// An archive of the first version: read as it is without the tables it lacks, and upgraded in
// place, its read-out kept, when opened for writing.
TEST(AuditTrailUpgradeTest, AFirstVersionArchiveIsReadAsItIsAndUpgradedInPlace) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath("archive.sqlite");
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "tempovik-test-first-version");
    database.setDatabaseName(file);
    ASSERT_TRUE(database.open());
    // Only the first migration step is run, one statement at a time, since Qt's SQLite driver
    // takes a single statement per query.
    QStringList statements = ArchiveMigration(0, SqlDialect::Sqlite);
    // user_version is a number SQLite keeps in the file itself; 1 marks the file as a
    // first-version archive.
    statements << "PRAGMA user_version = 1"
               << "INSERT INTO loggers (serial_number) VALUES ('417')"
               << "INSERT INTO readouts (logger_id, started_by, started_utc_ms, started_local, "
                  "device_path, workstation, ended_how, ended_utc_ms, records_read, new_records) "
                  "VALUES (1, 'read-start', 1000, '2026-05-04T10:00:00', '/dev/ttyUSB0', 'lab', "
                  "'complete', 2000, 0, 0)";
    for (const QString& statement : statements) {
      QSqlQuery query(database);
      ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }
  }
  QSqlDatabase::removeDatabase("tempovik-test-first-version");
  ArchiveSettings settings;
  settings.file = file.toStdString();

  {
    // Scoped so that the reading connection is closed before the file is opened for writing below.
    auto reading = SqlArchive::OpenForReading(settings);
    ASSERT_TRUE(reading.ok()) << reading.error();
    auto listed = reading.value()->ListReadouts({});
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed.value().size(), 1u);
    EXPECT_TRUE(reading.value()->LoggerHistory("417").ok());
    SqlAuditTrail trail(*reading.value());
    auto entries = trail.List({});
    ASSERT_TRUE(entries.ok()) << entries.error();
    // The missing audit table reads as an empty trail, not as an error.
    EXPECT_TRUE(entries.value().empty());
  }

  auto writing = SqlArchive::Open(settings);
  ASSERT_TRUE(writing.ok()) << writing.error();
  auto listed = writing.value()->ListReadouts({});
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed.value().size(), 1u);
  EXPECT_EQ(listed.value()[0].serial_number, "417");
  SqlAuditTrail trail(*writing.value());
  // Withdrawing writes to tables the first version lacks, so success shows that the upgrade made
  // them.
  EXPECT_TRUE(trail.Withdraw(listed.value()[0].id, "entered twice").ok());
  EXPECT_TRUE(trail.VerifyChain().value().empty());
}

}  // namespace
}  // namespace tempovik::archive_testing
