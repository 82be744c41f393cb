// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "core/ports/serial_port_list.h"
#include "core/startup/settings_schema.h"

namespace tempovik {

// The listing of `ports` on standard output: a header line, then one line a device with
// the fields device, by-id name, description, maker, USB VID:PID, serial number and the
// settings' ports that lead to it, separated by TAB, "-" for an empty field.
// `configured` holds, for COM1 to COM4, the device each settings path leads to once links
// are followed, or "" when it leads nowhere. A configured device the system does not list
// as a serial port (a pseudo-terminal, say) gets a line of its own after the others.
std::vector<std::string> SerialPortTable(std::vector<SerialPortEntry> ports,
                                         const PortDevicePaths& configured);

}  // namespace tempovik
