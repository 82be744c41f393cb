// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/temperature_limits.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

namespace tempovik {
namespace {

// Builds limits from literal pairs and checks which are refused, how they convert and how unit
// letters and kelvin are handled. Make returns a variant, so a test has to pick out either the
// problem or the finished limits before it can go on. In then yields limits in another unit, and
// the conversion test chains it to go there and back.
TEST(TemperatureLimitsTest, AcceptsEitherOrBothWhenLowIsBelowHigh) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> low;
    std::optional<double> high;
    std::optional<LimitsProblem> problem;
  };
  // Low must be strictly below high, so 5.0 with 5.0 is refused like 8.0 with 2.0, while a missing
  // limit is not compared. The NaN and infinity rows expect NotFinite, not an ordering problem.
  const Case cases[] = {
      {2.0, 8.0, std::nullopt},
      {-25.0, -18.0, std::nullopt},
      {std::nullopt, 8.0, std::nullopt},
      {2.0, std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {8.0, 2.0, LimitsProblem::LowNotBelowHigh},
      {5.0, 5.0, LimitsProblem::LowNotBelowHigh},
      {kNaN, 8.0, LimitsProblem::NotFinite},
      {2.0, kInfinity, LimitsProblem::NotFinite},
      {-kInfinity, std::nullopt, LimitsProblem::NotFinite},
  };
  for (const Case& c : cases) {
    const auto made = TemperatureLimits::Make(c.low, c.high, TemperatureUnit::Celsius);
    // A missing limit shows as -999 in failure messages only.
    const std::string name =
        std::to_string(c.low.value_or(-999)) + " .. " + std::to_string(c.high.value_or(-999));
    if (c.problem) {
      // Stops the test here on the wrong alternative, since std::get would throw.
      ASSERT_TRUE(std::holds_alternative<LimitsProblem>(made)) << name;
      EXPECT_EQ(std::get<LimitsProblem>(made), *c.problem) << name;
    } else {
      ASSERT_TRUE(std::holds_alternative<TemperatureLimits>(made)) << name;
      const TemperatureLimits& limits = std::get<TemperatureLimits>(made);
      EXPECT_EQ(limits.Low(), c.low) << name;
      EXPECT_EQ(limits.High(), c.high) << name;
      // The optionals are tested for presence, not value, so a limit of 0.0 would count as set.
      EXPECT_EQ(limits.AnySet(), c.low || c.high) << name;
    }
  }
  EXPECT_FALSE(TemperatureLimits().AnySet());
}

TEST(TemperatureLimitsTest, ConvertBetweenCelsiusAndFahrenheitWithoutRoundingTails) {
  const auto pharmacy =
      std::get<TemperatureLimits>(TemperatureLimits::Make(2.0, 8.0, TemperatureUnit::Celsius));
  const TemperatureLimits in_fahrenheit = pharmacy.In(TemperatureUnit::Fahrenheit);
  // Compared exactly: 2 * 9 / 5 + 32 must give 35.6 with no stray last digits.
  EXPECT_EQ(in_fahrenheit.Low(), 35.6);
  EXPECT_EQ(in_fahrenheit.High(), 46.4);
  EXPECT_EQ(in_fahrenheit.Unit(), TemperatureUnit::Fahrenheit);
  EXPECT_EQ(in_fahrenheit.In(TemperatureUnit::Celsius), pharmacy);

  // -40 is the same in both scales, and the missing low limit must stay missing.
  const auto freezer = std::get<TemperatureLimits>(
      TemperatureLimits::Make(std::nullopt, -40.0, TemperatureUnit::Fahrenheit));
  EXPECT_EQ(freezer.In(TemperatureUnit::Celsius).High(), -40.0);
  EXPECT_FALSE(freezer.In(TemperatureUnit::Celsius).Low().has_value());
}

TEST(TemperatureLimitsTest, UnitLettersAndKelvin) {
  EXPECT_EQ(UnitFromLetter("C"), TemperatureUnit::Celsius);
  EXPECT_EQ(UnitFromLetter("F"), TemperatureUnit::Fahrenheit);
  for (const char* other : {"", "c", "K", "CC"}) EXPECT_FALSE(UnitFromLetter(other)) << other;
  EXPECT_DOUBLE_EQ(ToKelvin(-40.0, TemperatureUnit::Celsius), 233.15);
  EXPECT_DOUBLE_EQ(ToKelvin(-40.0, TemperatureUnit::Fahrenheit), 233.15);
  EXPECT_DOUBLE_EQ(FromKelvin(373.15, TemperatureUnit::Fahrenheit), 212.0);
  EXPECT_DOUBLE_EQ(FromKelvin(373.15, TemperatureUnit::Celsius), 100.0);
}

}  // namespace
}  // namespace tempovik
