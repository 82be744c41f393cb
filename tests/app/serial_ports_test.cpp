// SPDX-License-Identifier: GPL-3.0-or-later
// The serial-ports dialog of the program as built, offscreen, on real pseudo-terminals: the
// system does not list pseudo-terminals as serial devices, so the dialog offers them as
// paths the settings name, or takes them typed in; both must move the open port at once.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/window_driver.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pty_sent.h"

namespace tempovik {
namespace {

namespace drive = window_driver;
using testing::PtyPair;

constexpr int kWaitMs = 5000;
constexpr char kUnlisted[] = " (in the settings; not listed as a serial device)";

class SerialPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(first.Ok() && second.Ok() && typed.Ok());
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("config/tempovik"));
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    // An archive of the test's own, never the user's.
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    QFile settings(SettingsPath());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Configuration]\nPort=COM2\nDirectory=" + dir.path().toUtf8() +
                   "\n[Ports]\nCOM2=" + QByteArray::fromStdString(first.SlavePath()) +
                   "\nCOM4=" + QByteArray::fromStdString(second.SlavePath()) + "\n");
    settings.close();

    program = std::make_unique<Application>();
    program->kvtint().show();
    ASSERT_TRUE(drive::WaitUntil([&] { return drive::IsEnabled(Window(), "ReadButton"); }, kWaitMs))
        << drive::Caption(Window(), "Label1").toStdString();
    ASSERT_EQ(program->Comm1().DevicePath(), first.SlavePath());
  }

  void TearDown() override {
    program.reset();
    QDir::setCurrent(start_directory);
  }

  QString SettingsPath() const { return dir.filePath("config/tempovik/KVT.INI"); }
  QWidget& Window() { return program->kvtint(); }

  // The program's port is open on `pty`, what it sends arrives there, and the device it
  // left is free for others.
  void ExpectOpenOn(const PtyPair& pty, const PtyPair& left) {
    EXPECT_TRUE(program->Comm1().IsPortOpen());
    EXPECT_EQ(program->Comm1().DevicePath(), pty.SlavePath());
    EXPECT_TRUE(drive::IsEnabled(Window(), "ReadButton"));
    EXPECT_EQ(program->Comm1().SendBytes("T", 1), 1);
    EXPECT_EQ(testing::SentOn(pty, 1), "T");
    TCommPortDriver other;
    other.SetDevicePaths({left.SlavePath(), "", "", ""});
    other.SetComPort(TComPortNumber::pnCOM1);
    EXPECT_TRUE(other.OpenPort()) << other.LastOpenError();
  }

  PtyPair first;
  PtyPair second;
  PtyPair typed;
  QTemporaryDir dir;
  QString start_directory = QDir::currentPath();
  std::unique_ptr<Application> program;
};

TEST_F(SerialPortsTest, ChoosingAPseudoTerminalForTheSelectedPortReconnectsAtOnce) {
  bool answered = false;
  drive::WhenModalOpens([&](QWidget& modal) {
    answered = true;
    auto& dialog = dynamic_cast<QDialog&>(modal);
    auto* com2 = dialog.findChild<QComboBox*>("Com2Device");
    ASSERT_NE(com2, nullptr);
    // COM4's pseudo-terminal is offered in COM2's list too; the operator picks it there.
    const int offered =
        com2->findText(QString::fromStdString(second.SlavePath()) + QLatin1StringView(kUnlisted));
    ASSERT_GE(offered, 0);
    com2->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(com2->view()->window()));
    com2->view()->setCurrentIndex(com2->model()->index(offered, 0));
    QTest::keyClick(com2->view(), Qt::Key_Return);
    ExpectOpenOn(second, first);

    // A path typed into the list, with Enter.
    com2->lineEdit()->setFocus();
    com2->lineEdit()->selectAll();
    QTest::keyClicks(com2->lineEdit(), QString::fromStdString(typed.SlavePath()));
    QTest::keyClick(com2->lineEdit(), Qt::Key_Return);
    ExpectOpenOn(typed, second);

    dialog.findChild<QPushButton*>("CloseButton")->click();
  });
  drive::Choose(Window(), "SerialPorts1");
  ASSERT_TRUE(answered);

  // The settings keep the choice at close.
  ASSERT_TRUE(Window().close());
  const QSettings saved(SettingsPath(), QSettings::IniFormat);
  EXPECT_EQ(saved.value("Ports/COM2").toString().toStdString(), typed.SlavePath());
  EXPECT_EQ(saved.value("Ports/COM4").toString().toStdString(), second.SlavePath());
}

}  // namespace
}  // namespace tempovik
