// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/serial_device_facts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace tempovik {
namespace {

namespace fs = std::filesystem;

// Processes are the entries named by digits alone, such as "1234"; "self" and "sys" are passed
// over. Callers rely on this when they turn the name into a number.
bool IsProcessFolder(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return !name.empty() && std::all_of(name.begin(), name.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string CommandName(const fs::path& process_folder) {
  // When the process has ended meanwhile the file does not open, and the name stays empty.
  std::ifstream comm(process_folder / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// Calls `visit` with each process's folder under /proc; processes that end meanwhile are
// passed over.
template <typename Visit>
void ForEachProcess(Visit visit) {
  std::error_code error;
  // The overloads with an error code end the walk on a failure instead of throwing.
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    if (IsProcessFolder(*it)) visit(it->path());
  }
}

// A sysfs attribute's bytes without the line end the kernel adds; none when it is missing.
std::optional<std::string> Attribute(const fs::path& device_folder, const char* name) {
  std::ifstream file(device_folder / name, std::ios::binary);
  if (!file) return std::nullopt;
  std::string value{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (value.ends_with('\n')) value.pop_back();
  return value;
}

std::optional<std::uint16_t> HexId(const std::optional<std::string>& text) {
  std::uint16_t value = 0;
  if (!text || text->empty()) return std::nullopt;
  // Base 16 takes digits without "0x": "1a86" gives 6790. More than 16 bits, as in "12345", is out
  // of range and gives none, as does anything left after the digits.
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, 16);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<DeviceHolder> FindDeviceHolders(const std::string& path) {
  struct stat device {};
  // Only a character device has holders to look for; a missing path or a plain file gives an empty
  // list.
  if (::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return {};

  std::vector<DeviceHolder> holders;
  ForEachProcess([&](const fs::path& process_folder) {
    std::error_code error;
    // The descriptors of another user's process usually cannot be listed without root's rights.
    // Such a process is passed over, so an empty list does not prove that the device is free.
    for (fs::directory_iterator it(process_folder / "fd", error), end; !error && it != end;
         it.increment(error)) {
      // The descriptor's link leads to the open file itself, whatever name it was opened by.
      struct stat open_file {};
      // Devices are compared by their number, st_rdev, so two nodes for the same device count as
      // one.
      if (::stat(it->path().c_str(), &open_file) != 0 || !S_ISCHR(open_file.st_mode) ||
          open_file.st_rdev != device.st_rdev) {
        continue;
      }
      holders.push_back({.pid = std::stoll(process_folder.filename().string()),
                         .name = CommandName(process_folder)});
      // Leaves only this process's visit: one that holds the device through several descriptors is
      // listed once, and the walk goes on with the next.
      return;
    }
  });
  std::sort(holders.begin(), holders.end(),
            [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
  return holders;
}

// The kernel keeps at most 15 bytes of a program's name in "comm", so `name` must be given in that
// shortened form, with the same case.
bool IsProcessRunning(std::string_view name) {
  bool running = false;
  ForEachProcess([&](const fs::path& process_folder) {
    // The walk cannot be stopped from here; after a match the remaining names are just not read.
    if (!running && CommandName(process_folder) == name) running = true;
  });
  return running;
}

bool IsBrlttyInstalled(const fs::path& root) {
  // The paths have no leading slash: joining an absolute path to `root` would drop `root`.
  constexpr std::array<const char*, 6> kBrlttyFiles = {
      "usr/bin/brltty",
      "bin/brltty",
      "usr/sbin/brltty",
      "sbin/brltty",
      "usr/lib/udev/rules.d/85-brltty.rules",
      "lib/udev/rules.d/85-brltty.rules",
  };
  return std::any_of(kBrlttyFiles.begin(), kBrlttyFiles.end(), [&](const char* file) {
    std::error_code error;
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    return fs::exists(root / file, error);
  });
}

UdevRuleDevice UdevRuleDeviceAt(const std::string& path, const fs::path& root) {
  struct stat device {};
  if (::stat(path.c_str(), &device) != 0) return {.exists = false, .usb = std::nullopt};
  UdevRuleDevice facts{.exists = true, .usb = std::nullopt};
  if (!S_ISCHR(device.st_mode)) return facts;

  std::error_code error;
  // Both paths have their links resolved, since below_devices compares them part by part.
  const fs::path sys_devices = fs::weakly_canonical(root / "sys/devices", error);
  // The kernel keeps a link for each character device by its number, such as "188:0", which leads
  // to the device's folder under sys/devices.
  fs::path folder = fs::canonical(
      root / "sys/dev/char" /
          (std::to_string(major(device.st_rdev)) + ":" + std::to_string(minor(device.st_rdev))),
      error);
  if (error) return facts;
  const auto below_devices = [&](const fs::path& candidate) {
    // The relative path is "." for sys/devices itself and begins with ".." outside it, so the
    // climb through the parents ends there at the latest.
    const fs::path relative = candidate.lexically_relative(sys_devices);
    return !relative.empty() && *relative.begin() != "." && *relative.begin() != "..";
  };
  // The USB device is the nearest parent with a vendor and product number; the interface
  // and the tty below it have none.
  for (; below_devices(folder); folder = folder.parent_path()) {
    const auto vendor_id = HexId(Attribute(folder, "idVendor"));
    const auto product_id = HexId(Attribute(folder, "idProduct"));
    // Both numbers must read; otherwise the climb goes on to the parent folder.
    if (!vendor_id || !product_id) continue;
    // An adapter without a serial number is still identified, with an empty one.
    facts.usb = UsbAdapterIdentity{.vendor_id = *vendor_id,
                                   .product_id = *product_id,
                                   .serial_number = Attribute(folder, "serial").value_or("")};
    break;
  }
  return facts;
}

}  // namespace tempovik
