// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/time_axis.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/dialogue/date_time.h"

namespace tempovik {
namespace {

// Chooses evenly spaced marks for a time axis and words their labels. TimeAxisTicks settles on a
// step from the length of the span, FirstMultiple places the first mark, and a loop advances by
// whole steps to the end, calling Label for each. The step also decides whether labels show a time
// or a year.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// Must stay in ascending order, because the first step that fits is taken.
constexpr std::array kStepsWithinADay = {
    kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,   2 * kHour,   3 * kHour,   6 * kHour,    12 * kHour,   kDay,
};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The first multiple of `step` at or after `seconds`, counted from 1970-01-01 00:00.
std::int64_t FirstMultiple(std::int64_t seconds, std::int64_t step) {
  // Division truncates toward zero, so a negative time between multiples needs one step more: -90
  // with step 60 gives -120 here, and the result is -60.
  const std::int64_t below = seconds / step * step - (seconds % step < 0 ? step : 0);
  return below == seconds ? below : below + step;
}

std::string Label(std::int64_t seconds, bool date_only) {
  const LocalDateTime time = FromSecondsSinceEpoch(seconds);
  std::array<char, 48> text{};
  const char* month = kMonths[static_cast<std::size_t>(std::clamp(time.month, 1, 12) - 1)];
  if (date_only) {
    std::snprintf(text.data(), text.size(), "%d %s %d", time.day, month, time.year);
  } else {
    std::snprintf(text.data(), text.size(), "%d %s %02d:%02d", time.day, month, time.hour,
                  time.minute);
  }
  return text.data();
}

}  // namespace

std::vector<TimeTick> TimeAxisTicks(std::int64_t first, std::int64_t last, int most_ticks) {
  std::vector<TimeTick> ticks;
  if (last < first || most_ticks < 1) return ticks;
  const std::int64_t span = last - first;
  std::int64_t step = 0;
  for (const std::int64_t candidate : kStepsWithinADay) {
    // Both ends can carry a mark, hence the + 1: 3600 s in steps of 600 s may need 7, so a limit
    // of 6 moves on to 900 s, with 5.
    if (span / candidate + 1 <= most_ticks) {
      step = candidate;
      break;
    }
  }
  if (step == 0) {  // whole days: the fewest that keep within `most_ticks`
    // Ten days with at most 4 marks give 10 / 4 + 1 = 3 days a step.
    const std::int64_t days = span / kDay / most_ticks + 1;
    step = days * kDay;
  }
  const bool date_only = step >= kDay;
  for (std::int64_t at = FirstMultiple(first, step); at <= last; at += step) {
    ticks.push_back(TimeTick{at, Label(at, date_only)});
  }
  return ticks;
}

}  // namespace tempovik
