// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Years of readings on a chart a few thousand pixels wide: what to draw of them so that the
// line looks as it would with every reading, at a cost that follows the width, not the
// number of readings.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/ports/history_readings.h"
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

// The same for samples handed over one at a time, in time order, so that a range read from
// the archive is never held whole: only a column's lowest and highest so far, and until
// there are more than kSamplesPerColumnDrawnWhole per column, the samples themselves. Hand
// it the samples of the range, with the one just before and the one just after it.
class ColumnDecimator {
 public:
  ColumnDecimator(std::int64_t from_seconds, std::int64_t to_seconds, int columns);

  void Add(const Sample& sample);
  // Each column's lowest and highest from now on, however few the samples: for samples
  // already known to be more than the columns draw whole, of which each column's extremes
  // were picked elsewhere (by an archive's server).
  void Decimate();
  // What DecimatedForColumns gives for the samples added.
  std::vector<Sample> Drawn();

 private:
  std::int64_t ColumnOf(const Sample& sample) const;
  void AddToColumn(const Sample& sample);
  void CloseColumn();

  std::int64_t from_seconds_;
  std::int64_t span_seconds_;
  std::int64_t width_;
  // Every sample so far, until there are too many to draw whole.
  std::vector<Sample> whole_;
  bool decimating_ = false;
  std::vector<Sample> drawn_;
  // The open column, its lowest and highest so far, and which of them came first.
  std::int64_t column_ = -1;
  Sample lowest_;
  Sample highest_;
  bool lowest_first_ = true;
};

// What to draw of the logger's readings in `unit` from `from_seconds` to `to_seconds` on
// `columns` pixel columns, read from the archive range by range: DecimatedForColumns of the
// readings it holds there, without holding them.
Result<std::vector<Sample>> DecimatedReadings(HistoryReadings& readings,
                                              std::string_view serial_number, std::string_view unit,
                                              std::int64_t from_seconds, std::int64_t to_seconds,
                                              int columns);

}  // namespace tempovik
