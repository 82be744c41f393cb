// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/serial_device_facts.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <system_error>

namespace tempovik {
namespace {

namespace fs = std::filesystem;

bool IsProcessFolder(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return !name.empty() && std::all_of(name.begin(), name.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string CommandName(const fs::path& process_folder) {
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
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    if (IsProcessFolder(*it)) visit(it->path());
  }
}

}  // namespace

std::vector<DeviceHolder> FindDeviceHolders(const std::string& path) {
  struct stat device {};
  if (::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return {};

  std::vector<DeviceHolder> holders;
  ForEachProcess([&](const fs::path& process_folder) {
    std::error_code error;
    for (fs::directory_iterator it(process_folder / "fd", error), end; !error && it != end;
         it.increment(error)) {
      // The descriptor's link leads to the open file itself, whatever name it was opened by.
      struct stat open_file {};
      if (::stat(it->path().c_str(), &open_file) != 0 || !S_ISCHR(open_file.st_mode) ||
          open_file.st_rdev != device.st_rdev) {
        continue;
      }
      holders.push_back({.pid = std::stoll(process_folder.filename().string()),
                         .name = CommandName(process_folder)});
      return;
    }
  });
  std::sort(holders.begin(), holders.end(),
            [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
  return holders;
}

bool IsProcessRunning(std::string_view name) {
  bool running = false;
  ForEachProcess([&](const fs::path& process_folder) {
    if (!running && CommandName(process_folder) == name) running = true;
  });
  return running;
}

bool IsBrlttyInstalled(const fs::path& root) {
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
    return fs::exists(root / file, error);
  });
}

}  // namespace tempovik
