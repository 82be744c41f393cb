// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The shaded excursions of a chart as its pixel columns can show them. Hundreds of
// excursions a fraction of a column wide each would be drawn as hundreds of slivers per
// row of pixels, at a cost that follows their number, and each too thin to be seen.

#include <cstdint>
#include <span>
#include <vector>

#include "core/records/limit_verdicts.h"

namespace tempovik {

// The spans of `spans` (in time order, not overlapping) to shade from `from_seconds` to
// `to_seconds` on `columns` pixel columns: those outside the range left out, each at least
// one column wide so that it is seen, and those less than a column apart joined, as the
// columns cannot show the gap between them. Spans wider than a column and further apart keep
// their exact edges.
std::vector<ShadedSpan> ShadedForColumns(std::span<const ShadedSpan> spans,
                                         std::int64_t from_seconds, std::int64_t to_seconds,
                                         int columns);

}  // namespace tempovik
