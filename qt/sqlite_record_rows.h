// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "qt/record_row_reader.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tempovik {

// The archive's record rows read from an SQLite file through SQLite's own interface: the
// archive's own statements, with the same meaning, through a read-only connection of its own
// to the file the archive reads.
class SqliteRecordRows : public RecordRowReader {
 public:
  SqliteRecordRows() = default;
  SqliteRecordRows(const SqliteRecordRows&) = delete;
  SqliteRecordRows& operator=(const SqliteRecordRows&) = delete;
  ~SqliteRecordRows() override;

  // `name`: the file or URI the archive's own connection opened. False, with the reason in
  // Error(), when it cannot be read.
  bool Open(const QString& name);
  std::string Error() const override;

  // Each statement is prepared once per connection.
  bool Visit(const char* sql, std::initializer_list<QVariant> values,
             const RecordVisitor& visit) override;

 private:
  sqlite3_stmt* Prepared(const char* sql);

  sqlite3* database_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
  std::string error_;
};

}  // namespace tempovik
