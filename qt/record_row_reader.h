// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/ports/archive_store.h"

namespace tempovik {

namespace record_row {

// The columns of a record row, in the order the archive's record queries give them.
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

// Reads the archive's record rows through the database's own client interface. Qt SQL makes
// each value a QVariant and each text UTF-16 first, which was most of the time of an export
// of a logger's years.
class RecordRowReader {
 public:
  virtual ~RecordRowReader() = default;

  // Runs `sql`, one of the archive's record statements, with `values` (whole numbers or
  // texts) bound in order, and hands each row to `visit` as a record, as the archive's Qt SQL
  // reading gives it. False when the reading failed, with the reason in Error(); stops
  // early, and succeeds, when `visit` says so.
  virtual bool Visit(const char* sql, std::initializer_list<QVariant> values,
                     const RecordVisitor& visit) = 0;
  virtual std::string Error() const = 0;
};

}  // namespace tempovik
