// SPDX-License-Identifier: GPL-3.0-or-later
// Alarms and their acknowledgements on an SQLite file and on a PostgreSQL server: each
// acknowledgement kept with its audit entry in one step, refused when it cannot stand, and
// kept when its read-out is purged.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <string>
#include <vector>

#include "core/warnings/alarm_text.h"
#include "qt/sql_alarm_acknowledgements.h"
#include "qt/sql_audit_trail.h"
#include "tests/qt/archive_fixture.h"

namespace tempovik::archive_testing {
namespace {

using testing::GeneratedRecords;

// The literal is split after the degree sign because C is a hex digit and would be taken into the
// escape before it.
constexpr char kAlarmMessage[] =
    "Alarm of limit profile 2-8 \xc2\xb0"
    "C: alarm above 8 C for 30 min, first broken at 2026-05-01 08:15.";

// Gives each test an open archive with an audit trail and the acknowledgements on top of it. A
// test usually archives a read-out with an alarm, acts through alarms, then reads back the alarm
// list, the audit entries and the chain, so that the alarm and its audit trail are checked against
// each other.
class AlarmAcknowledgementsTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    archive = OpenArchive();
    ASSERT_TRUE(archive);
    trail = std::make_unique<SqlAuditTrail>(*archive);
    alarms = std::make_unique<SqlAlarmAcknowledgements>(*archive, *trail);
  }

  // A read-out of logger `serial` that warned of its clock, then of an alarm: its alarm.
  AlarmId ReadOutWithAlarm(int n, const std::string& serial) {
    ReadOut(*archive, n, serial, GeneratedRecords(3, {2026, 5, 1, 8, 0, 0}));
    // The list starts with the newest read-out, so the front is the one just archived. This needs
    // a later call to use a higher n.
    const ReadoutId readout = List(*archive).front().id;
    const std::vector<ReadoutWarning> warnings = {
        {WarningKind::ClockOffset, "Clock 5 min off."},
        {WarningKind::LimitAlarm, kAlarmMessage},
    };
    const auto kept = archive->AddReadoutWarnings(readout, warnings);
    EXPECT_TRUE(kept.ok()) << kept.error();
    // Positions count from 1 in the order the warnings were added: the clock's warning is 1 and
    // the alarm is 2.
    return AlarmId{.readout = readout, .position = 2};
  }

  // A listing that fails is reported as a test failure and then given as an empty list, so the
  // caller can go on without reading a value that is not there.
  std::vector<ArchivedAlarm> Alarms(const AlarmFilter& filter = {}) {
    auto listed = alarms->ListAlarms(filter);
    EXPECT_TRUE(listed.ok()) << listed.error();
    return listed.ok() ? listed.value() : std::vector<ArchivedAlarm>{};
  }

  // Filters by action, so that entries for other actions, such as a purge, do not change the
  // counts.
  std::vector<AuditEntry> Acknowledgements() {
    AuditFilter filter;
    filter.action = AuditAction::AlarmAcknowledged;
    auto listed = trail->List(filter);
    EXPECT_TRUE(listed.ok()) << listed.error();
    return listed.ok() ? listed.value() : std::vector<AuditEntry>{};
  }

  // Needs both a check that ran and an empty list of findings; a check that could not run counts
  // as a broken chain.
  bool ChainHolds() {
    auto verified = trail->VerifyChain();
    return verified.ok() && verified.value().empty();
  }

  // Runs `sql` on the archive's connection as anyone with the database's tools could; the
  // engine's error, or empty.
  QString Run(const QString& sql) {
    auto connection = archive->SharedConnection();
    if (!connection.ok()) return QString::fromStdString(connection.error());
    QSqlQuery query(connection.value());
    return query.exec(sql) ? QString() : query.lastError().text();
  }

  // Declared in the order they depend on each other: trail uses the archive and alarms uses both.
  // They are destroyed in reverse, so neither is left with an archive that is gone.
  std::unique_ptr<SqlArchive> archive;
  std::unique_ptr<SqlAuditTrail> trail;
  std::unique_ptr<SqlAlarmAcknowledgements> alarms;
};

TEST_P(AlarmAcknowledgementsTest, AnAcknowledgementKeepsWhoWhenWhyWithItsAuditEntry) {
  const AlarmId alarm = ReadOutWithAlarm(1, "417");
  std::vector<ArchivedAlarm> listed = Alarms();
  ASSERT_EQ(listed.size(), 1u) << "only the alarm, not the clock's warning";
  EXPECT_EQ(listed[0].id, alarm);
  EXPECT_EQ(listed[0].serial_number, "417");
  EXPECT_EQ(listed[0].message, kAlarmMessage);
  EXPECT_FALSE(listed[0].acknowledged);
  AlarmFilter unacknowledged;
  unacknowledged.unacknowledged_only = true;
  EXPECT_EQ(Alarms(unacknowledged).size(), 1u);
  AlarmFilter of_other_logger;
  of_other_logger.serial_number = "999";
  EXPECT_TRUE(Alarms(of_other_logger).empty());

  // Outside text stays a value, never SQL.
  const std::string comment = "Door shut; vials moved to fridge 3'); DELETE FROM audit_trail; --";
  // Acknowledge gives a failure or nothing, so a false result is success.
  const auto failed = alarms->Acknowledge(alarm, comment);
  ASSERT_FALSE(failed) << failed->message;

  listed = Alarms();
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_TRUE(listed[0].acknowledged);
  EXPECT_EQ(listed[0].acknowledged->comment, comment);
  EXPECT_EQ(listed[0].acknowledged->user, OperatingSystemUser());
  EXPECT_FALSE(listed[0].acknowledged->host.empty());
  EXPECT_TRUE(Alarms(unacknowledged).empty());

  const std::vector<AuditEntry> entries = Acknowledgements();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].serial_number, "417");
  // The entry repeats the alarm's full message, so it can be read without the archived warning.
  // For position 2 of read-out 1 it begins "alarm 1.2 of read-out 1: ".
  EXPECT_EQ(entries[0].details, "alarm " + AlarmIdText(alarm) + " of read-out " +
                                    std::to_string(alarm.readout) + ": " + kAlarmMessage +
                                    "; comment: " + comment);
  // The acknowledgement and its audit entry must carry the very same time, not two readings of the
  // clock.
  EXPECT_EQ(entries[0].at_utc_ms, listed[0].acknowledged->at_utc_ms);
  EXPECT_TRUE(ChainHolds());
}

TEST_P(AlarmAcknowledgementsTest, WhatCannotStandIsRefusedAndLeavesNoTrace) {
  const AlarmId alarm = ReadOutWithAlarm(1, "417");
  // The one acknowledgement here that succeeds. It sets up the "acknowledged already" case and
  // accounts for the single audit entry counted at the end.
  ASSERT_FALSE(alarms->Acknowledge(alarm, "Checked the probe: it sat by the door."));
  using Why = AcknowledgeFailure::Why;
  struct Case {
    const char* what;
    AlarmId alarm;
    std::string comment;
    Why why;
    std::string says;
  };
  const AlarmId fresh = ReadOutWithAlarm(2, "418");
  // The blank comments are tried on an alarm that could otherwise be acknowledged, so the comment
  // alone is the reason for refusal. Position 1 of the same read-out exists but is the clock's
  // warning, so it is refused like an alarm that is not there.
  const std::vector<Case> cases = {
      {"empty comment", fresh, "", Why::BlankComment, "needs a comment"},
      {"blank comment", fresh, " \t\r\n ", Why::BlankComment, "needs a comment"},
      {"a warning that is no alarm",
       {fresh.readout, 1},
       "ok",
       Why::UnknownAlarm,
       "alarm " + std::to_string(fresh.readout) + ".1 is not in the archive"},
      {"no such read-out", {fresh.readout + 100, 2}, "ok", Why::UnknownAlarm, "is not in"},
      {"acknowledged already", alarm, "again", Why::AcknowledgedAlready,
       "alarm " + AlarmIdText(alarm) + " was acknowledged already, by " + OperatingSystemUser() +
           " on "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto failed = alarms->Acknowledge(c.alarm, c.comment);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->why, c.why);
    EXPECT_NE(failed->message.find(c.says), std::string::npos) << failed->message;
  }
  // Five refusals later there is still one entry, and the second alarm is still open: a refused
  // attempt writes neither an acknowledgement nor an audit entry.
  EXPECT_EQ(Acknowledgements().size(), 1u);
  EXPECT_TRUE(ChainHolds());
  AlarmFilter unacknowledged;
  unacknowledged.unacknowledged_only = true;
  ASSERT_EQ(Alarms(unacknowledged).size(), 1u);
  EXPECT_EQ(Alarms(unacknowledged)[0].id, fresh);
}

TEST_P(AlarmAcknowledgementsTest, TheEngineRefusesToChangeOrDeleteAnAcknowledgement) {
  const AlarmId alarm = ReadOutWithAlarm(1, "417");
  ASSERT_FALSE(alarms->Acknowledge(alarm, "Compressor restarted."));
  // These statements bypass SqlAlarmAcknowledgements, so the refusal must come from the database
  // itself. Run gives the engine's error, and a text that is not empty means refused.
  EXPECT_NE(Run("UPDATE alarm_acknowledgements SET comment = 'nothing'"), "");
  EXPECT_NE(Run("DELETE FROM alarm_acknowledgements"), "");
  EXPECT_NE(Run("INSERT INTO alarm_acknowledgements VALUES (99, 1, 0, 'u', 'h', '  ', 1)"), "");
  ASSERT_EQ(Alarms().size(), 1u);
  ASSERT_TRUE(Alarms()[0].acknowledged);
  EXPECT_EQ(Alarms()[0].acknowledged->comment, "Compressor restarted.");
}

TEST_P(AlarmAcknowledgementsTest, APurgedReadOutLeavesItsAcknowledgementAndTheChainHolds) {
  const AlarmId alarm = ReadOutWithAlarm(1, "417");
  ASSERT_FALSE(alarms->Acknowledge(alarm, "Excursion accepted by QA, deviation 26-014."));
  // Purges through the audit trail with a reason, so the chain has to hold across the purge as
  // well as the acknowledgement.
  const auto purged = trail->Purge(alarm.readout, "test read-out, taken by mistake");
  ASSERT_TRUE(purged.ok()) << purged.error();

  // The alarm leaves the list together with its read-out, so the surviving acknowledgement has to
  // be read from its table directly.
  EXPECT_TRUE(Alarms().empty());
  auto connection = archive->SharedConnection();
  ASSERT_TRUE(connection.ok());
  QSqlQuery kept(connection.value());
  ASSERT_TRUE(
      kept.exec("SELECT readout_id, warning_position, comment FROM alarm_acknowledgements"));
  ASSERT_TRUE(kept.next());
  EXPECT_EQ(kept.value(0).toLongLong(), alarm.readout);
  EXPECT_EQ(kept.value(1).toInt(), alarm.position);
  EXPECT_EQ(kept.value(2).toString(), "Excursion accepted by QA, deviation 26-014.");
  // Ends the open result before the calls below, since the query runs on the connection that the
  // archive shares.
  kept.finish();
  EXPECT_EQ(Acknowledgements().size(), 1u);
  EXPECT_TRUE(ChainHolds());
  const auto evidence = archive->CheckEvidence();
  ASSERT_TRUE(evidence.ok()) << evidence.error();
  EXPECT_TRUE(evidence.value().findings.empty());
  const auto again = alarms->Acknowledge(alarm, "again");
  ASSERT_TRUE(again);
  // The old acknowledgement is still stored, yet the answer is UnknownAlarm and not
  // AcknowledgedAlready: whether the alarm exists is decided by the archived read-out.
  EXPECT_EQ(again->why, AcknowledgeFailure::Why::UnknownAlarm);
}

// Runs every test above once for each engine, so a rule kept by the database has to hold on both.
INSTANTIATE_TEST_SUITE_P(Backends, AlarmAcknowledgementsTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace tempovik::archive_testing
