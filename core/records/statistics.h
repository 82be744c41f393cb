// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dialogue/date_time.h"
#include "core/records/limit_profile.h"
#include "core/records/temperature_limits.h"
#include "core/records/temperature_series.h"

namespace tempovik {

// The activation energy of the mean kinetic temperature: 83.144 kJ/mol, so that
// ΔH/R = 10,000 K.
inline constexpr double kDefaultActivationEnergyKjPerMol = 83.144;

struct StatisticsOptions {
  TemperatureLimits limits;  // in any unit; converted to the series' unit
  // The rules the report gives a verdict on, each with its excursions; none: no verdicts.
  std::optional<LimitProfile> profile = std::nullopt;
  double activation_energy_kj_per_mol = kDefaultActivationEnergyKjPerMol;
};

struct TimedValue {
  LocalDateTime time;
  double value = 0.0;
};

enum class LimitSide { Below, Above };

// A run of consecutive readings on the same side outside the limits, with no gap between
// them. It ends where its last reading's time ends (see LimitTotals).
struct Excursion {
  LimitSide side = LimitSide::Above;
  LocalDateTime start;
  LocalDateTime end;
  std::int64_t duration_seconds = 0;
  std::int64_t records = 0;
};

// Time outside the limits. Each reading stands for the time until the next one: the
// readings are samples of a temperature that holds until the logger measures again. Across
// a gap, and after the last reading, that time is unknown, and the reading stands for one
// usual interval instead; with no interval known (one reading) it stands for none.
struct LimitTotals {
  std::int64_t records_below = 0;
  std::int64_t seconds_below = 0;
  std::int64_t records_above = 0;
  std::int64_t seconds_above = 0;
  std::int64_t excursion_count = 0;
  std::optional<Excursion> longest_excursion;  // the first of the longest
};

struct SeriesStatistics {
  std::string unit;
  std::int64_t record_count = 0;
  LocalDateTime first;
  LocalDateTime last;
  std::optional<std::int64_t> interval_seconds;  // see LoggingInterval
  TimedValue minimum;                            // the first reading of the lowest value
  TimedValue maximum;                            // the first reading of the highest value
  double mean = 0.0;
  // Of the population: the readings are the whole of the period they describe, not a
  // sample drawn from a larger one; and a single reading has a spread of 0, not none.
  double standard_deviation = 0.0;
  // In the series' unit; nullopt for a unit that is neither °C nor °F, or an activation
  // energy that is not a positive number.
  std::optional<double> mean_kinetic_temperature;
  // With a limit set and a unit the limits convert to.
  std::optional<LimitTotals> limits;
};

// The statistics of one series; nullopt for an empty one. The mean and the spread weigh
// each reading once, whatever the time to the next. The mean kinetic temperature weighs
// each reading by the time it stands for (see LimitTotals), so that a temperature held
// through uneven intervals counts for as long as it held; evenly spaced readings weigh the
// same, and give the same mean as weighing each once.
std::optional<SeriesStatistics> ComputeStatistics(const UnitSeries& series,
                                                  const StatisticsOptions& options = {});

// Every excursion of `series` outside `limits` (in any unit), in time order; none for a
// series whose unit is neither °C nor °F.
std::vector<Excursion> FindExcursions(const UnitSeries& series, const TemperatureLimits& limits);

}  // namespace tempovik
