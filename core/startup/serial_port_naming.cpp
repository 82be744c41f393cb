// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/serial_port_naming.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tempovik {
namespace {

// Derives the names under which a serial device is stored, shown and found again from one entry of
// the port list. The first by-id name is preferred for storing, and a lookup accepts the device or
// any of its by-id names, so a path saved in either form finds the same entry. A vendor id is what
// marks an entry as a USB adapter.
std::string UsbIds(const SerialPortEntry& port) {
  if (!port.vendor_id || !port.product_id) return {};
  // Four hex digits, a colon, four more and the closing NUL make ten, as in "0403:6001".
  std::array<char, 10> ids{};
  std::snprintf(ids.data(), ids.size(), "%04x:%04x", static_cast<unsigned>(*port.vendor_id),
                static_cast<unsigned>(*port.product_id));
  return ids.data();
}

bool IsUsb(const SerialPortEntry& port) { return port.vendor_id.has_value(); }

}  // namespace

std::string StablePath(const SerialPortEntry& port) {
  return port.by_id.empty() ? port.device : port.by_id.front();
}

std::string DeviceLabel(std::string_view path, const SerialPortEntry& port) {
  std::string serial_number;
  if (!port.serial_number.empty())
    serial_number.append("serial number ").append(port.serial_number);
  const std::string device = path == port.device ? std::string() : port.device;

  std::string facts;
  for (const std::string& fact :
       {port.description, port.maker, UsbIds(port), serial_number, device}) {
    if (fact.empty()) continue;
    if (!facts.empty()) facts += ", ";
    facts += fact;
  }
  std::string label(path);
  if (!facts.empty()) label.append(" (").append(facts).append(")");
  return label;
}

// The result points into `ports`, so it holds only until that vector is changed or destroyed.
const SerialPortEntry* FindNamedDevice(const std::vector<SerialPortEntry>& ports,
                                       std::string_view path) {
  for (const SerialPortEntry& port : ports) {
    if (port.device == path ||
        std::find(port.by_id.begin(), port.by_id.end(), path) != port.by_id.end()) {
      return &port;
    }
  }
  return nullptr;
}

// Returns a copy, which outlives the list.
std::optional<SerialPortEntry> SoleUsbAdapter(const std::vector<SerialPortEntry>& ports) {
  if (std::count_if(ports.begin(), ports.end(), IsUsb) != 1) return std::nullopt;
  return *std::find_if(ports.begin(), ports.end(), IsUsb);
}

}  // namespace tempovik
