// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/shading_columns.h"

#include <algorithm>
#include <cmath>

namespace tempovik {

// Goes through the spans once, widening each to a column and comparing it only with the last one
// kept, which is why they must come in time order.
std::vector<ShadedSpan> ShadedForColumns(std::span<const ShadedSpan> spans,
                                         std::int64_t from_seconds, std::int64_t to_seconds,
                                         int columns) {
  std::vector<ShadedSpan> shown;
  if (to_seconds <= from_seconds) return shown;
  // Rounded up to whole seconds, so never 0: 86,400 s on 1,000 columns gives 87 s.
  const auto column = static_cast<std::int64_t>(
      std::ceil(static_cast<double>(to_seconds - from_seconds) / std::max(columns, 1)));
  for (const ShadedSpan& span : spans) {
    if (span.end_seconds < from_seconds - column || span.start_seconds > to_seconds + column) {
      continue;
    }
    const ShadedSpan widened{
        .start_seconds = span.start_seconds,
        .end_seconds = std::max(span.end_seconds, span.start_seconds + column)};
    // Widening can carry a span past the next one's start; the difference is then negative and
    // joins them too.
    if (!shown.empty() && widened.start_seconds - shown.back().end_seconds < column) {
      shown.back().end_seconds = std::max(shown.back().end_seconds, widened.end_seconds);
    } else {
      shown.push_back(widened);
    }
  }
  return shown;
}

}  // namespace tempovik
