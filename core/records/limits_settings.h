// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/ports/settings_file.h"
#include "core/records/temperature_limits.h"

namespace tempovik {

// Each logger's low and high limits, kept in the settings file's section [Limits] under the
// logger's serial number, as the low limit, the high limit and the unit letter; a limit not
// set is left out:
//
//   [Limits]
//   417=2;8;C
//   5120=;46.4;F
//
// Kept on this computer: they are the operator's choice for the goods a logger watches.
inline constexpr std::string_view kLimitsSection = "Limits";

// The key of a serial number: its letters and digits as they are, every other byte as "_"
// and two hex digits, so that no byte of the logger changes what the settings file reads.
std::string LimitsKey(std::string_view serial_number);

// The limits kept for the logger; none when the file holds none or a value that does not
// read as limits.
TemperatureLimits LoadLimits(SettingsFile& settings, std::string_view serial_number);

// Keeps `limits` for the logger and writes the settings file at once; false when the file
// could not be written. Limits with neither set forget the logger's.
bool SaveLimits(SettingsFile& settings, std::string_view serial_number,
                const TemperatureLimits& limits);

// The activation energy of the mean kinetic temperature in kJ/mol, from the key
// ActivationEnergy of the section [Statistics]; the default when it is absent or not a
// positive number.
double LoadActivationEnergy(SettingsFile& settings);

}  // namespace tempovik
