// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/serial_port_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "core/cli/console_text.h"

namespace tempovik {
namespace {

// Lists the serial ports as TAB-separated lines, after adding the configured devices that the
// system did not report. Text fields pass through here to be made printable, and an empty one
// becomes "-" so that no column is blank.
std::string Field(std::string_view text) {
  const std::string printable = PrintableText(text);
  return printable.empty() ? "-" : printable;
}

// Both numbers are needed, or the field is "-". Hexadecimal 403 and 6001 give "0403:6001", nine
// characters and the ending zero in the ten bytes.
std::string UsbIds(const SerialPortEntry& port) {
  if (!port.vendor_id || !port.product_id) return "-";
  std::array<char, 10> ids{};
  std::snprintf(ids.data(), ids.size(), "%04x:%04x", static_cast<unsigned>(*port.vendor_id),
                static_cast<unsigned>(*port.product_id));
  return ids.data();
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += ',';
    joined += name;
  }
  return joined;
}

}  // namespace

std::vector<std::string> SerialPortTable(std::vector<SerialPortEntry> ports,
                                         const PortDevicePaths& configured) {
  // The search covers the lines added by earlier rounds too, so a device configured for two ports
  // is added once.
  for (const std::string& device : configured) {
    const bool listed = std::any_of(ports.begin(), ports.end(), [&](const SerialPortEntry& port) {
      return port.device == device;
    });
    if (device.empty() || listed) continue;
    SerialPortEntry unlisted;
    unlisted.device = device;
    ports.push_back(std::move(unlisted));
  }

  std::vector<std::string> table = {
      "device\tby-id\tdescription\tmaker\tusb\tserial-number\tsettings"};
  for (const SerialPortEntry& port : ports) {
    std::vector<std::string> settings_ports;
    for (const TComPortNumber com_port : kComPorts) {
      // Several settings can lead to one device; their port names then share the field, separated
      // by commas.
      if (configured[PortIndex(com_port)] == port.device) {
        settings_ports.emplace_back(PortName(com_port));
      }
    }
    table.push_back(Field(port.device) + '\t' + Field(Joined(port.by_id)) + '\t' +
                    Field(port.description) + '\t' + Field(port.maker) + '\t' + UsbIds(port) +
                    '\t' + Field(port.serial_number) + '\t' + Field(Joined(settings_ports)));
  }
  return table;
}

}  // namespace tempovik
