// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>
#include <variant>

namespace tempovik {

enum class TemperatureUnit { Celsius, Fahrenheit };

// The unit a record's letter names: "C" or "F"; nullopt for any other letter, the empty
// one included.
std::optional<TemperatureUnit> UnitFromLetter(std::string_view letter);

// A temperature in kelvin, and back.
double ToKelvin(double value, TemperatureUnit unit);
double FromKelvin(double kelvin, TemperatureUnit unit);

// Why a pair of limits is refused.
enum class LimitsProblem {
  NotFinite,        // a limit is NaN or infinite
  LowNotBelowHigh,  // both are set and the low one is not below the high one
};

// A low and a high limit for one logger, either optional, in the unit they were entered
// in. A default-constructed value has neither limit. A reading equal to a limit is within
// it: only a reading below the low limit or above the high one is outside.
class TemperatureLimits {
 public:
  TemperatureLimits() = default;

  // The limits, or why they are refused.
  static std::variant<TemperatureLimits, LimitsProblem> Make(std::optional<double> low,
                                                             std::optional<double> high,
                                                             TemperatureUnit unit);

  std::optional<double> Low() const { return low_; }
  std::optional<double> High() const { return high_; }
  TemperatureUnit Unit() const { return unit_; }
  bool AnySet() const { return low_.has_value() || high_.has_value(); }

  // The same limits in another unit, so that limits entered in °C apply to a series in °F.
  TemperatureLimits In(TemperatureUnit unit) const;

  friend bool operator==(const TemperatureLimits&, const TemperatureLimits&) = default;

 private:
  std::optional<double> low_;
  std::optional<double> high_;
  TemperatureUnit unit_ = TemperatureUnit::Celsius;
};

}  // namespace tempovik
