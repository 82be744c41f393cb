// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_history_readings.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/dialogue/date_time.h"
#include "core/records/decimation.h"
#include "qt/native_client.h"

namespace tempovik {
namespace {

// The readings of one unit as the logger's history has them. A record counts while any
// read-out that gave it stands; most loggers never had a read-out withdrawn, and for them
// the test is left out of the statement, which then reads the index of records by logger and
// time alone (records_by_logger_time), on PostgreSQL too.
constexpr char kReadingsOfLogger[] =
    "SELECT rec.taken_at, rec.temperature FROM records rec "
    "WHERE rec.logger_id = (SELECT l.id FROM loggers l WHERE l.serial_number = ?) "
    "AND rec.unit = ? AND rec.temperature IS NOT NULL ";
// Readings at the very same time come in the index's order, lowest first, so that the
// decimation on the server and in the program see them alike.
constexpr char kBefore[] =
    "AND rec.taken_at < ? ORDER BY rec.taken_at DESC, rec.temperature DESC LIMIT 1";
constexpr char kWithin[] =
    "AND rec.taken_at >= ? AND rec.taken_at <= ? ORDER BY rec.taken_at, rec.temperature";
constexpr char kAfter[] = "AND rec.taken_at > ? ORDER BY rec.taken_at, rec.temperature LIMIT 1";
// Every record of the logger, those without a time or a value too, so that one pass both
// charts and counts what it leaves out. In the index's order, the unit first, so that no
// row is sorted: readings at the very same time (a clock set back) come lowest first.
constexpr char kWholeHistoryOfLogger[] =
    "SELECT rec.unit, rec.taken_at, rec.temperature FROM records rec "
    "WHERE rec.logger_id = (SELECT l.id FROM loggers l WHERE l.serial_number = ?) ";
constexpr char kWholeHistoryOrder[] = "ORDER BY rec.unit, rec.taken_at, rec.temperature";
constexpr char kStandingRecord[] =
    "AND EXISTS (SELECT 1 FROM readout_records rr WHERE rr.record_id = rec.id AND NOT EXISTS "
    "(SELECT 1 FROM readout_withdrawals w WHERE w.readout_id = rr.readout_id)) ";
constexpr char kAnyWithdrawn[] =
    "SELECT 1 FROM readout_withdrawals w JOIN readouts ro ON ro.id = w.readout_id "
    "WHERE ro.logger_id = (SELECT l.id FROM loggers l WHERE l.serial_number = ?) LIMIT 1";
constexpr char kLatestReadout[] =
    "SELECT MAX(ro.started_utc_ms) FROM readouts ro "
    "WHERE ro.logger_id = (SELECT l.id FROM loggers l WHERE l.serial_number = ?) "
    "AND NOT EXISTS (SELECT 1 FROM readout_withdrawals w WHERE w.readout_id = ro.id) "
    "AND EXISTS (SELECT 1 FROM readout_records rr WHERE rr.readout_id = ro.id)";

// Whether a range holds more than $4 readings, read no further than that.
constexpr char kMoreWithinThan[] =
    "SELECT COUNT(*) > CAST($4 AS bigint) FROM (SELECT 1 FROM records rec "
    "WHERE rec.logger_id = (SELECT l.id FROM loggers l WHERE l.serial_number = $1) "
    "AND rec.unit = $2 AND rec.temperature IS NOT NULL AND rec.taken_at >= $3 "
    "AND rec.taken_at <= $5 ";
constexpr char kMoreWithinThanEnd[] = "LIMIT CAST($4 AS bigint) + 1) enough";
// Each pixel column's lowest and highest reading, picked on a PostgreSQL server: $1 the
// columns' first moments as the records write them, and the moment after the last column;
// each column's readings found by their range of the index, the extremes in one pass and
// then the first reading of each (the first in time of equal ones, as ColumnDecimator keeps
// them). $2 serial number, $3 unit. Empty columns give no row.
constexpr char kColumnExtremes[] =
    "WITH bounds AS (SELECT n AS column_index, b AS low, lead(b) OVER (ORDER BY n) AS high "
    "FROM unnest(CAST($1 AS text[])) WITH ORDINALITY AS t(b, n)), "
    "logger AS (SELECT l.id FROM loggers l WHERE l.serial_number = $2), "
    "extremes AS (SELECT bo.column_index, bo.low, bo.high, a.lowest, a.highest FROM bounds bo, "
    "LATERAL (SELECT MIN(rec.temperature) AS lowest, MAX(rec.temperature) AS highest "
    "FROM records rec WHERE rec.logger_id = (SELECT id FROM logger) AND rec.unit = $3 "
    "AND rec.temperature IS NOT NULL AND rec.taken_at >= bo.low AND rec.taken_at < bo.high ";
constexpr char kColumnExtremesPicked[] =
    ") a WHERE bo.high IS NOT NULL AND a.lowest IS NOT NULL) "
    "SELECT x.lowest, (SELECT MIN(rec.taken_at) FROM records rec "
    "WHERE rec.logger_id = (SELECT id FROM logger) AND rec.unit = $3 "
    "AND rec.taken_at >= x.low AND rec.taken_at < x.high AND rec.temperature = x.lowest ";
constexpr char kColumnExtremesHighest[] =
    "), x.highest, (SELECT MIN(rec.taken_at) FROM records rec "
    "WHERE rec.logger_id = (SELECT id FROM logger) AND rec.unit = $3 "
    "AND rec.taken_at >= x.low AND rec.taken_at < x.high AND rec.temperature = x.highest ";
constexpr char kColumnExtremesOrder[] = ") FROM extremes x ORDER BY x.column_index";

QByteArray Statement(const char* select, bool any_withdrawn, const char* rest) {
  return QByteArray(select) + (any_withdrawn ? kStandingRecord : "") + rest;
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString Iso(std::int64_t seconds) {
  return QString::fromStdString(ToIsoSeconds(FromSecondsSinceEpoch(seconds)));
}

// "2004-01-01T00:10:00" as the archive writes it, read digit by digit; none for a
// text the archive would not write.
template <typename Char>
std::optional<std::int64_t> SecondsOfIso(std::basic_string_view<Char> text) {
  constexpr std::size_t kIsoLength = 19;
  if (text.size() != kIsoLength) return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t digits) -> std::optional<int> {
    int read = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      const Char c = text[i];
      if (c < Char('0') || c > Char('9')) return std::nullopt;
      read = read * 10 + (c - Char('0'));
    }
    return read;
  };
  const auto year = number(0, 4);
  const auto month = number(5, 2);
  const auto day = number(8, 2);
  const auto hour = number(11, 2);
  const auto minute = number(14, 2);
  const auto second = number(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  const LocalDateTime time{*year, *month, *day, *hour, *minute, *second};
  if (!IsValid(time)) return std::nullopt;
  return SecondsSinceEpoch(time);
}

// A missing temperature is not a number either.
constexpr double kNoTemperature = std::numeric_limits<double>::quiet_NaN();

// One row of a statement, as either engine's reader gives it.
class Row {
 public:
  virtual bool IsNull(int column) const = 0;
  // Of an ISO time text; none for NULL or a text the archive would not write.
  virtual std::optional<std::int64_t> Seconds(int column) const = 0;
  virtual double Number(int column) const = 0;
  virtual std::int64_t Integer(int column) const = 0;
  // A text as the records keep it, Latin-1.
  virtual std::string Latin1Text(int column) const = 0;

 protected:
  ~Row() = default;
};
using RowVisitor = std::function<void(const Row&)>;

// Runs a statement, values only ever bound, and hands on each row; why it failed, if it did.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual std::optional<std::string> Run(const QByteArray& sql, const std::vector<QString>& texts,
                                         const RowVisitor& row) = 0;
};

// Qt SQL, for an engine without a reader of its own.
class QtReader : public Reader, private Row {
 public:
  QtReader(SqlArchive& archive, const QSqlDatabase& connection)
      : archive_(archive), query_(connection) {
    query_.setForwardOnly(true);
  }

  std::optional<std::string> Run(const QByteArray& sql, const std::vector<QString>& texts,
                                 const RowVisitor& row) override {
    if (!query_.prepare(QString::fromLatin1(sql))) return archive_.FailureOf(query_.lastError());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      query_.bindValue(static_cast<int>(i), texts[i]);
    }
    if (!query_.exec()) return archive_.FailureOf(query_.lastError());
    while (query_.next()) row(*this);
    if (query_.lastError().isValid()) return archive_.FailureOf(query_.lastError());
    query_.finish();
    return std::nullopt;
  }

 private:
  bool IsNull(int column) const override { return query_.isNull(column); }
  std::optional<std::int64_t> Seconds(int column) const override {
    const QString text = query_.value(column).toString();
    return SecondsOfIso(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            static_cast<std::size_t>(text.size())));
  }
  double Number(int column) const override { return query_.value(column).toDouble(); }
  std::int64_t Integer(int column) const override { return query_.value(column).toLongLong(); }
  std::string Latin1Text(int column) const override {
    return query_.value(column).toString().toLatin1().toStdString();
  }

  SqlArchive& archive_;
  QSqlQuery query_;
};

// Qt SQL makes each value a QVariant and each text UTF-16 first, which for years of
// readings is most of the time taken: the same statements are run through the engine's own
// interface instead, on the archive's own connection, values only ever bound. SQLite's:
class SqliteReader : public Reader, private Row {
 public:
  SqliteReader(SqlArchive& archive, sqlite3* database) : archive_(archive), database_(database) {}

  std::optional<std::string> Run(const QByteArray& sql, const std::vector<QString>& texts,
                                 const RowVisitor& row) override {
    int step = sqlite3_prepare_v2(database_, sql.constData(), static_cast<int>(sql.size()),
                                  &statement_, nullptr);
    std::vector<QByteArray> utf8;
    utf8.reserve(texts.size());
    for (const QString& text : texts) {
      if (step != SQLITE_OK) break;
      utf8.push_back(text.toUtf8());
      step = sqlite3_bind_text(statement_, static_cast<int>(utf8.size()), utf8.back().constData(),
                               static_cast<int>(utf8.back().size()), SQLITE_STATIC);
    }
    if (step == SQLITE_OK) {
      while ((step = sqlite3_step(statement_)) == SQLITE_ROW) row(*this);
    }
    std::optional<std::string> failure;
    if (step != SQLITE_DONE) {
      failure = archive_.FailureOf(
          QSqlError(QString::fromUtf8(sqlite3_errmsg(database_)), {}, QSqlError::StatementError));
    }
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    return failure;
  }

 private:
  std::string_view Utf8(int column) const {
    const unsigned char* bytes = sqlite3_column_text(statement_, column);
    if (bytes == nullptr) return {};
    return {reinterpret_cast<const char*>(bytes),
            static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
  }
  bool IsNull(int column) const override {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
  }
  std::optional<std::int64_t> Seconds(int column) const override {
    return SecondsOfIso(Utf8(column));
  }
  double Number(int column) const override { return sqlite3_column_double(statement_, column); }
  std::int64_t Integer(int column) const override {
    return sqlite3_column_int64(statement_, column);
  }
  std::string Latin1Text(int column) const override { return Latin1OfUtf8(Utf8(column)); }

  SqlArchive& archive_;
  sqlite3* database_;
  sqlite3_stmt* statement_ = nullptr;
};

// PostgreSQL's, each row's texts read where libpq holds them.
class PostgresReader : public Reader, private Row {
 public:
  PostgresReader(SqlArchive& archive, PGconn* server) : archive_(archive), server_(server) {}

  std::optional<std::string> Run(const QByteArray& sql, const std::vector<QString>& texts,
                                 const RowVisitor& row) override {
    const std::string numbered =
        NumberedParameters(std::string_view(sql.constData(), static_cast<std::size_t>(sql.size())));
    std::vector<QByteArray> utf8;
    std::vector<const char*> values;
    for (const QString& text : texts) utf8.push_back(text.toUtf8());
    for (const QByteArray& text : utf8) values.push_back(text.constData());
    result_ = PQexecParams(server_, numbered.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0);
    std::optional<std::string> failure;
    if (PQresultStatus(result_) == PGRES_TUPLES_OK) {
      const int rows = PQntuples(result_);
      for (row_ = 0; row_ < rows; ++row_) row(*this);
    } else {
      failure =
          archive_.FailureOf(QSqlError(QString::fromStdString(FirstLineOf(PQerrorMessage(server_))),
                                       {}, QSqlError::StatementError));
    }
    PQclear(result_);
    result_ = nullptr;
    return failure;
  }

 private:
  std::string_view Utf8(int column) const {
    return {PQgetvalue(result_, row_, column),
            static_cast<std::size_t>(PQgetlength(result_, row_, column))};
  }
  bool IsNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
  std::optional<std::int64_t> Seconds(int column) const override {
    return SecondsOfIso(Utf8(column));
  }
  // Not a number for a text that is not one, "NaN" and "Infinity" among them.
  double Number(int column) const override {
    const std::string_view text = Utf8(column);
    double value = kNoTemperature;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
      return kNoTemperature;
    }
    return value;
  }
  std::int64_t Integer(int column) const override {
    const std::string_view text = Utf8(column);
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  std::string Latin1Text(int column) const override { return Latin1OfUtf8(Utf8(column)); }

  SqlArchive& archive_;
  PGconn* server_;
  PGresult* result_ = nullptr;
  int row_ = 0;
};

std::unique_ptr<Reader> ReaderOf(SqlArchive& archive, const QSqlDatabase& connection) {
  if (sqlite3* database = SqliteHandleOf(connection)) {
    return std::make_unique<SqliteReader>(archive, database);
  }
  if (PGconn* server = IdlePostgresHandleOf(connection)) {
    return std::make_unique<PostgresReader>(archive, server);
  }
  return std::make_unique<QtReader>(archive, connection);
}

// Whether a read-out of the logger was withdrawn; none, with why, when that cannot be read.
Result<bool> AnyWithdrawn(Reader& reader, const QString& serial) {
  bool withdrawn = false;
  if (auto failed = reader.Run(kAnyWithdrawn, {serial}, [&](const Row&) { withdrawn = true; })) {
    return Result<bool>::Failed(std::move(*failed));
  }
  return withdrawn;
}

}  // namespace

Result<Done> SqlHistoryReadings::VisitReadings(std::string_view serial_number,
                                               std::string_view unit, std::int64_t from_seconds,
                                               std::int64_t to_seconds,
                                               const std::function<void(const Sample&)>& visit) {
  auto connection = archive_.SharedConnection();
  if (!connection.ok()) return Result<Done>::Failed(connection.error());
  const std::unique_ptr<Reader> reader = ReaderOf(archive_, connection.value());
  const QString serial = Latin1(serial_number);
  const Result<bool> withdrawn = AnyWithdrawn(*reader, serial);
  if (!withdrawn.ok()) return Result<Done>::Failed(withdrawn.error());
  const QString letter = Latin1(unit);
  const QString from = Iso(from_seconds);
  const QString to = Iso(to_seconds);
  struct Part {
    const char* rest;
    std::vector<QString> texts;
  };
  const std::array<Part, 3> parts = {Part{kBefore, {serial, letter, from}},
                                     Part{kWithin, {serial, letter, from, to}},
                                     Part{kAfter, {serial, letter, to}}};
  for (const Part& part : parts) {
    const auto failed = reader->Run(Statement(kReadingsOfLogger, withdrawn.value(), part.rest),
                                    part.texts, [&](const Row& row) {
                                      if (const auto seconds = row.Seconds(0)) {
                                        visit(Sample{.seconds = *seconds, .value = row.Number(1)});
                                      }
                                    });
    if (failed) return Result<Done>::Failed(*failed);
  }
  return Done{};
}

Result<Done> SqlHistoryReadings::VisitDrawnReadings(
    std::string_view serial_number, std::string_view unit, std::int64_t from_seconds,
    std::int64_t to_seconds, int columns, const std::function<void(const Sample&)>& visit) {
  auto connection = archive_.SharedConnection();
  if (!connection.ok()) return Result<Done>::Failed(connection.error());
  PGconn* server = IdlePostgresHandleOf(connection.value());
  // SQLite reads a range from its own file about as fast as it could pick from it; an empty
  // or reversed range is drawn whole.
  if (server == nullptr || to_seconds <= from_seconds) {
    return VisitReadings(serial_number, unit, from_seconds, to_seconds, visit);
  }
  const std::int64_t width = std::max(columns, 1);
  const std::int64_t span = to_seconds - from_seconds;
  PostgresReader reader(archive_, server);
  const QString serial = Latin1(serial_number);
  const QString letter = Latin1(unit);
  const QString from = Iso(from_seconds);
  const QString to = Iso(to_seconds);
  const Result<bool> withdrawn = AnyWithdrawn(reader, serial);
  if (!withdrawn.ok()) return Result<Done>::Failed(withdrawn.error());
  const char* standing = withdrawn.value() ? kStandingRecord : "";
  // A range the columns draw whole, or nearly, is read whole: only one with more readings
  // than that is certain to be decimated, whatever the readings either side.
  bool more = false;
  auto failed =
      reader.Run(QByteArray(kMoreWithinThan) + standing + kMoreWithinThanEnd,
                 {serial, letter, from, QString::number(width * kSamplesPerColumnDrawnWhole), to},
                 [&](const Row& row) { more = row.Latin1Text(0) == "t"; });
  if (failed) return Result<Done>::Failed(*failed);
  ColumnDecimator decimator(from_seconds, to_seconds, columns);
  if (!more) {
    const Result<Done> read =
        VisitReadings(serial_number, unit, from_seconds, to_seconds,
                      [&decimator](const Sample& sample) { decimator.Add(sample); });
    if (!read.ok()) return read;
    for (const Sample& sample : decimator.Drawn()) visit(sample);
    return Done{};
  }

  // Each column's first moment as ColumnDecimator places the seconds, and one past the end.
  QStringList bounds;
  for (std::int64_t column = 0; column < width; ++column) {
    bounds.append(Iso(from_seconds + (column * span + width - 1) / width));
  }
  bounds.append(Iso(to_seconds + 1));
  decimator.Decimate();
  const auto add_reading = [&](const Row& row) {
    if (const auto seconds = row.Seconds(0)) {
      decimator.Add(Sample{.seconds = *seconds, .value = row.Number(1)});
    }
  };
  // The readings either side go to the first and the last column, as they would come.
  failed = reader.Run(Statement(kReadingsOfLogger, withdrawn.value(), kBefore),
                      {serial, letter, from}, add_reading);
  if (failed) return Result<Done>::Failed(*failed);
  failed = reader.Run(
      QByteArray(kColumnExtremes) + standing + kColumnExtremesPicked + standing +
          kColumnExtremesHighest + standing + kColumnExtremesOrder,
      {QLatin1Char('{') + bounds.join(QLatin1Char(',')) + QLatin1Char('}'), serial, letter},
      [&](const Row& row) {
        const auto lowest_at = row.Seconds(1);
        const auto highest_at = row.Seconds(3);
        if (!lowest_at || !highest_at) return;
        Sample lowest{.seconds = *lowest_at, .value = row.Number(0)};
        Sample highest{.seconds = *highest_at, .value = row.Number(2)};
        // In the order they came: by time, and lowest first at the very same time.
        if (highest.seconds < lowest.seconds) std::swap(lowest, highest);
        decimator.Add(lowest);
        decimator.Add(highest);
      });
  if (failed) return Result<Done>::Failed(*failed);
  failed = reader.Run(Statement(kReadingsOfLogger, withdrawn.value(), kAfter), {serial, letter, to},
                      add_reading);
  if (failed) return Result<Done>::Failed(*failed);
  for (const Sample& sample : decimator.Drawn()) visit(sample);
  return Done{};
}

Result<HistoryReadings::WholeHistoryFacts> SqlHistoryReadings::VisitWholeHistory(
    std::string_view serial_number, const UnitReadingVisitor& visit) {
  using Facts = Result<WholeHistoryFacts>;
  auto connection = archive_.SharedConnection();
  if (!connection.ok()) return Facts::Failed(connection.error());
  const std::unique_ptr<Reader> reader = ReaderOf(archive_, connection.value());
  const QString serial = Latin1(serial_number);
  const Result<bool> withdrawn = AnyWithdrawn(*reader, serial);
  if (!withdrawn.ok()) return Facts::Failed(withdrawn.error());
  WholeHistoryFacts facts;
  std::string unit;
  auto failed = reader->Run(Statement(kWholeHistoryOfLogger, withdrawn.value(), kWholeHistoryOrder),
                            {serial}, [&](const Row& row) {
                              facts.has_records = true;
                              const std::optional<std::int64_t> seconds = row.Seconds(1);
                              if (!seconds) {
                                ++facts.without_timestamp;
                                return;
                              }
                              const double temperature =
                                  row.IsNull(2) ? kNoTemperature : row.Number(2);
                              if (!std::isfinite(temperature)) {
                                ++facts.without_temperature;
                                return;
                              }
                              unit = row.Latin1Text(0);
                              visit(unit, Sample{.seconds = *seconds, .value = temperature});
                            });
  if (failed) return Facts::Failed(std::move(*failed));
  failed = reader->Run(kLatestReadout, {serial}, [&](const Row& row) {
    if (!row.IsNull(0)) facts.latest_readout_utc_ms = row.Integer(0);
  });
  if (failed) return Facts::Failed(std::move(*failed));
  return facts;
}

}  // namespace tempovik
