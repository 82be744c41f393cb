// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tempovik {

// A serial device as the system lists it. Texts are UTF-8.
struct SerialPortEntry {
  std::string device;              // "/dev/ttyUSB0"
  std::vector<std::string> by_id;  // the names under /dev/serial/by-id that lead to it
  std::string description;
  std::string maker;
  std::optional<std::uint16_t> vendor_id;  // USB devices only
  std::optional<std::uint16_t> product_id;
  std::string serial_number;

  bool operator==(const SerialPortEntry&) const = default;
};

// The serial devices present now, as the system lists them. Pseudo-terminals are not among
// them.
using SerialPortLister = std::function<std::vector<SerialPortEntry>()>;

}  // namespace tempovik
