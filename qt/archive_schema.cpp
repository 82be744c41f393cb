// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/archive_schema.h"

namespace tempovik {
namespace {

// One text for both databases; "%ID%" stands for the key each numbers by itself, and
// "%CLUSTERED%" keeps a table in the order of its primary key where the database can (SQLite
// then writes one b-tree per row instead of two).
//
// A record is the same record when the same logger gives the same timestamp, temperature,
// unit and fourth field: the UNIQUE constraint holds one copy, and INSERT ... ON CONFLICT DO
// NOTHING finds it. Both databases count NULLs as distinct in a UNIQUE constraint, so a
// record without a timestamp, or of a logger whose serial number was never read, never
// matches another: each read-out keeps its own.
//
// readout_records says which records each read-out read, in which order, whether each was
// new and when it came. A record's transaction touches no other row: the counts in readouts
// are written at the read-out's end, and until then are counted from readout_records.
const char* const kVersion1[] = {
    R"(CREATE TABLE loggers (
  id %ID%,
  serial_number TEXT NOT NULL UNIQUE
))",
    R"(CREATE TABLE readouts (
  id %ID%,
  logger_id BIGINT REFERENCES loggers (id),
  started_by TEXT NOT NULL
    CHECK (started_by IN ('read-start', 'clear-memory', 'recover-memory')),
  started_utc_ms BIGINT NOT NULL,
  started_local TEXT NOT NULL,
  device_path TEXT NOT NULL,
  workstation TEXT NOT NULL,
  clock_shown TEXT,
  logger_clock TEXT,
  clock_read_local TEXT,
  clock_read_utc_ms BIGINT,
  clock_difference_s BIGINT,
  version TEXT,
  memory_size TEXT,
  sets_shown TEXT,
  sets INTEGER,
  stations INTEGER,
  alphabetic_sets INTEGER,
  records_read INTEGER,
  new_records INTEGER,
  last_record_utc_ms BIGINT,
  ended_how TEXT
    CHECK (ended_how IN ('complete', 'stopped', 'restarted', 'connection-lost', 'program-closed')),
  ended_utc_ms BIGINT
))",
    "CREATE INDEX readouts_newest ON readouts (started_utc_ms)",
    "CREATE INDEX readouts_of_logger ON readouts (logger_id, started_utc_ms)",
    R"(CREATE TABLE records (
  id %ID%,
  logger_id BIGINT REFERENCES loggers (id),
  taken_at TEXT,
  temperature_text TEXT NOT NULL,
  temperature DOUBLE PRECISION,
  unit TEXT NOT NULL,
  fourth_field TEXT NOT NULL,
  time_word TEXT NOT NULL,
  day_word TEXT NOT NULL,
  month_word TEXT NOT NULL,
  year_word TEXT NOT NULL,
  UNIQUE (logger_id, taken_at, temperature_text, unit, fourth_field)
))",
    R"(CREATE TABLE readout_records (
  readout_id BIGINT NOT NULL REFERENCES readouts (id),
  position INTEGER NOT NULL,
  record_id BIGINT NOT NULL REFERENCES records (id),
  is_new INTEGER NOT NULL,
  read_utc_ms BIGINT NOT NULL,
  PRIMARY KEY (readout_id, position)
)%CLUSTERED%)",
    "CREATE INDEX readout_records_by_record ON readout_records (record_id)",
};

// Version 2: the evidence. Each read-out keeps the logger's replies as received (raw_replies),
// the computer's time zone, the program's version and the line's settings; an ended
// read-out is sealed (readout_seals, one row per seal in the order of sealing, each naming
// the seal before it); a purged read-out leaves its tombstone. A seal and a tombstone name
// their read-out by number only: both outlive the read-out's rows.
const char* const kVersion2[] = {
    "ALTER TABLE readouts ADD COLUMN utc_offset_s BIGINT",
    "ALTER TABLE readouts ADD COLUMN time_zone TEXT",
    "ALTER TABLE readouts ADD COLUMN program_version TEXT",
    "ALTER TABLE readouts ADD COLUMN line_settings TEXT",
    R"(CREATE TABLE raw_replies (
  readout_id BIGINT NOT NULL REFERENCES readouts (id),
  position INTEGER NOT NULL,
  ms_since_start BIGINT NOT NULL,
  bytes %BYTES% NOT NULL,
  PRIMARY KEY (readout_id, position)
)%CLUSTERED%)",
    R"(CREATE TABLE readout_seals (
  chain_position BIGINT PRIMARY KEY,
  readout_id BIGINT NOT NULL UNIQUE,
  previous_seal TEXT NOT NULL,
  seal TEXT NOT NULL,
  sealed_how TEXT NOT NULL CHECK (sealed_how IN ('at-end', 'at-upgrade', 'at-purge')),
  sealed_utc_ms BIGINT NOT NULL
))",
    R"(CREATE TABLE readout_tombstones (
  readout_id BIGINT PRIMARY KEY,
  seal TEXT NOT NULL,
  purged_by TEXT NOT NULL,
  workstation TEXT NOT NULL,
  purged_utc_ms BIGINT NOT NULL,
  reason TEXT NOT NULL
))",
};

// Version 3: what each read-out warned of (memory, clock, its end, the limits), in the
// order found. Like the records, a warning is evidence: written once with its read-out and
// never changed.
const char* const kVersion3[] = {
    R"(CREATE TABLE readout_warnings (
  readout_id BIGINT NOT NULL REFERENCES readouts (id),
  position INTEGER NOT NULL,
  kind TEXT NOT NULL
    CHECK (kind IN ('memory-filling', 'memory-nearly-full', 'clock-offset', 'clock-drift',
                    'readout-interrupted', 'logger-silent', 'limit-warning', 'limit-alarm')),
  message TEXT NOT NULL,
  PRIMARY KEY (readout_id, position)
)%CLUSTERED%)",
};

// Version 4: loggers as the lab knows them: a name, a place and notes of the user's, and a retired
// mark; and their calibrations. A calibration is never changed: a new certificate, or a
// correction of one entered wrongly, is a new row saying who entered it and when, and the
// newest row counts. The certificate's file (a PDF) is kept in the archive itself, so that
// it goes wherever the records go.
const char* const kVersion4[] = {
    "ALTER TABLE loggers ADD COLUMN name TEXT",
    "ALTER TABLE loggers ADD COLUMN location TEXT",
    "ALTER TABLE loggers ADD COLUMN notes TEXT",
    "ALTER TABLE loggers ADD COLUMN retired_utc_ms BIGINT",
    R"(CREATE TABLE calibrations (
  id %ID%,
  logger_id BIGINT NOT NULL REFERENCES loggers (id),
  certificate_number TEXT NOT NULL,
  calibrated_on TEXT NOT NULL,
  due_on TEXT NOT NULL,
  correction DOUBLE PRECISION NOT NULL,
  certificate_file_name TEXT,
  certificate_file %BYTES%,
  entered_by TEXT NOT NULL,
  entered_utc_ms BIGINT NOT NULL
))",
    "CREATE INDEX calibrations_of_logger ON calibrations (logger_id, id)",
};

// Version 5, the audit trail: one row per entry, numbered 1, 2, 3 ... by the one writer that holds
// the trail's lock, each naming the hash of the entry before it. A withdrawal keeps the read-out
// and its records, and says who withdrew it, when and why, with the audit entry written in
// the same transaction, and names its read-out by number only, as a tombstone does: a purge
// erases the read-out's rows and leaves its withdrawal. Both tables refuse UPDATE and DELETE:
// evidence is only added to.
const char* const kAuditTrailTables[] = {
    R"(CREATE TABLE audit_trail (
  sequence BIGINT PRIMARY KEY,
  at_utc_ms BIGINT NOT NULL,
  os_user TEXT NOT NULL,
  host TEXT NOT NULL,
  program_version TEXT NOT NULL,
  serial_number TEXT NOT NULL,
  action TEXT NOT NULL,
  details TEXT NOT NULL,
  previous_hash TEXT NOT NULL,
  hash TEXT NOT NULL UNIQUE
))",
    "CREATE INDEX audit_trail_of_logger ON audit_trail (serial_number, sequence)",
    R"(CREATE TABLE readout_withdrawals (
  readout_id BIGINT PRIMARY KEY,
  withdrawn_utc_ms BIGINT NOT NULL,
  os_user TEXT NOT NULL,
  host TEXT NOT NULL,
  reason TEXT NOT NULL CHECK (trim(reason) <> ''),
  audit_sequence BIGINT NOT NULL REFERENCES audit_trail (sequence)
))",
};

// Version 7: a logger's readings between two times, as a chart of years asks for them at each
// zoom and pan, read from one range of one index, which holds all the chart needs. The index
// of the rule "one copy of each record" also starts with the logger and the time, but the
// value is not in it: every reading would be a second lookup in the table.
const char* const kReadingsIndex[] = {
    "CREATE INDEX records_by_logger_time ON records (logger_id, unit, taken_at, temperature)",
};

// The refusals, in each engine's own words.
const char* const kAuditTrailSqliteTriggers[] = {
    R"(CREATE TRIGGER audit_trail_no_update BEFORE UPDATE ON audit_trail
BEGIN SELECT RAISE(ABORT, 'the audit trail is only ever added to'); END)",
    R"(CREATE TRIGGER audit_trail_no_delete BEFORE DELETE ON audit_trail
BEGIN SELECT RAISE(ABORT, 'the audit trail is only ever added to'); END)",
    R"(CREATE TRIGGER readout_withdrawals_no_update BEFORE UPDATE ON readout_withdrawals
BEGIN SELECT RAISE(ABORT, 'a withdrawal is only ever added'); END)",
    R"(CREATE TRIGGER readout_withdrawals_no_delete BEFORE DELETE ON readout_withdrawals
BEGIN SELECT RAISE(ABORT, 'a withdrawal is only ever added'); END)",
};

const char* const kAuditTrailPostgresTriggers[] = {
    R"(CREATE FUNCTION tempovik_refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION '% is only ever added to', TG_TABLE_NAME USING ERRCODE = 'insufficient_privilege';
END
$$)",
    R"(CREATE TRIGGER audit_trail_append_only BEFORE UPDATE OR DELETE ON audit_trail
FOR EACH ROW EXECUTE FUNCTION tempovik_refuse_change())",
    R"(CREATE TRIGGER readout_withdrawals_append_only BEFORE UPDATE OR DELETE ON readout_withdrawals
FOR EACH ROW EXECUTE FUNCTION tempovik_refuse_change())",
};

// Version 6: the acknowledgements of alarms. An alarm is a read-out's archived warning of kind
// 'limit-alarm', named by its read-out and position; its acknowledgement says who, when, from
// where and why, names the audit entry written in the same transaction, and, like a
// withdrawal, names the alarm by number only: a purge erases the read-out's warnings and
// leaves the acknowledgement, which is evidence. One acknowledgement per alarm; never changed.
const char* const kAlarmAcknowledgementTable[] = {
    R"(CREATE TABLE alarm_acknowledgements (
  readout_id BIGINT NOT NULL,
  warning_position INTEGER NOT NULL,
  acknowledged_utc_ms BIGINT NOT NULL,
  os_user TEXT NOT NULL,
  host TEXT NOT NULL,
  comment TEXT NOT NULL CHECK (trim(comment) <> ''),
  audit_sequence BIGINT NOT NULL REFERENCES audit_trail (sequence),
  PRIMARY KEY (readout_id, warning_position)
))",
};

const char* const kAlarmAcknowledgementSqliteTriggers[] = {
    R"(CREATE TRIGGER alarm_acknowledgements_no_update BEFORE UPDATE ON alarm_acknowledgements
BEGIN SELECT RAISE(ABORT, 'an acknowledgement is only ever added'); END)",
    R"(CREATE TRIGGER alarm_acknowledgements_no_delete BEFORE DELETE ON alarm_acknowledgements
BEGIN SELECT RAISE(ABORT, 'an acknowledgement is only ever added'); END)",
};

// The function that refuses is the audit trail's, of version 5.
const char* const kAlarmAcknowledgementPostgresTriggers[] = {
    R"(CREATE TRIGGER alarm_acknowledgements_append_only BEFORE UPDATE OR DELETE
ON alarm_acknowledgements FOR EACH ROW EXECUTE FUNCTION tempovik_refuse_change())",
};

QString Clustered(SqlDialect dialect) {
  return dialect == SqlDialect::Sqlite ? QStringLiteral(" WITHOUT ROWID") : QString();
}

QString AutoNumberedKey(SqlDialect dialect) {
  switch (dialect) {
    case SqlDialect::Sqlite:
      return QStringLiteral("INTEGER PRIMARY KEY");
    case SqlDialect::Postgres:
      return QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
  }
  return {};
}

QString Bytes(SqlDialect dialect) {
  return dialect == SqlDialect::Sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
}

QStringList Statements(const auto& texts, SqlDialect dialect) {
  QStringList statements;
  for (const char* statement : texts) {
    statements << QString::fromUtf8(statement)
                      .replace(QStringLiteral("%ID%"), AutoNumberedKey(dialect))
                      .replace(QStringLiteral("%CLUSTERED%"), Clustered(dialect))
                      .replace(QStringLiteral("%BYTES%"), Bytes(dialect));
  }
  return statements;
}

}  // namespace

QStringList ArchiveMigration(int version, SqlDialect dialect) {
  if (version == 0) return Statements(kVersion1, dialect);
  if (version == 1) return Statements(kVersion2, dialect);
  if (version == 2) return Statements(kVersion3, dialect);
  if (version == 3) return Statements(kVersion4, dialect);
  if (version == kAuditTrailSchemaVersion - 1) {
    return Statements(kAuditTrailTables, dialect) +
           (dialect == SqlDialect::Sqlite ? Statements(kAuditTrailSqliteTriggers, dialect)
                                          : Statements(kAuditTrailPostgresTriggers, dialect));
  }
  if (version == kReadingsIndexSchemaVersion - 1) return Statements(kReadingsIndex, dialect);
  if (version == kAlarmAcknowledgementSchemaVersion - 1) {
    return Statements(kAlarmAcknowledgementTable, dialect) +
           (dialect == SqlDialect::Sqlite
                ? Statements(kAlarmAcknowledgementSqliteTriggers, dialect)
                : Statements(kAlarmAcknowledgementPostgresTriggers, dialect));
  }
  return {};
}

}  // namespace tempovik
