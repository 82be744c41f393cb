// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One logger's readings between two moments, read from the archive as they come, so that a
// chart of years asks only for the stretch it shows.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/ports/result.h"
#include "core/records/temperature_series.h"

namespace tempovik {

class HistoryReadings {
 public:
  virtual ~HistoryReadings() = default;

  // Hands `visit` the readings of the logger `serial_number` in `unit` (the records' unit
  // letter) from `from_seconds` to `to_seconds` inclusive, in time order, with the one just
  // before and the one just after the range when there are any; seconds as
  // SecondsSinceEpoch of the logger's wall clock. Records without a time or a value, and
  // those only withdrawn read-outs gave, are left out, as from the logger's history.
  virtual Result<Done> VisitReadings(std::string_view serial_number, std::string_view unit,
                                     std::int64_t from_seconds, std::int64_t to_seconds,
                                     const std::function<void(const Sample&)>& visit) = 0;
};

}  // namespace tempovik
