// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a logger is keeping: how full its memory is and how its clock runs against the
// computer's. The warnings of the automatic read-out and the loggers table both ask this.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tempovik {

// The share of the logger's memory that `records_held` fill, in percent. `memory_size` is the
// capacity as the logger's version reply gives it ("500"); none when it names no positive
// number of records.
std::optional<double> MemoryUsedPercent(std::int64_t records_held, std::string_view memory_size);

// The logger's clock against the computer's at one read-out.
struct ClockReading {
  std::int64_t computer_utc_ms = 0;  // when the logger's clock was read
  std::int64_t offset_seconds = 0;   // the logger's clock minus the computer's
};

struct ClockDrift {
  std::int64_t offset_seconds = 0;  // at the newest reading
  // How fast the offset changed between the two newest readings, in parts per million of
  // the time between them; none with a single reading or no time between them.
  std::optional<double> ppm;
  // The offset is whole seconds, so the rate is only known to within this many ppm.
  double ppm_uncertainty = 0.0;
};

// `readings` oldest first; none when there is none.
std::optional<ClockDrift> ClockDriftOf(std::span<const ClockReading> readings);

// True when the drift is beyond `limit_ppm` by more than its uncertainty, so that two
// read-outs a few minutes apart never raise a warning from rounding alone.
bool DriftCertainlyBeyond(const ClockDrift& drift, double limit_ppm);

}  // namespace tempovik
