// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_archive.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimeZone>
#include <QUrl>
#include <array>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/archive/readout_keys.h"
#include "core/dialogue/date_time.h"
#include "qt/postgres_record_rows.h"
#include "qt/sql_archive_transaction.h"
#include "qt/sql_audit_trail.h"
#include "qt/sqlite_file_access.h"
#include "qt/sqlite_record_rows.h"

namespace tempovik {
namespace {

// A waiting writer gives up after this long: a read-out never stalls longer on a lock.
constexpr auto kSqliteOptions = "QSQLITE_BUSY_TIMEOUT=1000";
constexpr auto kSqliteReadingOptions =
    "QSQLITE_BUSY_TIMEOUT=1000;QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI";
// libpq's own limits, so that an unreachable or vanished server costs seconds, not minutes.
constexpr auto kPostgresOptions =
    "connect_timeout=5;tcp_user_timeout=10000;keepalives_idle=30;keepalives_interval=10;"
    "keepalives_count=3;application_name=tempovik";

// ---- The writing path: prepared once per connection -------------------------------------

constexpr char kInsertReadout[] =
    "INSERT INTO readouts (started_by, started_utc_ms, started_local, device_path, workstation, "
    "utc_offset_s, time_zone, program_version, line_settings) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id";
constexpr char kLockReadout[] = "SELECT pg_advisory_lock(?, ?)";
constexpr char kUnlockReadout[] = "SELECT pg_advisory_unlock(?, ?)";
constexpr char kLockSchema[] = "SELECT pg_advisory_xact_lock(?, ?)";
constexpr char kInsertLogger[] =
    "INSERT INTO loggers (serial_number) VALUES (?) ON CONFLICT (serial_number) DO NOTHING";
constexpr char kSelectLogger[] = "SELECT id FROM loggers WHERE serial_number = ?";
constexpr char kSetReadoutLogger[] = "UPDATE readouts SET logger_id = ? WHERE id = ?";
constexpr char kSetClock[] =
    "UPDATE readouts SET clock_shown = ?, logger_clock = ?, clock_read_local = ?, "
    "clock_read_utc_ms = ?, clock_difference_s = ? WHERE id = ?";
constexpr char kInsertRecord[] =
    "INSERT INTO records (logger_id, taken_at, temperature_text, temperature, unit, "
    "fourth_field, time_word, day_word, month_word, year_word) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (logger_id, taken_at, temperature_text, unit, fourth_field) DO NOTHING "
    "RETURNING id";
constexpr char kSelectSameRecord[] =
    "SELECT id FROM records WHERE logger_id = ? AND taken_at = ? AND temperature_text = ? AND "
    "unit = ? AND fourth_field = ?";
// The same, holding the record against a concurrent delete of the last read-out that read it.
constexpr char kSelectSameRecordKeyShared[] =
    "SELECT id FROM records WHERE logger_id = ? AND taken_at = ? AND temperature_text = ? AND "
    "unit = ? AND fourth_field = ? FOR KEY SHARE";
constexpr char kInsertReadoutRecord[] =
    "INSERT INTO readout_records (readout_id, position, record_id, is_new, read_utc_ms) "
    "VALUES (?, ?, ?, ?, ?)";
// A read-out's counts come from its records: written at its end, and counted so until then.
constexpr char kEndReadout[] =
    "UPDATE readouts SET ended_how = ?, ended_utc_ms = ?, "
    "records_read = (SELECT COUNT(*) FROM readout_records rr WHERE rr.readout_id = readouts.id), "
    "new_records = (SELECT COALESCE(SUM(rr.is_new), 0) FROM readout_records rr "
    "WHERE rr.readout_id = readouts.id), "
    "last_record_utc_ms = (SELECT MAX(rr.read_utc_ms) FROM readout_records rr "
    "WHERE rr.readout_id = readouts.id) "
    "WHERE id = ?";
constexpr char kSetVersion[] = "UPDATE readouts SET version = ?, memory_size = ? WHERE id = ?";
constexpr char kSetSets[] =
    "UPDATE readouts SET sets_shown = ?, sets = ?, stations = ?, alphabetic_sets = ? "
    "WHERE id = ?";
constexpr char kInsertWarning[] =
    "INSERT INTO readout_warnings (readout_id, position, kind, message) VALUES (?, ?, ?, ?)";
constexpr char kWarningsOfReadout[] =
    "SELECT kind, message FROM readout_warnings WHERE readout_id = ? ORDER BY position";
constexpr char kReadoutsInProgress[] =
    "SELECT objid FROM pg_locks WHERE locktype = 'advisory' AND classid = ? AND objsubid = 2 "
    "AND granted";
constexpr char kSetSchemaVersion[] = "INSERT INTO schema_version (version) VALUES (?)";

// ---- Reading back ------------------------------------------------------------------------

constexpr char kSummaryColumns[] =
    "SELECT r.id, l.serial_number, r.started_by, r.started_utc_ms, r.started_local, "
    "r.device_path, r.workstation, "
    "CASE WHEN r.ended_how IS NULL THEN "
    "(SELECT COUNT(*) FROM readout_records rr WHERE rr.readout_id = r.id) "
    "ELSE r.records_read END, "
    "CASE WHEN r.ended_how IS NULL THEN "
    "(SELECT COALESCE(SUM(rr.is_new), 0) FROM readout_records rr WHERE rr.readout_id = r.id) "
    "ELSE r.new_records END, "
    "r.clock_difference_s, r.ended_how, r.ended_utc_ms, "
    "CASE WHEN r.ended_how IS NULL THEN "
    "(SELECT MAX(rr.read_utc_ms) FROM readout_records rr WHERE rr.readout_id = r.id) "
    "ELSE r.last_record_utc_ms END, "
    "r.version, r.memory_size, r.sets_shown";
constexpr char kSummaryFrom[] = " FROM readouts r LEFT JOIN loggers l ON l.id = r.logger_id";
// A withdrawal's reason, for an archive that keeps withdrawals.
constexpr char kSummaryWithdrawal[] =
    ", w.reason FROM readouts r LEFT JOIN loggers l ON l.id = r.logger_id "
    "LEFT JOIN readout_withdrawals w ON w.readout_id = r.id";
enum SummaryColumn {
  kId,
  kSerial,
  kStartedBy,
  kStartedUtc,
  kStartedLocal,
  kDevice,
  kWorkstation,
  kRecords,
  kNewRecords,
  kClockDifference,
  kEndedHow,
  kEndedUtc,
  kLastRecordUtc,
  kVersion,
  kMemorySize,
  kSetsShown,
  kWithdrawalReason,
};

// The columns of a StoredRecord, the start of the read-out that gave it last.
constexpr char kRecordsOfReadout[] =
    "SELECT l.serial_number, rec.taken_at, rec.temperature_text, rec.temperature, rec.unit, "
    "rec.fourth_field, rec.time_word, rec.day_word, rec.month_word, rec.year_word, "
    "ro.started_utc_ms "
    "FROM readout_records rr JOIN records rec ON rec.id = rr.record_id "
    "JOIN readouts ro ON ro.id = rr.readout_id LEFT JOIN loggers l ON l.id = ro.logger_id "
    "WHERE rr.readout_id = ? ORDER BY rr.position";
// A logger's history comes in two parts: the records with a timestamp in time order, which
// the index of records by logger and time gives without sorting them all, and then the few
// without one. Within a timestamp the earliest read-out comes first.
constexpr char kLoggerHistoryTimed[] =
    "SELECT l.serial_number, rec.taken_at, rec.temperature_text, rec.temperature, rec.unit, "
    "rec.fourth_field, rec.time_word, rec.day_word, rec.month_word, rec.year_word, "
    "(SELECT MIN(ro.started_utc_ms) FROM readout_records rr "
    "JOIN readouts ro ON ro.id = rr.readout_id WHERE rr.record_id = rec.id) AS first_read "
    "FROM loggers l JOIN records rec ON rec.logger_id = l.id WHERE l.serial_number = ? "
    "AND rec.taken_at IS NOT NULL ORDER BY rec.taken_at, first_read, rec.id";
constexpr char kLoggerHistoryUntimed[] =
    "SELECT l.serial_number, rec.taken_at, rec.temperature_text, rec.temperature, rec.unit, "
    "rec.fourth_field, rec.time_word, rec.day_word, rec.month_word, rec.year_word, "
    "(SELECT MIN(ro.started_utc_ms) FROM readout_records rr "
    "JOIN readouts ro ON ro.id = rr.readout_id WHERE rr.record_id = rec.id) AS first_read "
    "FROM loggers l JOIN records rec ON rec.logger_id = l.id WHERE l.serial_number = ? "
    "AND rec.taken_at IS NULL ORDER BY first_read, rec.id";
// The same, for an archive that keeps withdrawals: only what read-outs still standing gave.
#define TEMPOVIK_STANDING_READ                                         \
  "FROM readout_records rr JOIN readouts ro ON ro.id = rr.readout_id " \
  "WHERE rr.record_id = rec.id AND NOT EXISTS "                        \
  "(SELECT 1 FROM readout_withdrawals w WHERE w.readout_id = rr.readout_id)"
constexpr char kStandingHistoryTimed[] =
    "SELECT l.serial_number, rec.taken_at, rec.temperature_text, rec.temperature, rec.unit, "
    "rec.fourth_field, rec.time_word, rec.day_word, rec.month_word, rec.year_word, "
    "(SELECT MIN(ro.started_utc_ms) " TEMPOVIK_STANDING_READ
    ") AS first_read "
    "FROM loggers l JOIN records rec ON rec.logger_id = l.id WHERE l.serial_number = ? "
    "AND rec.taken_at IS NOT NULL AND EXISTS (SELECT 1 " TEMPOVIK_STANDING_READ
    ") "
    "ORDER BY rec.taken_at, first_read, rec.id";
constexpr char kStandingHistoryUntimed[] =
    "SELECT l.serial_number, rec.taken_at, rec.temperature_text, rec.temperature, rec.unit, "
    "rec.fourth_field, rec.time_word, rec.day_word, rec.month_word, rec.year_word, "
    "(SELECT MIN(ro.started_utc_ms) " TEMPOVIK_STANDING_READ
    ") AS first_read "
    "FROM loggers l JOIN records rec ON rec.logger_id = l.id WHERE l.serial_number = ? "
    "AND rec.taken_at IS NULL AND EXISTS (SELECT 1 " TEMPOVIK_STANDING_READ
    ") "
    "ORDER BY first_read, rec.id";
#undef TEMPOVIK_STANDING_READ
// Their columns are in the order of record_row::Column.

// ---- Values ------------------------------------------------------------------------------

// The logger's bytes are Latin-1: every byte is a character, and comes back as it went in.
QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
std::string FromLatin1(const QVariant& value) { return value.toString().toLatin1().toStdString(); }
// The same into `out`, which keeps its room: an export reads hundreds of thousands of rows,
// and two allocations per field were a good part of its time.
void AssignLatin1(std::string& out, const QVariant& value) {
  const QString text = value.toString();
  out.resize(static_cast<std::size_t>(text.size()));
  for (qsizetype at = 0; at < text.size(); ++at) {
    const char16_t c = text[at].unicode();
    out[static_cast<std::size_t>(at)] = c < 0x100 ? static_cast<char>(c) : '?';
  }
}

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string FromUtf8(const QVariant& value) { return value.toString().toUtf8().toStdString(); }

QString Iso(const LocalDateTime& time) { return QString::fromStdString(ToIsoSeconds(time)); }

constexpr std::int64_t kMsPerSecond = 1000;

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

QVariant NoText() { return QVariant(QMetaType::fromType<QString>()); }
QVariant NoNumber() { return QVariant(QMetaType::fromType<qlonglong>()); }

QVariant Number(std::int64_t value) { return QVariant::fromValue(static_cast<qlonglong>(value)); }
QVariant Number(std::optional<std::int64_t> value) { return value ? Number(*value) : NoNumber(); }

std::optional<std::int64_t> OptionalNumber(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toLongLong();
}

QString Key(ReadoutTrigger trigger) { return Utf8(KeyOf(trigger)); }
QString Key(ReadoutEnd end) { return Utf8(KeyOf(end)); }

// The database's own words for what went wrong, on one line.
QString ReasonOf(const QSqlError& error) {
  QString reason = error.databaseText().trimmed();
  if (reason.isEmpty()) reason = error.driverText().trimmed();
  return reason.section(QLatin1Char('\n'), 0, 0).trimmed();
}

std::string NotArchived(const std::string& what) { return "Read-outs are not archived: " + what; }

// A name for a new connection: Qt keeps its connections by name, process-wide.
QString NewConnectionName() {
  static std::atomic<int> connections{0};
  return QStringLiteral("tempovik-archive-%1").arg(++connections);
}

// SQLite's primary result codes that say what is wrong with a file.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

}  // namespace

// ---- Opening ------------------------------------------------------------------------------

Result<std::unique_ptr<SqlArchive>> SqlArchive::Open(const ArchiveSettings& settings) {
  return OpenWith(settings, Access::ReadWrite);
}

Result<std::unique_ptr<SqlArchive>> SqlArchive::OpenForReading(const ArchiveSettings& settings) {
  std::error_code error;
  const bool no_file = settings.driver == ArchiveDriver::Sqlite &&
                       std::filesystem::symlink_status(settings.file, error).type() ==
                           std::filesystem::file_type::not_found;
  return OpenWith(settings, no_file ? Access::EmptyInMemory : Access::ReadOnly);
}

Result<std::unique_ptr<SqlArchive>> SqlArchive::OpenWith(const ArchiveSettings& settings,
                                                         Access access) {
  using Opened = Result<std::unique_ptr<SqlArchive>>;
  const bool sqlite = settings.driver == ArchiveDriver::Sqlite || access == Access::EmptyInMemory;
  const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    return Opened::Failed(NotArchived("the Qt SQL driver " + driver.toStdString() +
                                      " is not installed (Debian package " +
                                      (sqlite ? "libqt6sql6-sqlite" : "libqt6sql6-psql") + ")."));
  }

  if (sqlite && access == Access::ReadWrite) {
    const QString folder = QFileInfo(Utf8(settings.file)).absolutePath();
    if (!QDir().mkpath(folder)) {
      return Opened::Failed(NotArchived("the folder " + folder.toStdString() +
                                        " for the archive file cannot be made."));
    }
    if (auto refused = SqliteWriteRefusal(settings.file)) {
      return Opened::Failed(NotArchived(*refused));
    }
  }

  std::unique_ptr<SqlArchive> archive(
      new SqlArchive(settings, sqlite ? SqlDialect::Sqlite : SqlDialect::Postgres, access,
                     QSqlDatabase::addDatabase(driver, NewConnectionName())));
  // The archive holds the only handle on the connection, and removes it when it goes.
  QSqlDatabase& database = archive->database_;
  if (sqlite) {
    const Result<QString> name = archive->SqliteDatabaseName();
    if (!name.ok()) return Opened::Failed(NotArchived(name.error()));
    database.setDatabaseName(name.value());
    database.setConnectOptions(
        QString::fromLatin1(access == Access::ReadOnly ? kSqliteReadingOptions : kSqliteOptions));
  } else {
    // Qt quotes each of these in the connection string; no password is ever set, so
    // libpq takes it from ~/.pgpass, PGPASSWORD or a service file.
    if (!settings.host.empty()) database.setHostName(Utf8(settings.host));
    if (settings.port) database.setPort(*settings.port);
    if (!settings.database.empty()) database.setDatabaseName(Utf8(settings.database));
    if (!settings.user.empty()) database.setUserName(Utf8(settings.user));
    database.setConnectOptions(QString::fromLatin1(kPostgresOptions));
  }
  const std::string name = archive->Described();
  if (!database.open()) {
    return Opened::Failed(NotArchived(name + " cannot be " + (sqlite ? "opened" : "reached") +
                                      ": " + ReasonOf(database.lastError()).toStdString() + "."));
  }
  if (auto refused = archive->RefuseDamagedFile()) return Opened::Failed(NotArchived(*refused));
  if (!archive->PrepareConnection()) {
    return Opened::Failed(
        NotArchived(name + " cannot be used: " + ReasonOf(archive->error_).toStdString() + "."));
  }
  if (access != Access::ReadOnly) {
    if (auto failed = archive->Migrate()) return Opened::Failed(NotArchived(*failed));
    return archive;
  }
  const std::optional<int> version = archive->SchemaVersion();
  if (!version) {
    return Opened::Failed(
        NotArchived(name + " cannot be read: " + ReasonOf(archive->error_).toStdString() + "."));
  }
  // Tables not made yet: nothing was ever archived there.
  if (*version == 0) return OpenWith(settings, Access::EmptyInMemory);
  if (*version > kArchiveSchemaVersion) {
    return Opened::Failed(NotArchived(name + " holds archive version " + std::to_string(*version) +
                                      ", newer than this tempovik knows (" +
                                      std::to_string(kArchiveSchemaVersion) + ")."));
  }
  archive->schema_version_ = *version;
  return archive;
}

// SQLite's own rules for reading a WAL database without write access (its documentation
// of WAL mode, "Read-Only Databases"): a connection opened read-only still makes the -wal
// and -shm files when they are missing and the folder lets it, with the file's own mode, so
// that a read-only file gets read-only companions that later refuse every writer; and
// without them in a folder it cannot write, it cannot read at all. The URI parameter
// "immutable" reads the file alone with no companion and no lock, but it ignores a -wal and
// would read stale pages if the file changed underneath. So:
// - a -wal present: a program has the archive open, or left records in the -wal. Read it
//   with "mode=ro", which needs the -shm to exist too, or to be made with a writable mode;
// - no -wal: no program has the archive open in WAL mode, and everything is in the file.
//   Read it "immutable", anew for every read (see Reconnected), so that a writer that
//   starts in between is seen at the next read and never under an open connection.
Result<QString> SqlArchive::SqliteDatabaseName() const {
  if (access_ == Access::EmptyInMemory) return QStringLiteral(":memory:");
  const QString file = Utf8(settings_.file);
  if (access_ == Access::ReadWrite) return file;
  const auto exists = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
  };
  QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/"));
  if (!exists(WalFileOf(settings_.file))) return uri + QStringLiteral("?immutable=1");
  if (!exists(ShmFileOf(settings_.file)) && ::access(settings_.file.c_str(), W_OK) != 0) {
    return Result<QString>::Failed(
        Described() + " has a -wal file but no -shm file, and reading it would make one that " +
        "refuses writers later. Open the archive once with write access (a read-out, or " +
        "tempovik) to take the -wal into the file.");
  }
  return uri + QStringLiteral("?mode=ro");
}

std::string SqlArchive::OpenedForReading() const {
  return Failure(QStringLiteral("opened for reading only"));
}

Result<QSqlDatabase> SqlArchive::SharedConnection() {
  if (!Reconnected()) return Result<QSqlDatabase>::Failed(Failure());
  return database_;
}

std::optional<std::string> SqlArchive::WriteRefusal() const {
  if (access_ == Access::ReadWrite) return std::nullopt;
  return OpenedForReading();
}

std::string SqlArchive::FailureOf(const QSqlError& error) {
  error_ = error;
  ForgetLostConnection();
  return Failure();
}

std::string SqlArchive::DefaultFile() {
  return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
          QStringLiteral("/tempovik/archive.sqlite"))
      .toStdString();
}

SqlArchive::SqlArchive(ArchiveSettings settings, SqlDialect dialect, Access access,
                       const QSqlDatabase& database)
    : settings_(std::move(settings)), dialect_(dialect), access_(access), database_(database) {}

void SqlArchive::MoveToThread(QThread* thread) {
  if (QSqlDriver* driver = database_.driver()) driver->moveToThread(thread);
}

SqlArchive::~SqlArchive() {
  ForgetLostConnection();
  statements_.clear();
  const QString connection = database_.connectionName();
  database_.close();
  database_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connection);
}

std::optional<std::string> SqlArchive::RefuseDamagedFile() {
  if (dialect_ != SqlDialect::Sqlite) return std::nullopt;
  const std::string file = Described();
  const std::string left = " The file is left as it is.";
  // Reading the header and the schema is the first access: SQLite checks the file there,
  // before anything could be written to it.
  //
  // The version and the tables are read in one statement, so from one snapshot: read apart,
  // another program's first set-up could commit between the two, and its new tables, seen
  // without its version, would pass for a foreign database.
  QSqlQuery query(database_);
  std::optional<int> version;
  std::optional<int> schema_entries;
  if (query.exec(QStringLiteral(
          "SELECT user_version, (SELECT count(*) FROM sqlite_master) FROM pragma_user_version")) &&
      query.next()) {
    version = query.value(0).toInt();
    schema_entries = query.value(1).toInt();
    query.finish();
  }
  if (!schema_entries) {
    const QSqlError error = query.lastError();
    const std::string reason = ReasonOf(error).toStdString();
    switch (error.nativeErrorCode().toInt() & 0xff) {
      case kSqliteNotADatabase:
        return file + " is not a database (" + reason + ")." + left;
      case kSqliteCorrupt:
        return file + " is damaged, perhaps cut short (" + reason + ")." + left;
      default:
        return file + " cannot be read: " + reason + "." + left;
    }
  }
  if (*version > kArchiveSchemaVersion) {
    return file + " was written by a newer tempovik (archive version " + std::to_string(*version) +
           "; this one knows up to " + std::to_string(kArchiveSchemaVersion) + ")." + left;
  }
  if (*version == 0 && *schema_entries > 0) {
    return settings_.file + " is a database of another program, not a tempovik archive." + left;
  }
  return std::nullopt;
}

bool SqlArchive::PrepareConnection() {
  if (dialect_ == SqlDialect::Postgres) {
    // libpq prints what the server says beside its answers on standard error, where it is
    // noise: "relation already exists, skipping" when two programs make the tables at once,
    // a warning as the server shuts down. Errors come back with the statement that failed.
    // A lock held by another workstation never stalls a read-out for long; a reading
    // session is one that the server itself keeps from writing.
    //
    // The archive's statements read few rows or stream many simple ones: compiling them
    // first (JIT, which the estimates of a lab's millions of records set off) made the
    // Loggers window's 5 ms listing take 2.7 s. A server before version 11 has no JIT and
    // refuses the setting, which changes nothing there.
    QSqlQuery(database_).exec(QStringLiteral("SET jit = off"));
    return ExecDirect(QStringLiteral("SET client_min_messages = error")) &&
           ExecDirect(QStringLiteral("SET lock_timeout = '5s'")) &&
           (access_ != Access::ReadOnly ||
            ExecDirect(QStringLiteral("SET default_transaction_read_only = on")));
  }
  // Reading changes nothing of the file, not even its journal mode.
  if (access_ != Access::ReadWrite) return ExecDirect(QStringLiteral("PRAGMA foreign_keys = ON"));
  QSqlQuery journal(database_);
  if (!journal.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !journal.next()) {
    error_ = journal.lastError();
    return false;
  }
  if (journal.value(0).toString() != QLatin1String("wal")) {
    error_ = QSqlError(QString(), QStringLiteral("the file cannot be put in WAL mode"));
    return false;
  }
  journal.finish();
  // WAL with full sync: a committed record survives a power cut. Statement journals in
  // memory grow in small pieces: with the default 64 KiB piece, allocated and freed by each
  // statement, glibc gave the heap back and took it again every time, at many times the
  // cost of the statement itself.
  return ExecDirect(QStringLiteral("PRAGMA synchronous = FULL")) &&
         ExecDirect(QStringLiteral("PRAGMA foreign_keys = ON")) &&
         ExecDirect(QStringLiteral("PRAGMA temp_store = MEMORY"));
}

std::optional<int> SqlArchive::SchemaVersion() {
  QSqlQuery query(database_);
  if (dialect_ == SqlDialect::Sqlite) {
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
      error_ = query.lastError();
      return std::nullopt;
    }
    return query.value(0).toInt();
  }
  if (!query.exec(QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL")) ||
      !query.next()) {
    error_ = query.lastError();
    return std::nullopt;
  }
  if (!query.value(0).toBool()) return 0;
  if (!query.exec(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_version")) ||
      !query.next()) {
    error_ = query.lastError();
    return std::nullopt;
  }
  return query.value(0).toInt();
}

std::optional<std::string> SqlArchive::Migrate() {
  const std::string name = Described();
  const auto newer = [&](int version) {
    return name + " holds archive version " + std::to_string(version) +
           ", newer than this tempovik knows (" + std::to_string(kArchiveSchemaVersion) +
           "). It is left as it is.";
  };
  const auto failed = [&] {
    return name + " cannot be set up: " + ReasonOf(error_).toStdString() + ".";
  };

  std::optional<int> version = SchemaVersion();
  if (!version) return failed();
  if (*version == kArchiveSchemaVersion) return std::nullopt;
  if (*version > kArchiveSchemaVersion) return newer(*version);

  // Another program or workstation may be making the same tables: one at a time, and
  // the version read again once this one may write.
  Transaction transaction(*this);
  if (!transaction.Begun()) return failed();
  if (dialect_ == SqlDialect::Postgres) {
    if (!Exec(kLockSchema, {kAdvisoryLockSpace, 0}) ||
        !ExecDirect(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"))) {
      return failed();
    }
  }
  version = SchemaVersion();
  if (!version) return failed();
  if (*version > kArchiveSchemaVersion) return newer(*version);
  const int from_version = *version;
  std::int64_t sealed_at_upgrade = 0;
  for (int step = *version; step < kArchiveSchemaVersion; ++step) {
    for (const QString& statement : ArchiveMigration(step, dialect_)) {
      if (!ExecDirect(statement)) return failed();
    }
    // The read-outs archived before their replies were kept are sealed as they are.
    if (step == 1) {
      const Result<std::int64_t> sealed = SealReadoutsFromBefore();
      if (!sealed.ok()) return name + " cannot be upgraded: " + sealed.error() + ".";
      sealed_at_upgrade = sealed.value();
    }
  }
  const bool versioned =
      dialect_ == SqlDialect::Sqlite
          ? ExecDirect(QStringLiteral("PRAGMA user_version = %1").arg(kArchiveSchemaVersion))
          : ExecDirect(QStringLiteral("DELETE FROM schema_version")) &&
                Exec(kSetSchemaVersion, {kArchiveSchemaVersion});
  if (!versioned) return failed();
  if (from_version > 0) {
    // The upgrade is in the trail it brought, or the trail it adds to.
    SqlAuditTrail trail(*this);
    const Result<Done> noted = trail.AppendWithinTransaction(
        AuditNote{.action = AuditAction::ArchiveUpgraded,
                  .serial_number = {},
                  .details = "archive version " + std::to_string(from_version) + " upgraded to " +
                             std::to_string(kArchiveSchemaVersion) + "; " +
                             std::to_string(sealed_at_upgrade) + " read-outs sealed at upgrade"});
    if (!noted.ok()) return name + " cannot be upgraded: " + noted.error() + ".";
  }
  if (!transaction.Commit()) return failed();
  if (from_version > 0) {
    upgrade_ = Upgrade{.from_version = from_version,
                       .to_version = kArchiveSchemaVersion,
                       .readouts_sealed = sealed_at_upgrade};
  }
  return std::nullopt;
}

// Qt frees a statement prepared on PostgreSQL with a DEALLOCATE on the server when the
// query goes, and on a connection the server dropped it warns on standard error for each
// one: eleven "Unable to free statement: no connection to the server" after one lost
// connection. So once the server has gone, the connection's driver goes first, and a new
// connection like it takes its place: the statements then find no driver and go quietly.
void SqlArchive::ForgetLostConnection() {
  if (dialect_ != SqlDialect::Postgres || database_.isOpen()) return;
  const QString lost = database_.connectionName();
  QSqlDatabase fresh = QSqlDatabase::cloneDatabase(database_, NewConnectionName());
  database_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(lost);
  statements_.clear();
  database_ = fresh;
}

bool SqlArchive::Reconnected() {
  // A file read without write access is read through a connection of its own each time:
  // see SqliteDatabaseName.
  const bool anew = dialect_ == SqlDialect::Sqlite && access_ == Access::ReadOnly;
  if (database_.isOpen() && !anew) return true;
  ForgetLostConnection();
  statements_.clear();
  database_.close();
  if (anew) {
    const Result<QString> name = SqliteDatabaseName();
    if (!name.ok()) {
      error_ = QSqlError(QString(), Utf8(name.error()));
      return false;
    }
    database_.setDatabaseName(name.value());
  }
  if (!database_.open()) {
    error_ = database_.lastError();
    return false;
  }
  return PrepareConnection();
}

// ---- Running statements -------------------------------------------------------------------

QSqlQuery* SqlArchive::Run(const char* sql, std::initializer_list<QVariant> values) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) {
    QSqlQuery query(database_);
    query.setForwardOnly(true);
    if (!query.prepare(QString::fromLatin1(sql))) {
      error_ = query.lastError();
      return nullptr;
    }
    found = statements_.emplace(sql, std::move(query)).first;
  }
  QSqlQuery& query = found->second;
  int index = 0;
  for (const QVariant& value : values) query.bindValue(index++, value);
  if (!query.exec()) {
    error_ = query.lastError();
    query.finish();
    ForgetLostConnection();  // `query` with it
    return nullptr;
  }
  return &query;
}

bool SqlArchive::Exec(const char* sql, std::initializer_list<QVariant> values) {
  QSqlQuery* query = Run(sql, values);
  if (query == nullptr) return false;
  query->finish();
  return true;
}

Result<std::optional<QVariant>> SqlArchive::FirstValue(const char* sql,
                                                       std::initializer_list<QVariant> values) {
  QSqlQuery* query = Run(sql, values);
  if (query == nullptr) return Result<std::optional<QVariant>>::Failed(Failure());
  std::optional<QVariant> value;
  if (query->next()) value = query->value(0);
  // A statement left unfinished keeps SQLite from committing.
  query->finish();
  return value;
}

bool SqlArchive::ExecDirect(const QString& sql) {
  QSqlQuery query(database_);
  if (query.exec(sql)) return true;
  error_ = query.lastError();
  return false;
}

Result<Done> SqlArchive::UpdateReadout(const char* sql, ReadoutId readout,
                                       std::initializer_list<QVariant> values) {
  QSqlQuery* query = Run(sql, values);
  if (query == nullptr) return Result<Done>::Failed(Failure());
  const int changed = query->numRowsAffected();
  query->finish();
  if (changed != 1) {
    return Result<Done>::Failed(
        Failure(QStringLiteral("read-out %1 is no longer in the archive").arg(readout)));
  }
  return Done{};
}

std::string SqlArchive::Described() const {
  return settings_.driver == ArchiveDriver::Sqlite ? "the archive file " + settings_.file
                                                   : ArchiveName(settings_);
}

std::string SqlArchive::Failure() const { return Failure(ReasonOf(error_)); }

std::string SqlArchive::Failure(const QString& reason) const {
  return ArchiveName(settings_) + ": " + reason.toStdString();
}

// ---- Writing ------------------------------------------------------------------------------

template <typename T>
Result<T> SqlArchive::StoppedOnFailure(ReadoutId readout, Result<T> result) {
  if (!result.ok()) StopWriting(readout);
  return result;
}

Result<ReadoutId> SqlArchive::BeginReadout(const ReadoutStart& start) {
  // One read-out at a time: one that was never ended is no longer being written.
  if (writing_) StopWriting(*writing_);
  if (access_ != Access::ReadWrite) return Result<ReadoutId>::Failed(OpenedForReading());
  if (!Reconnected()) return Result<ReadoutId>::Failed(Failure());
  // The computer's offset from UTC at the start: its local time minus the same instant in UTC.
  const QVariant utc_offset_s =
      IsValid(start.at.local)
          ? Number(SecondsSinceEpoch(start.at.local) - FloorDiv(start.at.utc_ms, kMsPerSecond))
          : NoNumber();
  const auto inserted = FirstValue(
      kInsertReadout,
      {Key(start.trigger), Number(start.at.utc_ms), Iso(start.at.local), Utf8(start.device_path),
       QSysInfo::machineHostName(), utc_offset_s, QString::fromUtf8(QTimeZone::systemTimeZoneId()),
       QCoreApplication::applicationVersion(), Utf8(start.line_settings)});
  if (!inserted.ok()) return Result<ReadoutId>::Failed(inserted.error());
  if (!inserted.value()) {
    return Result<ReadoutId>::Failed(Failure(QStringLiteral("the new read-out got no number")));
  }
  const ReadoutId readout = inserted.value()->toLongLong();
  if (dialect_ == SqlDialect::Postgres &&
      !Exec(kLockReadout, {kAdvisoryLockSpace, Number(readout)})) {
    return Result<ReadoutId>::Failed(Failure());
  }
  writing_ = readout;
  writing_logger_.reset();
  writing_records_ = 0;
  pending_replies_.clear();
  writing_replies_ = 0;
  return readout;
}

Result<Done> SqlArchive::KeepSerialNumber(ReadoutId readout, std::string_view serial_number) {
  // Without a serial number the read-out's records stay its own, never merged.
  if (serial_number.empty()) return Done{};
  Transaction transaction(*this);
  if (!transaction.Begun() || !Exec(kInsertLogger, {Latin1(serial_number)})) {
    return Result<Done>::Failed(Failure());
  }
  const auto logger = FirstValue(kSelectLogger, {Latin1(serial_number)});
  if (!logger.ok()) return Result<Done>::Failed(logger.error());
  if (!logger.value()) {
    return Result<Done>::Failed(Failure(QStringLiteral("the logger was not kept")));
  }
  const std::int64_t logger_id = logger.value()->toLongLong();
  const Result<Done> updated =
      UpdateReadout(kSetReadoutLogger, readout, {Number(logger_id), Number(readout)});
  if (!updated.ok()) return updated;
  if (!transaction.Commit()) return Result<Done>::Failed(Failure());
  if (writing_ == readout) writing_logger_ = logger_id;
  return Done{};
}

Result<Done> SqlArchive::KeepLoggerClock(ReadoutId readout, const LoggerClockReading& clock,
                                         std::optional<std::int64_t> difference_seconds) {
  const bool named = clock.logger_time && IsValid(*clock.logger_time);
  return UpdateReadout(kSetClock, readout,
                       {Latin1(clock.shown), named ? QVariant(Iso(*clock.logger_time)) : NoText(),
                        Iso(clock.computer.local), Number(clock.computer.utc_ms),
                        Number(difference_seconds), Number(readout)});
}

Result<bool> SqlArchive::KeepRecord(ReadoutId readout, const RecordRead& record,
                                    std::int64_t at_utc_ms) {
  using Added = Result<bool>;
  if (writing_ != readout) {
    return Added::Failed(Failure(QStringLiteral("read-out %1 is not being written").arg(readout)));
  }
  const QVariant logger_id = Number(writing_logger_);
  const QVariant taken_at =
      record.timestamp && IsValid(*record.timestamp) ? QVariant(Iso(*record.timestamp)) : NoText();
  const QString temperature_text = Latin1(record.temperature_text);
  const QString unit = Latin1(record.unit);
  const QString fourth_field = Latin1(record.fourth_field);

  Transaction transaction(*this);
  if (!transaction.Begun() || !KeepPendingReplies(readout)) return Added::Failed(Failure());
  std::optional<std::int64_t> record_id;
  bool is_new = false;
  // A second round only when another workstation deleted the matching record in between.
  for (int round = 0; round < 2 && !record_id; ++round) {
    const auto inserted = FirstValue(
        kInsertRecord, {logger_id, taken_at, temperature_text,
                        record.temperature ? QVariant(*record.temperature)
                                           : QVariant(QMetaType::fromType<double>()),
                        unit, fourth_field, Latin1(record.time_word), Latin1(record.day_word),
                        Latin1(record.month_word), Latin1(record.year_word)});
    if (!inserted.ok()) return Added::Failed(inserted.error());
    if (inserted.value()) {
      record_id = inserted.value()->toLongLong();
      is_new = true;
      break;
    }
    const auto same = FirstValue(
        dialect_ == SqlDialect::Postgres ? kSelectSameRecordKeyShared : kSelectSameRecord,
        {logger_id, taken_at, temperature_text, unit, fourth_field});
    if (!same.ok()) return Added::Failed(same.error());
    if (same.value()) record_id = same.value()->toLongLong();
  }
  if (!record_id) return Added::Failed(Failure(QStringLiteral("the record was not kept")));

  if (!Exec(kInsertReadoutRecord, {Number(readout), writing_records_ + 1, Number(*record_id),
                                   is_new ? 1 : 0, Number(at_utc_ms)}) ||
      !transaction.Commit()) {
    return Added::Failed(Failure());
  }
  ++writing_records_;
  return is_new;
}

// The end, the last replies and the seal in one transaction: an ended read-out is sealed.
Result<Done> SqlArchive::EndReadout(ReadoutId readout, ReadoutEnd how, std::int64_t at_utc_ms) {
  const auto end = [&]() -> Result<Done> {
    if (writing_ != readout) {
      return Result<Done>::Failed(
          Failure(QStringLiteral("read-out %1 is not being written").arg(readout)));
    }
    Transaction transaction(*this);
    if (!transaction.Begun() || !KeepPendingReplies(readout)) {
      return Result<Done>::Failed(Failure());
    }
    const Result<Done> ended =
        UpdateReadout(kEndReadout, readout, {Key(how), Number(at_utc_ms), Number(readout)});
    if (!ended.ok()) return ended;
    const Result<std::string> sealed = SealReadout(readout, SealKind::AtEnd, at_utc_ms);
    if (!sealed.ok()) return Result<Done>::Failed(sealed.error());
    if (!transaction.Commit()) return Result<Done>::Failed(Failure());
    return Done{};
  };
  const Result<Done> ended = end();
  StopWriting(readout);
  return ended;
}

Result<Done> SqlArchive::NoteReply(ReadoutId readout, const RawReply& reply) {
  if (writing_ != readout) {
    return Result<Done>::Failed(
        Failure(QStringLiteral("read-out %1 is not being written").arg(readout)));
  }
  pending_replies_.push_back(reply);
  return Done{};
}

void SqlArchive::StopWriting(ReadoutId readout) {
  if (writing_ != readout) return;
  writing_.reset();
  writing_logger_.reset();
  pending_replies_.clear();
  // Closing the session would release the lock as well: a failure here changes nothing.
  if (dialect_ == SqlDialect::Postgres && database_.isOpen()) {
    Exec(kUnlockReadout, {kAdvisoryLockSpace, Number(readout)});
  }
}

Result<Done> SqlArchive::NoteSerialNumber(ReadoutId readout, std::string_view serial_number) {
  return StoppedOnFailure(readout, KeepSerialNumber(readout, serial_number));
}

Result<Done> SqlArchive::NoteLoggerClock(ReadoutId readout, const LoggerClockReading& clock,
                                         std::optional<std::int64_t> difference_seconds) {
  return StoppedOnFailure(readout, KeepLoggerClock(readout, clock, difference_seconds));
}

Result<bool> SqlArchive::AddRecord(ReadoutId readout, const RecordRead& record,
                                   std::int64_t at_utc_ms) {
  return StoppedOnFailure(readout, KeepRecord(readout, record, at_utc_ms));
}

Result<Done> SqlArchive::NoteVersion(ReadoutId readout, std::string_view version,
                                     std::string_view memory_size) {
  return UpdateReadout(kSetVersion, readout,
                       {Latin1(version), Latin1(memory_size), Number(readout)});
}

Result<Done> SqlArchive::NoteSetsAndStations(ReadoutId readout, std::string_view shown,
                                             std::int32_t sets, std::int32_t stations,
                                             bool alphabetic_sets) {
  return UpdateReadout(kSetSets, readout,
                       {Latin1(shown), sets, stations, alphabetic_sets ? 1 : 0, Number(readout)});
}

// ---- Reading back -------------------------------------------------------------------------

Result<std::set<ReadoutId>> SqlArchive::ReadoutsInProgress() {
  if (dialect_ == SqlDialect::Sqlite) {
    return writing_ ? std::set<ReadoutId>{*writing_} : std::set<ReadoutId>{};
  }
  QSqlQuery* query = Run(kReadoutsInProgress, {kAdvisoryLockSpace});
  if (query == nullptr) return Result<std::set<ReadoutId>>::Failed(Failure());
  std::set<ReadoutId> locked;
  while (query->next()) locked.insert(query->value(0).toLongLong());
  query->finish();
  return locked;
}

Result<std::vector<ReadoutSummary>> SqlArchive::ReadSummaries(
    QSqlQuery& query, const std::set<ReadoutId>& in_progress) {
  using Summaries = Result<std::vector<ReadoutSummary>>;
  std::vector<ReadoutSummary> summaries;
  while (query.next()) {
    ReadoutSummary summary;
    summary.id = query.value(kId).toLongLong();
    summary.serial_number = FromLatin1(query.value(kSerial));
    const auto started_by = TriggerFromKey(query.value(kStartedBy).toString().toStdString());
    const QString ended_how = query.value(kEndedHow).toString();
    const auto end = EndFromKey(ended_how.toStdString());
    if (!started_by || (!query.value(kEndedHow).isNull() && !end)) {
      return Summaries::Failed(
          Failure(QStringLiteral("read-out %1 was written by a newer tempovik").arg(summary.id)));
    }
    summary.started_by = *started_by;
    summary.started.utc_ms = query.value(kStartedUtc).toLongLong();
    summary.started.local =
        FromIso(query.value(kStartedLocal).toString().toStdString()).value_or(LocalDateTime{});
    summary.device_path = FromUtf8(query.value(kDevice));
    summary.workstation = FromUtf8(query.value(kWorkstation));
    summary.records = query.value(kRecords).toInt();
    summary.new_records = query.value(kNewRecords).toInt();
    summary.clock_difference_seconds = OptionalNumber(query.value(kClockDifference));
    summary.end = end;
    if (end) {
      summary.state =
          *end == ReadoutEnd::Complete ? ReadoutState::Complete : ReadoutState::Interrupted;
    } else {
      summary.state =
          in_progress.count(summary.id) > 0 ? ReadoutState::InProgress : ReadoutState::Interrupted;
    }
    const std::int64_t last =
        OptionalNumber(query.value(kEndedUtc))
            .value_or(OptionalNumber(query.value(kLastRecordUtc)).value_or(summary.started.utc_ms));
    summary.duration_ms = last - summary.started.utc_ms;
    summary.version = FromLatin1(query.value(kVersion));
    summary.memory_size = FromLatin1(query.value(kMemorySize));
    summary.sets_and_stations = FromLatin1(query.value(kSetsShown));
    if (!query.value(kWithdrawalReason).isNull()) {
      summary.withdrawal_reason = FromUtf8(query.value(kWithdrawalReason));
    }
    summaries.push_back(std::move(summary));
  }
  if (query.lastError().isValid()) {
    error_ = query.lastError();
    return Summaries::Failed(Failure());
  }
  return summaries;
}

Result<std::vector<ReadoutSummary>> SqlArchive::ListReadouts(const ReadoutFilter& filter) {
  using Summaries = Result<std::vector<ReadoutSummary>>;
  if (!Reconnected()) return Summaries::Failed(Failure());
  // First: on PostgreSQL a query's rows arrive while they are read, and another query
  // before the last row would lose them.
  const auto in_progress = ReadoutsInProgress();
  if (!in_progress.ok()) return Summaries::Failed(in_progress.error());
  const bool keeps_withdrawals = schema_version_ >= kAuditTrailSchemaVersion;
  QString sql = QString::fromLatin1(kSummaryColumns) +
                (keeps_withdrawals ? QString::fromLatin1(kSummaryWithdrawal)
                                   : QStringLiteral(", NULL") + QString::fromLatin1(kSummaryFrom));
  QStringList conditions;
  if (!filter.serial_number.empty()) {
    conditions << QStringLiteral("r.logger_id = (SELECT id FROM loggers WHERE serial_number = ?)");
  }
  if (keeps_withdrawals && !filter.include_withdrawn) {
    conditions << QStringLiteral("w.readout_id IS NULL");
  }
  if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(" AND ");
  sql += QStringLiteral(" ORDER BY r.started_utc_ms DESC, r.id DESC");
  if (filter.limit) sql += QStringLiteral(" LIMIT ?");

  QSqlQuery query(database_);
  query.setForwardOnly(true);
  if (!query.prepare(sql)) {
    error_ = query.lastError();
    return Summaries::Failed(Failure());
  }
  int index = 0;
  if (!filter.serial_number.empty()) query.bindValue(index++, Latin1(filter.serial_number));
  if (filter.limit) query.bindValue(index++, *filter.limit);
  if (!query.exec()) {
    error_ = query.lastError();
    ForgetLostConnection();
    return Summaries::Failed(Failure());
  }
  return ReadSummaries(query, in_progress.value());
}

namespace {

// Reads a row into `stored`, whose strings keep their room from one row to the next.
void ReadRecordRow(const QSqlQuery& query, StoredRecord& stored) {
  ArchivedRecord& record = stored.record;
  AssignLatin1(record.serial_number, query.value(record_row::kSerial));
  const QVariant taken_at = query.value(record_row::kTakenAt);
  record.timestamp.reset();
  if (!taken_at.isNull()) record.timestamp = FromIso(taken_at.toString().toStdString());
  AssignLatin1(record.temperature_text, query.value(record_row::kTemperatureText));
  const QVariant temperature = query.value(record_row::kTemperature);
  record.temperature.reset();
  if (!temperature.isNull()) record.temperature = temperature.toDouble();
  AssignLatin1(record.unit, query.value(record_row::kUnit));
  AssignLatin1(record.fourth_field, query.value(record_row::kFourthField));
  record.readout_utc_ms = query.value(record_row::kReadoutStarted).toLongLong();
  AssignLatin1(stored.words.time, query.value(record_row::kTimeWord));
  AssignLatin1(stored.words.day, query.value(record_row::kDayWord));
  AssignLatin1(stored.words.month, query.value(record_row::kMonthWord));
  AssignLatin1(stored.words.year, query.value(record_row::kYearWord));
}

}  // namespace

Result<std::unique_ptr<RecordRowReader>> SqlArchive::OpenRowReader() {
  using Opened = Result<std::unique_ptr<RecordRowReader>>;
  if (dialect_ == SqlDialect::Postgres) return Opened(PostgresRecordRows::Of(database_));
  if (access_ == Access::EmptyInMemory) return std::unique_ptr<RecordRowReader>();
  const Result<QString> name = SqliteDatabaseName();
  if (!name.ok()) return Opened::Failed(Failure(QString::fromStdString(name.error())));
  auto rows = std::make_unique<SqliteRecordRows>();
  if (!rows->Open(name.value())) return Opened::Failed(Failure(Utf8(rows->Error())));
  return Opened(std::move(rows));
}

bool SqlArchive::VisitRecordRows(RecordRowReader* rows, const char* sql,
                                 std::initializer_list<QVariant> values,
                                 const RecordVisitor& visit) {
  if (rows != nullptr) {
    if (rows->Visit(sql, values, visit)) return true;
    error_ = QSqlError(Utf8(rows->Error()), QString(), QSqlError::StatementError);
    return false;
  }
  QSqlQuery* query = Run(sql, values);
  if (query == nullptr) return false;
  StoredRecord stored;
  while (query->next()) {
    ReadRecordRow(*query, stored);
    if (!visit(stored)) {
      query->finish();
      return true;
    }
  }
  // A row that could not be read ends the loop like the last one.
  const QSqlError failure = query->lastError();
  query->finish();
  if (!failure.isValid()) return true;
  error_ = failure;
  ForgetLostConnection();
  return false;
}

Result<Done> SqlArchive::VisitRecordsOf(std::span<const ReadoutId> readouts,
                                        const RecordVisitor& visit) {
  if (!Reconnected()) return Result<Done>::Failed(Failure());
  const auto rows = OpenRowReader();
  if (!rows.ok()) return Result<Done>::Failed(rows.error());
  bool go_on = true;
  const RecordVisitor until_stopped = [&](const StoredRecord& record) {
    return go_on = visit(record);
  };
  for (std::size_t at = 0; at < readouts.size() && go_on; ++at) {
    if (!VisitRecordRows(rows.value().get(), kRecordsOfReadout, {Number(readouts[at])},
                         until_stopped)) {
      return Result<Done>::Failed(Failure());
    }
  }
  return Done{};
}

Result<Done> SqlArchive::VisitLoggerHistory(std::string_view serial_number,
                                            const RecordVisitor& visit) {
  if (!Reconnected()) return Result<Done>::Failed(Failure());
  const auto rows = OpenRowReader();
  if (!rows.ok()) return Result<Done>::Failed(rows.error());
  bool go_on = true;
  const RecordVisitor until_stopped = [&](const StoredRecord& record) {
    return go_on = visit(record);
  };
  const bool keeps_withdrawals = schema_version_ >= kAuditTrailSchemaVersion;
  const std::array<const char*, 2> parts =
      keeps_withdrawals ? std::array{kStandingHistoryTimed, kStandingHistoryUntimed}
                        : std::array{kLoggerHistoryTimed, kLoggerHistoryUntimed};
  for (const char* part : parts) {
    if (!go_on) break;
    if (!VisitRecordRows(rows.value().get(), part, {Latin1(serial_number)}, until_stopped)) {
      return Result<Done>::Failed(Failure());
    }
  }
  return Done{};
}

Result<std::optional<ReadoutSummary>> SqlArchive::LastReadoutOf(std::string_view serial_number) {
  using Last = Result<std::optional<ReadoutSummary>>;
  if (serial_number.empty()) return std::optional<ReadoutSummary>();
  auto newest = ListReadouts({std::string(serial_number), 1});
  if (!newest.ok()) return Last::Failed(newest.error());
  if (newest.value().empty()) return std::optional<ReadoutSummary>();
  return std::optional<ReadoutSummary>(std::move(newest.value().front()));
}

// ---- Warnings -----------------------------------------------------------------------------

Result<Done> SqlArchive::AddReadoutWarnings(ReadoutId readout,
                                            std::span<const ReadoutWarning> warnings) {
  if (access_ != Access::ReadWrite) return Result<Done>::Failed(OpenedForReading());
  if (!Reconnected()) return Result<Done>::Failed(Failure());
  // All of a read-out's warnings or none, so that a list is never half kept.
  Transaction transaction(*this);
  if (!transaction.Begun()) return Result<Done>::Failed(Failure());
  std::int64_t position = 0;
  for (const ReadoutWarning& warning : warnings) {
    if (!Exec(kInsertWarning, {Number(readout), Number(++position),
                               Utf8(WarningKindName(warning.kind)), Utf8(warning.message)})) {
      return Result<Done>::Failed(Failure());
    }
  }
  if (!transaction.Commit()) return Result<Done>::Failed(Failure());
  return Done{};
}

Result<std::vector<ReadoutWarning>> SqlArchive::WarningsOf(ReadoutId readout) {
  using Warnings = Result<std::vector<ReadoutWarning>>;
  if (!Reconnected()) return Warnings::Failed(Failure());
  QSqlQuery* query = Run(kWarningsOfReadout, {Number(readout)});
  if (query == nullptr) return Warnings::Failed(Failure());
  std::vector<ReadoutWarning> warnings;
  while (query->next()) {
    const auto kind = WarningKindNamed(FromUtf8(query->value(0)));
    // The table's CHECK admits only known kinds; a newer program's would be left out.
    if (kind) warnings.push_back(ReadoutWarning{*kind, FromUtf8(query->value(1))});
  }
  query->finish();
  return warnings;
}

}  // namespace tempovik
