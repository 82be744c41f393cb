// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sqlite_record_rows.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QMetaType>
#include <algorithm>
#include <optional>
#include <string_view>

#include "core/dialogue/date_time.h"
#include "qt/native_client.h"

namespace tempovik {
namespace {

// Runs SQL on its own SQLite connection and hands each row to a visitor. Visit takes a statement
// from Prepared, binds the values, then lets ReadRow fill one reused StoredRecord per step until
// the rows end or the visitor returns false. Statements stay cached until the destructor, so Visit
// leaves each one reset and unbound for its next use. Open has to succeed before the first Visit.
std::string_view Text(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (text == nullptr) return {};
  // The length is asked for after the text, since fetching the text may convert the value and
  // change its size. The view points into SQLite's memory and is good only until the next step or
  // reset.
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

bool IsNull(sqlite3_stmt* statement, int column) {
  return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

void AssignLatin1(sqlite3_stmt* statement, int column, std::string& into) {
  // Unqualified, the name would find only this function; the qualified one reaches the namespace's
  // own, which takes text.
  tempovik::AssignLatin1(Text(statement, column), into);
}

// Reads the row into `stored`, whose strings keep their room from one row to the next.
void ReadRow(sqlite3_stmt* row, StoredRecord& stored) {
  ArchivedRecord& record = stored.record;
  AssignLatin1(row, record_row::kSerial, record.serial_number);
  // The same record served the previous row, so without the reset a NULL here would keep that
  // row's time.
  record.timestamp.reset();
  if (!IsNull(row, record_row::kTakenAt))
    record.timestamp = FromIso(Text(row, record_row::kTakenAt));
  AssignLatin1(row, record_row::kTemperatureText, record.temperature_text);
  record.temperature.reset();
  // SQLite reads NULL as 0.0, which would pass for a measured zero.
  if (!IsNull(row, record_row::kTemperature))
    record.temperature = sqlite3_column_double(row, record_row::kTemperature);
  AssignLatin1(row, record_row::kUnit, record.unit);
  AssignLatin1(row, record_row::kFourthField, record.fourth_field);
  record.readout_utc_ms = sqlite3_column_int64(row, record_row::kReadoutStarted);
  AssignLatin1(row, record_row::kTimeWord, stored.words.time);
  AssignLatin1(row, record_row::kDayWord, stored.words.day);
  AssignLatin1(row, record_row::kMonthWord, stored.words.month);
  AssignLatin1(row, record_row::kYearWord, stored.words.year);
}

// Binds `values` in order, as Qt SQL binds them: a QString as text, NULL as NULL, anything
// else as a whole number.
bool Bind(sqlite3_stmt* statement, std::initializer_list<QVariant> values) {
  int index = 0;
  for (const QVariant& value : values) {
    // SQLite numbers parameters from 1.
    ++index;
    int bound = SQLITE_OK;
    if (value.isNull()) {
      bound = sqlite3_bind_null(statement, index);
    } else if (value.typeId() == QMetaType::QString) {
      const QByteArray utf8 = value.toString().toUtf8();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone before the statement is
      // stepped.
      bound = sqlite3_bind_text64(statement, index, utf8.constData(),
                                  static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                  SQLITE_UTF8);
    } else {
      bound = sqlite3_bind_int64(statement, index, value.toLongLong());
    }
    if (bound != SQLITE_OK) return false;
  }
  return true;
}

}  // namespace

SqliteRecordRows::~SqliteRecordRows() {
  // Statements go first: sqlite3_close refuses to close a connection that still has any.
  for (const auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(database_);
}

bool SqliteRecordRows::Open(const QString& name) {
  return OpenSqliteForReading(name, database_, error_);
}

std::string SqliteRecordRows::Error() const { return error_; }

sqlite3_stmt* SqliteRecordRows::Prepared(const char* sql) {
  for (const auto& [prepared_sql, statement] : statements_) {
    // This compares addresses, not text, so callers must pass SQL that stays in place unchanged,
    // such as a string literal.
    if (prepared_sql == sql) return statement;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(database_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  statements_.emplace_back(sql, statement);
  return statement;
}

bool SqliteRecordRows::Visit(const char* sql, std::initializer_list<QVariant> values,
                             const RecordVisitor& visit) {
  sqlite3_stmt* statement = Prepared(sql);
  if (statement == nullptr || !Bind(statement, values)) {
    error_ = sqlite3_errmsg(database_);
    return false;
  }
  // The visitor must copy what it wants to keep, because the next row overwrites this record.
  StoredRecord stored;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    ReadRow(statement, stored);
    if (!visit(stored)) break;
  }
  // SQLITE_ROW here means the visitor stopped early, which counts as success.
  const bool read = step == SQLITE_ROW || step == SQLITE_DONE;
  if (!read) error_ = sqlite3_errmsg(database_);
  // Ends the statement's reading, so that the file is not held open for reading meanwhile.
  sqlite3_reset(statement);
  // A reset alone keeps the bound values.
  sqlite3_clear_bindings(statement);
  return read;
}

}  // namespace tempovik
