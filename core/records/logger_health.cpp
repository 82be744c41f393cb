// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/logger_health.h"

#include <charconv>
#include <cmath>

namespace tempovik {

// Works out how full a logger's memory is and how fast its clock drifts, returning none where the
// input gives no answer. The capacity must be a whole positive number with nothing after it. The
// result is not capped at 100. DriftCertainlyBeyond judges the rate that ClockDriftOf derives.
std::optional<double> MemoryUsedPercent(std::int64_t records_held, std::string_view memory_size) {
  std::int64_t capacity = 0;
  const char* const end = memory_size.data() + memory_size.size();
  const auto [stop, error] = std::from_chars(memory_size.data(), end, capacity);
  if (error != std::errc() || stop != end || capacity <= 0 || records_held < 0) {
    return std::nullopt;
  }
  return 100.0 * static_cast<double>(records_held) / static_cast<double>(capacity);
}

std::optional<ClockDrift> ClockDriftOf(std::span<const ClockReading> readings) {
  if (readings.empty()) return std::nullopt;
  const ClockReading& newest = readings.back();
  ClockDrift drift;
  drift.offset_seconds = newest.offset_seconds;
  if (readings.size() < 2) return drift;
  const ClockReading& before = readings[readings.size() - 2];
  const double seconds_between =
      static_cast<double>(newest.computer_utc_ms - before.computer_utc_ms) / 1000.0;
  // Guards the divisions below, and leaves the rate unset when the computer's clock stood still or
  // went back.
  if (seconds_between <= 0.0) return drift;
  constexpr double kPartsPerMillion = 1e6;
  // An offset going from 2 to 5 seconds in 10 days (864,000 s) gives 3.47 ppm, with an uncertainty
  // of 1.16.
  drift.ppm = kPartsPerMillion *
              static_cast<double>(newest.offset_seconds - before.offset_seconds) / seconds_between;
  // Each offset is rounded to the second: the difference of two is off by up to one second.
  drift.ppm_uncertainty = kPartsPerMillion / seconds_between;
  return drift;
}

bool DriftCertainlyBeyond(const ClockDrift& drift, double limit_ppm) {
  // With 3.47 ± 1.16 ppm the certain part is 2.31: beyond a limit of 2, not beyond 3. A drift
  // without a rate is never beyond.
  return drift.ppm && std::fabs(*drift.ppm) - drift.ppm_uncertainty > limit_ppm;
}

}  // namespace tempovik
