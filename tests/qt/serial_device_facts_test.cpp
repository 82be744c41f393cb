// SPDX-License-Identifier: GPL-3.0-or-later
// What an open failure's detail says about the device, from what the system shows: a real
// holder process on a pseudo-terminal, and brltty's files; and which USB adapter a device
// is, from a sysfs tree of the test's own.
#include "qt/serial_device_facts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "core/startup/port_choice.h"
#include "qt/comm_port_driver.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;
using testing::PtyPair;

// tempovik-cli reading from the pseudo-terminal: it holds the device, as the program's own
// driver does, until it is stopped. Its first command on the line shows that it has it.
class HeldDeviceTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on a holder that
  // has the device open.
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child gets its configuration and data folders inside the temporary one, so the settings
    // of whoever runs the test neither change its behaviour nor get changed.
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    holder.setProcessEnvironment(environment);
    // Nothing answers on the other end of the pseudo-terminal; the long timeout keeps the program
    // waiting there, and so holding the device, while the test looks at it.
    holder.start(QStringLiteral(TEMPOVIK_CLI_PATH),
                 {"read", "--port", QString::fromStdString(pty.SlavePath()), "--no-archive",
                  "--timeout", "600", "--quiet", "--output", home.filePath("records.txt")});
    ASSERT_TRUE(holder.waitForStarted(5000));
    // waitForStarted shows only that the process runs. The first byte on the line shows that it
    // has opened the device as well, so the tests don't race with its start.
    ASSERT_FALSE(pty.Read(1, std::chrono::milliseconds(10'000)).empty())
        << "tempovik-cli sent nothing";
  }

  void TearDown() override {
    // Waiting after the kill lets the process end before the QProcess is destroyed. A test that
    // has already ended the holder itself passes through here without harm.
    holder.kill();
    holder.waitForFinished(5000);
  }

  // Members are destroyed in reverse order: the process object goes first, then the folder it
  // writes in, then the pseudo-terminal it reads from.
  PtyPair pty;
  QTemporaryDir home;
  QProcess holder;
};

TEST_F(HeldDeviceTest, HolderIsFoundByAnyNameOfTheDevice) {
  const std::int64_t pid = holder.processId();
  // A link like those under /dev/serial/by-id. The holder opened the device by its other name, so
  // a search that compares the path text alone would miss it here.
  const QString link = home.filePath("by-id-link");
  ASSERT_TRUE(QFile::link(QString::fromStdString(pty.SlavePath()), link));
  for (const std::string& path : {pty.SlavePath(), link.toStdString()}) {
    EXPECT_THAT(
        FindDeviceHolders(path),
        Contains(AllOf(Field(&DeviceHolder::pid, pid), Field(&DeviceHolder::name, "tempovik-cli"))))
        << path;
  }
  // The file given to the holder for its output is not a device, and no holders are listed for it.
  EXPECT_THAT(FindDeviceHolders(home.filePath("records.txt").toStdString()), ::testing::IsEmpty());
}

// The detail in the window's "Unable to connect" box names the holder and what to do.
TEST_F(HeldDeviceTest, BusyDeviceDetailNamesTheProcessThatHoldsIt) {
  TCommPortDriver driver;
  // The first of the four paths belongs to COM1, which the next line selects; the other ports have
  // no device.
  driver.SetDevicePaths({pty.SlavePath(), "", "", ""});
  driver.SetComPort(TComPortNumber::pnCOM1);
  testing::Log log;
  testing::RecordingWindow window(log);
  PortChoice choice(window, driver);
  choice.ConnectPort();

  EXPECT_EQ(driver.LastOpenErrorKind(), PortOpenError::Busy);
  ASSERT_EQ(log.size(), 1u);
  // The log holds escaped text, so a line break in the message is looked for as a backslash
  // followed by an n.
  EXPECT_THAT(log[0], HasSubstr("Device or resource busy (in use by another program)\\n"));
  EXPECT_THAT(log[0],
              HasSubstr("tempovik-cli (process " + std::to_string(holder.processId()) + ")"));
  EXPECT_THAT(log[0], HasSubstr("tempovik-cli is using this port: let it finish first."));

  // Once the holder has ended it is no longer named (the test's own descriptor of the
  // pseudo-terminal still is).
  const std::int64_t pid = holder.processId();
  // The process number had to be taken before this: QProcess::processId() gives 0 once the process
  // has ended.
  holder.kill();
  ASSERT_TRUE(holder.waitForFinished(5000));
  EXPECT_THAT(FindDeviceHolders(pty.SlavePath()),
              ::testing::Not(Contains(Field(&DeviceHolder::pid, pid))));
}

// IsBrlttyInstalled looks below the folder it is given, so the outcome doesn't depend on whether
// the machine running the test has brltty. Each file gets an otherwise empty root of its own,
// which shows that either one is enough.
TEST(BrlttyTest, InstalledWhenItsProgramOrItsUdevRulesAreThere) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  EXPECT_FALSE(IsBrlttyInstalled(root.path().toStdString()));
  for (const char* file : {"usr/lib/udev/rules.d/85-brltty.rules", "usr/bin/brltty"}) {
    QTemporaryDir with_brltty;
    const QString path = with_brltty.filePath(QLatin1StringView(file));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // Opening for writing creates an empty file, closed again when the temporary QFile goes at the
    // end of the statement. Being there is enough; the content doesn't count.
    QFile(path).open(QIODevice::WriteOnly);
    EXPECT_TRUE(IsBrlttyInstalled(with_brltty.path().toStdString())) << file;
  }
}

// A sysfs tree under a folder of its own, in which /dev/null's device number leads to
// `device_folder` below sys/devices, with the attributes given, each with a folder.
class FakeSysfs {
 public:
  // The value is a std::string so that it can hold a zero byte and the line end that the kernel
  // puts after an attribute.
  struct Attribute {
    const char* folder;  // below sys/devices
    const char* name;
    std::string value;
  };

  // Builds the route from a device number to its folder. With /dev/null as 1:3, sys/dev/char/1:3
  // becomes a link to ../../devices/ plus `device_folder`; being relative, it stays inside the
  // temporary folder. The attributes are then written to the folders named for them, which may be
  // parents of the device's own.
  FakeSysfs(const char* device_folder, const std::vector<Attribute>& attributes) {
    // The number is read from the real /dev/null, since the tests pass that path to
    // UdevRuleDeviceAt along with this tree's root.
    struct stat null_device {};
    EXPECT_EQ(::stat("/dev/null", &null_device), 0);
    QDir root(dir_.path());
    EXPECT_TRUE(root.mkpath(QStringLiteral("sys/dev/char")));
    EXPECT_TRUE(root.mkpath(QStringLiteral("sys/devices/") + device_folder));
    const QString number = QString::number(major(null_device.st_rdev)) + ':' +
                           QString::number(minor(null_device.st_rdev));
    EXPECT_TRUE(QFile::link(QStringLiteral("../../devices/") + device_folder,
                            root.filePath(QStringLiteral("sys/dev/char/") + number)));
    for (const Attribute& attribute : attributes) {
      const QString folder = root.filePath(QStringLiteral("sys/devices/") + attribute.folder);
      EXPECT_TRUE(QDir().mkpath(folder));
      QFile file(folder + '/' + attribute.name);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      // Written with its length, as a plain C string would end at the first zero byte.
      file.write(attribute.value.data(), static_cast<qint64>(attribute.value.size()));
    }
  }

  std::string Root() const { return dir_.path().toStdString(); }

 private:
  QTemporaryDir dir_;
};

TEST(UdevRuleDeviceTest, AdapterIsTheNearestParentWithVidPidAndItsSerialNumberIsKeptAsItIs) {
  // The identity sits four levels above this folder, in 1-2: the way up passes tty, ttyUSB0 and
  // 1-2:1.0, which have no numbers. One level further, usb1 has some again, so a search that went
  // on to the topmost match would name the root hub.
  constexpr const char* kUsbTty = "pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0";
  const auto usb = [](std::uint16_t vendor_id, std::uint16_t product_id, std::string serial) {
    return std::optional<UsbAdapterIdentity>(UsbAdapterIdentity{
        .vendor_id = vendor_id, .product_id = product_id, .serial_number = std::move(serial)});
  };
  // `found` is empty where the device exists but is no USB adapter. The identity numbers are
  // hexadecimal text: "0403\n" reads as 0x0403, while "04g3\n" doesn't read and leaves no adapter
  // at all, though the product number beside it is good. In the serial number of nine bytes only
  // the last "\n" is dropped; the inner one, the zero byte and the blank before the end make up
  // the eight that stay.
  const struct {
    const char* name;
    const char* device_folder;
    std::vector<FakeSysfs::Attribute> attributes;
    std::optional<UsbAdapterIdentity> found;
  } cases[] = {
      {"an FTDI adapter",
       kUsbTty,
       {{"pci0000:00/usb1/1-2", "idVendor", "0403\n"},
        {"pci0000:00/usb1/1-2", "idProduct", "6001\n"},
        {"pci0000:00/usb1/1-2", "serial", "A1B2C3\n"},
        // The root hub above has numbers of its own, and is not the adapter.
        {"pci0000:00/usb1", "idVendor", "1d6b\n"},
        {"pci0000:00/usb1", "idProduct", "0002\n"}},
       usb(0x0403, 0x6001, "A1B2C3")},
      {"a serial number of any bytes: only the kernel's line end goes",
       kUsbTty,
       {{"pci0000:00/usb1/1-2", "idVendor", "0403\n"},
        {"pci0000:00/usb1/1-2", "idProduct", "6001\n"},
        {"pci0000:00/usb1/1-2", "serial", std::string("A\"1\n*\0\xff \n", 9)}},
       usb(0x0403, 0x6001, std::string("A\"1\n*\0\xff ", 8))},
      {"an adapter without a serial number",
       "pci0000:00/usb1/1-3/1-3:1.0/ttyUSB1/tty/ttyUSB1",
       {{"pci0000:00/usb1/1-3", "idVendor", "1a86\n"},
        {"pci0000:00/usb1/1-3", "idProduct", "7523\n"}},
       usb(0x1a86, 0x7523, "")},
      {"a port on the main board", "platform/serial8250/tty/ttyS0", {}, std::nullopt},
      {"numbers that do not read",
       kUsbTty,
       {{"pci0000:00/usb1/1-2", "idVendor", "04g3\n"},
        {"pci0000:00/usb1/1-2", "idProduct", "6001\n"}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeSysfs sysfs(c.device_folder, c.attributes);
    const UdevRuleDevice device = UdevRuleDeviceAt("/dev/null", sysfs.Root());
    EXPECT_TRUE(device.exists);
    EXPECT_EQ(device.usb.has_value(), c.found.has_value());
    // The fields are compared only when both sides have an adapter; a difference in that has
    // already failed above.
    if (device.usb && c.found) {
      EXPECT_EQ(device.usb->vendor_id, c.found->vendor_id);
      EXPECT_EQ(device.usb->product_id, c.found->product_id);
      EXPECT_EQ(device.usb->serial_number, c.found->serial_number);
    }
  }
}

TEST(UdevRuleDeviceTest, MissingDevicePseudoTerminalAndPlainFileAreNoAdapters) {
  QTemporaryDir dir;
  const QString file = dir.filePath("records.txt");
  QFile(file).open(QIODevice::WriteOnly);
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());

  EXPECT_FALSE(UdevRuleDeviceAt(dir.filePath("no-such-device").toStdString()).exists);
  // Both of these exist, so `exists` is true, but neither leads to a USB parent. No root is passed
  // here, so the lookup uses the default one.
  for (const std::string& path : {file.toStdString(), pty.SlavePath()}) {
    const UdevRuleDevice device = UdevRuleDeviceAt(path);
    EXPECT_TRUE(device.exists) << path;
    EXPECT_FALSE(device.usb.has_value()) << path;
  }
}

TEST(ProcessRunningTest, FindsThisProcessByItsCommandName) {
  // The kernel cuts a command name to 15 characters, so the test takes its own from here rather
  // than from the program's path. trimmed() removes the line end.
  QFile comm(QStringLiteral("/proc/self/comm"));
  ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
  EXPECT_TRUE(IsProcessRunning(comm.readAll().trimmed().toStdString()));
  EXPECT_FALSE(IsProcessRunning("no-such-process-name"));
}

}  // namespace
}  // namespace tempovik
