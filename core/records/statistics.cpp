// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/statistics.h"

#include <cmath>

namespace tempovik {
namespace {

// The gas constant as the mean kinetic temperature is usually given with it, so that the
// default activation energy gives ΔH/R = 10,000 K exactly.
constexpr double kGasConstantJPerMolK = 8.3144;

std::optional<LimitSide> SideOf(double value, const TemperatureLimits& limits) {
  if (limits.Low() && value < *limits.Low()) return LimitSide::Below;
  if (limits.High() && value > *limits.High()) return LimitSide::Above;
  return std::nullopt;
}

// The limits in the series' unit; nullopt when none is set or the series' unit is unknown.
std::optional<TemperatureLimits> LimitsFor(const UnitSeries& series,
                                           const TemperatureLimits& limits) {
  const std::optional<TemperatureUnit> unit = UnitFromLetter(series.unit);
  if (!limits.AnySet() || !unit) return std::nullopt;
  return limits.In(*unit);
}

// Walks the readings outside `limits` in time order: `on_reading(side, seconds)` for each
// such reading with the time it stands for (see LimitTotals), `on_excursion(excursion)` for
// each run of them once it has ended.
template <typename OnReading, typename OnExcursion>
void WalkOutsideLimits(const UnitSeries& series, const TemperatureLimits& limits,
                       OnReading on_reading, OnExcursion on_excursion) {
  const std::vector<Sample>& samples = series.samples;
  const std::int64_t usual_interval = series.interval_seconds.value_or(0);
  std::optional<Excursion> open;
  std::int64_t open_since = 0;
  const auto close = [&] {
    open->end = FromSecondsSinceEpoch(open_since + open->duration_seconds);
    on_excursion(*open);
    open.reset();
  };
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const bool has_next = i + 1 < samples.size();
    const std::int64_t spacing = has_next ? samples[i + 1].seconds - samples[i].seconds : 0;
    const bool gap_follows = has_next && IsGap(spacing, series.interval_seconds);
    const std::int64_t stands_for = has_next && !gap_follows ? spacing : usual_interval;

    const std::optional<LimitSide> side = SideOf(samples[i].value, limits);
    if (open && side != open->side) close();
    if (!side) continue;
    on_reading(*side, stands_for);
    if (!open) {
      open = Excursion{*side, FromSecondsSinceEpoch(samples[i].seconds), {}, 0, 0};
      open_since = samples[i].seconds;
    }
    open->duration_seconds += stands_for;
    ++open->records;
    if (gap_follows) close();
  }
  if (open) close();
}

LimitTotals TotalsOutside(const UnitSeries& series, const TemperatureLimits& limits) {
  LimitTotals totals;
  WalkOutsideLimits(
      series, limits,
      [&](LimitSide side, std::int64_t seconds) {
        if (side == LimitSide::Below) {
          ++totals.records_below;
          totals.seconds_below += seconds;
        } else {
          ++totals.records_above;
          totals.seconds_above += seconds;
        }
      },
      [&](const Excursion& excursion) {
        ++totals.excursion_count;
        if (!totals.longest_excursion ||
            excursion.duration_seconds > totals.longest_excursion->duration_seconds) {
          totals.longest_excursion = excursion;
        }
      });
  return totals;
}

// The weight of reading `i` in the mean kinetic temperature: the time it stands for (see
// LimitTotals) in usual intervals, so that evenly spaced readings weigh exactly 1 each. With
// no interval known every reading weighs 1.
double TimeWeight(const UnitSeries& series, std::size_t i) {
  const std::vector<Sample>& samples = series.samples;
  if (!series.interval_seconds || i + 1 == samples.size()) return 1.0;
  const std::int64_t spacing = samples[i + 1].seconds - samples[i].seconds;
  if (IsGap(spacing, series.interval_seconds)) return 1.0;
  return static_cast<double>(spacing) / static_cast<double>(*series.interval_seconds);
}

// The mean kinetic temperature, ΔH/R divided by minus the log of the time-weighted mean of
// exp(-ΔH/(R·T)) over the readings, T in kelvin: a reading that held for two intervals
// weighs twice. The exponentials are taken relative to the largest one, so that they
// neither underflow for cold series nor lose precision.
std::optional<double> MeanKineticTemperature(const UnitSeries& series, double highest,
                                             double activation_energy_kj_per_mol) {
  const std::optional<TemperatureUnit> unit = UnitFromLetter(series.unit);
  if (!unit || !std::isfinite(activation_energy_kj_per_mol) || activation_energy_kj_per_mol <= 0) {
    return std::nullopt;
  }
  const double energy_over_r = activation_energy_kj_per_mol * 1000.0 / kGasConstantJPerMolK;
  const double largest_exponent = -energy_over_r / ToKelvin(highest, *unit);
  double sum = 0.0;
  double total_weight = 0.0;
  for (std::size_t i = 0; i < series.samples.size(); ++i) {
    const double kelvin = ToKelvin(series.samples[i].value, *unit);
    if (kelvin <= 0) return std::nullopt;  // no temperature; the mean would be meaningless
    const double weight = TimeWeight(series, i);
    sum += weight * std::exp(-energy_over_r / kelvin - largest_exponent);
    total_weight += weight;
  }
  const double log_mean = largest_exponent + std::log(sum / total_weight);
  return FromKelvin(-energy_over_r / log_mean, *unit);
}

}  // namespace

std::optional<SeriesStatistics> ComputeStatistics(const UnitSeries& series,
                                                  const StatisticsOptions& options) {
  const std::vector<Sample>& samples = series.samples;
  if (samples.empty()) return std::nullopt;

  SeriesStatistics statistics;
  statistics.unit = series.unit;
  statistics.record_count = static_cast<std::int64_t>(samples.size());
  statistics.first = FromSecondsSinceEpoch(samples.front().seconds);
  statistics.last = FromSecondsSinceEpoch(samples.back().seconds);
  statistics.interval_seconds = series.interval_seconds;

  // Welford's running mean and sum of squared deviations: stable over a million readings,
  // and exactly 0 for a constant series.
  const Sample* lowest = &samples.front();
  const Sample* highest = &samples.front();
  double mean = 0.0;
  double squared_deviations = 0.0;
  double count = 0.0;
  for (const Sample& sample : samples) {
    if (sample.value < lowest->value) lowest = &sample;
    if (sample.value > highest->value) highest = &sample;
    count += 1.0;
    const double delta = sample.value - mean;
    mean += delta / count;
    squared_deviations += delta * (sample.value - mean);
  }
  statistics.minimum = {FromSecondsSinceEpoch(lowest->seconds), lowest->value};
  statistics.maximum = {FromSecondsSinceEpoch(highest->seconds), highest->value};
  statistics.mean = mean;
  statistics.standard_deviation = std::sqrt(squared_deviations / count);
  statistics.mean_kinetic_temperature =
      MeanKineticTemperature(series, highest->value, options.activation_energy_kj_per_mol);

  if (const std::optional<TemperatureLimits> limits = LimitsFor(series, options.limits)) {
    statistics.limits = TotalsOutside(series, *limits);
  }
  return statistics;
}

std::vector<Excursion> FindExcursions(const UnitSeries& series, const TemperatureLimits& limits) {
  std::vector<Excursion> excursions;
  if (const std::optional<TemperatureLimits> converted = LimitsFor(series, limits)) {
    WalkOutsideLimits(
        series, *converted, [](LimitSide, std::int64_t) {},
        [&](const Excursion& excursion) { excursions.push_back(excursion); });
  }
  return excursions;
}

}  // namespace tempovik
