// SPDX-License-Identifier: GPL-3.0-or-later
// Checking 1,000,000 records against a limit profile, per record: every rule of the WHO
// shipping preset, which these records never break, and the refrigerated preset, which
// they leave every few hours and so give excursions to gather; beside the statistics of
// the same records with limits, the pass the chart already makes over them.
#include <benchmark/benchmark.h>

#include <variant>

#include "benchmarks/generated_records.h"
#include "core/records/rule_excursions.h"
#include "core/records/statistics.h"

namespace tempovik {
namespace {

constexpr std::int64_t kRecords = 1'000'000;

const std::vector<ArchivedRecord>& Records() {
  static const std::vector<ArchivedRecord> records = benchmarks::GeneratedRecords(kRecords);
  return records;
}

void CountPerRecord(benchmark::State& state) {
  const auto records = static_cast<double>(state.iterations() * kRecords);
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["per_record"] =
      benchmark::Counter(records, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StatisticsFromRecords(benchmark::State& state) {
  const std::vector<ArchivedRecord>& records = Records();
  StatisticsOptions options;
  options.limits =
      std::get<TemperatureLimits>(TemperatureLimits::Make(2.0, 8.0, TemperatureUnit::Celsius));
  for (auto _ : state) {
    const SeriesByUnit split = SplitByUnit(records);
    const std::optional<SeriesStatistics> statistics =
        ComputeStatistics(split.series.front(), options);
    benchmark::DoNotOptimize(statistics->mean_kinetic_temperature);
  }
  CountPerRecord(state);
}
BENCHMARK(BM_StatisticsFromRecords)->Unit(benchmark::kMillisecond);

void CheckPreset(benchmark::State& state, std::string_view name) {
  const std::vector<ArchivedRecord>& records = Records();
  const LimitProfile& profile = *FindPreset(name);
  for (auto _ : state) {
    const ProfileOutcome outcome = CheckProfile(records, profile);
    benchmark::DoNotOptimize(outcome.verdict);
    if (outcome.records_checked != kRecords) state.SkipWithError("records went missing");
  }
  std::size_t excursions = 0;
  for (const RuleOutcome& rule : CheckProfile(records, profile).rules) {
    excursions += rule.excursions.size();
  }
  state.counters["excursions"] = static_cast<double>(excursions);
  CountPerRecord(state);
}

void BM_WhoPresetFromRecords(benchmark::State& state) { CheckPreset(state, "WHO E006/TR07"); }
BENCHMARK(BM_WhoPresetFromRecords)->Unit(benchmark::kMillisecond);

void BM_RefrigeratedPresetFromRecords(benchmark::State& state) {
  CheckPreset(state, "Refrigerated 2-8 C");
}
BENCHMARK(BM_RefrigeratedPresetFromRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tempovik

BENCHMARK_MAIN();
