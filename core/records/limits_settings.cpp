// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/limits_settings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <variant>

#include "core/records/statistics.h"

namespace tempovik {
namespace {

// Stores each logger's limits as one text value, two numbers and a unit letter parted by this
// character, and reads them back. LoadLimits and SaveLimits both go through LimitsKey, so they
// meet at the same key. Reading is all or nothing: if one field fails, no limit is returned.
// LoadActivationEnergy uses the same strict number parsing, with a default to fall back on.
constexpr char kSeparator = ';';

// A whole text as a finite number, written as C writes it whatever the desktop's locale.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end is compared to reject "8x";
  // it also accepts "inf" and "nan", which isfinite turns away.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The limit's field, empty for none; parsed as nullopt inside an optional when it is not a
// number.
std::optional<std::optional<double>> ParseLimit(std::string_view field) {
  // The outer optional has to hold a value here: a plain nullopt means failure and would reject
  // ";46.4;F", where only the high limit is set.
  if (field.empty()) return std::optional<double>();
  const std::optional<double> value = ParseNumber(field);
  if (!value) return std::nullopt;
  return value;
}

void AppendNumber(std::string& out, std::optional<double> value) {
  if (!value) return;
  std::array<char, 32> text{};
  // Without a precision, to_chars writes the shortest text that reads back as the same double.
  // That takes at most 24 characters, so 32 are enough and the error code is not looked at.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), *value);
  out.append(text.data(), result.ptr);
}

}  // namespace

std::string LimitsKey(std::string_view serial_number) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string key;
  for (const char c : serial_number) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      key.push_back(c);
    } else {
      // Where char is signed, a byte from 0x80 up would be negative and index outside kHex. "-"
      // becomes "_2D", and "_" itself "_5F", so two serial numbers never share a key.
      const auto byte = static_cast<unsigned char>(c);
      key.push_back('_');
      key.push_back(kHex[byte >> 4U]);
      key.push_back(kHex[byte & 0xFU]);
    }
  }
  return key;
}

TemperatureLimits LoadLimits(SettingsFile& settings, std::string_view serial_number) {
  const std::string value = settings.ReadString(kLimitsSection, LimitsKey(serial_number), "");
  const std::size_t first = value.find(kSeparator);
  // Without the test, npos + 1 would wrap to 0 and the search would start over.
  const std::size_t second =
      first == std::string::npos ? std::string::npos : value.find(kSeparator, first + 1);
  if (second == std::string::npos) return {};
  const std::string_view text = value;
  const auto low = ParseLimit(text.substr(0, first));
  // In "2;8;C" the separators are at 1 and 3, so this takes one character from position 2, "8".
  const auto high = ParseLimit(text.substr(first + 1, second - first - 1));
  const std::optional<TemperatureUnit> unit = UnitFromLetter(text.substr(second + 1));
  if (!low || !high || !unit) return {};
  // Make can refuse the pair, and then the result holds something other than limits and none are
  // returned.
  const auto made = TemperatureLimits::Make(*low, *high, *unit);
  if (const auto* limits = std::get_if<TemperatureLimits>(&made)) return *limits;
  return {};
}

bool SaveLimits(SettingsFile& settings, std::string_view serial_number,
                const TemperatureLimits& limits) {
  std::string value;
  // With neither limit set the value stays empty, which LoadLimits reads as no limits.
  if (limits.AnySet()) {
    AppendNumber(value, limits.Low());
    value.push_back(kSeparator);
    AppendNumber(value, limits.High());
    value.push_back(kSeparator);
    value.push_back(limits.Unit() == TemperatureUnit::Celsius ? 'C' : 'F');
  }
  settings.WriteString(kLimitsSection, LimitsKey(serial_number), value);
  // Commit's result tests true on failure, hence the negation.
  return !settings.Commit();
}

double LoadActivationEnergy(SettingsFile& settings) {
  const std::optional<double> energy =
      ParseNumber(settings.ReadString("Statistics", "ActivationEnergy", ""));
  // Zero and negative numbers parse but are replaced by the default, like text that is not a
  // number.
  return energy && *energy > 0 ? *energy : kDefaultActivationEnergyKjPerMol;
}

}  // namespace tempovik
