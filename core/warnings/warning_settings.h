// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ports/settings_file.h"

namespace tempovik {

// When a read-out warns, and what runs when it does, kept in the settings file:
//
//   [Warnings]
//   MemoryFilling=80
//   MemoryNearlyFull=95
//   ClockOffsetSeconds=120
//   ClockDriftPpm=50
//   Hook=/usr/local/bin/mail-warning
//   HookArgument1=lab@example.org
//
// A value that is missing or no number in range reads as its default. The hook is run
// directly, never through a shell, with the warning in its environment.
inline constexpr std::string_view kWarningsSection = "Warnings";

struct WarningThresholds {
  double memory_filling_percent = 80.0;
  double memory_nearly_full_percent = 95.0;
  std::int64_t clock_offset_seconds = std::int64_t{2} * 60;
  double clock_drift_ppm = 50.0;

  friend bool operator==(const WarningThresholds&, const WarningThresholds&) = default;
};

struct WarningHook {
  std::string program;  // empty: no hook
  std::vector<std::string> arguments;

  friend bool operator==(const WarningHook&, const WarningHook&) = default;
};

struct WarningSettings {
  WarningThresholds thresholds;
  WarningHook hook;

  friend bool operator==(const WarningSettings&, const WarningSettings&) = default;
};

WarningSettings ReadWarningSettings(SettingsFile& settings);
// Takes effect at the file's Commit.
void WriteWarningSettings(SettingsFile& settings, const WarningSettings& warnings);

}  // namespace tempovik
