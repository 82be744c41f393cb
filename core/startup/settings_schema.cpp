// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/settings_schema.h"

namespace tempovik {
namespace {

// Maps the program's saved settings to and from text in two sections of the settings file. Reading
// passes a default for each key and turns the text into typed values; writing puts out the same
// keys with the spellings that reading recognises, so the two functions must change together. Port
// names serve both as the value of the chosen port and as the keys of the device paths. The arrays
// of names and default devices share one order, that of PortIndex.
constexpr std::string_view kConfigurationSection = "Configuration";
constexpr std::string_view kPortsSection = "Ports";

constexpr std::string_view kPortKey = "Port";
constexpr std::string_view kDirectoryKey = "Directory";
constexpr std::string_view kDateModeKey = "Datemode";
constexpr std::string_view kBitsKey = "Bits";
constexpr std::string_view kFastReadoutKey = "FastReadout";

// The keys of the section "Ports" are the ports' names.
constexpr std::array<std::string_view, 4> kPortNames = {"COM1", "COM2", "COM3", "COM4"};
constexpr std::array<std::string_view, 4> kDefaultPortDevices = {"/dev/ttyS0", "/dev/ttyS1",
                                                                 "/dev/ttyS2", "/dev/ttyS3"};

constexpr TComPortNumber kDefaultPort = TComPortNumber::pnCOM2;
constexpr std::string_view kDefaultDateMode = "DDMM";
constexpr std::string_view kDefaultBits = "2";
// Off until the option has been timed against real loggers.
constexpr std::string_view kDefaultFastReadout = "0";

}  // namespace

// TComPortNumber counts the ports from 0 in the order of `kComPorts`.
std::size_t PortIndex(TComPortNumber port) { return static_cast<std::size_t>(port); }

// The index is not checked, so `port` must be one of the four in `kComPorts`.
std::string_view PortName(TComPortNumber port) { return kPortNames[PortIndex(port)]; }

// The match is exact: "COM2" gives a port, while "com2" or "COM5" gives nothing.
std::optional<TComPortNumber> PortNamed(std::string_view text) {
  for (const TComPortNumber port : kComPorts) {
    if (text == PortName(port)) return port;
  }
  return std::nullopt;
}

PortDevicePaths DefaultPortDevices() {
  PortDevicePaths devices;
  for (std::size_t i = 0; i < devices.size(); ++i) devices[i] = kDefaultPortDevices[i];
  return devices;
}

SavedSettings ReadSavedSettings(SettingsFile& settings) {
  const auto read = [&settings](std::string_view key, std::string_view default_value) {
    return settings.ReadString(kConfigurationSection, key, default_value);
  };
  SavedSettings saved;
  // The default is passed as text and parsed like a stored value. Text that names no port leaves
  // this empty instead of falling back to COM2, so a reader can tell the two apart.
  saved.port = PortNamed(read(kPortKey, PortName(kDefaultPort)));
  saved.date_mode =
      read(kDateModeKey, kDefaultDateMode) == "MMDD" ? DateOrder::MMDD : DateOrder::DDMM;
  saved.directory = read(kDirectoryKey, "");
  // Only the exact text "1" selects one stop bit; any other text, such as "3", counts as two. The
  // date order and fast readout treat unknown text the same way, falling to DDMM and off.
  saved.stop_bits =
      read(kBitsKey, kDefaultBits) == "1" ? StopBitsSetting::One : StopBitsSetting::Two;
  saved.fast_readout = read(kFastReadoutKey, kDefaultFastReadout) == "1";
  for (const TComPortNumber port : kComPorts) {
    // A reference, so the path already in `saved` serves as the default and is overwritten in
    // place.
    std::string& device = saved.port_devices[PortIndex(port)];
    const std::string path = settings.ReadString(kPortsSection, PortName(port), device);
    // An empty entry keeps the path already there, so a blank line in the file does not leave a
    // port without a device.
    if (!path.empty()) device = path;
  }
  return saved;
}

void WriteSavedSettings(SettingsFile& settings, const SavedSettings& saved) {
  const auto write = [&settings](std::string_view key, std::string_view value) {
    settings.WriteString(kConfigurationSection, key, value);
  };
  // A port that was not recognised on reading is written as COM2, which replaces the unknown text
  // in the file.
  write(kPortKey, PortName(saved.port.value_or(kDefaultPort)));
  write(kDirectoryKey, saved.directory);
  write(kDateModeKey, saved.date_mode == DateOrder::MMDD ? "MMDD" : "DDMM");
  write(kBitsKey, saved.stop_bits == StopBitsSetting::One ? "1" : "2");
  write(kFastReadoutKey, saved.fast_readout ? "1" : "0");
  for (const TComPortNumber port : kComPorts) {
    settings.WriteString(kPortsSection, PortName(port), saved.port_devices[PortIndex(port)]);
  }
}

}  // namespace tempovik
