// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_alarm_acknowledgements.h"

#include <QSqlQuery>
#include <QSysInfo>
#include <algorithm>

#include "core/warnings/alarm_text.h"
#include "qt/sql_archive_transaction.h"

namespace tempovik {
namespace {

// The alarm and its logger, as far as the archive's version keeps them: the loggers' names
// came with version 4, the acknowledgements with version 6.
constexpr char kAlarmColumns[] =
    "SELECT w.readout_id, w.position, w.message, l.serial_number, %NAME%, r.started_local, "
    "%ACKNOWLEDGEMENT% FROM readout_warnings w JOIN readouts r ON r.id = w.readout_id "
    "LEFT JOIN loggers l ON l.id = r.logger_id %JOIN% WHERE w.kind = 'limit-alarm'";
constexpr char kAcknowledgementColumns[] = "a.acknowledged_utc_ms, a.os_user, a.host, a.comment";
// Fills the same four places for an archive without acknowledgements, so the numbers in
// AlarmColumn hold for every version; the NULL time then reads as not acknowledged.
constexpr char kNoAcknowledgement[] = "NULL, NULL, NULL, NULL";
// A LEFT JOIN, so that an alarm nobody has acknowledged keeps its row, with NULL in the columns of
// a.
constexpr char kJoinAcknowledgement[] =
    "LEFT JOIN alarm_acknowledgements a ON a.readout_id = w.readout_id AND "
    "a.warning_position = w.position";
// Positions in the SELECT list of kAlarmColumns once its placeholders are filled; a change of
// order there must be made here too.
enum AlarmColumn {
  kReadout,
  kPosition,
  kMessage,
  kSerial,
  kName,
  kStarted,
  kAcknowledgedAt,
  kUser,
  kHost,
  kComment,
};
constexpr int kAlarmsSinceVersion = 3;
constexpr int kLoggerNamesSinceVersion = 4;

// The entry just appended, under the trail's lock: its number and its time, which the
// acknowledgement takes as its own.
constexpr char kNewestAuditEntry[] =
    "SELECT sequence, at_utc_ms FROM audit_trail ORDER BY sequence DESC LIMIT 1";
constexpr char kInsertAcknowledgement[] =
    "INSERT INTO alarm_acknowledgements (readout_id, warning_position, acknowledged_utc_ms, "
    "os_user, host, comment, audit_sequence) VALUES (?, ?, ?, ?, ?, ?, ?)";

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// A NULL column becomes an empty string, so a logger without a name and an archive without names
// look the same to the caller.
std::string FromUtf8(const QVariant& value) { return value.toString().toUtf8().toStdString(); }
QVariant Number(std::int64_t value) { return QVariant::fromValue(static_cast<qlonglong>(value)); }

// Acknowledge relies on this listing acknowledged alarms as well: with unacknowledged_only set, it
// would report one already acknowledged as unknown.
AlarmFilter AlarmsOf(ReadoutId readout) {
  AlarmFilter filter;
  filter.readout = readout;
  return filter;
}

AcknowledgeFailure Failed(AcknowledgeFailure::Why why, std::string message) {
  return AcknowledgeFailure{.why = why, .message = std::move(message)};
}

}  // namespace

SqlAlarmAcknowledgements::SqlAlarmAcknowledgements(SqlArchive& archive, SqlAuditTrail& trail)
    : archive_(archive), trail_(trail) {}

// Builds one SELECT from the parts the archive's version has, then adds a condition for each
// filter in use. At version 5, for example, l.name is read but the acknowledgement columns are
// NULL; at version 3 both are NULL.
Result<std::vector<ArchivedAlarm>> SqlAlarmAcknowledgements::ListAlarms(const AlarmFilter& filter) {
  using Alarms = Result<std::vector<ArchivedAlarm>>;
  // Acknowledge also calls this inside its transaction. An archive open for writing keeps its open
  // connection here, so the second listing still runs within that transaction.
  if (!archive_.Reconnected()) return Alarms::Failed(archive_.Failure());
  const int version = archive_.schema_version_;
  // An archive from before the warnings, read as it is, holds no alarm.
  if (version < kAlarmsSinceVersion) return std::vector<ArchivedAlarm>{};
  const bool acknowledgements = version >= kAlarmAcknowledgementSchemaVersion;
  QString sql =
      QString::fromLatin1(kAlarmColumns)
          .replace(QStringLiteral("%NAME%"), version >= kLoggerNamesSinceVersion
                                                 ? QStringLiteral("l.name")
                                                 : QStringLiteral("NULL"))
          .replace(
              QStringLiteral("%ACKNOWLEDGEMENT%"),
              QString::fromLatin1(acknowledgements ? kAcknowledgementColumns : kNoAcknowledgement))
          .replace(QStringLiteral("%JOIN%"),
                   acknowledgements ? QString::fromLatin1(kJoinAcknowledgement) : QString());
  // Values are added in the order in which their question marks join the text, because they are
  // bound by position below.
  QVariantList values;
  // Without the join there is no table a to name, and no alarm can be acknowledged, so leaving the
  // condition out gives the same list.
  if (filter.unacknowledged_only && acknowledgements) {
    sql += QStringLiteral(" AND a.readout_id IS NULL");
  }
  // An alarm whose read-out has no logger has a NULL serial number, which equals nothing, so this
  // condition drops it.
  if (!filter.serial_number.empty()) {
    sql += QStringLiteral(" AND l.serial_number = ?");
    values << QString::fromLatin1(filter.serial_number.data(),
                                  static_cast<qsizetype>(filter.serial_number.size()));
  }
  if (filter.readout) {
    sql += QStringLiteral(" AND w.readout_id = ?");
    values << Number(*filter.readout);
  }
  sql += QStringLiteral(" ORDER BY w.readout_id, w.position");

  QSqlQuery query(archive_.database_);
  query.setForwardOnly(true);
  if (!query.prepare(sql)) return Alarms::Failed(archive_.FailureOf(query.lastError()));
  for (int at = 0; at < values.size(); ++at) query.bindValue(at, values[at]);
  if (!query.exec()) return Alarms::Failed(archive_.FailureOf(query.lastError()));
  std::vector<ArchivedAlarm> alarms;
  while (query.next()) {
    ArchivedAlarm alarm;
    alarm.id = AlarmId{.readout = query.value(kReadout).toLongLong(),
                       .position = query.value(kPosition).toInt()};
    alarm.message = FromUtf8(query.value(kMessage));
    alarm.serial_number = query.value(kSerial).toString().toLatin1().toStdString();
    alarm.logger_name = FromUtf8(query.value(kName));
    alarm.readout_started = FromUtf8(query.value(kStarted));
    // Acknowledge writes a time in every row, so a NULL here means that the join found no
    // acknowledgement.
    if (!query.value(kAcknowledgedAt).isNull()) {
      alarm.acknowledged =
          AlarmAcknowledgement{.at_utc_ms = query.value(kAcknowledgedAt).toLongLong(),
                               .user = FromUtf8(query.value(kUser)),
                               .host = FromUtf8(query.value(kHost)),
                               .comment = FromUtf8(query.value(kComment))};
    }
    alarms.push_back(std::move(alarm));
  }
  // next() also returns false when fetching a row fails; without this check a list cut short would
  // pass for a complete one.
  if (query.lastError().isValid()) return Alarms::Failed(archive_.FailureOf(query.lastError()));
  return alarms;
}

// Returns nullopt on success. The refusals that need no lock come first; then one transaction
// appends the audit entry, reads the alarm again and inserts the acknowledgement. A return before
// Commit leaves both the entry and the acknowledgement uncommitted.
std::optional<AcknowledgeFailure> SqlAlarmAcknowledgements::Acknowledge(
    AlarmId alarm, const std::string& comment) {
  using Why = AcknowledgeFailure::Why;
  if (auto refused = AcknowledgementCommentRefusal(comment)) {
    return Failed(Why::BlankComment, *refused);
  }
  if (auto refused = archive_.WriteRefusal()) return Failed(Why::ArchiveFailed, *refused);
  const std::string unknown = "alarm " + AlarmIdText(alarm) +
                              " is not in the archive: " + "tempovik-cli archive alarms lists them";
  // The alarm as the audit entry names it; read-out warnings are never changed, only
  // purged, which the trail's lock below keeps out.
  auto found = ListAlarms(AlarmsOf(alarm.readout));
  if (!found.ok()) return Failed(Why::ArchiveFailed, found.error());
  // The filter narrows only to the read-out, which may hold several alarms, so the position is
  // matched here. The iterator points into found, which must live until the audit note is made.
  const auto named = std::find_if(found.value().begin(), found.value().end(),
                                  [&](const ArchivedAlarm& a) { return a.id == alarm; });
  if (named == found.value().end()) return Failed(Why::UnknownAlarm, unknown);

  SqlArchive::Transaction transaction(archive_);
  if (!transaction.Begun()) return Failed(Why::ArchiveFailed, archive_.Failure());
  // The entry first: it takes the trail's lock, which every acknowledgement and purge
  // holds, so that what is read next stays so until the commit.
  const Result<Done> entry = trail_.AppendWithinTransaction(AlarmAcknowledgedNote(*named, comment));
  if (!entry.ok()) return Failed(Why::ArchiveFailed, entry.error());
  // The first listing was read without the lock, so another workstation may have purged the
  // read-out or acknowledged the alarm since.
  auto still_there = ListAlarms(AlarmsOf(alarm.readout));
  if (!still_there.ok()) return Failed(Why::ArchiveFailed, still_there.error());
  const auto now = std::find_if(still_there.value().begin(), still_there.value().end(),
                                [&](const ArchivedAlarm& a) { return a.id == alarm; });
  if (now == still_there.value().end()) return Failed(Why::UnknownAlarm, unknown);
  // An alarm is acknowledged once: whoever comes second is told of the first acknowledgement, and
  // the audit entry appended above is not committed.
  if (now->acknowledged) {
    return Failed(Why::AcknowledgedAlready, AcknowledgedAlreadyText(alarm, *now->acknowledged));
  }
  // The query belongs to the archive's cache of prepared statements: it is finished after use, not
  // deleted.
  QSqlQuery* newest = archive_.Run(kNewestAuditEntry, {});
  if (newest == nullptr) return Failed(Why::ArchiveFailed, archive_.Failure());
  if (!newest->next()) {
    newest->finish();
    return Failed(Why::ArchiveFailed, archive_.Failure(QStringLiteral("the audit entry is gone")));
  }
  const std::int64_t sequence = newest->value(0).toLongLong();
  const std::int64_t at_utc_ms = newest->value(1).toLongLong();
  // Both values are copied out first. A SELECT left unfinished would keep SQLite from committing.
  newest->finish();
  // The sequence ties the row to its audit entry, and both carry the same time. Commit is tried
  // only when the insert succeeded.
  if (!archive_.Exec(
          kInsertAcknowledgement,
          {Number(alarm.readout), alarm.position, Number(at_utc_ms), Utf8(OperatingSystemUser()),
           QSysInfo::machineHostName(), Utf8(comment), Number(sequence)}) ||
      !transaction.Commit()) {
    return Failed(Why::ArchiveFailed, archive_.Failure());
  }
  return std::nullopt;
}

}  // namespace tempovik
