// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/temperature_limits.h"

#include <cmath>

namespace tempovik {
namespace {

// Checks a pair of temperature limits and converts limits and readings between °C, °F and kelvin.
// Make refuses a bad pair before it builds an object, while In derives a new object from limits
// already held and leaves those as they were. Both fill the private fields of a
// default-constructed value, so limits that are set have passed the checks in Make or derive from
// limits that did. The kelvin functions stand apart from this: they work on plain numbers and do
// not round.
constexpr double kZeroCelsiusInKelvin = 273.15;
constexpr double kMillionths = 1e6;

bool IsFiniteOrUnset(std::optional<double> limit) { return !limit || std::isfinite(*limit); }

}  // namespace

std::optional<TemperatureUnit> UnitFromLetter(std::string_view letter) {
  if (letter == "C") return TemperatureUnit::Celsius;
  if (letter == "F") return TemperatureUnit::Fahrenheit;
  return std::nullopt;
}

double ToKelvin(double value, TemperatureUnit unit) {
  switch (unit) {
    case TemperatureUnit::Celsius:
      return value + kZeroCelsiusInKelvin;
    case TemperatureUnit::Fahrenheit:
      return (value - 32.0) * 5.0 / 9.0 + kZeroCelsiusInKelvin;
  }
  // Reached only by a value outside the enumeration, since both units return above.
  return value;
}

double FromKelvin(double kelvin, TemperatureUnit unit) {
  switch (unit) {
    case TemperatureUnit::Celsius:
      return kelvin - kZeroCelsiusInKelvin;
    case TemperatureUnit::Fahrenheit:
      return (kelvin - kZeroCelsiusInKelvin) * 9.0 / 5.0 + 32.0;
  }
  return kelvin;
}

std::variant<TemperatureLimits, LimitsProblem> TemperatureLimits::Make(std::optional<double> low,
                                                                       std::optional<double> high,
                                                                       TemperatureUnit unit) {
  if (!IsFiniteOrUnset(low) || !IsFiniteOrUnset(high)) return LimitsProblem::NotFinite;
  // Equal limits are refused too: 5 and 5 fail, 2 and 8 pass. A NaN would also fail this test, so
  // finiteness is checked first to report the right problem.
  if (low && high && !(*low < *high)) return LimitsProblem::LowNotBelowHigh;
  TemperatureLimits limits;
  limits.low_ = low;
  limits.high_ = high;
  limits.unit_ = unit;
  return limits;
}

TemperatureLimits TemperatureLimits::In(TemperatureUnit unit) const {
  if (unit == unit_) return *this;
  // Rounded to a millionth of a degree, far below what a logger shows: 35.6 °F would
  // otherwise become 2.000000000000001 °C, and a reading of 2.0 °C would be below it.
  const auto convert = [&](std::optional<double> limit) -> std::optional<double> {
    if (!limit) return std::nullopt;
    // The units differ here, so the target alone gives the direction: 8 °C becomes 8 * 9 / 5 + 32
    // = 46.4 °F.
    const double converted = unit == TemperatureUnit::Fahrenheit ? *limit * 9.0 / 5.0 + 32.0
                                                                 : (*limit - 32.0) * 5.0 / 9.0;
    return std::round(converted * kMillionths) / kMillionths;
  };
  TemperatureLimits converted;
  converted.low_ = convert(low_);
  converted.high_ = convert(high_);
  converted.unit_ = unit;
  return converted;
}

}  // namespace tempovik
