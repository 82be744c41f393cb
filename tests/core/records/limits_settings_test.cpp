// SPDX-License-Identifier: GPL-3.0-or-later
// Each logger's limits kept in the settings file's [Limits] section.
#include "core/records/limits_settings.h"

#include <gtest/gtest.h>

#include <variant>

#include "tests/support/recording_fakes.h"

namespace tempovik::testing {
namespace {

// Stores each logger's limits as "low;high;unit" in a settings map and reads them back, and also
// reads the activation energy with its default. SaveLimits and LoadLimits share nothing but that
// text. Text that does not read counts as no limits and raises no error. The Limits helper throws
// if Make refuses the pair, so its arguments must form valid limits.
TemperatureLimits Limits(std::optional<double> low, std::optional<double> high,
                         TemperatureUnit unit = TemperatureUnit::Celsius) {
  return std::get<TemperatureLimits>(TemperatureLimits::Make(low, high, unit));
}

TEST(LimitsSettingsTest, SavedLimitsReadBackPerLoggerBesideTheOtherSections) {
  MemorySettingsFile settings;
  settings.values["Configuration/Port"] = "COM2";
  const TemperatureLimits fridge = Limits(2.0, 8.0);
  // Only the upper limit is set. The empty place keeps its separator, giving ";-18.4;F", so a
  // reader can still tell low from high.
  const TemperatureLimits freezer = Limits(std::nullopt, -18.4, TemperatureUnit::Fahrenheit);

  ASSERT_TRUE(SaveLimits(settings, "417", fridge));
  ASSERT_TRUE(SaveLimits(settings, "5120", freezer));
  EXPECT_EQ(settings.values["Limits/417"], "2;8;C");
  EXPECT_EQ(settings.values["Limits/5120"], ";-18.4;F");
  EXPECT_EQ(settings.values["Configuration/Port"], "COM2");
  EXPECT_EQ(LoadLimits(settings, "417"), fridge);
  EXPECT_EQ(LoadLimits(settings, "5120"), freezer);
  EXPECT_EQ(LoadLimits(settings, "99"), TemperatureLimits());

  // Limits with neither set forget the logger's.
  ASSERT_TRUE(SaveLimits(settings, "417", TemperatureLimits()));
  EXPECT_FALSE(LoadLimits(settings, "417").AnySet());
}

TEST(LimitsSettingsTest, AFileThatCannotBeWrittenIsReportedAndKeepsItsLimits) {
  MemorySettingsFile settings;
  ASSERT_TRUE(SaveLimits(settings, "417", Limits(2.0, 8.0)));
  // Set after the first save, so there is a stored value that the failed write could damage.
  settings.write_failure =
      SettingsWriteFailure{"/home/op/.config/tempovik/KVT.INI", "Permission denied", ""};
  EXPECT_FALSE(SaveLimits(settings, "417", Limits(0.0, 4.0)));
  EXPECT_EQ(LoadLimits(settings, "417"), Limits(2.0, 8.0));
}

TEST(LimitsSettingsTest, ValuesThatDoNotReadAsLimitsGiveNone) {
  // The format is strict. The pair 8 and 2 is refused because low lies above high, a decimal comma
  // is not read, and a blank in front or a separator at the end spoils the whole value. No part is
  // kept: "2,5;8;C" does not give an upper limit of 8.
  for (const char* value : {"", "2;8", "2;8;K", "x;8;C", "8;2;C", "2,5;8;C", "nan;8;C", "1e999;;C",
                            "2;8;C;", " 2;8;C"}) {
    MemorySettingsFile settings;
    settings.values["Limits/417"] = value;
    EXPECT_EQ(LoadLimits(settings, "417"), TemperatureLimits()) << value;
  }
}

TEST(LimitsSettingsTest, SerialNumbersBecomeKeysOfLettersDigitsAndHexEscapes) {
  EXPECT_EQ(LimitsKey("417"), "417");
  EXPECT_EQ(LimitsKey("A7b"), "A7b");
  // A slash would open a subsection; '=' and ';' would end the key or the value.
  EXPECT_EQ(LimitsKey("4/1=7;_\xB0"), "4_2F1_3D7_3B_5F_B0");
  // The underscore starts an escape and so must be escaped itself: "4_2F" becomes "4_5F2F", while
  // "4/" becomes "4_2F". Without that, two loggers would share one entry.
  EXPECT_NE(LimitsKey("4_2F"), LimitsKey("4/"));
}

TEST(LimitsSettingsTest, ActivationEnergyIsReadOrDefaults) {
  MemorySettingsFile settings;
  EXPECT_EQ(LoadActivationEnergy(settings), 83.144);
  settings.values["Statistics/ActivationEnergy"] = "100.5";
  EXPECT_EQ(LoadActivationEnergy(settings), 100.5);
  // Zero, negative values and text that is no plain number give the default. The loop starts after
  // 100.5 was read, so it also shows that no earlier value is kept.
  for (const char* refused : {"0", "-83", "abc", "83,1"}) {
    settings.values["Statistics/ActivationEnergy"] = refused;
    EXPECT_EQ(LoadActivationEnergy(settings), 83.144) << refused;
  }
}

}  // namespace
}  // namespace tempovik::testing
