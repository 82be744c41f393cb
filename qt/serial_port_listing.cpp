// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/serial_port_listing.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace tempovik {
namespace {

// Lists the system's serial ports with their /dev/serial/by-id names, and resolves the device
// paths it is given. Both go through Resolved, so a listed device and a given path that lead to
// the same file give equal strings. Nothing is kept between calls.
constexpr const char* kByIdFolder = "/dev/serial/by-id";

// canonicalFilePath() is empty for a file that does not exist, so "" means no device.
std::string Resolved(const QString& path) {
  return QFileInfo(path).canonicalFilePath().toStdString();
}

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts() {
  const QDir by_id_folder(QString::fromLatin1(kByIdFolder));
  // The links lead to character devices, which QDir::Files alone leaves out; QDir::System lets
  // them in.
  const QFileInfoList by_id_links = by_id_folder.entryInfoList(QDir::System | QDir::Files);

  std::vector<SerialPortEntry> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    SerialPortEntry port;
    const std::string resolved = Resolved(info.systemLocation());
    // As the settings' paths are compared: links followed.
    port.device = resolved.empty() ? info.systemLocation().toStdString() : resolved;
    for (const QFileInfo& link : by_id_links) {
      // Two paths that both fail to resolve would compare equal as "", hence the first test.
      if (!resolved.empty() && Resolved(link.absoluteFilePath()) == resolved) {
        port.by_id.push_back(link.absoluteFilePath().toStdString());
      }
    }
    port.description = info.description().toStdString();
    port.maker = info.manufacturer().toStdString();
    if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
      port.vendor_id = info.vendorIdentifier();
      port.product_id = info.productIdentifier();
    }
    port.serial_number = info.serialNumber().toStdString();
    ports.push_back(std::move(port));
  }
  std::sort(ports.begin(), ports.end(),
            [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.device < b.device; });
  return ports;
}

PortDevicePaths ResolveDevices(const PortDevicePaths& paths) {
  PortDevicePaths resolved;
  // Fills the slots in the order of `paths`, so an index keeps its port.
  std::transform(paths.begin(), paths.end(), resolved.begin(),
                 [](const std::string& path) { return Resolved(QString::fromStdString(path)); });
  return resolved;
}

}  // namespace tempovik
