// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ports/logger_registry.h"
#include "qt/sql_archive.h"

namespace tempovik {

// The loggers and their calibrations in the archive, through the archive's own connection:
// on SQLite and PostgreSQL alike, values only ever bound. A calibration is inserted, never
// updated. Use it from the thread that opened the archive, for as long as it lives.
class SqlLoggerRegistry : public LoggerRegistry {
 public:
  explicit SqlLoggerRegistry(SqlArchive& archive) : archive_(archive) {}

  Result<std::vector<LoggerFacts>> ListLoggers() override;
  Result<Done> DescribeLogger(std::string_view serial_number,
                              const LoggerDescription& description) override;
  Result<Done> AddCalibration(std::string_view serial_number,
                              const NewCalibration& calibration) override;
  Result<std::optional<std::string>> CertificateFileOf(std::string_view serial_number) override;

 private:
  // The logger's key, registering a serial number never seen before.
  Result<std::int64_t> RegisteredLogger(QSqlDatabase& database, std::string_view serial_number);
  // Runs `work` in one transaction: all of it is kept, or none.
  Result<Done> InTransaction(const std::function<Result<Done>(QSqlDatabase&)>& work);

  SqlArchive& archive_;
};

}  // namespace tempovik
