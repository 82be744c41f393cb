// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_history_readings.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "core/dialogue/date_time.h"

namespace tempovik {
namespace {

// The readings as the logger's history has them: a record counts while any read-out that
// gave it stands. Most archives have no withdrawal at all, and then the test is made once,
// not once per record.
#define TEMPOVIK_STANDING_RECORD                                         \
  "(NOT EXISTS (SELECT 1 FROM readout_withdrawals) OR EXISTS (SELECT 1 " \
  "FROM readout_records rr WHERE rr.record_id = rec.id AND NOT EXISTS "  \
  "(SELECT 1 FROM readout_withdrawals w WHERE w.readout_id = rr.readout_id))) "
#define TEMPOVIK_READINGS_OF_LOGGER                                               \
  "SELECT rec.taken_at, rec.temperature FROM records rec "                        \
  "WHERE rec.logger_id = (SELECT l.id FROM loggers l WHERE l.serial_number = ?) " \
  "AND rec.unit = ? AND rec.temperature IS NOT NULL AND " TEMPOVIK_STANDING_RECORD
constexpr char kReadingBefore[] =
    TEMPOVIK_READINGS_OF_LOGGER "AND rec.taken_at < ? ORDER BY rec.taken_at DESC LIMIT 1";
constexpr char kReadingsWithin[] =
    TEMPOVIK_READINGS_OF_LOGGER "AND rec.taken_at >= ? AND rec.taken_at <= ? ORDER BY rec.taken_at";
constexpr char kReadingAfter[] =
    TEMPOVIK_READINGS_OF_LOGGER "AND rec.taken_at > ? ORDER BY rec.taken_at LIMIT 1";
#undef TEMPOVIK_READINGS_OF_LOGGER
// Every record of the logger, those without a time or a value too, so that one pass both
// charts and counts what it leaves out. In the index's order, the unit first, so that no
// row is sorted: readings at the very same time (a clock set back) come lowest first.
constexpr char kWholeHistory[] =
    "SELECT rec.unit, rec.taken_at, rec.temperature FROM records rec "
    "WHERE rec.logger_id = (SELECT l.id FROM loggers l WHERE l.serial_number = ?) "
    "AND " TEMPOVIK_STANDING_RECORD "ORDER BY rec.unit, rec.taken_at, rec.temperature";
#undef TEMPOVIK_STANDING_RECORD
constexpr char kLatestReadout[] =
    "SELECT MAX(ro.started_utc_ms) FROM readouts ro "
    "WHERE ro.logger_id = (SELECT l.id FROM loggers l WHERE l.serial_number = ?) "
    "AND NOT EXISTS (SELECT 1 FROM readout_withdrawals w WHERE w.readout_id = ro.id) "
    "AND EXISTS (SELECT 1 FROM readout_records rr WHERE rr.readout_id = ro.id)";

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

std::optional<std::int64_t> SecondsOf(const QVariant& value) {
  const QString text = value.toString();
  return SecondsOfIso(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size())));
}

constexpr double kNoTemperature = std::numeric_limits<double>::quiet_NaN();

// One row of the whole history, as either reader has it: counted as left out, or handed on.
class WholeHistoryRows {
 public:
  explicit WholeHistoryRows(const HistoryReadings::UnitReadingVisitor& visit) : visit_(visit) {}

  // `unit_changed` when the row's unit may differ from the row before's; `unit_latin1`
  // makes its letter, asked only then.
  template <typename UnitLetter>
  // A missing temperature is not a number either.
  void Add(std::optional<std::int64_t> seconds, double temperature, UnitLetter unit_latin1) {
    facts_.has_records = true;
    if (!seconds) {
      ++facts_.without_timestamp;
      return;
    }
    if (!std::isfinite(temperature)) {
      ++facts_.without_temperature;
      return;
    }
    unit_latin1(unit_);
    visit_(unit_, Sample{.seconds = *seconds, .value = temperature});
  }
  HistoryReadings::WholeHistoryFacts& Facts() { return facts_; }

 private:
  const HistoryReadings::UnitReadingVisitor& visit_;
  HistoryReadings::WholeHistoryFacts facts_;
  std::string unit_;
};

// Qt SQL makes each value a QVariant and each text UTF-16 first, which for years of
// readings is most of the time taken; an SQLite archive's whole history is read through
// SQLite's own interface instead, on the archive's own connection, the same statement with
// the same bound value. None for another engine.
sqlite3* SqliteHandleOf(const QSqlDatabase& connection) {
  const QVariant handle = connection.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.constData());
}

// Runs kWholeHistory on `database` into `rows`; SQLite's message when it fails.
std::optional<QString> ReadWholeHistory(sqlite3* database, const QByteArray& serial_utf8,
                                        WholeHistoryRows& rows) {
  sqlite3_stmt* statement = nullptr;
  int step = sqlite3_prepare_v2(database, kWholeHistory, -1, &statement, nullptr);
  if (step == SQLITE_OK) {
    step = sqlite3_bind_text(statement, 1, serial_utf8.constData(),
                             static_cast<int>(serial_utf8.size()), SQLITE_STATIC);
  }
  if (step == SQLITE_OK) {
    const auto text = [statement](int column) {
      const unsigned char* bytes = sqlite3_column_text(statement, column);
      if (bytes == nullptr) return std::string_view();
      return std::string_view(reinterpret_cast<const char*>(bytes),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    };
    std::string last_unit_utf8;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      const double temperature = sqlite3_column_type(statement, 2) == SQLITE_NULL
                                     ? kNoTemperature
                                     : sqlite3_column_double(statement, 2);
      rows.Add(SecondsOfIso(text(1)), temperature, [&](std::string& unit) {
        const std::string_view utf8 = text(0);
        if (utf8 == last_unit_utf8 && !unit.empty()) return;
        last_unit_utf8 = utf8;
        unit = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                   .toLatin1()
                   .toStdString();
      });
    }
  }
  std::optional<QString> failure;
  if (step != SQLITE_DONE) failure = QString::fromUtf8(sqlite3_errmsg(database));
  sqlite3_finalize(statement);
  return failure;
}

}  // namespace

Result<Done> SqlHistoryReadings::VisitReadings(std::string_view serial_number,
                                               std::string_view unit, std::int64_t from_seconds,
                                               std::int64_t to_seconds,
                                               const std::function<void(const Sample&)>& visit) {
  auto connection = archive_.SharedConnection();
  if (!connection.ok()) return Result<Done>::Failed(connection.error());
  const QString serial = Latin1(serial_number);
  const QString letter = Latin1(unit);
  const QString from = Iso(from_seconds);
  const QString to = Iso(to_seconds);
  struct Part {
    const char* sql;
    std::array<QString, 2> times;
    int bound_times;
  };
  const std::array<Part, 3> parts = {Part{kReadingBefore, {from, {}}, 1},
                                     Part{kReadingsWithin, {from, to}, 2},
                                     Part{kReadingAfter, {to, {}}, 1}};
  QSqlQuery query(connection.value());
  query.setForwardOnly(true);
  for (const Part& part : parts) {
    if (!query.prepare(QString::fromLatin1(part.sql))) {
      return Result<Done>::Failed(archive_.FailureOf(query.lastError()));
    }
    query.bindValue(0, serial);
    query.bindValue(1, letter);
    for (int i = 0; i < part.bound_times; ++i) {
      query.bindValue(2 + i, part.times[static_cast<std::size_t>(i)]);
    }
    if (!query.exec()) return Result<Done>::Failed(archive_.FailureOf(query.lastError()));
    while (query.next()) {
      if (const auto seconds = SecondsOf(query.value(0))) {
        visit(Sample{.seconds = *seconds, .value = query.value(1).toDouble()});
      }
    }
    if (query.lastError().isValid()) {
      return Result<Done>::Failed(archive_.FailureOf(query.lastError()));
    }
    query.finish();
  }
  return Done{};
}

Result<HistoryReadings::WholeHistoryFacts> SqlHistoryReadings::VisitWholeHistory(
    std::string_view serial_number, const UnitReadingVisitor& visit) {
  using Facts = Result<WholeHistoryFacts>;
  auto connection = archive_.SharedConnection();
  if (!connection.ok()) return Facts::Failed(connection.error());
  const QString serial = Latin1(serial_number);
  WholeHistoryRows rows(visit);
  QSqlQuery query(connection.value());
  query.setForwardOnly(true);
  if (sqlite3* database = SqliteHandleOf(connection.value())) {
    if (const auto failed = ReadWholeHistory(database, serial.toUtf8(), rows)) {
      return Facts::Failed(archive_.FailureOf(QSqlError(*failed, {}, QSqlError::StatementError)));
    }
  } else {
    if (!query.prepare(QString::fromLatin1(kWholeHistory))) {
      return Facts::Failed(archive_.FailureOf(query.lastError()));
    }
    query.bindValue(0, serial);
    if (!query.exec()) return Facts::Failed(archive_.FailureOf(query.lastError()));
    QString unit_read;
    while (query.next()) {
      const QVariant temperature = query.value(2);
      rows.Add(SecondsOf(query.value(1)),
               temperature.isNull() ? kNoTemperature : temperature.toDouble(),
               [&](std::string& unit) {
                 // A logger keeps its unit for long stretches: converted once per stretch.
                 if (const QString letter = query.value(0).toString(); letter != unit_read) {
                   unit_read = letter;
                   unit = unit_read.toLatin1().toStdString();
                 }
               });
    }
    if (query.lastError().isValid()) {
      return Facts::Failed(archive_.FailureOf(query.lastError()));
    }
    query.finish();
  }

  if (!query.prepare(QString::fromLatin1(kLatestReadout))) {
    return Facts::Failed(archive_.FailureOf(query.lastError()));
  }
  query.bindValue(0, serial);
  if (!query.exec()) return Facts::Failed(archive_.FailureOf(query.lastError()));
  if (query.next() && !query.value(0).isNull()) {
    rows.Facts().latest_readout_utc_ms = query.value(0).toLongLong();
  }
  if (query.lastError().isValid()) return Facts::Failed(archive_.FailureOf(query.lastError()));
  return rows.Facts();
}

}  // namespace tempovik
