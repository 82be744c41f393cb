// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/warnings/warning_settings.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace tempovik {
namespace {

// The settings file cannot list its keys: the hook's arguments are numbered from 1 and end
// at the first one absent, up to this many.
constexpr int kMaxHookArguments = 32;

// The whole text has to be the number, because from_chars skips no leading blanks and `stop` must
// reach the end. "80" passes for 1 to 100, while "80 %", " 80" and an empty text give nothing.
// Both bounds are themselves allowed.
template <typename Number>
std::optional<Number> NumberIn(std::string_view text, Number low, Number high) {
  Number value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

template <typename Number>
Number ReadNumber(SettingsFile& settings, std::string_view key, Number default_value, Number low,
                  Number high) {
  // An absent key comes back as empty text, which NumberIn refuses, so it takes the same path to
  // the default as 150 for a percentage. The string viewed here lives until the return statement
  // is done.
  return NumberIn(settings.ReadString(kWarningsSection, key, ""), low, high)
      .value_or(default_value);
}

// %g keeps six significant digits and drops trailing zeros: 80.0 becomes "80" and 1e6 becomes
// "1e+06", a form from_chars reads back.
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string HookArgumentKey(int number) { return "HookArgument" + std::to_string(number); }

}  // namespace

WarningSettings ReadWarningSettings(SettingsFile& settings) {
  const WarningThresholds defaults;
  WarningSettings read;
  WarningThresholds& limits = read.thresholds;
  limits.memory_filling_percent =
      ReadNumber(settings, "MemoryFilling", defaults.memory_filling_percent, 1.0, 100.0);
  limits.memory_nearly_full_percent =
      ReadNumber(settings, "MemoryNearlyFull", defaults.memory_nearly_full_percent, 1.0, 100.0);
  // The type is spelled out because the plain 1 is an int and deduction would clash with
  // std::int64_t. The upper bound is 366 days.
  limits.clock_offset_seconds = ReadNumber<std::int64_t>(
      settings, "ClockOffsetSeconds", defaults.clock_offset_seconds, 1, std::int64_t{366} * 86400);
  limits.clock_drift_ppm =
      ReadNumber(settings, "ClockDriftPpm", defaults.clock_drift_ppm, 0.001, 1e6);
  read.hook.program = settings.ReadString(kWarningsSection, "Hook", "");
  for (int number = 1; number <= kMaxHookArguments; ++number) {
    std::string argument = settings.ReadString(kWarningsSection, HookArgumentKey(number), "");
    // A gap ends the list: with keys 1, 2 and 4 set, two arguments are read.
    if (argument.empty()) break;
    read.hook.arguments.push_back(std::move(argument));
  }
  return read;
}

void WriteWarningSettings(SettingsFile& settings, const WarningSettings& warnings) {
  const WarningThresholds& limits = warnings.thresholds;
  settings.WriteString(kWarningsSection, "MemoryFilling",
                       NumberText(limits.memory_filling_percent));
  settings.WriteString(kWarningsSection, "MemoryNearlyFull",
                       NumberText(limits.memory_nearly_full_percent));
  settings.WriteString(kWarningsSection, "ClockOffsetSeconds",
                       std::to_string(limits.clock_offset_seconds));
  settings.WriteString(kWarningsSection, "ClockDriftPpm", NumberText(limits.clock_drift_ppm));
  settings.WriteString(kWarningsSection, "Hook", warnings.hook.program);
  int number = 1;
  // `number` ends one past the last key written. Two arguments leave 3, so HookArgument3 is
  // emptied and hides older keys after it; a full 32 leave 33, where reading stops anyway.
  for (const std::string& argument : warnings.hook.arguments) {
    if (number > kMaxHookArguments) break;
    settings.WriteString(kWarningsSection, HookArgumentKey(number++), argument);
  }
  // An argument list that got shorter ends at the first empty key.
  if (number <= kMaxHookArguments)
    settings.WriteString(kWarningsSection, HookArgumentKey(number), "");
}

}  // namespace tempovik
