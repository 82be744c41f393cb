// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/archive_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tempovik {

// The columns of a record row, in the order the archive's record queries give them.
namespace record_row {
enum Column {
  kSerial,
  kTakenAt,
  kTemperatureText,
  kTemperature,
  kUnit,
  kFourthField,
  kTimeWord,
  kDayWord,
  kMonthWord,
  kYearWord,
  kReadoutStarted,
};
}  // namespace record_row

// The archive's record rows read from an SQLite file through SQLite's own interface. Qt SQL
// makes each value a QVariant and each text UTF-16 first, which was most of the time of an
// export of a logger's years. This runs the archive's own statements, with the same meaning,
// through a read-only connection of its own to the file the archive reads.
class SqliteRecordRows {
 public:
  SqliteRecordRows() = default;
  SqliteRecordRows(const SqliteRecordRows&) = delete;
  SqliteRecordRows& operator=(const SqliteRecordRows&) = delete;
  ~SqliteRecordRows();

  // `name`: the file or URI the archive's own connection opened. False, with the reason in
  // Error(), when it cannot be read.
  bool Open(const QString& name);
  std::string Error() const;

  // Runs `sql` (prepared once per connection) with `values`, whole numbers or texts, bound
  // in order, and hands each row to `visit` as a record, as the archive's Qt SQL reading
  // gives it. False when the reading failed, with the reason in Error(); stops early, and
  // succeeds, when `visit` says so.
  bool Visit(const char* sql, std::initializer_list<QVariant> values, const RecordVisitor& visit);

 private:
  sqlite3_stmt* Prepared(const char* sql);

  sqlite3* database_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
  std::string error_;
};

}  // namespace tempovik
