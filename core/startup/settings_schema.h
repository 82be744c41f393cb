// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/record_reply.h"
#include "core/ports/port_driver.h"
#include "core/ports/settings_file.h"

namespace tempovik {

// The settings file's name, in the user's configuration folder.
inline constexpr std::string_view kSettingsFileName = "KVT.INI";

enum class StopBitsSetting { One, Two };

// The four ports the window offers, in the order of their buttons.
inline constexpr std::array<TComPortNumber, 4> kComPorts = {
    TComPortNumber::pnCOM1, TComPortNumber::pnCOM2, TComPortNumber::pnCOM3, TComPortNumber::pnCOM4};

// Device paths of the ports "COM1" to "COM4", indexed by `PortIndex`.
using PortDevicePaths = std::array<std::string, 4>;

// The position of `port` in `kComPorts` and in `PortDevicePaths`.
std::size_t PortIndex(TComPortNumber port);
// "COM1" to "COM4".
std::string_view PortName(TComPortNumber port);
// The port named exactly "COM1" to "COM4", letter case included; nothing for any other text.
std::optional<TComPortNumber> PortNamed(std::string_view text);
// /dev/ttyS0 to /dev/ttyS3: the computer's own serial ports, until the settings say otherwise.
PortDevicePaths DefaultPortDevices();

// The settings kept between runs. Texts read exactly as written; a value the program gives
// no meaning to reads as the key's default.
struct SavedSettings {
  // From "Port"; nothing when it names none of "COM1" to "COM4", as the window then keeps
  // the port it starts with.
  std::optional<TComPortNumber> port = TComPortNumber::pnCOM2;
  // From "Directory"; empty when none is named, and the program's default applies.
  std::string directory;
  DateOrder date_mode = DateOrder::DDMM;
  StopBitsSetting stop_bits = StopBitsSetting::Two;
  bool fast_readout = false;
  // From the section "Ports"; an empty path names no device, and the default stays.
  PortDevicePaths port_devices = DefaultPortDevices();
};

// Reads every saved setting from the file as last opened; writes nothing.
SavedSettings ReadSavedSettings(SettingsFile& settings);
// Writes every setting, in the order the file has always had them; the file takes them at
// its commit. A port of nothing is written as the default port.
void WriteSavedSettings(SettingsFile& settings, const SavedSettings& saved);

}  // namespace tempovik
