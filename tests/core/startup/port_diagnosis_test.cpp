// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/port_diagnosis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tempovik {
namespace {

// Checks the advice given when a serial device is busy or missing. The findings, such as process
// names, paths and whether a service is there, are passed in as plain arguments, so the result
// does not depend on the machine running the tests. Expected texts are compared whole, so a change
// of wording has to be made here too. This sentence is shared because it follows both a
// ModemManager that is named as holder and one that is merely running.
constexpr char kWaitForModemManager[] =
    "ModemManager looks for a modem on every serial adapter for a few seconds after it is "
    "plugged in: wait a moment, then choose the port again.";

TEST(PortDiagnosisTest, BusyDetailNamesEachHolderWithAdviceOncePerKind) {
  struct Case {
    std::vector<DeviceHolder> holders;
    bool modem_manager_running;
    std::string advice;
  };
  // In the third case all three processes are named, but screen appears twice and gets its advice
  // once. With no holder to name, the running flag alone decides between the ModemManager advice
  // and the general one.
  const Case cases[] = {
      {{{812, "ModemManager"}},
       true,
       std::string("It is in use by ModemManager (process 812). ") + kWaitForModemManager},
      {{{4100, "tempovik"}},
       false,
       "It is in use by tempovik (process 4100). Another Tempovik window uses this port: close "
       "it, or choose another port there."},
      {{{77, "screen"}, {78, "minicom"}, {79, "screen"}},
       false,
       "It is in use by screen (process 77), minicom (process 78) and screen (process 79). Close "
       "screen, then choose the port again. Close minicom, then choose the port again."},
      // Another user's process, root's ModemManager among them, is hidden from this user.
      {{}, true, std::string("No program of this user has it open. ") + kWaitForModemManager},
      {{},
       false,
       "No program of this user has it open: another user's program or a system service has."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BusyDeviceAdvice(c.holders, c.modem_manager_running), c.advice);
  }
}

TEST(PortDiagnosisTest, BrlttyIsNamedOnlyForAMissingUsbAdapterWhereItIsInstalled) {
  const std::string brltty =
      "If the adapter vanished right after it was plugged in: brltty, the braille display "
      "service installed on this computer, is known to claim USB serial adapters. Without a "
      "braille display, remove it (sudo apt remove brltty) and plug the adapter in again.";
  struct Case {
    const char* path;
    bool brltty_installed;
    std::string advice;
  };
  // Both the path and the installed flag must fit. ttyUSB, ttyACM and by-id names starting with
  // usb- count as USB adapters, while ttyS1 and a pseudo-terminal give an empty text even with
  // brltty installed.
  const Case cases[] = {
      {"/dev/ttyUSB0", true, brltty},
      {"/dev/ttyACM1", true, brltty},
      {"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0", true, brltty},
      {"/dev/ttyUSB0", false, ""},
      {"/dev/ttyS1", true, ""},
      {"/dev/pts/4", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MissingDeviceAdvice(c.path, c.brltty_installed), c.advice) << c.path;
  }
}

}  // namespace
}  // namespace tempovik
