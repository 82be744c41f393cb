// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/serial_ports_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/startup/port_choice.h"
#include "core/startup/startup.h"
#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using ::testing::ElementsAre;
using testing::FakeDirectory;
using testing::FakePortDriver;
using testing::Log;
using testing::MemorySettingsFile;
using testing::RecordingWindow;

// The FTDI adapter goes by two names in these tests, this lasting one and /dev/ttyUSB0. A setting
// may hold either, and both must lead to the same listed device.
constexpr char kFtdiById[] = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
// The text expected for a listed adapter: its by-id path, then in brackets the description, the
// maker, vendor and product number as four hex digits each, the serial number and the plain device
// name.
constexpr char kFtdiLabel[] =
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (FT232R USB UART, FTDI, "
    "0403:6001, serial number A50285BI, /dev/ttyUSB0)";
constexpr char kCh340ById[] = "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0";

SerialPortEntry Ftdi() {
  return {.device = "/dev/ttyUSB0",
          .by_id = {kFtdiById},
          .description = "FT232R USB UART",
          .maker = "FTDI",
          .vendor_id = 0x0403,
          .product_id = 0x6001,
          .serial_number = "A50285BI"};
}

// The serial number is empty, so the label expected for this adapter goes straight from
// "1a86:7523" to "/dev/ttyUSB1" without a serial number part.
SerialPortEntry Ch340() {
  return {.device = "/dev/ttyUSB1",
          .by_id = {kCh340ById},
          .description = "USB Serial",
          .maker = "QinHeng Electronics",
          .vendor_id = 0x1a86,
          .product_id = 0x7523,
          .serial_number = ""};
}

// Only the device is filled in, so the expected label is the bare path with no brackets.
SerialPortEntry OnBoard() {
  SerialPortEntry port;
  port.device = "/dev/ttyS0";
  return port;
}

std::vector<std::string> Labels(const PortDeviceRow& row) {
  std::vector<std::string> labels;
  for (const PortDeviceItem& item : row.items) labels.push_back(item.label);
  return labels;
}

// `current` is an index into the row's own items. `at` throws if it lies outside them, which fails
// the test instead of reading past the end.
std::string CurrentPath(const PortDeviceRow& row) { return row.items.at(row.current).path; }

// Start-up has read the settings; the window uses COM2. The log holds what happens after.
class SerialPortsChoiceTest : public ::testing::Test {
 protected:
  // The settings must be filled before FormShow, which reads them. No "Configuration/Port" is
  // given, so COM2 is selected by default. Relist comes last because Rows works from the latest
  // listing, not from `present` itself.
  SerialPortsChoiceTest() {
    settings.values = {{"Ports/COM1", "/dev/ttyUSB0"},
                       {"Ports/COM2", "/dev/ttyS1"},
                       {"Ports/COM3", "/dev/pts/7"},
                       {"Ports/COM4", kFtdiById}};
    window.port_button_handler = [this](TComPortNumber) { port_choice.ConnectPort(); };
    startup.FormShow();
    log.clear();
    choice.Relist();
  }

  // The order of the members matters: the fakes keep a reference to `log`, and `choice` is built
  // from `startup`, `port_choice` and `driver`, so each must be declared after what it uses.
  Log log;
  RecordingWindow window{log};
  FakePortDriver driver{log};
  MemorySettingsFile settings;
  FakeDirectory directory{log};
  PortChoice port_choice{window, driver};
  // The on-board port stands first here, yet the rows are expected to show the USB adapter first,
  // so the tests also see the reordering.
  std::vector<SerialPortEntry> present = {OnBoard(), Ftdi()};
  Startup startup{StartupParts{
      .window = window,
      .driver = driver,
      .settings = settings,
      .directory = directory,
      .use_date_order = [](DateOrder) {},
      .connect_port = [this] { port_choice.ConnectPort(); },
      .use_port_devices =
          [this](const PortDevicePaths& paths) {
            // All four paths go into one line, so a test sees the whole set handed over and not
            // just the path that changed.
            log.push_back("devices " + paths[0] + " " + paths[1] + " " + paths[2] + " " + paths[3]);
          },
      .default_directory = "/home/op",
      .log = [this](std::string_view line) { log.push_back("log " + std::string(line)); },
      .first_start = false,
      .list_serial_ports = {},
  }};
  // The lister reads `present` at the time of the call, so a test can plug or unplug a device by
  // assigning to `present` and calling Relist.
  SerialPortsChoice choice{startup, port_choice, driver, [this] { return present; }};
};

// Each row offers the same devices, so that any port can take any of them; only a row's own
// path under another name of a listed device is its own entry.
TEST_F(SerialPortsChoiceTest, RowsOfferTheListedAdaptersFirstThenThePathsOnlyTheSettingsName) {
  const std::vector<PortDeviceRow> rows = choice.Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].title, "COM1");
  EXPECT_EQ(rows[1].title, "COM2 (selected)");
  // COM1 is set to /dev/ttyUSB0, which is the FTDI adapter under its other name, so this row has
  // one entry more than the rest. That entry leaves out the device name at the end of its
  // brackets, as it is already the path.
  EXPECT_THAT(Labels(rows[0]),
              ElementsAre(kFtdiLabel, "/dev/ttyS0",
                          "/dev/ttyUSB0 (FT232R USB UART, FTDI, 0403:6001, serial number A50285BI)",
                          "/dev/ttyS1 (in the settings; not listed as a serial device)",
                          "/dev/pts/7 (in the settings; not listed as a serial device)"));
  // COM4 holds the by-id path, which the adapter's own entry already covers, so its row needs no
  // extra entry and equals those of COM2 and COM3.
  for (const PortDeviceRow& row : {rows[1], rows[2], rows[3]}) {
    EXPECT_THAT(Labels(row),
                ElementsAre(kFtdiLabel, "/dev/ttyS0",
                            "/dev/ttyS1 (in the settings; not listed as a serial device)",
                            "/dev/pts/7 (in the settings; not listed as a serial device)"))
        << row.title;
  }
  EXPECT_EQ(CurrentPath(rows[0]), "/dev/ttyUSB0");
  EXPECT_EQ(CurrentPath(rows[1]), "/dev/ttyS1");
  EXPECT_EQ(CurrentPath(rows[2]), "/dev/pts/7");
  EXPECT_EQ(CurrentPath(rows[3]), kFtdiById);
}

TEST_F(SerialPortsChoiceTest, PluggedAndUnpluggedAdaptersShowAtTheNextListing) {
  present = {OnBoard(), Ch340()};
  EXPECT_EQ(choice.Rows()[1].items.at(0).label, kFtdiLabel);  // until the next listing

  choice.Relist();
  // The paths that are no longer listed follow the order of the ports: COM1's, COM2's, COM3's,
  // then COM4's. With the FTDI adapter gone, its two names no longer count as one device and each
  // gets an entry.
  const PortDeviceRow com4 = choice.Rows()[3];
  // The CH340 is offered; the FTDI, gone, stays as COM1's and COM4's paths until others are
  // chosen.
  EXPECT_THAT(
      Labels(com4),
      ElementsAre(
          std::string(kCh340ById) + " (USB Serial, QinHeng Electronics, 1a86:7523, /dev/ttyUSB1)",
          "/dev/ttyS0", "/dev/ttyUSB0 (in the settings; not listed as a serial device)",
          "/dev/ttyS1 (in the settings; not listed as a serial device)",
          "/dev/pts/7 (in the settings; not listed as a serial device)",
          std::string(kFtdiById) + " (in the settings; not listed as a serial device)"));
  EXPECT_EQ(CurrentPath(com4), kFtdiById);
}

// The selected port reconnects on its new device at once; any other only changes its path.
TEST_F(SerialPortsChoiceTest, AChoiceChangesThePathAndReconnectsOnlyTheSelectedPort) {
  // Choose takes the label as shown and finds the path behind it. The new paths are handed over
  // before the close and reopen, so the port opens on its new device. COM2 and COM3 may then hold
  // the same path.
  EXPECT_EQ(choice.Choose(TComPortNumber::pnCOM2,
                          "/dev/pts/7 (in the settings; not listed as a serial device)"),
            std::nullopt);
  EXPECT_THAT(log,
              ElementsAre(std::string("devices /dev/ttyUSB0 /dev/pts/7 /dev/pts/7 ") + kFtdiById,
                          "close COM2", "open COM2", "port opened"));

  log.clear();
  // The label stands for the by-id path, not /dev/ttyUSB0, so that is what COM3 gets and what is
  // saved later.
  EXPECT_EQ(choice.Choose(TComPortNumber::pnCOM3, kFtdiLabel), std::nullopt);
  EXPECT_THAT(log, ElementsAre(std::string("devices /dev/ttyUSB0 /dev/pts/7 ") + kFtdiById + " " +
                               kFtdiById));

  // The settings keep the choices at close.
  ASSERT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values["Ports/COM2"], "/dev/pts/7");
  EXPECT_EQ(settings.values["Ports/COM3"], kFtdiById);
}

TEST_F(SerialPortsChoiceTest, TypedPathsMustBeFullAndTheSamePathChangesNothing) {
  struct Case {
    const char* typed;
    std::optional<std::string> problem;
    const char* com2;  // COM2's path afterwards
  };
  // The cases build on each other, as COM2 keeps its path from one to the next. The first is
  // stored without its space and tab; the second then equals the path in effect. The last is
  // blank, so its message quotes an empty text, and COM2 stays at /dev/ttyACM0.
  const Case cases[] = {
      {" /dev/ttyACM0\t", std::nullopt, "/dev/ttyACM0"},
      {"/dev/ttyACM0", std::nullopt, "/dev/ttyACM0"},
      {"ttyUSB0", "\"ttyUSB0\" is no device path: type a full path such as /dev/ttyUSB0",
       "/dev/ttyACM0"},
      {"  ", "\"\" is no device path: type a full path such as /dev/ttyUSB0", "/dev/ttyACM0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    log.clear();
    EXPECT_EQ(choice.Choose(TComPortNumber::pnCOM2, c.typed), c.problem);
    EXPECT_EQ(startup.PortDevices()[1], c.com2);
    // Only the first case changes anything, and it reconnects.
    if (&c != &cases[0]) {
      EXPECT_THAT(log, ElementsAre());
    }
  }
}

}  // namespace
}  // namespace tempovik
