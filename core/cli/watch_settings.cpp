// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/watch_settings.h"

#include <charconv>

#include "core/cli/output_template.h"

namespace tempovik {
namespace {

// The settings file cannot list its keys: the devices are numbered from 1, up to this many.
constexpr int kMaxDevices = 64;

// Reading and writing both build the key here, so the two agree on its spelling: 1 gives
// "Device1".
std::string DeviceKey(int number) { return "Device" + std::to_string(number); }

// Reads a whole number of seconds from 1 to 86400, one day. Anything else gives the default
// without a message: an absent key, "0", "86401", or a number too large for 64 bits.
std::int64_t SecondsOr(SettingsFile& settings, std::string_view key, std::int64_t default_value) {
  const std::string text = settings.ReadString(kAutomaticReadoutSection, key, "");
  std::int64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  constexpr std::int64_t kDay = 86'400;
  // The test of stop rejects text left over after the number: "5s" converts to 5 but stops before
  // the "s", so the default is used.
  if (text.empty() || error != std::errc() || stop != end || value < 1 || value > kDay) {
    return default_value;
  }
  return value;
}

// Folds only A to Z, independent of the locale, which is enough for hex digits: "04B4" equals
// "04b4".
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view FormatName(RecordFormat format) {
  switch (format) {
    case RecordFormat::Text:
      return "text";
    case RecordFormat::Csv:
      return "csv";
    case RecordFormat::CsvSemicolon:
      return "csv-semicolon";
  }
  // Reached only by a value outside the enumerators, for which the function must still return
  // something.
  return "csv";
}

// The inverse of FormatName, found by trying each format, so a new format must be added to this
// list too or its name will not be read back. Letter case counts: "CSV" names nothing.
std::optional<RecordFormat> FormatNamed(std::string_view name) {
  for (const RecordFormat format :
       {RecordFormat::Text, RecordFormat::Csv, RecordFormat::CsvSemicolon}) {
    if (FormatName(format) == name) return format;
  }
  return std::nullopt;
}

WatchSettings ReadWatchSettings(SettingsFile& settings) {
  const WatchSettings defaults;
  WatchSettings read;
  for (int number = 1; number <= kMaxDevices; ++number) {
    std::string device = settings.ReadString(kAutomaticReadoutSection, DeviceKey(number), "");
    // Stopping at the first gap means that with Device1 and Device3 set, only Device1 is read.
    if (device.empty()) break;
    read.devices.push_back(std::move(device));
  }
  read.folder = settings.ReadString(kAutomaticReadoutSection, "Folder", "");
  read.file_template =
      settings.ReadString(kAutomaticReadoutSection, "Template", defaults.file_template);
  // The default passed to ReadString stands in for an absent key; this line covers a key that is
  // present with nothing after it.
  if (read.file_template.empty()) read.file_template = defaults.file_template;
  read.format = FormatNamed(settings.ReadString(kAutomaticReadoutSection, "Format", ""))
                    .value_or(defaults.format);
  read.retry_seconds = SecondsOr(settings, "RetrySeconds", defaults.retry_seconds);
  read.retry_for_seconds = SecondsOr(settings, "RetryForSeconds", defaults.retry_for_seconds);
  return read;
}

void WriteWatchSettings(SettingsFile& settings, const WatchSettings& watch) {
  int number = 1;
  for (const std::string& device : watch.devices) {
    if (number > kMaxDevices) break;
    settings.WriteString(kAutomaticReadoutSection, DeviceKey(number++), device);
  }
  // Ends the list for the next reading. If three devices were stored and one remains, Device2
  // becomes empty and the old Device3 is no longer reached. After 64 devices no end mark is
  // needed, since reading stops there anyway.
  if (number <= kMaxDevices) settings.WriteString(kAutomaticReadoutSection, DeviceKey(number), "");
  settings.WriteString(kAutomaticReadoutSection, "Folder", watch.folder);
  settings.WriteString(kAutomaticReadoutSection, "Template", watch.file_template);
  settings.WriteString(kAutomaticReadoutSection, "Format", FormatName(watch.format));
  settings.WriteString(kAutomaticReadoutSection, "RetrySeconds",
                       std::to_string(watch.retry_seconds));
  settings.WriteString(kAutomaticReadoutSection, "RetryForSeconds",
                       std::to_string(watch.retry_for_seconds));
}

std::optional<std::string> SaveAutomaticReadout(SettingsFile& settings, const WatchSettings& watch,
                                                const WarningSettings& warnings) {
  // Checked before the first write, so that a rejected template leaves the settings as they were.
  if (auto problem = OutputTemplateProblem(watch.file_template)) return problem;
  WriteWatchSettings(settings, watch);
  WriteWarningSettings(settings, warnings);
  // Both groups of settings go out in this one Commit. On failure the message names the path and
  // the reason, with the command in brackets if there is one.
  if (const auto failure = settings.Commit()) {
    std::string message = "cannot write " + failure->path + ": " + failure->reason;
    if (!failure->give_back_command.empty()) message += " (" + failure->give_back_command + ")";
    return message;
  }
  return std::nullopt;
}

bool WatchedDeviceMatches(std::string_view entry, std::string_view by_id_name,
                          const std::optional<UsbIds>& usb) {
  // The link's name is compared exactly, and needs no USB numbers.
  if (entry == by_id_name) return true;
  const std::size_t colon = entry.find(':');
  if (!usb || colon == std::string_view::npos) return false;
  // "0403:6001" splits at its first colon into "0403" and "6001", and both halves must match in
  // full.
  return SameIgnoringCase(entry.substr(0, colon), usb->vendor) &&
         SameIgnoringCase(entry.substr(colon + 1), usb->product);
}

}  // namespace tempovik
