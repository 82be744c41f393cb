// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/decimation.h"

#include <algorithm>

namespace tempovik {

std::vector<Sample> DecimatedForColumns(std::span<const Sample> samples, std::int64_t from_seconds,
                                        std::int64_t to_seconds, int columns) {
  const auto by_time = [](const Sample& sample, std::int64_t seconds) {
    return sample.seconds < seconds;
  };
  auto first = std::lower_bound(samples.begin(), samples.end(), from_seconds, by_time);
  auto last = std::upper_bound(
      samples.begin(), samples.end(), to_seconds,
      [](std::int64_t seconds, const Sample& sample) { return seconds < sample.seconds; });
  // One either side, so that the line leaves the chart's edges rather than stopping short.
  if (first != samples.begin()) --first;
  if (last != samples.end()) ++last;

  const auto visible = static_cast<std::int64_t>(last - first);
  const std::int64_t width = std::max(columns, 1);
  std::vector<Sample> drawn;
  if (visible <= width * kSamplesPerColumnDrawnWhole || to_seconds <= from_seconds) {
    drawn.assign(first, last);
    return drawn;
  }
  drawn.reserve(static_cast<std::size_t>(width) * 2 + 2);
  const std::int64_t span = to_seconds - from_seconds;
  const auto column_of = [&](const Sample& sample) {
    const std::int64_t offset = std::clamp(sample.seconds - from_seconds, std::int64_t{0}, span);
    return std::min(offset * width / span, width - 1);
  };
  auto run = first;
  while (run != last) {
    const std::int64_t column = column_of(*run);
    auto lowest = run;
    auto highest = run;
    auto next = run;
    for (; next != last && column_of(*next) == column; ++next) {
      if (next->value < lowest->value) lowest = next;
      if (next->value > highest->value) highest = next;
    }
    // The first of the two in time first, so that the line goes where the readings went.
    if (lowest == highest) {
      drawn.push_back(*lowest);
    } else if (lowest < highest) {
      drawn.push_back(*lowest);
      drawn.push_back(*highest);
    } else {
      drawn.push_back(*highest);
      drawn.push_back(*lowest);
    }
    run = next;
  }
  return drawn;
}

}  // namespace tempovik
