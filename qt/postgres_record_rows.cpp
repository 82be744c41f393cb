// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/postgres_record_rows.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QMetaType>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "core/dialogue/date_time.h"
#include "qt/native_client.h"

namespace tempovik {
namespace {

// The view points into `row` and ends with PQclear, so what is kept must be copied. A NULL column
// reads as an empty text.
std::string_view Text(const PGresult* row, int column) {
  return {PQgetvalue(row, 0, column), static_cast<std::size_t>(PQgetlength(row, 0, column))};
}

bool IsNull(const PGresult* row, int column) { return PQgetisnull(row, 0, column) != 0; }

template <typename Number>
std::optional<Number> NumberIn(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "21.5" reads as a double, while "21.5C" and an empty text
  // give none.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void AssignLatin1(const PGresult* row, int column, std::string& into) {
  tempovik::AssignLatin1(Text(row, column), into);
}

// Reads the row into `stored`, whose strings keep their room from one row to the next.
void ReadRow(const PGresult* row, StoredRecord& stored) {
  ArchivedRecord& record = stored.record;
  AssignLatin1(row, record_row::kSerial, record.serial_number);
  // `stored` is used again for each row, so without this reset a NULL time would leave the
  // previous row's in place; the same goes for the temperature below.
  record.timestamp.reset();
  if (!IsNull(row, record_row::kTakenAt)) {
    record.timestamp = FromIso(Text(row, record_row::kTakenAt));
  }
  AssignLatin1(row, record_row::kTemperatureText, record.temperature_text);
  record.temperature.reset();
  if (!IsNull(row, record_row::kTemperature)) {
    record.temperature = NumberIn<double>(Text(row, record_row::kTemperature));
  }
  AssignLatin1(row, record_row::kUnit, record.unit);
  AssignLatin1(row, record_row::kFourthField, record.fourth_field);
  // A NULL column is an empty text here, which is no number, and so becomes 0.
  record.readout_utc_ms =
      NumberIn<std::int64_t>(Text(row, record_row::kReadoutStarted)).value_or(0);
  AssignLatin1(row, record_row::kTimeWord, stored.words.time);
  AssignLatin1(row, record_row::kDayWord, stored.words.day);
  AssignLatin1(row, record_row::kMonthWord, stored.words.month);
  AssignLatin1(row, record_row::kYearWord, stored.words.year);
}

}  // namespace

std::unique_ptr<PostgresRecordRows> PostgresRecordRows::Of(const QSqlDatabase& database) {
  pg_conn* connection = IdlePostgresHandleOf(database);
  if (connection == nullptr) return nullptr;
  return std::make_unique<PostgresRecordRows>(connection);
}

bool PostgresRecordRows::Visit(const char* sql, std::initializer_list<QVariant> values,
                               const RecordVisitor& visit) {
  // The map's key is the pointer, not the text, so a statement must keep its address and content
  // as long as this reader lives, as a string literal does. The same text at another address is
  // numbered again.
  auto numbered = numbered_.find(sql);
  if (numbered == numbered_.end()) numbered = numbered_.emplace(sql, NumberedParameters(sql)).first;
  // `texts` owns the bytes that `parameters` points at, so it has to live until the statement is
  // sent.
  std::vector<QByteArray> texts;
  texts.reserve(values.size());
  std::vector<const char*> parameters;
  for (const QVariant& value : values) {
    // libpq takes a null pointer as SQL NULL; it still fills its place, so the later numbers stay
    // in step.
    if (value.isNull()) {
      parameters.push_back(nullptr);
      continue;
    }
    // Anything but a QString is sent as a whole number in decimal text, 42 as "42".
    texts.push_back(value.typeId() == QMetaType::QString ? value.toString().toUtf8()
                                                         : QByteArray::number(value.toLongLong()));
    parameters.push_back(texts.back().constData());
  }
  // Without types given, the server infers them from the statement. The last 0 asks for results as
  // text, which ReadRow parses. Single-row mode can be set only right after sending, before the
  // first result is taken.
  if (PQsendQueryParams(connection_, numbered->second.c_str(), static_cast<int>(parameters.size()),
                        nullptr, parameters.data(), nullptr, nullptr, 0) == 0 ||
      PQsetSingleRowMode(connection_) == 0) {
    // The message is copied before the remaining results are read, as that can change it.
    error_ = FirstLineOf(PQerrorMessage(connection_));
    // Whatever the server still sends is read, so that the connection is free again.
    while (PGresult* result = PQgetResult(connection_)) PQclear(result);
    return false;
  }
  StoredRecord stored;
  bool stopped = false;
  bool read = true;
  // Every result is taken, the last rows of a reading stopped early too (as Qt SQL's
  // finish() does): the connection takes no other statement until then. A cancel could
  // reach the server only after the statement ended, and stop the next one instead.
  while (PGresult* result = PQgetResult(connection_)) {
    switch (PQresultStatus(result)) {
      // Each row comes as a result of its own, and an empty PGRES_TUPLES_OK ends them: three rows
      // make four results, then null.
      case PGRES_SINGLE_TUPLE:
        if (!stopped) {
          ReadRow(result, stored);
          stopped = !visit(stored);
        }
        break;
      case PGRES_TUPLES_OK:
        break;
      default:
        // A failure can come after rows were already handed to `visit`; false then means the
        // reading is incomplete. Once the visitor has stopped, a later error no longer counts.
        if (!stopped) {
          read = false;
          error_ = FirstLineOf(PQresultErrorMessage(result));
        }
        break;
    }
    PQclear(result);
  }
  return read;
}

}  // namespace tempovik
