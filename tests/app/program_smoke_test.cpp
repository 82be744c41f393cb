// Starts the built program the way a user does, offscreen, with a throw-away settings folder
// whose COM2 is a pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

}  // namespace
