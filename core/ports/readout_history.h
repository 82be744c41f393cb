// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tempovik {

// What earlier read-outs tell about a logger, for an estimate of the time a read-out
// takes. The archive of read-outs answers it.
class ReadoutHistory {
 public:
  virtual ~ReadoutHistory() = default;

  // The number of records the last read-out of the logger with `serial_number` (the
  // logger's bytes) gave; nullopt when none is known.
  virtual std::optional<std::int32_t> LastRecordCount(std::string_view serial_number) = 0;
};

}  // namespace tempovik
