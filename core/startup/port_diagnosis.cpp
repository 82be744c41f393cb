// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/port_diagnosis.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tempovik {
namespace {

// Turns facts about a port that would not open into sentences for the operator. Both public
// functions work only from their arguments: the caller finds the holders and learns whether
// ModemManager runs or brltty is installed. For a busy device the holders are named first, then
// advice follows, looked up by program name with a generic sentence as fallback. For a missing
// device the text depends on the form of the path alone.
constexpr std::string_view kModemManager = "ModemManager";
constexpr std::string_view kWaitForModemManager =
    "ModemManager looks for a modem on every serial adapter for a few seconds after it is "
    "plugged in: wait a moment, then choose the port again.";

// What to do about a holder that is known by name; empty for any other program.
std::string_view AdviceFor(std::string_view name) {
  if (name == kModemManager) return kWaitForModemManager;
  // Names are compared whole and with letter case, so "tempovik-cli" does not match here and
  // reaches its own advice below.
  if (name == "tempovik") {
    return "Another Tempovik window uses this port: close it, or choose another port there.";
  }
  if (name == "tempovik-cli") return "tempovik-cli is using this port: let it finish first.";
  return {};
}

}  // namespace

// An empty list is answered first, since the sentence below needs at least one name. ModemManager,
// when it runs, is then taken as the likely holder, and its advice to wait replaces the remark
// about other users' programs.
std::string BusyDeviceAdvice(const std::vector<DeviceHolder>& holders, bool modem_manager_running) {
  if (holders.empty()) {
    std::string advice = "No program of this user has it open";
    if (!modem_manager_running) return advice + ": another user's program or a system service has.";
    return advice.append(". ").append(kWaitForModemManager);
  }

  std::string advice = "It is in use by ";
  for (std::size_t i = 0; i < holders.size(); ++i) {
    // The separator goes before each entry but the first. Three holders read "a (process 1), b
    // (process 2) and c (process 3)"; two are joined by "and" alone.
    if (i > 0) advice += i + 1 == holders.size() ? " and " : ", ";
    advice.append(holders[i].name).append(" (process ").append(std::to_string(holders[i].pid));
    advice += ')';
  }
  advice += '.';
  // One piece of advice for each kind of holder, in the order they were found.
  std::vector<std::string> given;
  for (const DeviceHolder& holder : holders) {
    const std::string_view known = AdviceFor(holder.name);
    std::string piece(known);
    if (known.empty())
      piece.append("Close ").append(holder.name).append(", then choose the port again.");
    // Duplicates are found by the finished text, so two tempovik windows give one sentence, while
    // two unknown programs with different names give one each.
    if (std::find(given.begin(), given.end(), piece) != given.end()) continue;
    advice.append(" ").append(piece);
    given.push_back(std::move(piece));
  }
  return advice;
}

std::string MissingDeviceAdvice(std::string_view path, bool brltty_installed) {
  constexpr std::array<std::string_view, 3> kUsbSerialPaths = {"/dev/ttyUSB", "/dev/ttyACM",
                                                               "/dev/serial/"};
  // Prefixes are enough here: "/dev/ttyUSB" covers ttyUSB0 and ttyUSB12, and "/dev/serial/" covers
  // the by-id names.
  const bool usb_adapter =
      std::any_of(kUsbSerialPaths.begin(), kUsbSerialPaths.end(),
                  [&](std::string_view prefix) { return path.starts_with(prefix); });
  if (!brltty_installed || !usb_adapter) return {};
  return "If the adapter vanished right after it was plugged in: brltty, the braille display "
         "service installed on this computer, is known to claim USB serial adapters. Without a "
         "braille display, remove it (sudo apt remove brltty) and plug the adapter in again.";
}

}  // namespace tempovik
