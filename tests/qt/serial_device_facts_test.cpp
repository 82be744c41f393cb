// SPDX-License-Identifier: GPL-3.0-or-later
// What an open failure's detail says about the device, from what the system shows: a real
// holder process on a pseudo-terminal, and brltty's files.
#include "qt/serial_device_facts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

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
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    holder.setProcessEnvironment(environment);
    holder.start(QStringLiteral(TEMPOVIK_CLI_PATH),
                 {"read", "--port", QString::fromStdString(pty.SlavePath()), "--no-archive",
                  "--timeout", "600", "--quiet", "--output", home.filePath("records.txt")});
    ASSERT_TRUE(holder.waitForStarted(5000));
    ASSERT_FALSE(pty.Read(1, std::chrono::milliseconds(10'000)).empty())
        << "tempovik-cli sent nothing";
  }

  void TearDown() override {
    holder.kill();
    holder.waitForFinished(5000);
  }

  PtyPair pty;
  QTemporaryDir home;
  QProcess holder;
};

TEST_F(HeldDeviceTest, HolderIsFoundByAnyNameOfTheDevice) {
  const std::int64_t pid = holder.processId();
  const QString link = home.filePath("by-id-link");
  ASSERT_TRUE(QFile::link(QString::fromStdString(pty.SlavePath()), link));
  for (const std::string& path : {pty.SlavePath(), link.toStdString()}) {
    EXPECT_THAT(
        FindDeviceHolders(path),
        Contains(AllOf(Field(&DeviceHolder::pid, pid), Field(&DeviceHolder::name, "tempovik-cli"))))
        << path;
  }
  EXPECT_THAT(FindDeviceHolders(home.filePath("records.txt").toStdString()), ::testing::IsEmpty());
}

// The detail in the window's "Unable to connect" box names the holder and what to do.
TEST_F(HeldDeviceTest, BusyDeviceDetailNamesTheProcessThatHoldsIt) {
  TCommPortDriver driver;
  driver.SetDevicePaths({pty.SlavePath(), "", "", ""});
  driver.SetComPort(TComPortNumber::pnCOM1);
  testing::Log log;
  testing::RecordingWindow window(log);
  PortChoice choice(window, driver);
  choice.ConnectPort();

  EXPECT_EQ(driver.LastOpenErrorKind(), PortOpenError::Busy);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("Device or resource busy (in use by another program)\\n"));
  EXPECT_THAT(log[0],
              HasSubstr("tempovik-cli (process " + std::to_string(holder.processId()) + ")"));
  EXPECT_THAT(log[0], HasSubstr("tempovik-cli is using this port: let it finish first."));

  // Once the holder has ended it is no longer named (the test's own descriptor of the
  // pseudo-terminal still is).
  const std::int64_t pid = holder.processId();
  holder.kill();
  ASSERT_TRUE(holder.waitForFinished(5000));
  EXPECT_THAT(FindDeviceHolders(pty.SlavePath()),
              ::testing::Not(Contains(Field(&DeviceHolder::pid, pid))));
}

TEST(BrlttyTest, InstalledWhenItsProgramOrItsUdevRulesAreThere) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  EXPECT_FALSE(IsBrlttyInstalled(root.path().toStdString()));
  for (const char* file : {"usr/lib/udev/rules.d/85-brltty.rules", "usr/bin/brltty"}) {
    QTemporaryDir with_brltty;
    const QString path = with_brltty.filePath(QLatin1StringView(file));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile(path).open(QIODevice::WriteOnly);
    EXPECT_TRUE(IsBrlttyInstalled(with_brltty.path().toStdString())) << file;
  }
}

TEST(ProcessRunningTest, FindsThisProcessByItsCommandName) {
  QFile comm(QStringLiteral("/proc/self/comm"));
  ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
  EXPECT_TRUE(IsProcessRunning(comm.readAll().trimmed().toStdString()));
  EXPECT_FALSE(IsProcessRunning("no-such-process-name"));
}

}  // namespace
}  // namespace tempovik
