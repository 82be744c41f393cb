// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cli/command_line.h"
#include "core/ports/settings_file.h"
#include "core/warnings/warning_settings.h"

namespace tempovik {

// The automatic read-out, in the settings file that the window and `tempovik-cli watch`
// share (watch only reads it):
//
//   [Automatic read-out]
//   Device1=usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
//   Device2=0403:6001
//   Folder=/home/lab/Read-outs
//   Template={serial}-{date}-{time}.csv
//   Format=csv
//   RetrySeconds=5
//   RetryForSeconds=120
//
// A device is named by its link's name in /dev/serial/by-id, or by the USB adapter's
// VID:PID, which matches every adapter of that kind. The list ends at the first key that is
// absent or empty.
inline constexpr std::string_view kAutomaticReadoutSection = "Automatic read-out";

struct WatchSettings {
  std::vector<std::string> devices;
  std::string folder;  // empty: the program's default
  std::string file_template = "{serial}-{date}-{time}.csv";
  RecordFormat format = RecordFormat::Csv;
  // A logger that does not answer yet (not switched on) is tried again this often ...
  std::int64_t retry_seconds = 5;
  // ... for this long after its device appeared.
  std::int64_t retry_for_seconds = 120;

  friend bool operator==(const WatchSettings&, const WatchSettings&) = default;
};

WatchSettings ReadWatchSettings(SettingsFile& settings);
// Takes effect at the file's Commit.
void WriteWatchSettings(SettingsFile& settings, const WatchSettings& watch);

// Keeps the automatic read-out's and the warnings' settings, as Options > "Automatic
// read-out..." gives them, and writes the file at once. Nothing is written when the
// template cannot name a file. Returns what stopped it; none when it was written.
std::optional<std::string> SaveAutomaticReadout(SettingsFile& settings, const WatchSettings& watch,
                                                const WarningSettings& warnings);

// "text", "csv", "csv-semicolon", as the command line's --format.
std::string_view FormatName(RecordFormat format);
std::optional<RecordFormat> FormatNamed(std::string_view name);

// An adapter's VID:PID as four hex digits each, e.g. "0403:6001".
struct UsbIds {
  std::string vendor;
  std::string product;
};

// True when `entry` (from the settings or --device) names the device whose by-id link is
// `by_id_name`: the same name, or the VID:PID of `usb`, in either letter case.
bool WatchedDeviceMatches(std::string_view entry, std::string_view by_id_name,
                          const std::optional<UsbIds>& usb);

}  // namespace tempovik
