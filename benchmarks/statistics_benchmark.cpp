// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics of 1,000,000 records per record: from the records, and from a series
// already split, against a plain loop taking the count, extremes, mean and spread of the
// same records in one pass, the least any statistics of them can cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <variant>

#include "benchmarks/generated_records.h"
#include "core/records/statistics.h"

namespace tempovik {
namespace {

// Three benchmarks share one lazily built set of records and the same per-record counter, so their
// figures compare directly. Each fetches its input before its timed loop, which keeps generation
// out of the measurement. The two statistics benchmarks differ in where the split by unit happens:
// inside the loop or once ahead of it, so the gap between them is roughly the cost of splitting.
constexpr std::int64_t kRecords = 1'000'000;

const std::vector<ArchivedRecord>& Records() {
  static const std::vector<ArchivedRecord> records = benchmarks::GeneratedRecords(kRecords);
  return records;
}

StatisticsOptions WithLimits() {
  StatisticsOptions options;
  // std::get throws std::bad_variant_access if Make returns another alternative than the limits.
  options.limits =
      std::get<TemperatureLimits>(TemperatureLimits::Make(2.0, 8.0, TemperatureUnit::Celsius));
  return options;
}

void CountPerRecord(benchmark::State& state) {
  const auto records = static_cast<double>(state.iterations() * kRecords);
  state.SetItemsProcessed(state.iterations() * kRecords);
  // A rate divides the records by the time, and kInvert turns that into seconds per record:
  // 1,000,000 records in 5 ms show as 5 ns.
  state.counters["per_record"] =
      benchmark::Counter(records, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainOnePassLoop(benchmark::State& state) {
  const std::vector<ArchivedRecord>& records = Records();
  for (auto _ : state) {
    double lowest = std::numeric_limits<double>::infinity();
    // Starting at opposite infinities lets the first value replace both extremes.
    double highest = -lowest;
    double sum = 0.0;
    double sum_of_squares = 0.0;
    std::int64_t count = 0;
    for (const ArchivedRecord& record : records) {
      if (!record.timestamp || !record.temperature) continue;
      const double value = *record.temperature;
      lowest = std::min(lowest, value);
      highest = std::max(highest, value);
      sum += value;
      sum_of_squares += value * value;
      ++count;
    }
    const double mean = sum / static_cast<double>(count);
    benchmark::DoNotOptimize(lowest);
    benchmark::DoNotOptimize(highest);
    // The spread is the root of the mean square less the squared mean: for 2 and 4, sqrt(10 - 9) =
    // 1.
    benchmark::DoNotOptimize(std::sqrt(sum_of_squares / static_cast<double>(count) - mean * mean));
  }
  CountPerRecord(state);
}
BENCHMARK(BM_PlainOnePassLoop)->Unit(benchmark::kMillisecond);

void BM_StatisticsFromRecords(benchmark::State& state) {
  const std::vector<ArchivedRecord>& records = Records();
  const StatisticsOptions options = WithLimits();
  for (auto _ : state) {
    const SeriesByUnit split = SplitByUnit(records);
    const std::optional<SeriesStatistics> statistics =
        ComputeStatistics(split.series.front(), options);
    benchmark::DoNotOptimize(statistics->mean_kinetic_temperature);
    // Only the first series is counted, so a record dropped or split into another series fails the
    // run.
    if (statistics->record_count != kRecords) state.SkipWithError("records went missing");
  }
  CountPerRecord(state);
}
BENCHMARK(BM_StatisticsFromRecords)->Unit(benchmark::kMillisecond);

void BM_StatisticsOfSplitSeries(benchmark::State& state) {
  const SeriesByUnit split = SplitByUnit(Records());
  const StatisticsOptions options = WithLimits();
  for (auto _ : state) {
    const std::optional<SeriesStatistics> statistics =
        ComputeStatistics(split.series.front(), options);
    benchmark::DoNotOptimize(statistics->mean_kinetic_temperature);
  }
  CountPerRecord(state);
}
BENCHMARK(BM_StatisticsOfSplitSeries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tempovik

BENCHMARK_MAIN();
