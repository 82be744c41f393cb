// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace tempovik {

enum class SqlDialect { Sqlite, Postgres };

// The archive's schema version that this program writes.
constexpr int kArchiveSchemaVersion = 7;
// The version that brought the audit trail and the withdrawals of read-outs.
constexpr int kAuditTrailSchemaVersion = 5;
// The version that brought the acknowledgements of alarms.
constexpr int kAlarmAcknowledgementSchemaVersion = 6;
// The version that brought the index of readings by logger, unit and time.
constexpr int kReadingsIndexSchemaVersion = 7;

// The statements that take an archive from `version` to `version + 1`, in order.
QStringList ArchiveMigration(int version, SqlDialect dialect);

}  // namespace tempovik
