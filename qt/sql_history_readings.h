// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ports/history_readings.h"
#include "qt/sql_archive.h"

namespace tempovik {

// A logger's readings between two moments, through the archive's own connection: one range
// of the index of records by logger and time (records_by_logger_time), read row by row,
// values only ever bound. Use it from the thread that opened the archive, for as long as it
// lives.
class SqlHistoryReadings : public HistoryReadings {
 public:
  explicit SqlHistoryReadings(SqlArchive& archive) : archive_(archive) {}

  Result<Done> VisitReadings(std::string_view serial_number, std::string_view unit,
                             std::int64_t from_seconds, std::int64_t to_seconds,
                             const std::function<void(const Sample&)>& visit) override;
  // On PostgreSQL, picked on the server: a zoom into years receives a few rows per pixel
  // column instead of every reading.
  Result<Done> VisitDrawnReadings(std::string_view serial_number, std::string_view unit,
                                  std::int64_t from_seconds, std::int64_t to_seconds, int columns,
                                  const std::function<void(const Sample&)>& visit) override;
  // One range of the same index for the whole history, every unit and the records left out
  // with it, in the index's order.
  Result<WholeHistoryFacts> VisitWholeHistory(std::string_view serial_number,
                                              const UnitReadingVisitor& visit) override;

 private:
  SqlArchive& archive_;
};

}  // namespace tempovik
