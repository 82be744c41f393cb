// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/udev_rule.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tempovik {
namespace {

// Both kinds of link name start with this, so serial number A50285BI gives /dev/tempovik-A50285BI.
constexpr std::string_view kLinkPrefix = "tempovik-";

// Inside a rule's value udev gives a meaning to quotes, backslashes, '*', '?', '[', '|',
// '%' and '$', takes a space in SYMLINK for a second name, and a line break for the rule's
// end; letters, digits, '-' and '_' mean only themselves everywhere, in a file name too.
bool IsPlainSerialCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// An empty serial number passes too, because all_of holds for an empty range; UdevRuleFor
// therefore deals with that case before it asks here.
bool IsPlainSerialNumber(std::string_view serial_number) {
  return std::all_of(serial_number.begin(), serial_number.end(), IsPlainSerialCharacter);
}

// As udev's ATTRS{idVendor} and ATTRS{idProduct} read: four lower-case hex digits.
std::string Hex4(std::uint16_t value) {
  // Four digits and the terminating zero. A 16-bit value never needs more than four, and the
  // padding turns 0x403 into "0403"; without it the comparison with the attribute's text would
  // fail.
  std::array<char, 5> digits{};
  std::snprintf(digits.data(), digits.size(), "%04x", static_cast<unsigned>(value));
  return digits.data();
}

// The serial number as a message shows it: bytes outside printable ASCII as \xHH, so that
// the reader sees exactly which characters kept it out of the rule.
std::string Shown(std::string_view serial_number) {
  std::string shown;
  for (const char c : serial_number) {
    // Where plain char is signed, byte 0xE9 would be negative and print as ffffffe9, which does
    // not fit the buffer; by way of unsigned char it becomes \xe9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      std::array<char, 5> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02x", static_cast<unsigned>(byte));
      shown += escaped.data();
    }
  }
  return shown;
}

// Builds the one line of the rule that udev acts on: the == terms select the device, the others
// assign to it. The serial number and the link go in without any escaping, so the caller must have
// checked them first.
std::string RuleLine(const UsbAdapterIdentity& usb, std::string_view link) {
  std::string line = "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + Hex4(usb.vendor_id) +
                     "\", ATTRS{idProduct}==\"" + Hex4(usb.product_id) + "\", ";
  // An empty serial number leaves the term out altogether, so that the vendor and product numbers
  // alone decide.
  if (!usb.serial_number.empty()) line += "ATTRS{serial}==\"" + usb.serial_number + "\", ";
  // The += adds this link to those that other rules give the device, where a plain = would replace
  // them.
  line += "ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"dialout\", MODE=\"0660\", SYMLINK+=\"";
  return line.append(link).append("\"\n");
}

// The rule goes to standard output and this text to standard error, so the pipe carries only the
// rule. The file is written by tee under sudo because a shell redirection would run with the
// user's own rights.
std::string InstallAdvice(std::string_view link) {
  return "Install it with: tempovik-cli ports --udev-rule DEVICE | sudo tee " +
         std::string(kUdevRulesFile) +
         "\n(tee -a adds a second adapter's rule), then: sudo udevadm control --reload && sudo "
         "udevadm trigger\nThe logger is then --port /dev/" +
         std::string(link) + "\n";
}

}  // namespace

UdevRuleOutcome UdevRuleFor(std::string_view port_name, const UdevRuleDevice& device) {
  const std::string name(port_name);
  if (!device.exists)
    return {.rule = "", .message = name + ": no such device\n", .end = RunEnd::NoSuchDevice};
  if (!device.usb) {
    return {.rule = "",
            .message = name +
                       " is no USB serial adapter: without a USB vendor and product number a "
                       "udev rule cannot tell it from other serial devices. `tempovik-cli "
                       "ports` lists the adapters.\n",
            .end = RunEnd::AdapterNotIdentifiable};
  }
  const UsbAdapterIdentity& usb = *device.usb;
  const std::string ids = Hex4(usb.vendor_id) + ":" + Hex4(usb.product_id);

  // This has to precede the character check, which an empty serial number would pass, leaving the
  // bare prefix as the link's name. The link is built from the numbers instead: 0403:6001 gives
  // tempovik-usb-0403-6001. A rule is returned here even though the run does not end as Done.
  if (usb.serial_number.empty()) {
    const std::string link =
        std::string(kLinkPrefix) + "usb-" + Hex4(usb.vendor_id) + "-" + Hex4(usb.product_id);
    return {
        .rule = "# Every USB serial adapter " + ids +
                ", for a Tempovik logger: this kind has no serial number\n# to tell one from "
                "another. ModemManager leaves them alone, the group dialout may use\n# them, and "
                "/dev/" +
                link + " names one of them.\n" + RuleLine(usb, link),
        .message = name + ": the USB serial adapter " + ids +
                   " has no serial number, so this rule matches every " + ids +
                   " adapter, and with two plugged in /dev/" + link + " names either of them.\n" +
                   InstallAdvice(link),
        .end = RunEnd::AdapterNotIdentifiable};
  }
  // The message shows the serial number through Shown, so a line break in it appears as \x0a and
  // cannot split the message.
  if (!IsPlainSerialNumber(usb.serial_number)) {
    return {.rule = "",
            .message = name + ": the serial number \"" + Shown(usb.serial_number) +
                       "\" of the USB serial adapter " + ids +
                       " holds characters other than letters, digits, '-' and '_', which in a "
                       "udev rule could match other adapters or add to the rule; no rule is "
                       "made.\n",
            .end = RunEnd::AdapterNotIdentifiable};
  }
  // From here on the serial number is plain, which the rule's comment lines rely on as well: a
  // line break in it would end the comment and start a line that udev reads.
  const std::string link = std::string(kLinkPrefix) + usb.serial_number;
  return {.rule = "# The USB serial adapter " + ids + " with serial number " + usb.serial_number +
                  ", for a Tempovik logger:\n# ModemManager leaves it alone, the group dialout "
                  "may use it, and it is /dev/" +
                  link + ".\n" + RuleLine(usb, link),
          .message = InstallAdvice(link),
          .end = RunEnd::Done};
}

}  // namespace tempovik
