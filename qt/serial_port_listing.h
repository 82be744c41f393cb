// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "core/ports/serial_port_list.h"
#include "core/startup/startup.h"

namespace tempovik {

// The serial devices the system lists (QSerialPortInfo), each with its names under
// /dev/serial/by-id.
std::vector<SerialPortEntry> ListSerialPorts();

// The device each of COM1 to COM4 leads to once links are followed, "" when it leads to no
// existing file.
PortDevicePaths ResolveDevices(const PortDevicePaths& paths);

}  // namespace tempovik
