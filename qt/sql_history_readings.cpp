// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_history_readings.h"

#include <QSqlQuery>
#include <QVariant>
#include <array>
#include <cmath>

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
std::optional<std::int64_t> SecondsOf(const QVariant& value) {
  const QString text = value.toString();
  constexpr qsizetype kIsoLength = 19;
  if (text.size() != kIsoLength) return std::nullopt;
  const auto number = [&](qsizetype at, qsizetype digits) -> std::optional<int> {
    int read = 0;
    for (qsizetype i = at; i < at + digits; ++i) {
      const char16_t c = text[i].unicode();
      if (c < u'0' || c > u'9') return std::nullopt;
      read = read * 10 + (c - u'0');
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
  QSqlQuery query(connection.value());
  query.setForwardOnly(true);
  if (!query.prepare(QString::fromLatin1(kWholeHistory))) {
    return Facts::Failed(archive_.FailureOf(query.lastError()));
  }
  query.bindValue(0, serial);
  if (!query.exec()) return Facts::Failed(archive_.FailureOf(query.lastError()));
  WholeHistoryFacts facts;
  QString unit_read;
  std::string unit;
  while (query.next()) {
    facts.has_records = true;
    const auto seconds = SecondsOf(query.value(1));
    if (!seconds) {
      ++facts.without_timestamp;
      continue;
    }
    const QVariant temperature = query.value(2);
    const double value = temperature.toDouble();
    if (temperature.isNull() || !std::isfinite(value)) {
      ++facts.without_temperature;
      continue;
    }
    // A logger keeps its unit for long stretches: its letter is converted once per stretch.
    if (const QString letter = query.value(0).toString(); letter != unit_read) {
      unit_read = letter;
      unit = unit_read.toStdString();
    }
    visit(unit, Sample{.seconds = *seconds, .value = value});
  }
  if (query.lastError().isValid()) return Facts::Failed(archive_.FailureOf(query.lastError()));
  query.finish();

  if (!query.prepare(QString::fromLatin1(kLatestReadout))) {
    return Facts::Failed(archive_.FailureOf(query.lastError()));
  }
  query.bindValue(0, serial);
  if (!query.exec()) return Facts::Failed(archive_.FailureOf(query.lastError()));
  if (query.next() && !query.value(0).isNull()) {
    facts.latest_readout_utc_ms = query.value(0).toLongLong();
  }
  if (query.lastError().isValid()) return Facts::Failed(archive_.FailureOf(query.lastError()));
  return facts;
}

}  // namespace tempovik
