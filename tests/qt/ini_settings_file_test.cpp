#include "qt/ini_settings_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace tempovik {
namespace {

class IniSettingsFileTest : public ::testing::Test {
 protected:
  QString Path() const { return dir.filePath("tempovik/KVT.INI"); }

  void WriteFile(const QByteArray& content) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("tempovik"));
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  QByteArray FileContent() const {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir;
};

TEST_F(IniSettingsFileTest, MissingFileGivesDefaults) {
  IniSettingsFile settings(Path());
  EXPECT_EQ(settings.ReadString("Configuration", "Port", "COM2"), "COM2");
}

TEST_F(IniSettingsFileTest, CommitCreatesFolderAndWritesPlainKeyLines) {
  IniSettingsFile settings(Path());
  settings.WriteString("Configuration", "Port", "COM2");
  settings.WriteString("Configuration", "Directory", "/home/op");
  settings.WriteString("Ports", "COM1", "/dev/ttyS0");
  ASSERT_TRUE(settings.Commit());

  const QByteArray content = FileContent();
  EXPECT_TRUE(content.contains("[Configuration]\n")) << content.toStdString();
  EXPECT_TRUE(content.contains("\nPort=COM2\n")) << content.toStdString();
  EXPECT_TRUE(content.contains("\nDirectory=/home/op\n")) << content.toStdString();
  EXPECT_TRUE(content.contains("[Ports]\nCOM1=/dev/ttyS0\n")) << content.toStdString();
}

TEST_F(IniSettingsFileTest, AwkwardValuesComeBackByteForByte) {
  const std::string values[] = {"C:\\",       "/srv/a,b",   " leading space", "50%", "@at",
                                "semi;colon", "\"quoted\"", "caf\xc3\xa9",    ""};
  IniSettingsFile writer(Path());
  for (const auto& value : values) {
    writer.WriteString("Configuration", "Directory", value);
    ASSERT_TRUE(writer.Commit());
    IniSettingsFile reader(Path());
    EXPECT_EQ(reader.ReadString("Configuration", "Directory", "default"), value);
  }
}

TEST_F(IniSettingsFileTest, HandEditedNamesMatchWithoutLetterCaseAndKeepTheirSpelling) {
  WriteFile("[configuration]\nport=COM4\nDirectory=/srv/a,b\n");
  IniSettingsFile settings(Path());
  EXPECT_EQ(settings.ReadString("Configuration", "Port", "COM2"), "COM4");
  // Unquoted commas make a list for QSettings; the text is what the technician wrote.
  EXPECT_EQ(settings.ReadString("Configuration", "Directory", ""), "/srv/a,b");

  settings.WriteString("Configuration", "Port", "COM1");
  ASSERT_TRUE(settings.Commit());
  const QByteArray content = FileContent();
  EXPECT_TRUE(content.contains("port=COM1")) << content.toStdString();
  EXPECT_FALSE(content.contains("Port=")) << content.toStdString();
  EXPECT_FALSE(content.contains("[Configuration]")) << content.toStdString();
}

TEST_F(IniSettingsFileTest, CommitFailsWhenTheFolderCannotBeMade) {
  QFile blocker(dir.filePath("tempovik"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
  blocker.close();

  IniSettingsFile settings(Path());
  settings.WriteString("Configuration", "Port", "COM2");
  EXPECT_FALSE(settings.Commit());
  EXPECT_EQ(settings.FileName(), Path().toStdString());
}

TEST(IniSettingsFilePathTest, LivesInTheUsersConfigurationFolder) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/tmp/tempovik-config");
  EXPECT_EQ(IniSettingsFile::DefaultPath(), "/tmp/tempovik-config/tempovik/KVT.INI");
  qputenv("XDG_CONFIG_HOME", saved);
}

class ProcessWorkingDirectoryTest : public ::testing::Test {
 protected:
  ~ProcessWorkingDirectoryTest() override { QDir::setCurrent(start); }

  QString start = QDir::currentPath();
  QTemporaryDir dir;
  ProcessWorkingDirectory directory{dir.path()};
};

TEST_F(ProcessWorkingDirectoryTest, CreatesOneLevelOnly) {
  EXPECT_TRUE(directory.CreateOneLevel((dir.path() + "/logs").toStdString()));
  EXPECT_FALSE(directory.CreateOneLevel((dir.path() + "/a/b").toStdString()));
  EXPECT_FALSE(QDir(dir.path() + "/a").exists());
}

TEST_F(ProcessWorkingDirectoryTest, RelativePathIsTheSameDirectoryEveryTime) {
  ASSERT_TRUE(directory.CreateOneLevel("logs"));
  ASSERT_TRUE(directory.Enter("logs"));
  ASSERT_TRUE(directory.Enter("logs"));
  EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath() + "/logs");
  EXPECT_FALSE(directory.Enter("missing"));
  EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath() + "/logs");
}

}  // namespace
}  // namespace tempovik
