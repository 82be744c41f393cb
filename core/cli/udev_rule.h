// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/cli/run_result.h"

namespace tempovik {

// Where the rule belongs: its number puts it before ModemManager's own rules (77 and 80),
// which read ID_MM_DEVICE_IGNORE.
inline constexpr std::string_view kUdevRulesFile = "/etc/udev/rules.d/70-tempovik.rules";

// The USB device a serial device belongs to, as sysfs shows it to udev.
struct UsbAdapterIdentity {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  // Byte for byte what ATTRS{serial} matches, which may be anything the adapter chose to
  // send; "" when the adapter has none.
  std::string serial_number;
};

// What the system shows of the device a rule is asked for.
struct UdevRuleDevice {
  bool exists = false;
  std::optional<UsbAdapterIdentity> usb;  // none when the device is no USB adapter's
};

struct UdevRuleOutcome {
  std::string rule;     // the rules file's text, for standard output; "" when there is none
  std::string message;  // lines for standard error: how to install the rule, or what is wrong
  RunEnd end = RunEnd::Done;
};

// The udev rule that gives the adapter behind `device` a stable name, /dev/tempovik-<serial
// number>, the group dialout, and keeps ModemManager from probing it. `port_name` is how
// messages name the device. It matches the adapter by VID:PID and serial number. A serial
// number is used only when it consists of letters, digits, '-' and '_': any other character
// could, inside the rule, end the value and add keys, match other adapters as a pattern,
// make a second link or a path; such an adapter gets no rule. An adapter without a serial
// number gets a rule by VID:PID alone, which matches every adapter of its kind, and a
// warning that ends the run with EX_DATAERR so that a script notices.
UdevRuleOutcome UdevRuleFor(std::string_view port_name, const UdevRuleDevice& device);

}  // namespace tempovik
