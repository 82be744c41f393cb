// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <string>

#include "tests/qt/archive_fixture.h"

// The archive written by other processes: one killed in the middle of a read-out, two
// reading the same logger at once.
namespace tempovik::archive_testing {
namespace {

using ArchiveWritersTest = ArchiveTest;

// Both writers use the default serial number and generate the same 682 records, so whatever the
// order of their commits, the archive must hold one set of records and two complete read-outs that
// each refer to all of it.
TEST_P(ArchiveWritersTest, TwoWritersReadingTheSameLoggerAtOnceKeepOneSet) {
  { ASSERT_TRUE(OpenArchive()); }  // the tables exist before both start
  WriterProcess first(settings, {"--records", "682", "--wait-for-go"});
  WriterProcess second(settings, {"--records", "682", "--wait-for-go"});
  ASSERT_TRUE(first.WaitForLine("ready")) << first.Output().toStdString();
  ASSERT_TRUE(second.WaitForLine("ready")) << second.Output().toStdString();
  // Sent only when both have begun their read-outs, so that neither can finish before the other
  // has started.
  first.Send("go\n");
  second.Send("go\n");
  ASSERT_TRUE(first.WaitForLine("ended")) << first.Output().toStdString();
  ASSERT_TRUE(second.WaitForLine("ended")) << second.Output().toStdString();
  // A writer prints "failed" and carries on to "ended", so reaching "ended" doesn't prove that its
  // records were taken.
  EXPECT_FALSE(first.Output().contains("failed")) << first.Output().toStdString();
  EXPECT_FALSE(second.Output().contains("failed")) << second.Output().toStdString();

  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const std::vector<ReadoutSummary> listed = List(*archive);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].records, 682);
  EXPECT_EQ(listed[1].records, 682);
  // How the new records split depends on timing, say 400 and 282; only the sum is fixed, as a
  // record is new to just one of the two.
  EXPECT_EQ(listed[0].new_records + listed[1].new_records, 682);
  EXPECT_EQ(listed[0].state, ReadoutState::Complete);
  EXPECT_EQ(listed[1].state, ReadoutState::Complete);
  const auto history = archive->LoggerHistory("417");
  ASSERT_TRUE(history.ok()) << history.error();
  EXPECT_EQ(history.value().size(), 682u);
  // A read-out lists the records it read, including those the other writer stored first.
  EXPECT_EQ(RecordsOf(*archive, {listed[0].id}).size(), 682u);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveWritersTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

class KilledWriterTest : public ArchiveTest {};

// The writer stops itself after record 300 and is killed while it waits, so the cut falls at a
// known record and no ReadoutEnded is ever sent. The archive is then opened afresh to see what was
// kept.
TEST_P(KilledWriterTest, AWriterKilledAfterRecord300LeavesThoseRecordsAndAnInterruptedReadout) {
  {
    WriterProcess writer(settings, {"--records", "682", "--pause-after", "300"});
    ASSERT_TRUE(writer.WaitForLine("paused")) << writer.Output().toStdString();
    if (GetParam() == Backend::Postgres) {
      // Another workstation's read-out that is still running shows as such.
      auto archive = OpenArchive();
      ASSERT_TRUE(archive);
      const std::vector<ReadoutSummary> listed = List(*archive);
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_EQ(listed[0].state, ReadoutState::InProgress);
    }
    // Returns once the process is gone, or after ten seconds, so the checks below don't normally
    // race with a live writer.
    writer.Kill();
  }
  if (GetParam() == Backend::Sqlite) {
    // Stays empty if the file can't be opened or the check can't run, which fails the comparison
    // with "ok" as well.
    QString integrity;
    {
      // The inner block destroys the query and the database handle before removeDatabase, which
      // requires that the connection is no longer in use.
      QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "tempovik-test-integrity");
      database.setDatabaseName(QString::fromStdString(settings.file));
      QSqlQuery query(database);
      if (database.open() && query.exec("PRAGMA integrity_check") && query.next()) {
        integrity = query.value(0).toString();
      }
    }
    QSqlDatabase::removeDatabase("tempovik-test-integrity");
    EXPECT_EQ(integrity, "ok");
  } else {
    // The server ends the dead writer's session, and its lock with it, on its own time:
    // wait for that, up to ten seconds.
    QSqlDatabase database = QSqlDatabase::addDatabase("QPSQL", "tempovik-test-sessions");
    database.setHostName(QString::fromStdString(settings.host));
    database.setPort(*settings.port);
    database.setDatabaseName(QString::fromStdString(settings.database));
    database.setUserName(QString::fromStdString(settings.user));
    ASSERT_TRUE(database.open());
    // Limited to this test's own database, since the server is shared, and leaves out the session
    // that runs the query, which would otherwise end itself.
    EXPECT_TRUE(
        QSqlQuery(database).exec("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                 "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    database.close();
    // This handle is still in scope, so it is emptied by hand to let go of the connection before
    // it is removed.
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase("tempovik-test-sessions");
  }

  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const std::vector<ReadoutSummary> listed = List(*archive);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].records, 300);
  // On PostgreSQL this same read-out was InProgress while its writer lived; with the writer gone
  // and no end recorded it must show as Interrupted.
  EXPECT_EQ(listed[0].state, ReadoutState::Interrupted);
  EXPECT_EQ(listed[0].end, std::nullopt);
  const std::vector<StoredRecord> kept = RecordsOf(*archive, {listed[0].id});
  // Must use the writer's own start time. The comparison relies on the first 300 generated records
  // being the same whether 300 or 682 are asked for.
  const std::vector<RecordRead> written = testing::GeneratedRecords(300, {2026, 5, 1, 8, 0, 0});
  ASSERT_EQ(kept.size(), 300u);
  // The last record is the telling one: the writer had announced it just before pausing, so it
  // must have survived the kill.
  EXPECT_EQ(kept.back().record.timestamp, written.back().timestamp);
  EXPECT_EQ(kept.back().record.temperature_text, written.back().temperature_text);
}

INSTANTIATE_TEST_SUITE_P(Backends, KilledWriterTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace tempovik::archive_testing
