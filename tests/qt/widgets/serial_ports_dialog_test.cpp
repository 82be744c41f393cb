// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/serial_ports_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

using testing::AnswerNextModal;
using testing::WindowBench;

// Opens the serial ports dialog and the about box from the main window's menu and works them as an
// operator would, with clicks and keys. The bench supplies the devices present and records what
// the serial driver is asked to do, so no hardware is needed. Devices are put in the bench's list
// before the dialog opens; later changes reach the rows only when the dialog lists again, so the
// tests wait for them with a time limit. Choices are checked in the rows shown, in the stored port
// devices and in the driver log.
constexpr int kRelistWaitMs = 5000;  // several of the dialog's one-second listings

// The two ids are the same for every adapter and appear in a row's text as 0403:6001. Two adapters
// therefore differ only in their device and by-id paths, which is what the tests tell them apart
// by.
SerialPortEntry Adapter(const char* device, const char* by_id, const char* description) {
  SerialPortEntry adapter;
  adapter.device = device;
  adapter.by_id = {by_id};
  adapter.description = description;
  adapter.vendor_id = 0x0403;
  adapter.product_id = 0x6001;
  return adapter;
}

// Keeps the order of the rows, so a comparison also fails when the right rows stand in the wrong
// places.
QStringList Texts(const QComboBox& list) {
  QStringList texts;
  for (int i = 0; i < list.count(); ++i) texts << list.itemText(i);
  return texts;
}

class SerialPortsDialogTest : public ::testing::Test {
 protected:
  // Opens the dialog from the menu, runs `operate` on it while it is open, then closes it.
  void WithDialog(const std::function<void(QDialog&)>& operate) {
    // The checks in `operate` run only if the dialog opens. Without this flag a menu item that did
    // nothing would let the test pass.
    bool answered = false;
    AnswerNextModal<QDialog>([&](QDialog& dialog) {
      answered = true;
      operate(dialog);
      // Runs even when an ASSERT in `operate` gives up early, since that returns only from
      // `operate` itself. The dialog is thus closed and the trigger call below can return.
      dialog.findChild<QPushButton*>("CloseButton")->click();
    });
    bench.Find<QAction>("SerialPorts1")->trigger();
    EXPECT_TRUE(answered);
  }

  // `name` has to be the object name of a combo box in this dialog, as the pointer found is used
  // without a check.
  static QComboBox& List(QDialog& dialog, const char* name) {
    return *dialog.findChild<QComboBox*>(QLatin1StringView(name));
  }

  WindowBench bench;
};

TEST_F(SerialPortsDialogTest, RowsListTheDevicesPresentAndFollowPlugAndUnplug) {
  // One adapter is present, while the four paths in the settings, /dev/ttyS0 to /dev/ttyS3, are
  // not among the devices. Each port's list must still offer them, which makes 1 + 4 = 5 rows.
  bench.serial_ports = {
      Adapter("/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_A5-if00-port0", "FT232R USB UART")};
  WithDialog([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Serial ports"));
    const char* titles[] = {"Com1Title", "Com2Title", "Com3Title", "Com4Title"};
    QStringList shown_titles;
    for (const char* title : titles) shown_titles << dialog.findChild<QLabel*>(title)->text();
    EXPECT_EQ(shown_titles, (QStringList{"COM1", "COM2 (selected)", "COM3", "COM4"}));

    QComboBox& com3 = List(dialog, "Com3Device");
    EXPECT_TRUE(com3.isEditable());
    EXPECT_EQ(Texts(com3),
              (QStringList{"/dev/serial/by-id/usb-FTDI_A5-if00-port0 (FT232R USB UART, 0403:6001, "
                           "/dev/ttyUSB0)",
                           "/dev/ttyS0 (in the settings; not listed as a serial device)",
                           "/dev/ttyS1 (in the settings; not listed as a serial device)",
                           "/dev/ttyS2 (in the settings; not listed as a serial device)",
                           "/dev/ttyS3 (in the settings; not listed as a serial device)"}));
    EXPECT_EQ(com3.currentText(), "/dev/ttyS2 (in the settings; not listed as a serial device)");

    // A second adapter is plugged in, then the first is pulled out.
    bench.serial_ports.push_back(
        Adapter("/dev/ttyUSB1", "/dev/serial/by-id/usb-FTDI_B7-if00-port0", "FT232R USB UART"));
    // qWaitFor keeps events running, so the dialog can list again while the test waits. The count
    // goes from 5 to 6 with the second adapter and back to 5 when the first is taken out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return com3.count() == 6; }, kRelistWaitMs));
    EXPECT_TRUE(com3.itemText(1).startsWith("/dev/serial/by-id/usb-FTDI_B7-if00-port0 ("));
    bench.serial_ports.erase(bench.serial_ports.begin());
    EXPECT_TRUE(QTest::qWaitFor([&] { return com3.count() == 5; }, kRelistWaitMs));
    EXPECT_TRUE(com3.itemText(0).startsWith("/dev/serial/by-id/usb-FTDI_B7-if00-port0 ("));
    // The choice follows the path and not the row number: rows came and went above it, and COM3
    // still shows /dev/ttyS2.
    EXPECT_EQ(com3.currentText(), "/dev/ttyS2 (in the settings; not listed as a serial device)");
  });
}

TEST_F(SerialPortsDialogTest, PickingForTheSelectedPortReconnectsAndTypedPathsAreChecked) {
  bench.serial_ports = {
      Adapter("/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_A5-if00-port0", "FT232R USB UART")};
  // Drops what was logged while the bench was set up, so the comparison below sees only the calls
  // caused by the choice.
  bench.driver_log.clear();
  WithDialog([&](QDialog& dialog) {
    // The operator opens COM2's list and takes the adapter at its top.
    QComboBox& com2 = List(dialog, "Com2Device");
    com2.showPopup();
    // The list must be on the screen before it is sent a key.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(com2.view()->window()));
    com2.view()->setCurrentIndex(com2.model()->index(0, 0));
    // The key makes this a choice by the user. Setting the index on the combo box itself would not
    // emit its activated signal.
    QTest::keyClick(com2.view(), Qt::Key_Return);
    // The order matters: the old device is closed before the new one is opened under the same port
    // name.
    EXPECT_EQ(bench.driver_log, (std::vector<std::string>{"close COM2", "open COM2"}));
    // Ports count from 0 here, so COM2 is entry 1. What is stored is the by-id path alone, not the
    // whole text of the row.
    EXPECT_EQ(bench.program.startup().PortDevices()[1], "/dev/serial/by-id/usb-FTDI_A5-if00-port0");

    // COM4 is not the port in use: its new path waits for the next time it is chosen.
    QComboBox& com4 = List(dialog, "Com4Device");
    com4.lineEdit()->setFocus();
    // With the old text selected, the typed characters replace it instead of being added to it.
    com4.lineEdit()->selectAll();
    QTest::keyClicks(com4.lineEdit(), "/dev/ttyACM0");
    QTest::keyClick(com4.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(bench.program.startup().PortDevices()[3], "/dev/ttyACM0");
    // Still the two calls made for COM2: storing a path for COM4 neither closes nor opens
    // anything.
    EXPECT_EQ(bench.driver_log.size(), 2u);
    EXPECT_TRUE(dialog.isVisible());  // Enter ends the path, not the dialog

    // A relative path is refused and said why; what was typed stays to be corrected.
    com4.lineEdit()->selectAll();
    QTest::keyClicks(com4.lineEdit(), "ttyACM1");
    QTest::keyClick(com4.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(bench.program.startup().PortDevices()[3], "/dev/ttyACM0");
    EXPECT_EQ(dialog.findChild<QLabel*>("ProblemLabel")->text(),
              "\"ttyACM1\" is no device path: type a full path such as /dev/ttyUSB0");
    EXPECT_EQ(com4.currentText(), "ttyACM1");
  });
}

TEST_F(SerialPortsDialogTest, AboutBoxNamesVersionQtAndArchiveAsPlainText) {
  // The version belongs to the whole test process, so it is kept here and put back before the
  // checks, whatever their outcome.
  const QString version = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
  // The angle brackets would be taken for a tag if the box guessed at rich text, and the name
  // would vanish from the display.
  bench.archive_location = "/srv/<archive>.sqlite";
  QString title;
  QString text;
  // Starts with a value other than the one expected, so the check fails if the box never opens.
  Qt::TextFormat format = Qt::AutoText;
  AnswerNextModal<QMessageBox>([&](QMessageBox& box) {
    title = box.windowTitle();
    text = box.text();
    format = box.textFormat();
    box.button(QMessageBox::Ok)->click();
  });
  bench.Find<QAction>("About1")->trigger();
  QCoreApplication::setApplicationVersion(version);

  EXPECT_EQ(title, QStringLiteral("About tempovik"));
  EXPECT_EQ(format, Qt::PlainText);
  // The Qt version is asked for at run time, so the expected text holds with whichever library the
  // test runs on.
  EXPECT_EQ(text, QStringLiteral("tempovik 1.2.3\n"
                                 "Reads a Tempovik temperature data logger over a serial line.\n\n"
                                 "Qt %1\n"
                                 "Archive: /srv/<archive>.sqlite\n\n"
                                 "Licensed under the GNU General Public License, version 3 or "
                                 "later.")
                      .arg(QLatin1StringView(qVersion())));
  // The main window's title keeps its own wording and does not take up the application version set
  // above.
  EXPECT_EQ(bench.window.windowTitle(), QStringLiteral("Tempovik Interface v3.1"));
}

}  // namespace
}  // namespace tempovik
