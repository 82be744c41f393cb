// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/serial_port_list.h"

namespace tempovik {

// The path the settings keep for `port`: its first /dev/serial/by-id name, which stays the
// same whichever socket the adapter is plugged into and whatever order adapters are found
// in; the device itself when it has none (no udev, or not a USB adapter).
std::string StablePath(const SerialPortEntry& port);

// How a list of devices names `port` under `path` (one of its names): the path first, then
// the description, the maker, USB VID:PID, the serial number and, when the path is another
// name, the device itself, leaving out what is empty. "/dev/serial/by-id/usb-FTDI_…-port0
// (FT232R USB UART, FTDI, 0403:6001, serial number A50285BI, /dev/ttyUSB0)".
std::string DeviceLabel(std::string_view path, const SerialPortEntry& port);

// The listed device that `path` names (its device or one of its by-id names), if any.
const SerialPortEntry* FindNamedDevice(const std::vector<SerialPortEntry>& ports,
                                       std::string_view path);

// The one USB serial adapter among `ports`: none when there is none, or more than one to
// choose from.
std::optional<SerialPortEntry> SoleUsbAdapter(const std::vector<SerialPortEntry>& ports);

}  // namespace tempovik
