// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/decimation.h"

#include <algorithm>

namespace tempovik {

// Thins readings to what a chart of a given width can show. Samples pass in time order through a
// ColumnDecimator, which holds them all while they are few and, past its limit, keeps just the
// lowest and highest of each pixel column. Readings in memory are first cut to the range by binary
// search, while archived ones are fed in as they are read; both end with Drawn.
std::vector<Sample> DecimatedForColumns(std::span<const Sample> samples, std::int64_t from_seconds,
                                        std::int64_t to_seconds, int columns) {
  const auto by_time = [](const Sample& sample, std::int64_t seconds) {
    return sample.seconds < seconds;
  };
  // Samples exactly on either bound count as inside. With times 0, 10, 20, 30, 40 and a range of
  // 10 to 30, the searches pick 10 to 30, and the steps below widen that to 0 to 40.
  auto first = std::lower_bound(samples.begin(), samples.end(), from_seconds, by_time);
  auto last = std::upper_bound(
      samples.begin(), samples.end(), to_seconds,
      [](std::int64_t seconds, const Sample& sample) { return seconds < sample.seconds; });
  // One either side, so that the line leaves the chart's edges rather than stopping short.
  if (first != samples.begin()) --first;
  if (last != samples.end()) ++last;
  ColumnDecimator decimator(from_seconds, to_seconds, columns);
  for (auto at = first; at != last; ++at) decimator.Add(*at);
  return decimator.Drawn();
}

ColumnDecimator::ColumnDecimator(std::int64_t from_seconds, std::int64_t to_seconds, int columns)
    : from_seconds_(from_seconds),
      span_seconds_(to_seconds - from_seconds),
      width_(std::max(columns, 1)) {}

std::int64_t ColumnDecimator::ColumnOf(const Sample& sample) const {
  // Samples outside the range fall into the first or last column.
  const std::int64_t offset =
      std::clamp(sample.seconds - from_seconds_, std::int64_t{0}, span_seconds_);
  // With a span of 100 s and 10 columns, offset 37 is in column 3; offset 100 would give column
  // 10, so it is held to 9.
  return std::min(offset * width_ / span_seconds_, width_ - 1);
}

void ColumnDecimator::Add(const Sample& sample) {
  if (decimating_) {
    AddToColumn(sample);
    return;
  }
  whole_.push_back(sample);
  // At 100 columns the 401st sample starts the decimation.
  if (static_cast<std::int64_t>(whole_.size()) > width_ * kSamplesPerColumnDrawnWhole) Decimate();
}

void ColumnDecimator::Decimate() {
  // An empty or reversed range draws whatever it is given.
  if (decimating_ || span_seconds_ <= 0) return;
  decimating_ = true;
  drawn_.reserve(static_cast<std::size_t>(width_) * 2 + 2);
  // The held samples are replayed in order, so the result is as if columns had been used from the
  // start.
  for (const Sample& held : whole_) AddToColumn(held);
  whole_ = {};
}

void ColumnDecimator::AddToColumn(const Sample& sample) {
  const std::int64_t column = ColumnOf(sample);
  // A new column closes the one before, which works only with samples in time order; going back
  // would open a column twice.
  if (column != column_) {
    CloseColumn();
    column_ = column;
    lowest_ = sample;
    highest_ = sample;
    lowest_first_ = true;
    return;
  }
  // The first of equal extremes counts.
  if (sample.value < lowest_.value) {
    lowest_ = sample;
    // The newest extreme is the later of the two: 5, 3, 7 makes 3 the lowest, then 7 the highest,
    // so lowest_first_ ends true.
    lowest_first_ = false;
  }
  if (sample.value > highest_.value) {
    highest_ = sample;
    lowest_first_ = true;
  }
}

void ColumnDecimator::CloseColumn() {
  // No column is open before the first sample or after Drawn.
  if (column_ < 0) return;
  // The first of the two in time first, so that the line goes where the readings went.
  if (lowest_.seconds == highest_.seconds && lowest_.value == highest_.value) {
    drawn_.push_back(lowest_);
  } else if (lowest_first_) {
    drawn_.push_back(lowest_);
    drawn_.push_back(highest_);
  } else {
    drawn_.push_back(highest_);
    drawn_.push_back(lowest_);
  }
}

std::vector<Sample> ColumnDecimator::Drawn() {
  if (!decimating_) return whole_;
  CloseColumn();
  // Marks the column as closed, so a second call does not add its points again.
  column_ = -1;
  return drawn_;
}

Result<std::vector<Sample>> DecimatedReadings(HistoryReadings& readings,
                                              std::string_view serial_number, std::string_view unit,
                                              std::int64_t from_seconds, std::int64_t to_seconds,
                                              int columns) {
  ColumnDecimator decimator(from_seconds, to_seconds, columns);
  const Result<Done> read =
      readings.VisitDrawnReadings(serial_number, unit, from_seconds, to_seconds, columns,
                                  [&decimator](const Sample& sample) { decimator.Add(sample); });
  // A failed read passes its error on and drops the samples gathered so far, so no partial line is
  // returned.
  if (!read.ok()) return Result<std::vector<Sample>>::Failed(read.error());
  return decimator.Drawn();
}

}  // namespace tempovik
