// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tempovik {

// A labelled mark on a chart's time axis, in the logger's wall-clock seconds
// (SecondsSinceEpoch).
struct TimeTick {
  std::int64_t seconds = 0;
  std::string label;
};

// The marks of a time axis from `first` to `last`: at most `most_ticks` of them, at the
// smallest round step that allows that (1 minute to 1 day, then whole numbers of days), on
// multiples of the step from midnight. Labels name the time within a day, "21 Mar 14:05",
// and the date alone for steps of days, "21 Mar 2004". Counted in the logger's own wall-clock
// time, so that a change to or from summer time never moves them.
std::vector<TimeTick> TimeAxisTicks(std::int64_t first, std::int64_t last, int most_ticks);

}  // namespace tempovik
