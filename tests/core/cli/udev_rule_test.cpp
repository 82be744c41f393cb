// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/udev_rule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tempovik {
namespace {

using ::testing::HasSubstr;

UdevRuleDevice Adapter(std::uint16_t vendor_id, std::uint16_t product_id,
                       std::string serial_number) {
  return {.exists = true,
          .usb = UsbAdapterIdentity{.vendor_id = vendor_id,
                                    .product_id = product_id,
                                    .serial_number = std::move(serial_number)}};
}

TEST(UdevRuleTest, RuleMatchesTheAdapterByVidPidAndSerialNumberOrSaysWhyNot) {
  const struct {
    const char* name;
    UdevRuleDevice device;
    std::string rule;
    std::string message;  // a part of it
    RunEnd end;
  } cases[] = {
      {"an adapter with a serial number", Adapter(0x0403, 0x6001, "A1B2-c3_4"),
       "# The USB serial adapter 0403:6001 with serial number A1B2-c3_4, for a Tempovik logger:\n"
       "# ModemManager leaves it alone, the group dialout may use it, and it is "
       "/dev/tempovik-A1B2-c3_4.\n"
       "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
       "ATTRS{serial}==\"A1B2-c3_4\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"dialout\", "
       "MODE=\"0660\", SYMLINK+=\"tempovik-A1B2-c3_4\"\n",
       "sudo tee /etc/udev/rules.d/70-tempovik.rules\n(tee -a adds a second adapter's rule), "
       "then: sudo udevadm control --reload && sudo udevadm trigger\nThe logger is then --port "
       "/dev/tempovik-A1B2-c3_4\n",
       RunEnd::Done},
      // Matched by VID:PID alone, with a warning that it is every such adapter's rule.
      {"an adapter without a serial number", Adapter(0x1a86, 0x7523, ""),
       "# Every USB serial adapter 1a86:7523, for a Tempovik logger: this kind has no serial "
       "number\n# to tell one from another. ModemManager leaves them alone, the group dialout "
       "may use\n# them, and /dev/tempovik-usb-1a86-7523 names one of them.\n"
       "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", "
       "ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"dialout\", MODE=\"0660\", "
       "SYMLINK+=\"tempovik-usb-1a86-7523\"\n",
       "COM1 (/dev/ttyUSB0): the USB serial adapter 1a86:7523 has no serial number, so this "
       "rule matches every 1a86:7523 adapter, and with two plugged in "
       "/dev/tempovik-usb-1a86-7523 names either of them.\n",
       RunEnd::AdapterNotIdentifiable},
      {"a serial device that is no USB adapter's",
       {.exists = true, .usb = std::nullopt},
       "",
       "COM1 (/dev/ttyUSB0) is no USB serial adapter",
       RunEnd::AdapterNotIdentifiable},
      {"no device", {}, "", "COM1 (/dev/ttyUSB0): no such device\n", RunEnd::NoSuchDevice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UdevRuleOutcome outcome = UdevRuleFor("COM1 (/dev/ttyUSB0)", c.device);
    EXPECT_EQ(outcome.rule, c.rule);
    EXPECT_THAT(outcome.message, HasSubstr(c.message));
    EXPECT_EQ(outcome.end, c.end);
  }
}

// A serial number is whatever the adapter sends. One that could end the value and add keys,
// act as a pattern that matches other adapters, make a second link or a path, or break the
// line gets no rule, and the message shows it with its hidden bytes spelled out.
TEST(UdevRuleTest, SerialNumberThatCouldChangeTheRuleGetsNoRule) {
  const struct {
    std::string serial_number;
    std::string shown;
  } cases[] = {
      {"A1\", RUN+=\"/bin/sh", "A1\", RUN+=\"/bin/sh"},  // ends the value, adds a key
      {"A1,GROUP=\"root\"", "A1,GROUP=\"root\""},
      {"A1\\\"", "A1\\\""},  // an escaped quote in newer udev
      {"A1*", "A1*"},        // glob patterns match other adapters
      {"A?", "A?"},
      {"[AB]1", "[AB]1"},
      {"A1|B2", "A1|B2"},  // alternatives
      {"A1 B2", "A1 B2"},  // two links, and udev ignores a trailing blank
      {"A1 ", "A1 "},
      {"$attr{serial}", "$attr{serial}"},  // substitutions in SYMLINK
      {"%k", "%k"},
      {"../../etc/x", "../../etc/x"},  // a path for the link
      {"..", ".."},
      {"A1\nSUBSYSTEM==\"tty\", RUN+=\"x\"", "A1\\x0aSUBSYSTEM==\"tty\", RUN+=\"x\""},
      {std::string("A1\0B", 4), "A1\\x00B"},
      {"A1\tB\x7f", "A1\\x09B\\x7f"},
      {"\xc3\x84"
       "1",
       "\\xc3\\x841"},  // not ASCII, and so a width a terminal may not show
      {"\xff\xfe", "\\xff\\xfe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const UdevRuleOutcome outcome =
        UdevRuleFor("/dev/ttyUSB0", Adapter(0x0403, 0x6001, c.serial_number));
    EXPECT_EQ(outcome.rule, "");
    EXPECT_EQ(outcome.end, RunEnd::AdapterNotIdentifiable);
    EXPECT_EQ(outcome.message, "/dev/ttyUSB0: the serial number \"" + c.shown +
                                   "\" of the USB serial adapter 0403:6001 holds characters "
                                   "other than letters, digits, '-' and '_', which in a udev rule "
                                   "could match other adapters or add to the rule; no rule is "
                                   "made.\n");
  }
}

}  // namespace
}  // namespace tempovik
