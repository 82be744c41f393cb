// SPDX-License-Identifier: GPL-3.0-or-later
// The archive as evidence, on SQLite files and the real PostgreSQL server: read-outs driven
// through the dialogue with the logger's bytes, then changed behind the program's back
// through a connection of their own, as a person with sqlite3 or psql would.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <string>
#include <vector>

#include "core/archive/readout_archiver.h"
#include "core/dialogue/dialogue.h"
#include "qt/archive_schema.h"
#include "qt/sql_audit_trail.h"
#include "tests/qt/archive_fixture.h"

namespace tempovik::archive_testing {
namespace {

// The line as the archive sees it: sends go nowhere.
class QuietLine : public SerialLine {
 public:
  std::int32_t SendBytes(const char* /*data*/, std::int32_t count) override { return count; }
  std::string DevicePath() const override { return "/dev/ttyUSB0"; }
  std::string LineSettings() const override { return "1200 baud, 8 data bits, even parity"; }
};

class NoQuestions : public OperatorQuestions {
 public:
  bool ConfirmClearMemory() override { return false; }
};

// Logger 417's replies: three records, the second cut in two, then the end of records and
// the header that follows it.
const std::vector<std::string> kReplies = {
    "417\r\n",        "09:41 15/06/04\r\n",        "14:05 21/03/04 21.5C\r\n", "14:20 21/0",
    "3/04 22.5C\r\n", "14:35 21/03/04 -03.5C\r\n", "No more records\r\n",      "E12:05 500\r\n",
    "a3:25\r\n",
};

class ArchiveEvidenceTest : public ArchiveTest {
 protected:
  // A read-out of `replies` through the dialogue and the archiver, 450 ms between chunks;
  // `stopped_after` stops it after that many chunks.
  void ReadOutBytes(SqlArchive& archive, int n, const std::vector<std::string>& replies,
                    std::size_t stopped_after = SIZE_MAX) {
    ComputerTime now = StartTime(n);
    ReadoutArchiver archiver(&archive, notices, [&now] { return now.utc_ms; });
    QuietLine line;
    NoQuestions questions;
    Dialogue dialogue(line, questions, [&now] { return now; });
    dialogue.Listen(archiver);
    dialogue.Getdata();
    for (std::size_t at = 0; at < replies.size() && at < stopped_after; ++at) {
      now.utc_ms += 450;
      dialogue.Comm1Rx(replies[at].data(), static_cast<std::int32_t>(replies[at].size()));
    }
    if (stopped_after < replies.size()) dialogue.Stoprecords();
  }

  // Runs `sql` with `values` through a connection of its own; the rows changed.
  int Tamper(const QString& sql, const QVariantList& values = {}) {
    int changed = -1;
    {
      const bool sqlite = GetParam() == Backend::Sqlite;
      QSqlDatabase database =
          QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", "tempovik-test-tamper");
      if (sqlite) {
        database.setDatabaseName(QString::fromStdString(settings.file));
      } else {
        database.setHostName(QString::fromStdString(settings.host));
        database.setPort(*settings.port);
        database.setDatabaseName(QString::fromStdString(settings.database));
        database.setUserName(QString::fromStdString(settings.user));
      }
      if (database.open()) {
        QSqlQuery query(database);
        query.prepare(sql);
        for (int at = 0; at < values.size(); ++at) query.bindValue(at, values[at]);
        if (query.exec()) changed = query.numRowsAffected();
        EXPECT_GE(changed, 0) << sql.toStdString() << ": "
                              << query.lastError().text().toStdString();
      }
    }
    QSqlDatabase::removeDatabase("tempovik-test-tamper");
    return changed;
  }

  // Another empty archive on the same backend.
  void FreshArchive() {
    if (GetParam() == Backend::Sqlite) {
      settings.file =
          directory.filePath(QString("archive-%1.sqlite").arg(++archives_made)).toStdString();
    } else {
      SetUp();
    }
  }

  EvidenceCheck Check() {
    auto archive = SqlArchive::OpenForReading(settings);
    EXPECT_TRUE(archive.ok()) << archive.error();
    if (!archive.ok()) return {};
    auto checked = archive.value()->CheckEvidence();
    EXPECT_TRUE(checked.ok()) << checked.error();
    return checked.ok() ? checked.value() : EvidenceCheck{};
  }

  int archives_made = 0;
};

std::vector<std::string> Described(const EvidenceCheck& check) {
  std::vector<std::string> lines;
  for (const EvidenceFinding& finding : check.findings) {
    lines.push_back(std::to_string(finding.readout) + " " +
                    std::to_string(static_cast<int>(finding.kind)) + " " + finding.detail);
  }
  return lines;
}

std::string Line(ReadoutId readout, EvidenceFinding::Kind kind, const std::string& detail) {
  return std::to_string(readout) + " " + std::to_string(static_cast<int>(kind)) + " " + detail;
}

TEST_P(ArchiveEvidenceTest, EveryReplyOfTheReadoutIsKeptInOrderAndTheSealHolds) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  ReadOutBytes(*archive, 0, kReplies);
  archive.reset();

  const EvidenceCheck check = Check();
  EXPECT_EQ(Described(check), std::vector<std::string>{});
  EXPECT_EQ(check.seals, 1);
  EXPECT_EQ(check.records, 3);
  EXPECT_EQ(check.reread, 3);

  // The bytes as received, the read-out's own replies only, timed from its start.
  auto reader = SqlArchive::OpenForReading(settings);
  ASSERT_TRUE(reader.ok());
  const auto evidence = reader.value()->CheckReadout(1);
  ASSERT_TRUE(evidence.ok()) << evidence.error();
  EXPECT_EQ(evidence.value().state, ReadoutEvidence::State::Verified);
  EXPECT_EQ(evidence.value().seal.size(), 64U);
  const int replies_kept =
      Tamper("UPDATE raw_replies SET ms_since_start = ms_since_start WHERE readout_id = 1");
  EXPECT_EQ(replies_kept, 7);
  EXPECT_EQ(Tamper("UPDATE raw_replies SET position = position WHERE readout_id = 1 AND "
                   "position = 4 AND ms_since_start = 1800 AND bytes = ?",
                   {QByteArray("14:20 21/0")}),
            1);
  EXPECT_EQ(Tamper("UPDATE readouts SET id = id WHERE line_settings = ? AND utc_offset_s = 7200 "
                   "AND time_zone IS NOT NULL",
                   {QString("1200 baud, 8 data bits, even parity")}),
            1);
}

TEST_P(ArchiveEvidenceTest, AChangeBehindTheProgramsBackIsNamedWithTheReadoutAndRecord) {
  using Kind = EvidenceFinding::Kind;
  struct Case {
    const char* name;
    QString sql;
    QVariantList values;
    std::vector<std::string> found;
  };
  const std::vector<Case> cases = {
      // The archive keeps one copy of a record that three read-outs read: all three changed.
      {"a temperature changed",
       "UPDATE records SET temperature_text = '29.5', temperature = 29.5 "
       "WHERE temperature_text = '22.5'",
       {},
       {Line(1, Kind::ContentChanged,
             "record 2: temperature \"29.5\" where the logger sent \"22.5\""),
        Line(2, Kind::ContentChanged,
             "record 2: temperature \"29.5\" where the logger sent \"22.5\""),
        Line(3, Kind::ContentChanged,
             "record 2: temperature \"29.5\" where the logger sent \"22.5\"")}},
      {"a raw reply changed",
       "UPDATE raw_replies SET bytes = ? WHERE readout_id = 2 AND position = 3",
       {QByteArray("14:05 21/03/04 27.5C\r\n")},
       {Line(2, Kind::ContentChanged,
             "record 1: temperature \"21.5\" where the logger sent \"27.5\"")}},
      {"a read-out deleted",
       "DELETE FROM readouts WHERE id = 1",
       {},
       {Line(1, Kind::ReadoutDeleted, "its rows are gone and no purge left a tombstone")}},
      {"a seal deleted",
       "DELETE FROM readout_seals WHERE readout_id = 2",
       {},
       {Line(3, Kind::ChainBroken, "seal 2 of the chain is missing"),
        Line(2, Kind::SealMissing, "it ended, but its seal is gone")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshArchive();
    {
      auto archive = OpenArchive();
      ASSERT_TRUE(archive);
      for (int n = 0; n < 3; ++n) ReadOutBytes(*archive, n, kReplies);
    }
    ASSERT_EQ(Described(Check()), std::vector<std::string>{});
    if (QString(c.name) == "a read-out deleted") {
      // Its dependent rows first, as a person working round the foreign keys would.
      Tamper("DELETE FROM raw_replies WHERE readout_id = 1");
      Tamper("DELETE FROM readout_records WHERE readout_id = 1");
    }
    EXPECT_GE(Tamper(c.sql, c.values), 1);
    EXPECT_EQ(Described(Check()), c.found);
  }
}

// Verify checks the read-outs of an SQLite file on several threads at once: whatever their
// timing, the findings come in the chain's order, run after run.
TEST_P(ArchiveEvidenceTest, FindingsAmongManyReadoutsComeInTheChainsOrderEveryTime) {
  using Kind = EvidenceFinding::Kind;
  constexpr int kReadouts = 24;
  {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    for (int n = 0; n < kReadouts; ++n) ReadOutBytes(*archive, n, kReplies);
  }
  for (const int readout : {5, 17, 23}) {
    EXPECT_EQ(Tamper("UPDATE raw_replies SET bytes = ? WHERE readout_id = ? AND position = 3",
                     {QByteArray("14:05 21/03/04 27.5C\r\n"), readout}),
              1);
  }
  Tamper("DELETE FROM raw_replies WHERE readout_id = 11");
  Tamper("DELETE FROM readout_records WHERE readout_id = 11");
  EXPECT_EQ(Tamper("DELETE FROM readouts WHERE id = 11"), 1);
  EXPECT_EQ(Tamper("DELETE FROM readout_seals WHERE readout_id = 20"), 1);
  const std::string changed = "record 1: temperature \"21.5\" where the logger sent \"27.5\"";
  const std::vector<std::string> expected = {
      Line(5, Kind::ContentChanged, changed),
      Line(11, Kind::ReadoutDeleted, "its rows are gone and no purge left a tombstone"),
      Line(17, Kind::ContentChanged, changed),
      Line(21, Kind::ChainBroken, "seal 20 of the chain is missing"),
      Line(23, Kind::ContentChanged, changed),
      Line(20, Kind::SealMissing, "it ended, but its seal is gone"),
  };
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    const EvidenceCheck check = Check();
    EXPECT_EQ(Described(check), expected);
    EXPECT_EQ(check.seals, kReadouts - 1);
    EXPECT_EQ(check.reread, 3 * (kReadouts - 2));
  }
}

// The logger's bytes beyond ASCII are Latin-1, kept as text; verify reads an SQLite file
// through SQLite itself, and must give them back as the seal took them.
TEST_P(ArchiveEvidenceTest, BytesBeyondAsciiHoldTheirSealAndAChangeOfOneIsNamed) {
  const std::vector<std::string> replies = {
      "417\r\n",
      "09:41 15/06/04\r\n",
      "14:05 21/03/04 2\xB1.5C\r\n",
      "14:20 21/03/04 22.5C \xE9t\xE9\r\n",
      "No more records\r\n",
      "E12:05 500\r\n",
      "a3:25\r\n",
  };
  {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    ReadOutBytes(*archive, 0, replies);
  }
  const EvidenceCheck check = Check();
  EXPECT_EQ(Described(check), std::vector<std::string>{});
  EXPECT_EQ(check.reread, 2);

  EXPECT_EQ(Tamper("UPDATE records SET temperature_text = ? WHERE temperature_text = ?",
                   {QString::fromLatin1("2\xB2.5"), QString::fromLatin1("2\xB1.5")}),
            1);
  EXPECT_EQ(Described(Check()),
            std::vector<std::string>{Line(
                1, EvidenceFinding::Kind::ContentChanged,
                "record 1: temperature \"2\xC2\xB2.5\" where the logger sent \"2\xC2\xB1.5\"")});
}

TEST_P(ArchiveEvidenceTest, APurgeLeavesATombstoneAndTheChainWhole) {
  {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    ReadOutBytes(*archive, 0, kReplies);
    ReadOutBytes(*archive, 1, {"418\r\n", "09:41 15/06/04\r\n", "14:05 21/03/04 20.0C\r\n"}, 3);
    ReadOutBytes(*archive, 2, kReplies);

    for (const char* blank : {"", "  \t "}) {
      const auto refused = SqlAuditTrail(*archive).Purge(2, blank);
      ASSERT_FALSE(refused.ok());
      EXPECT_NE(refused.error().find("reason"), std::string::npos) << refused.error();
    }
    const auto purged = SqlAuditTrail(*archive).Purge(2, "read from the wrong logger");
    ASSERT_TRUE(purged.ok()) << purged.error();
    EXPECT_EQ(purged.value().records_erased, 1);
    EXPECT_EQ(purged.value().seal.size(), 64U);
    // Logger 417's records stay: read-out 3 read them too.
    ASSERT_TRUE(SqlAuditTrail(*archive).Purge(1, "a duplicate of read-out 3").ok());
    EXPECT_EQ(RecordsOf(*archive, {3}).size(), 3U);
  }
  const EvidenceCheck check = Check();
  EXPECT_EQ(Described(check), std::vector<std::string>{});
  EXPECT_EQ(check.seals, 3);
  EXPECT_EQ(check.purged, 2);
  EXPECT_EQ(Tamper("UPDATE readout_tombstones SET reason = reason WHERE readout_id = 2 AND "
                   "reason = 'read from the wrong logger' AND purged_by <> ''"),
            1);
  EXPECT_EQ(Tamper("UPDATE records SET id = id"), 3);
}

TEST_P(ArchiveEvidenceTest, AReadoutThatNeverEndedIsReportedUnsealed) {
  {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    ReadoutArchiver archiver(archive.get(), notices, [] { return std::int64_t{0}; });
    archiver.OnEvent(ReadoutStarted{ReadoutStart{.at = StartTime(0), .device_path = "/dev/ttyS0"}});
    // The program is killed here: no end, no seal.
  }
  EXPECT_EQ(Described(Check()),
            std::vector<std::string>{
                Line(1, EvidenceFinding::Kind::Unsealed,
                     "it never ended (the program was stopped), so it was never sealed")});
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveEvidenceTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// An archive of version 1, made by that version's own statements, with one read-out.
bool MakeVersion1Archive(const QString& path) {
  bool done = true;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "tempovik-test-v1");
    database.setDatabaseName(path);
    done = database.open();
    QStringList statements = ArchiveMigration(0, SqlDialect::Sqlite);
    statements << "INSERT INTO loggers (serial_number) VALUES ('417')"
               << "INSERT INTO readouts (logger_id, started_by, started_utc_ms, started_local, "
                  "device_path, workstation, records_read, new_records, ended_how, ended_utc_ms) "
                  "VALUES (1, 'read-start', 1000, '2026-05-04T10:00:00', '/dev/ttyS0', 'lab', "
                  "1, 1, 'complete', 2000)"
               << "INSERT INTO records (logger_id, taken_at, temperature_text, temperature, unit, "
                  "fourth_field, time_word, day_word, month_word, year_word) VALUES "
                  "(1, '2004-03-21T14:05:00', '21.5', 21.5, 'C', '', '14:05', '21', '03', '04')"
               << "INSERT INTO readout_records VALUES (1, 1, 1, 1, 1500)"
               << "PRAGMA user_version = 1";
    for (const QString& statement : statements) {
      done = done && QSqlQuery(database).exec(statement);
    }
  }
  QSqlDatabase::removeDatabase("tempovik-test-v1");
  return done;
}

class ArchiveUpgradeTest : public ArchiveEvidenceTest {};

TEST_P(ArchiveUpgradeTest, ReadoutsFromBeforeAreSealedAtUpgradeAndStillCaught) {
  ASSERT_TRUE(MakeVersion1Archive(QString::fromStdString(settings.file)));
  {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->Upgraded());
    EXPECT_EQ(archive->Upgraded()->from_version, 1);
    EXPECT_EQ(archive->Upgraded()->readouts_sealed, 1);
    // The audit trail begins with the upgrade.
    SqlAuditTrail trail(*archive);
    const auto entries = trail.List({});
    ASSERT_TRUE(entries.ok()) << entries.error();
    ASSERT_EQ(entries.value().size(), 1U);
    EXPECT_EQ(entries.value()[0].action, AuditAction::ArchiveUpgraded);
    EXPECT_EQ(entries.value()[0].details, "archive version 1 upgraded to " +
                                              std::to_string(kArchiveSchemaVersion) +
                                              "; 1 read-outs sealed at upgrade");
    ReadOutBytes(*archive, 1, kReplies);
  }
  EvidenceCheck check = Check();
  EXPECT_EQ(Described(check), std::vector<std::string>{});
  EXPECT_EQ(check.seals, 2);
  EXPECT_EQ(check.at_upgrade, 1);
  EXPECT_EQ(check.reread, 3);

  // Read-out 2 read the same record again: its bytes say what the logger sent.
  EXPECT_EQ(Tamper("UPDATE records SET temperature_text = '12.5' WHERE id = 1"), 1);
  EXPECT_EQ(Described(Check()),
            (std::vector<std::string>{
                Line(1, EvidenceFinding::Kind::ContentChanged,
                     "its header or records are not what was sealed"),
                Line(2, EvidenceFinding::Kind::ContentChanged,
                     "record 1: temperature \"12.5\" where the logger sent \"21.5\"")}));
}

// The version-1 archive's read-out is the same rows on every run, so its seal is a known
// answer: the one every earlier build of the program wrote. Seals already in archives hold
// only while the canonical form and its SHA-256 stay exactly what they were.
TEST_P(ArchiveUpgradeTest, TheSealOfAKnownReadoutIsTheOneEarlierBuildsWrote) {
  ASSERT_TRUE(MakeVersion1Archive(QString::fromStdString(settings.file)));
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const Result<ReadoutEvidence> evidence = archive->CheckReadout(1);
  ASSERT_TRUE(evidence.ok()) << evidence.error();
  EXPECT_EQ(evidence.value().seal,
            "099fce6f8c01f329cc0ece3ced3cb31f84237b15c471209653cc835b4c364107");
  EXPECT_EQ(evidence.value().state, ReadoutEvidence::State::Verified);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveUpgradeTest, ::testing::Values(Backend::Sqlite),
                         BackendName);

}  // namespace
}  // namespace tempovik::archive_testing
