// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the built program the way a user does, offscreen, with a throw-away settings folder
// whose COM2 is a pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tempovik/version.h"

namespace {

class ProgramSmokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(config_.isValid());
    ASSERT_TRUE(QDir(config_.path()).mkpath("tempovik"));
    QFile ini(SettingsPath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Configuration]\nDirectory=" + config_.path().toUtf8() +
              "\n[Ports]\nCOM2=" + QByteArray(ttyname(slave_)) + "\n");
  }

  void TearDown() override {
    close(master_);
    close(slave_);
  }

  QString SettingsPath() const { return config_.filePath("tempovik/KVT.INI"); }

  void Start(QProcess& program, const QString& path, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config_.path());
    // The program's archive goes with its settings, never into the user's own.
    environment.insert("XDG_DATA_HOME", config_.filePath("data"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(path, arguments);
    ASSERT_TRUE(program.waitForStarted());
  }

  int master_ = -1;
  int slave_ = -1;
  QTemporaryDir config_;
};

TEST_F(ProgramSmokeTest, ProgramStartsAndKeepsRunning) {
  QProcess program;
  Start(program, TEMPOVIK_PROGRAM, {});
  EXPECT_FALSE(program.waitForFinished(2000)) << program.readAllStandardError().toStdString();
  program.kill();
  program.waitForFinished();
}

TEST_F(ProgramSmokeTest, ClosingTheShownWindowWritesPlainSettings) {
  QProcess program;
  Start(program, TEMPOVIK_DEMO, {"--quit-when-shown"});
  ASSERT_TRUE(program.waitForFinished(20'000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

  QFile ini(SettingsPath());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray content = ini.readAll();
  for (const char* line :
       {"[Configuration]", "Port=COM2", "Datemode=DDMM", "Bits=2", "[Ports]", "COM1=/dev/ttyS0"}) {
    EXPECT_TRUE(content.contains(line)) << line << " missing from\n" << content.toStdString();
  }
  EXPECT_TRUE(content.contains("COM2=" + QByteArray(ttyname(slave_)))) << content.toStdString();
}

// --help and --version are answered before the window system opens, so they work without a
// display; Qt's own options are taken by the application object before the rest is read.
TEST(ProgramCommandLineTest, AnswersHelpAndVersionAndRefusesAnythingElse) {
  const QString version = QStringLiteral("Tempovik %1\n").arg(tempovik::kVersion);
  struct Case {
    const char* name;
    QStringList arguments;
    bool display;
    int exit_code;
    QString expected;  // on standard output after success, else on the error stream
  };
  const Case cases[] = {
      {"version", {"--version"}, false, 0, version},
      {"help", {"--help"}, false, 0, "--version"},
      {"version after one of Qt's options", {"-style", "Fusion", "--version"}, true, 0, version},
      {"unknown option", {"--port", "COM1"}, true, 1, "Unknown option 'port'"},
      {"argument", {"COM1"}, true, 1, "unexpected argument 'COM1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // Without a display the X11 platform cannot start: only an answer given before it works.
    environment.insert("QT_QPA_PLATFORM", c.display ? "offscreen" : "xcb");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(TEMPOVIK_PROGRAM, c.arguments);
    ASSERT_TRUE(program.waitForFinished(20'000));
    const QString out = program.readAllStandardOutput();
    const QString err = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), c.exit_code) << err.toStdString();
    EXPECT_TRUE((c.exit_code == 0 ? out : err).contains(c.expected))
        << "out: " << out.toStdString() << "\nerr: " << err.toStdString();
  }
}

}  // namespace
