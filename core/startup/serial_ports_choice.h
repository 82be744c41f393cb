// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/port_driver.h"
#include "core/ports/serial_port_list.h"
#include "core/startup/port_choice.h"
#include "core/startup/startup.h"

namespace tempovik {

// One device a row offers.
struct PortDeviceItem {
  std::string path;   // what the settings keep when it is chosen
  std::string label;  // what the list shows

  bool operator==(const PortDeviceItem&) const = default;
};

// The row of one of COM1 to COM4.
struct PortDeviceRow {
  TComPortNumber port;
  std::string title;  // "COM1"; "COM2 (selected)" for the port the window uses
  std::vector<PortDeviceItem> items;
  std::size_t current;  // the item of the port's device path

  bool operator==(const PortDeviceRow&) const = default;
};

// What the serial-ports dialog shows and what a choice there changes. Each of the four
// rows offers the devices the system lists (USB adapters first) and every path the
// settings name that the system does not list (a pseudo-terminal, an adapter that is
// unplugged), so that each row can take any of them; the operator may also type a path.
// A choice points the port at the device at once; the settings keep it at close. When the
// port is the one the window uses, it reconnects on the new device.
class SerialPortsChoice {
 public:
  SerialPortsChoice(Startup& startup, PortChoice& port_choice, PortDriver& driver,
                    SerialPortLister list_ports);

  // Asks the system for its devices again; the rows show them from then on.
  void Relist();
  std::vector<PortDeviceRow> Rows() const;

  // The operator chose `text` for `port`: an item's label, or a path typed in. Returns why
  // nothing changed when the text names no device path; nothing when it was taken, or
  // named the device the port has already.
  std::optional<std::string> Choose(TComPortNumber port, std::string_view text);

 private:
  std::vector<PortDeviceItem> Items(const std::string& own_path) const;

  Startup& startup_;
  PortChoice& port_choice_;
  PortDriver& driver_;
  SerialPortLister list_ports_;
  std::vector<SerialPortEntry> listed_;
};

}  // namespace tempovik
