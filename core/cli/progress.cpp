// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tempovik {
namespace {

// Turns a read-out's counts and elapsed time into its progress line. ProgressText builds the text
// and leaves out the rate or the estimate when RecordRate or TimeLeftMs has none; TimeLeftMs
// itself rests on RecordRate, so without a rate there is no estimate.
constexpr std::int64_t kMsPerSecond = 1000;

std::string Format(const char* format, auto... values) {
  std::array<char, 64> text{};
  const int length = std::snprintf(text.data(), text.size(), format, values...);
  return std::string(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

std::string ClockDuration(std::int64_t ms) {
  // Part seconds are dropped and a negative time counts as zero: 3723999 ms is 3723 s, shown as
  // 1:02:03.
  const long long seconds = ms > 0 ? ms / kMsPerSecond : 0;
  const long long hours = seconds / 3600;
  const long long minutes = seconds / 60 % 60;
  if (hours > 0) return Format("%lld:%02lld:%02lld", hours, minutes, seconds % 60);
  return Format("%lld:%02lld", minutes, seconds % 60);
}

std::optional<double> RecordRate(const ReadoutProgress& progress) {
  // This also keeps the elapsed time from being a zero divisor here, and the rate from being one
  // in TimeLeftMs.
  if (progress.records <= 0 || progress.elapsed_ms <= 0) return std::nullopt;
  return static_cast<double>(progress.records) * static_cast<double>(kMsPerSecond) /
         static_cast<double>(progress.elapsed_ms);
}

std::optional<std::int64_t> TimeLeftMs(const ReadoutProgress& progress) {
  const auto rate = RecordRate(progress);
  if (!rate || !progress.expected_records || *progress.expected_records < progress.records) {
    return std::nullopt;
  }
  const std::int64_t left = *progress.expected_records - progress.records;
  // With 23 records in 10000 ms and 59 expected, 36 are left at 2.3 a second: 15653 ms, which
  // ProgressText shows as 0:16.
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(left * kMsPerSecond) / *rate));
}

std::string ProgressText(const ReadoutProgress& progress) {
  const std::string elapsed = ClockDuration(progress.elapsed_ms);
  if (progress.serial_number.empty()) return "Waiting for the logger, " + elapsed;

  std::string text = "Logger " + progress.serial_number + ": " + std::to_string(progress.records) +
                     (progress.records == 1 ? " record, " : " records, ") + elapsed;
  if (const auto rate = RecordRate(progress)) text += Format(", %.1f records/s", *rate);
  if (const auto left = TimeLeftMs(progress)) {
    // Rounded up, so that the estimate never reads 0:00 while records are still due.
    text += ", about " + ClockDuration(*left + kMsPerSecond - 1) + " left";
  }
  return text;
}

}  // namespace tempovik
