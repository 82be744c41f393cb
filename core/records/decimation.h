// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Years of readings on a chart a few thousand pixels wide: what to draw of them so that the
// line looks as it would with every reading, at a cost that follows the width, not the
// number of readings.

#include <cstdint>
#include <span>
#include <vector>

#include "core/records/temperature_series.h"

namespace tempovik {

// At most this many samples per pixel column are drawn as they are.
inline constexpr int kSamplesPerColumnDrawnWhole = 4;

// The samples of `samples` (in time order) to draw from `from_seconds` to `to_seconds` on
// `columns` pixel columns. With no more than kSamplesPerColumnDrawnWhole per column, every
// sample in the range; with more, each column's lowest and highest in the order they came,
// so that no extreme is ever lost at any zoom. The sample just before and the one just after
// the range are kept, so that the line runs on to the edges.
std::vector<Sample> DecimatedForColumns(std::span<const Sample> samples, std::int64_t from_seconds,
                                        std::int64_t to_seconds, int columns);

}  // namespace tempovik
