// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/serial_port_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tempovik {
namespace {

using ::testing::ElementsAre;

TEST(SerialPortTableTest, EachDeviceWithItsNamesAndTheSettingsPortsThatLeadToIt) {
  SerialPortEntry adapter;
  adapter.device = "/dev/ttyUSB0";
  adapter.by_id = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"};
  adapter.description = "FT232R USB UART";
  adapter.maker = "FTDI";
  adapter.vendor_id = 0x0403;
  adapter.product_id = 0x6001;
  adapter.serial_number = "A1B2C3";
  SerialPortEntry on_board;
  on_board.device = "/dev/ttyS0";
  on_board.description = "16550A\tUART";  // a TAB of its own would shift the columns

  // COM1 and COM3 lead to the adapter (one through its by-id link), COM2 to a
  // pseudo-terminal the system does not list, COM4 nowhere.
  const PortDevicePaths configured = {"/dev/ttyUSB0", "/dev/pts/4", "/dev/ttyUSB0", ""};

  EXPECT_THAT(
      SerialPortTable({adapter, on_board}, configured),
      ElementsAre(
          "device\tby-id\tdescription\tmaker\tusb\tserial-number\tsettings",
          "/dev/ttyUSB0\t/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0\tFT232R USB "
          "UART\tFTDI\t0403:6001\tA1B2C3\tCOM1,COM3",
          "/dev/ttyS0\t-\t16550A UART\t-\t-\t-\t-", "/dev/pts/4\t-\t-\t-\t-\t-\tCOM2"));
}

}  // namespace
}  // namespace tempovik
