// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_logger_registry.h"

#include <QSqlQuery>
#include <QVariant>
#include <map>

namespace tempovik {
namespace {

// The newest calibration entered counts: entries only ever come in, in order.
//
// The records a logger holds are the records its read-outs brought in new: each record is
// new in exactly one read-out, whose count of new records is written at its end. So the
// listing sums a few numbers per read-out (through readouts_of_logger) instead of counting
// millions of records, and counts only a read-out not yet ended, as its listing does. A
// purge can leave records that a purged read-out brought in and a later one read again;
// in an archive where anything was ever purged, the records are counted one by one.
constexpr const char* kListLoggers =
    "SELECT l.id, l.serial_number, l.name, l.location, l.notes, l.retired_utc_ms, "
    "CASE WHEN EXISTS (SELECT 1 FROM readout_tombstones) "
    "THEN (SELECT COUNT(*) FROM records r WHERE r.logger_id = l.id) "
    "ELSE (SELECT CAST(COALESCE(SUM(CASE WHEN ro.ended_how IS NULL THEN "
    "(SELECT COALESCE(SUM(rr.is_new), 0) FROM readout_records rr WHERE rr.readout_id = ro.id) "
    "ELSE ro.new_records END), 0) AS BIGINT) FROM readouts ro WHERE ro.logger_id = l.id) END, "
    "c.certificate_number, c.calibrated_on, c.due_on, c.correction, c.certificate_file_name, "
    "c.entered_by, c.entered_utc_ms "
    "FROM loggers l LEFT JOIN calibrations c "
    "ON c.id = (SELECT MAX(k.id) FROM calibrations k WHERE k.logger_id = l.id) "
    "ORDER BY l.serial_number";

// Newest first within each logger; a few rows per read-out ever made, not per record.
constexpr const char* kReadoutsOfLoggers =
    "SELECT logger_id, started_utc_ms, started_local, records_read, memory_size, "
    "clock_read_utc_ms, clock_difference_s FROM readouts WHERE logger_id IS NOT NULL "
    "ORDER BY logger_id, started_utc_ms DESC, id DESC";

constexpr const char* kLoggerOf = "SELECT id FROM loggers WHERE serial_number = ?";
// An insert that meets an existing serial number does nothing and reports no id, so
// RegisteredLogger reads the id with kLoggerOf afterwards, whether the row is new or old.
constexpr const char* kRegisterLogger =
    "INSERT INTO loggers (serial_number) VALUES (?) ON CONFLICT (serial_number) DO NOTHING";

// The highest id is the entry the listing shows too. When that entry came without a file, the
// answer is NULL, not the file of an older certificate.
constexpr const char* kCertificateFile =
    "SELECT c.certificate_file FROM calibrations c JOIN loggers l ON l.id = c.logger_id "
    "WHERE l.serial_number = ? ORDER BY c.id DESC LIMIT 1";

// Calibrations are added as new rows, and a later one takes over by its higher id. AddCalibration
// binds the nine values by position, so a change to the column order here needs the same change
// there.
constexpr const char* kAddCalibration =
    "INSERT INTO calibrations (logger_id, certificate_number, calibrated_on, due_on, "
    "correction, certificate_file_name, certificate_file, entered_by, entered_utc_ms) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Serial numbers are the logger's Latin-1 bytes, as the archive keeps them; the user's
// texts are UTF-8.
QString Latin1(std::string_view text) {
  // Latin-1 maps each byte to one character, so toLatin1 gives back the very same bytes, whatever
  // they are.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string FromUtf8(const QVariant& value) { return value.toString().toUtf8().toStdString(); }

// Keeps NULL apart from 0, which toLongLong alone would not: a logger that was never retired stays
// without a moment instead of getting the moment 0.
std::optional<std::int64_t> OptionalInt(const QVariant& value) {
  if (value.isNull()) return std::nullopt;
  return value.toLongLong();
}

// Positions in the SELECT list of kListLoggers, counted from 0. The whole CASE expression is one
// column, kRecords at 6, and the calibration starts at 7. Adding or moving a column there without
// doing the same here would read the wrong values without an error.
enum ListColumn {
  kId,
  kSerial,
  kName,
  kLocation,
  kNotes,
  kRetired,
  kRecords,
  kCertificateNumber,
  kCalibratedOn,
  kDueOn,
  kCorrection,
  kCertificateFileName,
  kEnteredBy,
  kEnteredUtcMs,
};

// Positions in the SELECT list of kReadoutsOfLoggers, under the same rule: the order here must
// follow the statement.
enum ReadoutColumn {
  kLogger,
  kStartedUtcMs,
  kStartedLocal,
  kRecordsRead,
  kMemorySize,
  kClockReadUtcMs,
  kClockDifference,
};

// Reads the calibration columns of the query's current row. The LEFT JOIN leaves them NULL for a
// logger with no calibration, and a NULL due date is taken as the sign of that.
std::optional<Calibration> CalibrationOf(const QSqlQuery& query) {
  if (query.value(kDueOn).isNull()) return std::nullopt;
  const auto calibrated = DateFromIso(FromUtf8(query.value(kCalibratedOn)));
  const auto due = DateFromIso(FromUtf8(query.value(kDueOn)));
  // Without both dates the logger is listed as having no calibration, and the listing goes on.
  if (!calibrated || !due) return std::nullopt;
  Calibration calibration;
  calibration.certificate_number = FromUtf8(query.value(kCertificateNumber));
  calibration.calibrated = *calibrated;
  calibration.due = *due;
  calibration.offset = query.value(kCorrection).toDouble();
  calibration.certificate_file_name = FromUtf8(query.value(kCertificateFileName));
  calibration.entered_by = FromUtf8(query.value(kEnteredBy));
  calibration.entered_utc_ms = query.value(kEnteredUtcMs).toLongLong();
  return calibration;
}

}  // namespace

// Works in two passes: the first query makes one entry per logger, ordered by serial number, and
// the second folds the read-outs into those entries. A failure in either gives no list at all, not
// a partial one.
Result<std::vector<LoggerFacts>> SqlLoggerRegistry::ListLoggers() {
  using Listed = Result<std::vector<LoggerFacts>>;
  auto connection = archive_.SharedConnection();
  if (!connection.ok()) return Listed::Failed(connection.error());
  QSqlQuery query(connection.value());
  query.setForwardOnly(true);
  if (!query.prepare(QString::fromLatin1(kListLoggers)) || !query.exec()) {
    return Listed::Failed(archive_.FailureOf(query.lastError()));
  }
  std::vector<LoggerFacts> loggers;
  // From a logger's row id to its position in the list. Positions stay right while the vector
  // grows, where pointers to its elements would not.
  std::map<std::int64_t, std::size_t> index_of;
  while (query.next()) {
    LoggerFacts facts;
    facts.serial_number = query.value(kSerial).toString().toLatin1().toStdString();
    facts.name = FromUtf8(query.value(kName));
    facts.location = FromUtf8(query.value(kLocation));
    facts.notes = FromUtf8(query.value(kNotes));
    facts.retired_utc_ms = OptionalInt(query.value(kRetired));
    facts.records_held = query.value(kRecords).toLongLong();
    facts.calibration = CalibrationOf(query);
    // Taken before the entry is added, so the size is the position it is about to get: 0 for the
    // first logger, 1 for the second.
    index_of[query.value(kId).toLongLong()] = loggers.size();
    loggers.push_back(std::move(facts));
  }
  // next() returns false at the end and on an error alike. Without this test, a read broken off
  // halfway would pass for a shorter list of loggers.
  if (query.lastError().isValid()) return Listed::Failed(archive_.FailureOf(query.lastError()));
  query.finish();

  // Only after the first query's last row: on PostgreSQL a second query would lose them.
  QSqlQuery readouts(connection.value());
  readouts.setForwardOnly(true);
  if (!readouts.prepare(QString::fromLatin1(kReadoutsOfLoggers)) || !readouts.exec()) {
    return Listed::Failed(archive_.FailureOf(readouts.lastError()));
  }
  while (readouts.next()) {
    const auto found = index_of.find(readouts.value(kLogger).toLongLong());
    // The read-outs can name a logger the first query did not give, such as one registered between
    // the two queries. It has no entry to fill, so its read-outs are passed over.
    if (found == index_of.end()) continue;
    LoggerFacts& facts = loggers[found->second];
    // Read-outs come newest first within a logger, so the first row seen is the latest one, and
    // older rows must not overwrite it.
    if (!facts.last_readout_utc_ms) {
      facts.last_readout_utc_ms = readouts.value(kStartedUtcMs).toLongLong();
      facts.last_readout_local = FromIso(FromUtf8(readouts.value(kStartedLocal)));
    }
    // A read-out cut short says nothing of how many records the memory held.
    if (!facts.records_in_memory && !readouts.value(kRecordsRead).isNull()) {
      facts.records_in_memory = readouts.value(kRecordsRead).toInt();
    }
    // Each of these fields comes from the newest read-out that has it, so they may stem from
    // different ones: if the newest has no record count but a memory size, the count comes from an
    // older read-out.
    if (facts.memory_size.empty()) facts.memory_size = FromUtf8(readouts.value(kMemorySize));
    const QVariant read_at = readouts.value(kClockReadUtcMs);
    const QVariant difference = readouts.value(kClockDifference);
    // Keeps the newest two read-outs that have both clock values. Each goes in at the front, which
    // turns the order round: the newest is met first, then the one before it is put ahead of it,
    // so the list ends up oldest first.
    if (facts.clock_readings.size() < 2 && !read_at.isNull() && !difference.isNull()) {
      facts.clock_readings.insert(facts.clock_readings.begin(),
                                  ClockReading{.computer_utc_ms = read_at.toLongLong(),
                                               .offset_seconds = difference.toLongLong()});
    }
  }
  if (readouts.lastError().isValid()) {
    return Listed::Failed(archive_.FailureOf(readouts.lastError()));
  }
  return loggers;
}

// Gives the logger's row id, adding the logger when the archive does not have it yet. It runs on
// the caller's connection and starts no transaction, so within InTransaction a newly added logger
// disappears again if the rest of the work fails.
Result<std::int64_t> SqlLoggerRegistry::RegisteredLogger(QSqlDatabase& database,
                                                         std::string_view serial_number) {
  QSqlQuery query(database);
  query.prepare(QString::fromLatin1(kRegisterLogger));
  query.bindValue(0, Latin1(serial_number));
  if (!query.exec()) return Result<std::int64_t>::Failed(archive_.FailureOf(query.lastError()));
  query.prepare(QString::fromLatin1(kLoggerOf));
  query.bindValue(0, Latin1(serial_number));
  if (!query.exec() || !query.next()) {
    return Result<std::int64_t>::Failed(archive_.FailureOf(query.lastError()));
  }
  const std::int64_t id = query.value(0).toLongLong();
  query.finish();
  return id;
}

// Runs `work` between begin and commit. The work must use the database it is handed, leave commit
// and rollback to this method, and report trouble through its result, since only a failed result
// leads to the rollback.
Result<Done> SqlLoggerRegistry::InTransaction(
    const std::function<Result<Done>(QSqlDatabase&)>& work) {
  // Asked before anything is begun, so a refused write leaves no transaction open.
  if (auto refused = archive_.WriteRefusal()) return Result<Done>::Failed(*refused);
  auto connection = archive_.SharedConnection();
  if (!connection.ok()) return Result<Done>::Failed(connection.error());
  // A QSqlDatabase is a handle: the copy works on the same connection, so the transaction covers
  // what the work does through it.
  QSqlDatabase database = connection.value();
  if (!database.transaction())
    return Result<Done>::Failed(archive_.FailureOf(database.lastError()));
  const Result<Done> done = work(database);
  if (!done.ok()) {
    database.rollback();
    // The caller gets the reason the work failed, not the outcome of the rollback.
    return done;
  }
  if (!database.commit()) return Result<Done>::Failed(archive_.FailureOf(database.lastError()));
  return Done{};
}

// Writes only the fields the description carries, all in one transaction. A missing field keeps
// its stored value, while a field given as empty text overwrites it. A description with no fields
// still registers the logger.
Result<Done> SqlLoggerRegistry::DescribeLogger(std::string_view serial_number,
                                               const LoggerDescription& description) {
  return InTransaction([&](QSqlDatabase& database) -> Result<Done> {
    const auto logger = RegisteredLogger(database, serial_number);
    if (!logger.ok()) return Result<Done>::Failed(logger.error());
    // Each field its own statement, so that the SQL text never depends on the input.
    const auto set = [&](const char* sql, const QVariant& value) {
      QSqlQuery query(database);
      query.prepare(QString::fromLatin1(sql));
      query.bindValue(0, value);
      // The row id is the second placeholder in each statement passed to `set`, after the new
      // value.
      query.bindValue(1, QVariant::fromValue<qlonglong>(logger.value()));
      return query.exec() ? std::optional<std::string>()
                          : std::optional<std::string>(archive_.FailureOf(query.lastError()));
    };
    // Holds the first failure. The updates after it are skipped, so its reason is not overwritten,
    // and returning it below rolls back the fields already set.
    std::optional<std::string> failed;
    if (description.name)
      failed = set("UPDATE loggers SET name = ? WHERE id = ?", Utf8(*description.name));
    if (!failed && description.location) {
      failed = set("UPDATE loggers SET location = ? WHERE id = ?", Utf8(*description.location));
    }
    if (!failed && description.notes) {
      failed = set("UPDATE loggers SET notes = ? WHERE id = ?", Utf8(*description.notes));
    }
    // With 1000 stored, retiring at 2000 keeps 1000; with NULL stored it writes 2000. Nothing here
    // sets the column back to NULL.
    if (!failed && description.retire_at_utc_ms) {
      // The first retirement counts; retiring again changes nothing.
      failed = set("UPDATE loggers SET retired_utc_ms = COALESCE(retired_utc_ms, ?) WHERE id = ?",
                   QVariant::fromValue<qlonglong>(*description.retire_at_utc_ms));
    }
    if (failed) return Result<Done>::Failed(*failed);
    return Done{};
  });
}

// Registers the logger if need be and adds the calibration in the same transaction, so a failed
// insert leaves neither behind. Earlier calibrations stay as they are.
Result<Done> SqlLoggerRegistry::AddCalibration(std::string_view serial_number,
                                               const NewCalibration& added) {
  return InTransaction([&](QSqlDatabase& database) -> Result<Done> {
    const auto logger = RegisteredLogger(database, serial_number);
    if (!logger.ok()) return Result<Done>::Failed(logger.error());
    const Calibration& calibration = added.calibration;
    QSqlQuery query(database);
    query.prepare(QString::fromLatin1(kAddCalibration));
    // Counts through the placeholders of kAddCalibration, 0 to 8. Both branches below bind two
    // values, so the user and the time land on 7 and 8 either way.
    int index = 0;
    query.bindValue(index++, QVariant::fromValue<qlonglong>(logger.value()));
    query.bindValue(index++, Utf8(calibration.certificate_number));
    query.bindValue(index++, QString::fromStdString(ToIsoDate(calibration.calibrated)));
    query.bindValue(index++, QString::fromStdString(ToIsoDate(calibration.due)));
    query.bindValue(index++, calibration.offset);
    if (added.certificate_file) {
      query.bindValue(index++, Utf8(calibration.certificate_file_name));
      // Built with an explicit size, so zero bytes inside the file do not cut it short.
      query.bindValue(index++, QByteArray(added.certificate_file->data(),
                                          static_cast<qsizetype>(added.certificate_file->size())));
    } else {
      // The file's name and its bytes go in together or not at all: without a file, a name given
      // in the calibration is not stored. The nulls carry the type of their column.
      query.bindValue(index++, QVariant(QMetaType::fromType<QString>()));
      query.bindValue(index++, QVariant(QMetaType::fromType<QByteArray>()));
    }
    query.bindValue(index++, Utf8(calibration.entered_by));
    query.bindValue(index++, QVariant::fromValue<qlonglong>(calibration.entered_utc_ms));
    if (!query.exec()) return Result<Done>::Failed(archive_.FailureOf(query.lastError()));
    return Done{};
  });
}

// Gives none, as a success, for an unknown logger, a logger without calibrations, and one whose
// newest calibration has no file. It fails only when the connection or the query does.
Result<std::optional<std::string>> SqlLoggerRegistry::CertificateFileOf(
    std::string_view serial_number) {
  using Read = Result<std::optional<std::string>>;
  auto connection = archive_.SharedConnection();
  if (!connection.ok()) return Read::Failed(connection.error());
  QSqlQuery query(connection.value());
  query.setForwardOnly(true);
  query.prepare(QString::fromLatin1(kCertificateFile));
  query.bindValue(0, Latin1(serial_number));
  if (!query.exec()) return Read::Failed(archive_.FailureOf(query.lastError()));
  std::optional<std::string> file;
  if (query.next() && !query.value(0).isNull()) file = query.value(0).toByteArray().toStdString();
  query.finish();
  return file;
}

}  // namespace tempovik
