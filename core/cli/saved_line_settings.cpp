// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/saved_line_settings.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace tempovik {
namespace {

constexpr std::string_view kConfigurationSection = "Configuration";
constexpr std::string_view kPortsSection = "Ports";
constexpr std::array<std::string_view, 4> kPortNames = {"COM1", "COM2", "COM3", "COM4"};
constexpr std::array<TComPortNumber, 4> kPortNumbers = {
    TComPortNumber::pnCOM1, TComPortNumber::pnCOM2, TComPortNumber::pnCOM3, TComPortNumber::pnCOM4};

}  // namespace

SavedLineSettings ReadSavedLineSettings(SettingsFile& settings) {
  SavedLineSettings saved;
  const std::string port = settings.ReadString(kConfigurationSection, "Port", "COM2");
  for (std::size_t i = 0; i < kPortNames.size(); ++i) {
    if (port == kPortNames[i]) saved.port = kPortNumbers[i];
    const std::string device = settings.ReadString(kPortsSection, kPortNames[i], saved.devices[i]);
    // An empty path names no device at all.
    if (!device.empty()) saved.devices[i] = device;
  }
  if (settings.ReadString(kConfigurationSection, "Bits", "2") == "1") {
    saved.stop_bits = TComPortStopBits::sb1BITS;
  }
  if (settings.ReadString(kConfigurationSection, "Datemode", "DDMM") == "MMDD") {
    saved.date_order = DateOrder::MMDD;
  }
  return saved;
}

}  // namespace tempovik
