// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/cli/udev_rule.h"
#include "core/startup/port_diagnosis.h"

namespace tempovik {

// What the system shows about a serial device: why it did not open, and which adapter it
// is. These read /proc, /sys and the file system only; none needs Qt.

// The processes that have the device at `path` open (links followed), found through their
// descriptors in /proc/<pid>/fd. Linux shows those of the user's own processes only (all
// of them to root), so a system service's hold is not found here.
std::vector<DeviceHolder> FindDeviceHolders(const std::string& path);

// Whether a process with the command name `name` runs; /proc/<pid>/comm is readable for
// every process.
bool IsProcessRunning(std::string_view name);

// Whether brltty is installed under `root`: its program or its udev rules, which claim USB
// serial adapters.
bool IsBrlttyInstalled(const std::filesystem::path& root = "/");

// What a udev rule can match the device at `path` (links followed) by: the USB device it
// belongs to, found as udev finds it, from /sys/dev/char/<major>:<minor> under `root` up
// through its parents, with its VID:PID and its serial number byte for byte as ATTRS{}
// match them. Read here rather than taken from QSerialPortInfo, which may give udev's
// cleaned-up ID_SERIAL_SHORT, a text that ATTRS{serial} would not match.
UdevRuleDevice UdevRuleDeviceAt(const std::string& path, const std::filesystem::path& root = "/");

}  // namespace tempovik
