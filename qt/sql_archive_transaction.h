// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive's transactions, for SqlArchive and the adapters that share its connection.

#include "qt/sql_archive.h"

namespace tempovik {

namespace sql_archive_statements {
inline constexpr char kBeginImmediate[] = "BEGIN IMMEDIATE";
inline constexpr char kCommit[] = "COMMIT";
inline constexpr char kRollback[] = "ROLLBACK";
}  // namespace sql_archive_statements

// Holds a transaction open and rolls it back unless it was committed. SQLite's is IMMEDIATE:
// it takes the write lock at once, waiting the busy time-out for another writer; its
// statements are prepared once, as they run for every record.
class SqlArchive::Transaction {
 public:
  explicit Transaction(SqlArchive& archive) : archive_(archive) {
    if (archive_.dialect_ == SqlDialect::Sqlite) {
      begun_ = archive_.Exec(sql_archive_statements::kBeginImmediate, {});
    } else {
      begun_ = archive_.database_.transaction();
      if (!begun_) archive_.error_ = archive_.database_.lastError();
    }
  }
  ~Transaction() {
    if (!begun_ || committed_) return;
    if (archive_.dialect_ == SqlDialect::Sqlite) {
      archive_.Exec(sql_archive_statements::kRollback, {});
    } else {
      archive_.database_.rollback();
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool Begun() const { return begun_; }
  bool Commit() {
    if (archive_.dialect_ == SqlDialect::Sqlite) {
      committed_ = archive_.Exec(sql_archive_statements::kCommit, {});
    } else {
      // QSqlDatabase::commit notices a transaction that the server ended in a rollback.
      committed_ = archive_.database_.commit();
      if (!committed_) archive_.error_ = archive_.database_.lastError();
    }
    return committed_;
  }

 private:
  SqlArchive& archive_;
  bool begun_ = false;
  bool committed_ = false;
};

}  // namespace tempovik
