// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/serial_ports_choice.h"

#include <algorithm>
#include <utility>

#include "core/startup/serial_port_naming.h"

namespace tempovik {
namespace {

// Builds the rows of devices offered for each COM port and applies what the operator picks or
// types. Relist takes a sorted snapshot of the system's devices; Rows and Choose both build their
// items from that snapshot and the paths in the startup settings, so a label shown in a row is
// found again when it is chosen. A changed path goes to the startup object first, and only the
// port in use is reopened. Before the first Relist only paths from the settings are offered.
constexpr std::string_view kUnlistedNote = " (in the settings; not listed as a serial device)";

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // The second search cannot fail, as a character that is not space was found above. For "
  // /dev/ttyS0\n" first is 1 and last is 10, which gives a length of 10.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// USB adapters, the ones a logger is usually on, before the computer's own ports.
bool ListedBefore(const SerialPortEntry& a, const SerialPortEntry& b) {
  // When just one of the two is a USB adapter, it goes first, whatever the device names are; names
  // decide only within the same kind.
  if (a.vendor_id.has_value() != b.vendor_id.has_value()) return a.vendor_id.has_value();
  return a.device < b.device;
}

}  // namespace

SerialPortsChoice::SerialPortsChoice(Startup& startup, PortChoice& port_choice, PortDriver& driver,
                                     SerialPortLister list_ports)
    : startup_(startup),
      port_choice_(port_choice),
      driver_(driver),
      list_ports_(std::move(list_ports)) {}

void SerialPortsChoice::Relist() {
  listed_ = list_ports_ ? list_ports_() : std::vector<SerialPortEntry>();
  std::stable_sort(listed_.begin(), listed_.end(), ListedBefore);
}

std::vector<PortDeviceItem> SerialPortsChoice::Items(const std::string& own_path) const {
  std::vector<PortDeviceItem> items;
  const auto add = [&items](std::string path, std::string label) {
    // The path identifies an item, and the first label added for it stays. Two ports set to the
    // same unlisted path therefore give one item.
    const bool known = std::any_of(items.begin(), items.end(),
                                   [&](const PortDeviceItem& item) { return item.path == path; });
    if (!known) items.push_back({std::move(path), std::move(label)});
  };
  for (const SerialPortEntry& port : listed_)
    add(StablePath(port), DeviceLabel(StablePath(port), port));
  // The paths of all ports are walked, not just this row's, so that a path set for one port can be
  // chosen for another.
  for (const std::string& path : startup_.PortDevices()) {
    if (const SerialPortEntry* device = FindNamedDevice(listed_, path)) {
      // Another name of a listed device is offered by its stable name, except in its own
      // row, which must offer exactly what the port has.
      if (path == own_path) add(path, DeviceLabel(path, *device));
    } else {
      add(path, path + std::string(kUnlistedNote));
    }
  }
  return items;
}

std::vector<PortDeviceRow> SerialPortsChoice::Rows() const {
  std::vector<PortDeviceRow> rows;
  for (const TComPortNumber port : kComPorts) {
    const std::string& own_path = startup_.PortDevices()[PortIndex(port)];
    PortDeviceRow row{
        .port = port, .title = std::string(PortName(port)), .items = Items(own_path), .current = 0};
    if (port == driver_.ComPort()) row.title += " (selected)";
    const auto own =
        std::find_if(row.items.begin(), row.items.end(),
                     [&](const PortDeviceItem& item) { return item.path == own_path; });
    // The search always succeeds: Items adds `own_path` as a listed device's stable name, as
    // another name of one, or as an unlisted path. The index is thus within the items, and a
    // change to Items must keep that so.
    row.current = static_cast<std::size_t>(own - row.items.begin());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> SerialPortsChoice::Choose(TComPortNumber port, std::string_view text) {
  const std::string_view chosen = Trimmed(text);
  std::string path(chosen);
  // Built with the same own path as the port's row, so that the row's extra item for another name
  // of a listed device is recognised too.
  const std::vector<PortDeviceItem> items = Items(startup_.PortDevices()[PortIndex(port)]);
  const auto item = std::find_if(items.begin(), items.end(), [&](const PortDeviceItem& offered) {
    return offered.label == chosen;
  });
  if (item != items.end()) {
    path = item->path;
  } else if (path.empty() || path.front() != '/') {
    // A relative path would depend on the working directory, which the operator changes.
    std::string problem = "\"";
    problem.append(chosen).append("\" is no device path: type a full path such as /dev/ttyUSB0");
    return problem;
  }
  // Choosing the present device again ends here, so an open port is not closed and reopened for
  // nothing.
  if (path == startup_.PortDevices()[PortIndex(port)]) return std::nullopt;

  // The path must be stored before the reconnect below, which opens the port anew.
  startup_.SetPortDevice(port, path);
  if (port == driver_.ComPort()) {
    // The driver takes a new path only at its next open.
    driver_.ClosePort();
    port_choice_.ConnectPort();
  }
  return std::nullopt;
}

}  // namespace tempovik
