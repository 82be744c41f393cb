// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_logger_names.h"

#include <QSqlQuery>
#include <QVariant>

namespace tempovik {

// Looks up one row and passes the archive's reason on when connecting, preparing or running fails.
// Finding no row is a success with an empty name, so a caller cannot tell an unnamed logger from
// an unknown one by the result.
Result<std::string> ArchivedLoggerName(SqlArchive& archive, std::string_view serial_number) {
  using Named = Result<std::string>;
  auto connection = archive.SharedConnection();
  if (!connection.ok()) return Named::Failed(connection.error());
  QSqlQuery query(connection.value());
  query.setForwardOnly(true);
  if (!query.prepare(QStringLiteral("SELECT name FROM loggers WHERE serial_number = ?"))) {
    return Named::Failed(archive.FailureOf(query.lastError()));
  }
  // Serial numbers are kept as the logger's Latin-1 bytes.
  query.addBindValue(
      QString::fromLatin1(serial_number.data(), static_cast<qsizetype>(serial_number.size())));
  if (!query.exec()) return Named::Failed(archive.FailureOf(query.lastError()));
  std::string name;
  // A NULL name becomes an empty string here, just as when no row came.
  if (query.next()) name = query.value(0).toString().toUtf8().toStdString();
  query.finish();
  return name;
}

}  // namespace tempovik
