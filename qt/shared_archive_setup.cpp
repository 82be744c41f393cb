// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/shared_archive_setup.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <array>

namespace tempovik {
namespace {

// What a workstation adds to. Every table of the archive's schema may be read.
constexpr std::array<const char*, 10> kInsertedTables = {
    "loggers",       "readouts",         "records",     "readout_records", "raw_replies",
    "readout_seals", "readout_warnings", "audit_trail", "calibrations",    "alarm_acknowledgements",
};

// The columns a workstation writes after a read-out's row is made: its logger and clock as
// they are read, its end and counts; and after its seal (see kGuardSealedReadout) the
// version, memory size and sets that a complete read-out reads after its last record.
struct ColumnGrant {
  // Unqualified, so the GRANT finds it through the owner's search path.
  const char* table;
  // Comma-separated, and put as it stands between the parentheses of GRANT UPDATE (...). One name
  // that is no column of the table makes the whole set-up fail.
  const char* columns;
  // Goes only into the line Apply reports, never into a statement.
  const char* why;
};
// An UPDATE of a column not named here is refused before a trigger runs: started_local, for one,
// stays as it was inserted. The six readouts columns from version to alphabetic_sets are also the
// after_seal list of kGuardSealedReadout. A new column that is written after the seal has to be in
// both places, or the missing grant or the trigger refuses it.
constexpr std::array<ColumnGrant, 3> kUpdatedColumns = {{
    {"readouts",
     "logger_id, clock_shown, logger_clock, clock_read_local, clock_read_utc_ms, "
     "clock_difference_s, ended_how, ended_utc_ms, records_read, new_records, "
     "last_record_utc_ms, version, memory_size, sets_shown, sets, stations, alphabetic_sets",
     "while a read-out is written; a trigger refuses what its seal covers"},
    {"loggers", "name, location, notes, retired_utc_ms", "the lab's own description"},
    // PostgreSQL lets a role lock rows (SELECT ... FOR KEY SHARE, which keeps a record
    // another read-out found from going in a purge) only with UPDATE on one of its columns.
    {"records", "id", "for SELECT ... FOR KEY SHARE only; a trigger refuses every change"},
}};

// The trigger functions. They run as whoever changes the row; the seals are readable by all
// who may change one. The purge function marks the read-out it erases in a setting of its
// own transaction: a DELETE is let through for that read-out only, and only a role with
// DELETE on the table, which no workstation has, can get that far.
constexpr char kGuardSealedReadout[] = R"(
CREATE OR REPLACE FUNCTION tempovik_guard_sealed_readout() RETURNS trigger
LANGUAGE plpgsql SET search_path = %SCHEMA%, pg_temp AS $$
DECLARE
  after_seal CONSTANT text[] :=
    ARRAY['version', 'memory_size', 'sets_shown', 'sets', 'stations', 'alphabetic_sets'];
  column_name text;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM readout_seals s WHERE s.readout_id = OLD.id) THEN
    IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
    RETURN NEW;
  END IF;
  IF TG_OP = 'DELETE' THEN
    IF current_setting('tempovik.purging', true) = OLD.id::text THEN RETURN OLD; END IF;
    RAISE EXCEPTION 'read-out % is sealed: only a purge erases it', OLD.id
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF (to_jsonb(NEW) - after_seal) IS DISTINCT FROM (to_jsonb(OLD) - after_seal) THEN
    RAISE EXCEPTION 'read-out % is sealed: what its seal covers is never changed', OLD.id
      USING ERRCODE = 'insufficient_privilege';
  END IF;
  FOREACH column_name IN ARRAY after_seal LOOP
    IF (to_jsonb(OLD) -> column_name) <> 'null'::jsonb AND
       (to_jsonb(OLD) -> column_name) IS DISTINCT FROM (to_jsonb(NEW) -> column_name) THEN
      RAISE EXCEPTION 'read-out % is sealed: its % is written once', OLD.id, column_name
        USING ERRCODE = 'insufficient_privilege';
    END IF;
  END LOOP;
  RETURN NEW;
END
$$)";

// Guards the rows that hang on a read-out by its readout_id. An INSERT has no OLD row, so the id
// comes from NEW there. Without a seal the change goes through; with one, only a DELETE does, and
// only while tempovik.purging names this very read-out: set to '12', it frees the rows of 12 and
// still refuses those of 13. A DELETE has to return OLD, because NEW is null in it and a BEFORE
// trigger that returns null silently skips the row.
constexpr char kGuardSealedRows[] = R"(
CREATE OR REPLACE FUNCTION tempovik_guard_sealed_rows() RETURNS trigger
LANGUAGE plpgsql SET search_path = %SCHEMA%, pg_temp AS $$
DECLARE
  readout bigint;
BEGIN
  IF TG_OP = 'INSERT' THEN readout := NEW.readout_id; ELSE readout := OLD.readout_id; END IF;
  IF NOT EXISTS (SELECT 1 FROM readout_seals s WHERE s.readout_id = readout) THEN
    IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
    RETURN NEW;
  END IF;
  IF TG_OP = 'DELETE' AND current_setting('tempovik.purging', true) = readout::text THEN
    RETURN OLD;
  END IF;
  RAISE EXCEPTION 'read-out % is sealed: its % are never added to, changed or erased',
    readout, TG_TABLE_NAME USING ERRCODE = 'insufficient_privilege';
END
$$)";

// A record has no read-out of its own, as several may have read it, so this cannot compare an id
// as the other guards do: any purge in progress lets the DELETE through, and
// tempovik_purge_readout itself picks the records no other read-out holds. Outside a purge the
// setting is null if it was never set, or '' once a purge has cleared it; neither passes `<> ''`,
// so the exception is raised. An UPDATE is refused even during a purge.
constexpr char kGuardRecords[] = R"(
CREATE OR REPLACE FUNCTION tempovik_guard_records() RETURNS trigger
LANGUAGE plpgsql SET search_path = %SCHEMA%, pg_temp AS $$
BEGIN
  IF TG_OP = 'DELETE' AND current_setting('tempovik.purging', true) <> '' THEN RETURN OLD; END IF;
  RAISE EXCEPTION 'records are never changed, and erased only by a purge'
    USING ERRCODE = 'insufficient_privilege';
END
$$)";

// Which trigger guards which table: (name, table, events, function).
struct Trigger {
  // Also the name that DROP TRIGGER IF EXISTS looks for on a second run: a trigger renamed here
  // leaves the one with the old name in place.
  const char* name;
  const char* table;
  // Put as it stands after BEFORE in CREATE TRIGGER. An event left out is not guarded.
  const char* events;
  // Without parentheses, which Apply adds.
  const char* function;
};
// tempovik_refuse_change is not made by kFunctionTexts: it has to be in the schema before Apply
// runs, or CREATE TRIGGER fails and everything is rolled back.
constexpr std::array<Trigger, 7> kTriggers = {{
    {"readouts_sealed", "readouts", "UPDATE OR DELETE", "tempovik_guard_sealed_readout"},
    {"raw_replies_sealed", "raw_replies", "INSERT OR UPDATE OR DELETE",
     "tempovik_guard_sealed_rows"},
    {"readout_records_sealed", "readout_records", "INSERT OR UPDATE OR DELETE",
     "tempovik_guard_sealed_rows"},
    // Warnings are not sealed, and may come after the seal; once there they stay.
    {"readout_warnings_sealed", "readout_warnings", "UPDATE OR DELETE",
     "tempovik_guard_sealed_rows"},
    {"records_kept", "records", "UPDATE OR DELETE", "tempovik_guard_records"},
    {"readout_seals_append_only", "readout_seals", "UPDATE OR DELETE", "tempovik_refuse_change"},
    {"readout_tombstones_append_only", "readout_tombstones", "UPDATE OR DELETE",
     "tempovik_refuse_change"},
}};

// The audit entry, made on the server as the program makes it (core/audit/audit_chain.cpp,
// AuditCanonicalForm): the same canonical bytes, hashed with the server's own SHA-256,
// numbered after the last entry under the lock the program takes to append. The serial
// number is hashed as the logger's bytes, Latin-1, as the program hashes it.
constexpr char kAuditField[] = R"(
CREATE OR REPLACE FUNCTION tempovik_audit_field(name text, value bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE SET search_path = %SCHEMA%, pg_temp AS $$
  SELECT convert_to(name || '=' || length(value) || ':', 'UTF8') || value || '\x0a'::bytea
$$)";

// Links a new entry to the last one through previous_hash. The lock comes before the last entry is
// read and is held until the transaction ends; without it two writers could both read entry 41 and
// both write a 42. An empty trail starts at sequence 1 with an empty previous hash. A field is
// written with its length in bytes, so the user "ann" gives "user=3:ann" and a line feed. The
// order of the fields and every separator are part of the hash: change one here and the program's
// hashes no longer agree.
constexpr char kAppendAuditEntry[] = R"(
CREATE OR REPLACE FUNCTION tempovik_append_audit_entry(
  entry_user text, entry_host text, entry_program_version text, entry_serial text,
  entry_action text, entry_details text, entry_at_utc_ms bigint) RETURNS bigint
LANGUAGE plpgsql SET search_path = %SCHEMA%, pg_temp AS $$
DECLARE
  head record;
  next_sequence bigint := 1;
  previous text := '';
  entry_hash text;
BEGIN
  PERFORM pg_advisory_xact_lock(%TRAIL_LOCK%);
  SELECT a.sequence, a.hash INTO head FROM audit_trail a ORDER BY a.sequence DESC LIMIT 1;
  IF FOUND THEN
    next_sequence := head.sequence + 1;
    previous := head.hash;
  END IF;
  entry_hash := encode(sha256(
    convert_to('tempovik-audit-1' || chr(10) || 'sequence=' || next_sequence || chr(10) ||
               'at_utc_ms=' || entry_at_utc_ms || chr(10), 'UTF8') ||
    tempovik_audit_field('user', convert_to(entry_user, 'UTF8')) ||
    tempovik_audit_field('host', convert_to(entry_host, 'UTF8')) ||
    tempovik_audit_field('program_version', convert_to(entry_program_version, 'UTF8')) ||
    tempovik_audit_field('serial_number', convert_to(entry_serial, 'LATIN1')) ||
    convert_to('action=' || entry_action || chr(10), 'UTF8') ||
    tempovik_audit_field('details', convert_to(entry_details, 'UTF8')) ||
    convert_to('previous_hash=' || previous || chr(10), 'UTF8')), 'hex');
  INSERT INTO audit_trail (sequence, at_utc_ms, os_user, host, program_version, serial_number,
                           action, details, previous_hash, hash)
  VALUES (next_sequence, entry_at_utc_ms, entry_user, entry_host, entry_program_version,
          entry_serial, entry_action, entry_details, previous, entry_hash);
  RETURN next_sequence;
END
$$)";

// Called first by both the withdrawal and the purge, so a blank reason is refused before the audit
// lock is taken. btrim alone strips spaces only; the list adds tab, line feed, vertical tab, form
// feed and carriage return, so a reason of one space and one tab counts as blank.
constexpr char kRefuseBlankReason[] = R"(
CREATE OR REPLACE FUNCTION tempovik_refuse_blank_reason(reason text) RETURNS void
LANGUAGE plpgsql SET search_path = %SCHEMA%, pg_temp AS $$
BEGIN
  IF reason IS NULL OR
     btrim(reason, ' ' || chr(9) || chr(10) || chr(11) || chr(12) || chr(13)) = '' THEN
    RAISE EXCEPTION 'A reason must be given: it stays in the audit trail.'
      USING ERRCODE = 'check_violation';
  END IF;
END
$$)";

// The read-out's logger and start, for the audit entry; refused when it is missing or still
// being written by a workstation, which holds its advisory lock while it writes.
constexpr char kReadoutToEnd[] = R"(
CREATE OR REPLACE FUNCTION tempovik_readout_to_end(readout bigint, OUT serial text,
                                                   OUT started text)
LANGUAGE plpgsql SET search_path = %SCHEMA%, pg_temp AS $$
BEGIN
  SELECT coalesce(l.serial_number, ''), r.started_local INTO serial, started
    FROM readouts r LEFT JOIN loggers l ON l.id = r.logger_id WHERE r.id = readout;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'read-out % is not in the archive', readout USING ERRCODE = 'no_data_found';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_locks k WHERE k.locktype = 'advisory' AND
             k.classid = %LOCK_SPACE% AND k.objid::bigint = readout AND k.objsubid = 2 AND
             k.granted AND k.pid <> pg_backend_pid()) THEN
    RAISE EXCEPTION 'read-out % is still being read', readout USING ERRCODE = 'object_in_use';
  END IF;
END
$$)";

// Runs as the owner (SECURITY DEFINER), since a workstation has no INSERT on readout_withdrawals.
// pg_temp stands last in the search path so that a caller's temporary table is not found in place
// of the archive's. The lock is taken before the look for an earlier withdrawal, which makes two
// withdrawals of one read-out take turns. The audit entry goes in first because the withdrawal row
// holds its sequence number, and both stand or fall with the caller's transaction.
constexpr char kWithdraw[] = R"(
CREATE OR REPLACE FUNCTION tempovik_withdraw_readout(
  readout bigint, reason text, entry_user text, entry_host text, entry_program_version text)
RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = %SCHEMA%, pg_temp AS $$
DECLARE
  target record;
  at_ms bigint := floor(extract(epoch FROM clock_timestamp()) * 1000)::bigint;
  entry bigint;
BEGIN
  PERFORM tempovik_refuse_blank_reason(reason);
  PERFORM pg_advisory_xact_lock(%TRAIL_LOCK%);
  SELECT * INTO target FROM tempovik_readout_to_end(readout);
  IF EXISTS (SELECT 1 FROM readout_withdrawals w WHERE w.readout_id = readout) THEN
    RAISE EXCEPTION 'read-out % is withdrawn already', readout USING ERRCODE = 'unique_violation';
  END IF;
  entry := tempovik_append_audit_entry(
    entry_user, entry_host, entry_program_version, target.serial, 'readout-withdrawn',
    'read-out ' || readout || ' of ' || target.started || '; reason: ' || reason, at_ms);
  INSERT INTO readout_withdrawals (readout_id, withdrawn_utc_ms, os_user, host, reason,
                                   audit_sequence)
  VALUES (readout, at_ms, entry_user, entry_host, reason, entry);
  RETURN entry;
END
$$)";

// The purge of SqlArchive::Purge, on the server: the caller has sealed the read-out (the
// seal is the program's to compute) in the same transaction.
constexpr char kPurge[] = R"(
CREATE OR REPLACE FUNCTION tempovik_purge_readout(
  readout bigint, reason text, entry_user text, entry_host text, entry_program_version text,
  OUT purged_seal text, OUT erased_records bigint, OUT purged_at_utc_ms bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = %SCHEMA%, pg_temp AS $$
DECLARE
  target record;
  read_records bigint[];
BEGIN
  PERFORM tempovik_refuse_blank_reason(reason);
  PERFORM pg_advisory_xact_lock(%TRAIL_LOCK%);
  SELECT * INTO target FROM tempovik_readout_to_end(readout);
  SELECT s.seal INTO purged_seal FROM readout_seals s WHERE s.readout_id = readout;
  IF purged_seal IS NULL THEN
    RAISE EXCEPTION 'read-out % is not sealed: it is sealed before it is purged', readout
      USING ERRCODE = 'object_not_in_prerequisite_state';
  END IF;
  purged_at_utc_ms := floor(extract(epoch FROM clock_timestamp()) * 1000)::bigint;
  PERFORM set_config('tempovik.purging', readout::text, true);
  INSERT INTO readout_tombstones (readout_id, seal, purged_by, workstation, purged_utc_ms,
                                  reason)
  VALUES (readout, purged_seal, entry_user, entry_host, purged_at_utc_ms, reason);
  SELECT array_agg(rr.record_id) INTO read_records
    FROM readout_records rr WHERE rr.readout_id = readout;
  DELETE FROM raw_replies p WHERE p.readout_id = readout;
  DELETE FROM readout_warnings w WHERE w.readout_id = readout;
  DELETE FROM readout_records rr WHERE rr.readout_id = readout;
  -- A record stays as long as any other read-out read it.
  DELETE FROM records rec WHERE rec.id = ANY (read_records) AND
    NOT EXISTS (SELECT 1 FROM readout_records rr WHERE rr.record_id = rec.id);
  GET DIAGNOSTICS erased_records = ROW_COUNT;
  DELETE FROM readouts r WHERE r.id = readout;
  PERFORM set_config('tempovik.purging', '', true);
  PERFORM tempovik_append_audit_entry(
    entry_user, entry_host, entry_program_version, target.serial, 'readout-purged',
    'read-out ' || readout || ' of ' || target.started || ', seal ' || purged_seal || ', ' ||
    erased_records || ' records erased; reason: ' || reason, purged_at_utc_ms);
END
$$)";

// The functions Apply makes, in this order. CREATE OR REPLACE lets a second run put new bodies in
// place, but it cannot change a function's return type or OUT parameters: such a change needs a
// DROP first.
constexpr std::array<const char*, 9> kFunctionTexts = {
    kGuardSealedReadout, kGuardSealedRows, kGuardRecords, kAuditField, kAppendAuditEntry,
    kRefuseBlankReason,  kReadoutToEnd,    kWithdraw,     kPurge,
};
// Just the input types: the OUT parameters of tempovik_purge_readout are no part of its signature.
// The types have to match the CREATE FUNCTION texts, since GRANT finds a function by them. The
// helper functions are left out, as they are called from inside these two, where the owner's
// rights apply.
constexpr char kWorkstationFunctions[] =
    "tempovik_withdraw_readout(bigint, text, text, text, text), "
    "tempovik_purge_readout(bigint, text, text, text, text)";
// to_regprocedure gives null for an unknown function where a cast to regprocedure would raise an
// error. The signatures are those of kWorkstationFunctions and change together with them.
constexpr char kServerFunctionsPresent[] =
    "SELECT to_regprocedure('tempovik_withdraw_readout(bigint, text, text, text, text)') IS NOT "
    "NULL AND to_regprocedure('tempovik_purge_readout(bigint, text, text, text, text)') IS NOT "
    "NULL";

// Runs the owner's statements in one transaction, each text with its names filled in.
class Statements {
 public:
  // The QSqlDatabase is a handle to the same connection, so what Run does belongs to the
  // transaction Apply opens on it.
  explicit Statements(QSqlDatabase database) : database_(std::move(database)) {}

  // The value goes into the SQL unaltered, so an identifier has to be quoted before it is given
  // here.
  void Name(const QString& placeholder, const QString& value) {
    names_.append({placeholder, value});
  }

  // Names are filled in as text because PostgreSQL takes bound values neither for identifiers nor
  // in statements such as CREATE FUNCTION. Only the full placeholders are replaced, so the bare %
  // signs of the RAISE messages stay. On false the error is kept for Error().
  bool Run(const QString& text) {
    QString sql = text;
    for (const auto& [placeholder, value] : names_) sql.replace(placeholder, value);
    QSqlQuery query(database_);
    if (query.exec(sql)) return true;
    error_ = query.lastError();
    return false;
  }
  // For a query made outside Run, so that Apply finds the error of either kind in one place.
  void Failed(const QSqlError& error) { error_ = error; }
  const QSqlError& Error() const { return error_; }

 private:
  QSqlDatabase database_;
  QList<std::pair<QString, QString>> names_;
  QSqlError error_;
};

QString Latin(const char* text) { return QString::fromLatin1(text); }

}  // namespace

// False for an SQLite archive, without a query, and false when just one of the two functions is
// there. A query that fails gives an error, not false.
Result<bool> SharedArchiveSetup::HasServerFunctions(SqlArchive& archive) {
  if (archive.dialect_ != SqlDialect::Postgres) return false;
  const auto present = archive.FirstValue(kServerFunctionsPresent, {});
  if (!present.ok()) return Result<bool>::Failed(present.error());
  return present.value() && present.value()->toBool();
}

// Makes the role, functions, triggers and grants in one transaction, and returns a line for each
// step to show the owner. PostgreSQL rolls back role and schema changes like any others, so a
// failure leaves the archive as it was. It can be run again: an existing role is kept, functions
// are replaced, triggers are dropped and remade, and rights are revoked before they are granted.
Result<std::vector<std::string>> SharedArchiveSetup::Apply(SqlArchive& archive,
                                                           const std::string& workstation_role) {
  using Applied = Result<std::vector<std::string>>;
  if (archive.dialect_ != SqlDialect::Postgres) {
    return Applied::Failed(archive.Failure(
        QStringLiteral("init-server sets up a PostgreSQL archive; this one is an SQLite file")));
  }
  const Result<QSqlDatabase> connection = archive.SharedConnection();
  if (!connection.ok()) return Applied::Failed(connection.error());
  QSqlDatabase database = connection.value();
  const auto failed = [&](const QSqlError& error) {
    return Applied::Failed(archive.FailureOf(error));
  };

  QSqlQuery schema_query(database);
  // The server quotes the schema's name (a name of the owner's, which may hold a dot or a
  // quote that Qt's escaping takes for something else).
  if (!schema_query.exec(
          QStringLiteral("SELECT current_schema(), quote_ident(current_schema())")) ||
      !schema_query.next() || schema_query.value(0).isNull()) {
    // A null schema is no SQL error: the query succeeded, but the search path names no existing
    // schema. It therefore needs a message of its own.
    return schema_query.lastError().isValid()
               ? failed(schema_query.lastError())
               : Applied::Failed(
                     archive.Failure(QStringLiteral("no schema is on the search path")));
  }
  // The plain name is for the report, the quoted one for the statements.
  const QString schema_name = schema_query.value(0).toString();
  const QString schema = schema_query.value(1).toString();
  schema_query.finish();
  // Validated by the caller, quoted all the same: a name from outside never changes a statement.
  const QString role_name = QString::fromStdString(workstation_role);
  // Quoting also keeps capitals: unquoted, CREATE ROLE would make Lab into lab, and the lookup in
  // pg_roles, which compares the name exactly, would miss it on the next run.
  const QString role = database.driver()->escapeIdentifier(role_name, QSqlDriver::TableName);
  // The lock space fills the upper 32 bits and 1 the lower: a space of 7 would give 30064771073.
  // PostgreSQL keeps locks on one 64-bit key apart from those on two 32-bit keys (objsubid 1 and 2
  // in pg_locks), so this lock is never taken for that of read-out 1, although both show the same
  // classid and objid.
  constexpr std::int64_t kTrailLock = (std::int64_t{SqlArchive::kAdvisoryLockSpace} << 32) | 1;

  Statements statements(database);
  statements.Name(QStringLiteral("%SCHEMA%"), schema);
  statements.Name(QStringLiteral("%ROLE%"), role);
  statements.Name(QStringLiteral("%TRAIL_LOCK%"), QString::number(kTrailLock));
  statements.Name(QStringLiteral("%LOCK_SPACE%"), QString::number(SqlArchive::kAdvisoryLockSpace));

  if (!database.transaction()) return failed(database.lastError());
  std::vector<std::string> done;
  const auto say = [&](const QString& line) { done.push_back(line.toStdString()); };
  // Stops at the first failure, since PostgreSQL refuses whatever follows an error in a
  // transaction. Each false leaves its error in `statements`.
  const auto run_all = [&]() -> bool {
    QSqlQuery exists(database);
    if (!exists.prepare(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"))) {
      statements.Failed(exists.lastError());
      return false;
    }
    // A value to compare with, not an identifier, so the unquoted name is bound.
    exists.addBindValue(role_name);
    if (!exists.exec()) {
      statements.Failed(exists.lastError());
      return false;
    }
    // An existing role keeps its attributes and members; only its rights in this schema are set
    // anew below.
    if (exists.next()) {
      say(QStringLiteral("role %1: there already").arg(role_name));
    } else {
      if (!statements.Run(QStringLiteral("CREATE ROLE %ROLE% NOLOGIN"))) return false;
      say(QStringLiteral("role %1: made, without login; give each workstation a login role in it")
              .arg(role_name));
    }
    exists.finish();

    // The functions come before the triggers that name them, and before the REVOKE below:
    // PostgreSQL gives PUBLIC the right to execute a new function, and a REVOKE on all functions
    // reaches only those that exist by then.
    for (const char* text : kFunctionTexts) {
      if (!statements.Run(Latin(text))) return false;
    }
    for (const Trigger& trigger : kTriggers) {
      const QString name = Latin(trigger.name);
      const QString table = Latin(trigger.table);
      // DROP TRIGGER locks the table against all other use until the commit, so no other session
      // can write to it while the trigger is gone. It also waits for open transactions that have
      // used the table.
      if (!statements.Run(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, table)) ||
          !statements.Run(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW "
                                         "EXECUTE FUNCTION %4()")
                              .arg(name, Latin(trigger.events), table, Latin(trigger.function)))) {
        return false;
      }
      say(QStringLiteral("trigger %1: refuses %2 on %3 as %4() says")
              .arg(name, Latin(trigger.events), table, Latin(trigger.function)));
    }

    // Nobody but the owner has a right that is not listed here; a second run takes back
    // the first's grants before it gives the same again.
    if (!statements.Run(
            QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %SCHEMA% FROM PUBLIC")) ||
        !statements.Run(
            QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %SCHEMA% FROM PUBLIC")) ||
        !statements.Run(
            QStringLiteral("REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %SCHEMA% FROM PUBLIC")) ||
        !statements.Run(QStringLiteral("REVOKE CREATE ON SCHEMA %SCHEMA% FROM PUBLIC")) ||
        !statements.Run(
            QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %SCHEMA% FROM %ROLE%")) ||
        !statements.Run(
            QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %SCHEMA% FROM %ROLE%")) ||
        !statements.Run(
            QStringLiteral("REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %SCHEMA% FROM %ROLE%"))) {
      return false;
    }
    // The revokes on the tables take back column rights too, so a column dropped from
    // kUpdatedColumns is closed by the next run. Triggers still fire without EXECUTE, as
    // PostgreSQL checks that right when a trigger is created. Both names go in with one arg()
    // call, so a % in the first is not taken for a marker.
    say(QStringLiteral("revoked from PUBLIC and %1: every right on the tables, sequences and "
                       "functions of schema %2, and making objects in it")
            .arg(role_name, schema_name));
    // Without USAGE on the schema, no grant on its tables would be of use. ALL TABLES means those
    // there now: a table added to the schema later cannot be read by a workstation until this has
    // run again.
    if (!statements.Run(QStringLiteral("GRANT USAGE ON SCHEMA %SCHEMA% TO %ROLE%")) ||
        !statements.Run(
            QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %SCHEMA% TO %ROLE%"))) {
      return false;
    }
    say(QStringLiteral("granted %1: SELECT on every table of schema %2")
            .arg(role_name, schema_name));
    QStringList inserted;
    for (const char* table : kInsertedTables) inserted << Latin(table);
    // No right on a sequence is given back. An identity column needs none, but a column whose
    // default calls nextval() would make a workstation's INSERT fail.
    if (!statements.Run(QStringLiteral("GRANT INSERT ON %1 TO %ROLE%").arg(inserted.join(", ")))) {
      return false;
    }
    say(QStringLiteral("granted %1: INSERT on %2")
            .arg(role_name, inserted.join(QStringLiteral(", "))));
    for (const ColumnGrant& grant : kUpdatedColumns) {
      if (!statements.Run(QStringLiteral("GRANT UPDATE (%1) ON %2 TO %ROLE%")
                              .arg(Latin(grant.columns), Latin(grant.table)))) {
        return false;
      }
      say(QStringLiteral("granted %1: UPDATE (%2) on %3, %4")
              .arg(role_name, Latin(grant.columns), Latin(grant.table), Latin(grant.why)));
    }
    // Has to follow the REVOKE on all functions, which would take it away again.
    if (!statements.Run(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %ROLE%")
                            .arg(Latin(kWorkstationFunctions)))) {
      return false;
    }
    say(QStringLiteral("granted %1: EXECUTE on %2, which withdraw and purge with their audit "
                       "entry, as the owner")
            .arg(role_name, Latin(kWorkstationFunctions)));
    return true;
  };
  // The error sits in `statements`, not in the connection, so the rollback cannot replace it.
  if (!run_all()) {
    const QSqlError error = statements.Error();
    database.rollback();
    return failed(error);
  }
  // The report is returned only once the commit has succeeded; until then nothing it says has
  // taken effect.
  if (!database.commit()) return failed(database.lastError());
  return done;
}

}  // namespace tempovik
