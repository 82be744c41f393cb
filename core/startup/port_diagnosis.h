// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tempovik {

// A process that has a device open.
struct DeviceHolder {
  std::int64_t pid = 0;
  std::string name;  // its command name, as `ps` shows it: "ModemManager", "tempovik"
};

// The sentences an open failure's detail gives when the device is busy: who holds it, as
// far as the system lets this user see (other users' descriptors are hidden), and what to
// do about it. `modem_manager_running` tells whether ModemManager runs at all: it probes
// each newly plugged adapter for a modem for a few seconds, as root.
std::string BusyDeviceAdvice(const std::vector<DeviceHolder>& holders, bool modem_manager_running);

// The sentences an open failure's detail gives when `path` does not exist: when it names a
// USB serial adapter and brltty is installed, that brltty is known to claim such adapters
// (it takes them for braille displays, and their device vanishes right after it appears).
// Empty otherwise.
std::string MissingDeviceAdvice(std::string_view path, bool brltty_installed);

}  // namespace tempovik
