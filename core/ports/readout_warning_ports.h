// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the read-out warnings need from outside the core, and whom they reach.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/ports/archive_store.h"
#include "core/ports/result.h"
#include "core/records/logger_health.h"
#include "core/warnings/readout_warning.h"

namespace tempovik {

// The logger's clock against the computer's at its earlier read-outs, oldest first, for the
// rate at which it drifts. The archive answers it.
class ClockReadingHistory {
 public:
  virtual ~ClockReadingHistory() = default;
  // The newest earlier readings of the logger with `serial_number` (the logger's bytes), leaving
  // out the read-out `except`, which is the one just made.
  virtual Result<std::vector<ClockReading>> EarlierClockReadings(
      std::string_view serial_number, std::optional<ReadoutId> except) = 0;
};

// Keeps the warnings with the read-out they were found at; never changes or removes them.
class WarningStore {
 public:
  virtual ~WarningStore() = default;
  virtual Result<Done> AddReadoutWarnings(ReadoutId readout,
                                          std::span<const ReadoutWarning> warnings) = 0;
};

// Hears the warnings of each read-out that has any: the window's status, the notifier.
class WarningListener {
 public:
  virtual ~WarningListener() = default;
  virtual void OnReadoutWarnings(const ReadoutWarnings& warnings) = 0;
};

}  // namespace tempovik
