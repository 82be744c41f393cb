// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QVariant>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "qt/record_row_reader.h"

struct pg_conn;

namespace tempovik {

// The archive's record rows read from a PostgreSQL server through libpq, on the archive's
// own Qt SQL connection while no Qt SQL statement is under way on it: the rows arrive one at
// a time as the server sends them, as Qt SQL's forward-only reading gets them.
class PostgresRecordRows : public RecordRowReader {
 public:
  // None when `database` is not a PostgreSQL connection that Qt SQL opened with libpq.
  static std::unique_ptr<PostgresRecordRows> Of(const QSqlDatabase& database);

  explicit PostgresRecordRows(pg_conn* connection) : connection_(connection) {}

  // The statement's ? become $1, $2, ...
  bool Visit(const char* sql, std::initializer_list<QVariant> values,
             const RecordVisitor& visit) override;
  std::string Error() const override { return error_; }

 private:
  pg_conn* connection_;
  std::map<const char*, std::string> numbered_;  // each statement with numbered parameters
  std::string error_;
};

}  // namespace tempovik
