// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/ini_settings_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "tests/support/damaged_settings.h"
#include "tests/support/file_size_limit.h"

namespace tempovik {
namespace {

using testing::DamagedSettings;
using testing::kGoodSections;

class IniSettingsFileTest : public ::testing::Test {
 protected:
  QString Path() const { return dir.filePath("tempovik/KVT.INI"); }
  QString KeptPath() const { return Path() + ".bad"; }

  void WriteFile(const QString& path, const QByteArray& content) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("tempovik"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
  }
  void WriteFile(const QByteArray& content) { WriteFile(Path(), content); }

  static QByteArray ContentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QByteArray FileContent() const { return ContentOf(Path()); }

  // What the program writes at close.
  static void WriteState(IniSettingsFile& settings) {
    settings.WriteString("Configuration", "Port", "COM2");
    settings.WriteString("Configuration", "Directory", "/home/op");
    settings.WriteString("Ports", "COM1", settings.ReadString("Ports", "COM1", "/dev/ttyS0"));
  }

  QTemporaryDir dir;
};

TEST_F(IniSettingsFileTest, MissingFileGivesDefaultsAndIsNoFault) {
  IniSettingsFile settings(Path());
  EXPECT_FALSE(settings.Open());
  EXPECT_EQ(settings.ReadString("Configuration", "Port", "COM2"), "COM2");
  EXPECT_FALSE(QFile::exists(KeptPath()));
}

TEST_F(IniSettingsFileTest, CommitCreatesFolderAndWritesPlainKeyLines) {
  IniSettingsFile settings(Path());
  settings.WriteString("Configuration", "Port", "COM2");
  settings.WriteString("Configuration", "Directory", "/home/op");
  settings.WriteString("Ports", "COM1", "/dev/ttyS0");
  ASSERT_FALSE(settings.Commit());

  EXPECT_EQ(FileContent(),
            "[Configuration]\nPort=COM2\nDirectory=/home/op\n\n"
            "[Ports]\nCOM1=/dev/ttyS0\n");
}

// Files written by the earlier versions of the program, through QSettings, read the same.
TEST_F(IniSettingsFileTest, FilesWrittenThroughQSettingsReadTheSame) {
  const QString values[] = {"C:\\",
                            "/srv/a,b",
                            " leading",
                            "@at",
                            "semi;colon",
                            "\"q\"",
                            QString::fromUtf8("caf\u00e9"),
                            "/home/op/My Data"};
  for (const QString& value : values) {
    {
      QSettings written(Path(), QSettings::IniFormat);
      written.setValue("Configuration/Directory", value);
    }
    IniSettingsFile settings(Path());
    EXPECT_FALSE(settings.Open()) << FileContent().toStdString();
    EXPECT_EQ(settings.ReadString("Configuration", "Directory", ""), value.toStdString())
        << FileContent().toStdString();
  }
}

TEST_F(IniSettingsFileTest, WhatChangedInTheFileDuringTheRunStays) {
  WriteFile("[Configuration]\nPort=COM2\n");
  IniSettingsFile settings(Path());
  ASSERT_FALSE(settings.Open());
  WriteFile("[Configuration]\nPort=COM2\n\n[Archive]\nDriver=QPSQL\n");

  settings.WriteString("Configuration", "Port", "COM3");
  ASSERT_FALSE(settings.Commit());
  EXPECT_EQ(FileContent(), "[Configuration]\nPort=COM3\n\n[Archive]\nDriver=QPSQL\n");
}

class UnreadableSettingsTest : public IniSettingsFileTest,
                               public ::testing::WithParamInterface<DamagedSettings> {};

TEST_P(UnreadableSettingsTest, IsKeptAsItWasAndReplacedByACleanFileAtCommit) {
  const DamagedSettings& damaged = GetParam();
  WriteFile(damaged.bytes);

  IniSettingsFile settings(Path());
  const auto unread = settings.Open();
  ASSERT_TRUE(unread);
  EXPECT_TRUE(unread->what.starts_with(damaged.fault)) << unread->what;
  EXPECT_EQ(unread->kept_as, KeptPath().toStdString());
  EXPECT_EQ(unread->not_kept_because, "");
  EXPECT_TRUE(ContentOf(KeptPath()) == damaged.bytes);

  EXPECT_EQ(settings.ReadString("Configuration", "Port", "COM2"), "COM2");
  const std::string com1 = damaged.good_sections_follow ? "/dev/ttyUSB0" : "/dev/ttyS0";
  EXPECT_EQ(settings.ReadString("Ports", "COM1", "/dev/ttyS0"), com1);

  // The write's own result decides, not what reading found.
  WriteState(settings);
  ASSERT_FALSE(settings.Commit());
  const QByteArray clean = FileContent();
  const QByteArray state = "[Configuration]\nPort=COM2\nDirectory=/home/op\n";
  if (damaged.good_sections_follow) {
    EXPECT_EQ(clean, kGoodSections + "\n" + state);
  } else {
    EXPECT_EQ(clean, state + "\n[Ports]\nCOM1=/dev/ttyS0\n");
  }
  EXPECT_TRUE(ContentOf(KeptPath()) == damaged.bytes);

  IniSettingsFile next_run(Path());
  EXPECT_FALSE(next_run.Open());
}

INSTANTIATE_TEST_SUITE_P(Contents, UnreadableSettingsTest,
                         ::testing::ValuesIn(testing::DamagedSettingsCases()),
                         [](const ::testing::TestParamInfo<DamagedSettings>& damaged) {
                           return std::string(damaged.param.name);
                         });

TEST_F(IniSettingsFileTest, AFolderInPlaceOfTheFileIsMovedAside) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("tempovik/KVT.INI"));
  WriteFile(Path() + "/inside", "kept");
  WriteFile(KeptPath(), "an older copy");

  IniSettingsFile settings(Path());
  const auto unread = settings.Open();
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->what, Path().toStdString() + " is a folder");
  EXPECT_EQ(unread->not_kept_because, "");
  EXPECT_EQ(ContentOf(KeptPath() + "/inside"), "kept");

  WriteState(settings);
  ASSERT_FALSE(settings.Commit());
  EXPECT_TRUE(QFileInfo(Path()).isFile());
}

TEST_F(IniSettingsFileTest, EachUnreadableFileIsKeptOnceReplacingAnOlderCopy) {
  WriteFile(KeptPath(), "an older copy");
  WriteFile("[Ports]\nCOM1\n");

  IniSettingsFile settings(Path());
  ASSERT_TRUE(settings.Open());
  EXPECT_EQ(ContentOf(KeptPath()), "[Ports]\nCOM1\n");

  // Opening and committing over the same file leave the copy alone.
  WriteFile(KeptPath(), "the operator's notes");
  ASSERT_TRUE(settings.Open());
  WriteState(settings);
  ASSERT_FALSE(settings.Commit());
  EXPECT_EQ(ContentOf(KeptPath()), "the operator's notes");
}

TEST_F(IniSettingsFileTest, AFileThatCannotBeKeptSaysWhy) {
  WriteFile("[Ports]\nCOM1\n");
  ASSERT_TRUE(QDir(dir.path()).mkpath("tempovik/KVT.INI.bad/full"));

  IniSettingsFile settings(Path());
  const auto unread = settings.Open();
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->what, "line 2 in [Ports]: is neither key=value, [section] nor a ; comment");
  EXPECT_FALSE(unread->not_kept_because.empty());
}

TEST_F(IniSettingsFileTest, AFailedWriteLeavesThePreviousFileWhole) {
  const QByteArray before = "[Configuration]\nPort=COM4\n";
  WriteFile(before);
  IniSettingsFile settings(Path());
  settings.WriteString("Configuration", "Directory", std::string(64 * 1024, 'x'));
  {
    testing::FileSizeLimit disk_full(4096);
    const auto failure = settings.Commit();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, Path().toStdString());
    EXPECT_EQ(failure->reason, "File too large");
  }
  EXPECT_EQ(FileContent(), before);
  EXPECT_EQ(QDir(dir.filePath("tempovik")).entryList(QDir::Files), QStringList{"KVT.INI"});
}

struct UnwritableFolder {
  const char* name;
  const char* reason;
};

void PrintTo(const UnwritableFolder& folder, std::ostream* out) { *out << folder.name; }

class UnwritableFolderTest : public IniSettingsFileTest,
                             public ::testing::WithParamInterface<UnwritableFolder> {
 protected:
  ~UnwritableFolderTest() override {
    if (immutable_) QProcess::execute("chattr", {"-i", dir.filePath("tempovik")});
  }

  // Makes the settings folder one that the system refuses with the case's reason, as
  // root too; false when this machine cannot.
  bool MakeUnwritable() {
    const std::string name = GetParam().name;
    if (name == "FileInPlaceOfTheFolder") {
      QFile blocker(dir.filePath("tempovik"));
      return blocker.open(QIODevice::WriteOnly);
    }
    // Immutable: not even root may add a file to it.
    if (!QDir(dir.path()).mkpath("tempovik")) return false;
    WriteFile("[Configuration]\nPort=COM4\n");
    immutable_ = QProcess::execute("chattr", {"+i", dir.filePath("tempovik")}) == 0;
    return immutable_;
  }

  bool immutable_ = false;
};

TEST_P(UnwritableFolderTest, CommitNamesTheFolderAndTheSystemsReason) {
  if (!MakeUnwritable()) GTEST_SKIP() << "this file system has no immutable folders";
  const QByteArray before = FileContent();

  IniSettingsFile settings(Path());
  settings.WriteString("Configuration", "Port", "COM2");
  const auto failure = settings.Commit();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->path, dir.filePath("tempovik").toStdString());
  EXPECT_EQ(failure->reason, GetParam().reason);
  // Root owns the folder that the test made: nothing to give back.
  EXPECT_EQ(failure->give_back_command, "");
  EXPECT_EQ(FileContent(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableFolderTest,
    ::testing::Values(UnwritableFolder{"FileInPlaceOfTheFolder", "Not a directory"},
                      UnwritableFolder{"ImmutableFolder", "Operation not permitted"}),
    [](const ::testing::TestParamInfo<UnwritableFolder>& folder) {
      return std::string(folder.param.name);
    });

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

TEST_F(ProcessWorkingDirectoryTest, CreatesOneLevelOnlyAndSaysWhyNot) {
  EXPECT_EQ(directory.CreateOneLevel((dir.path() + "/logs").toStdString()), std::nullopt);
  EXPECT_EQ(directory.CreateOneLevel((dir.path() + "/a/b").toStdString()),
            "No such file or directory");
  EXPECT_FALSE(QDir(dir.path() + "/a").exists());

  QFile file(dir.filePath("taken"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_EQ(directory.CreateOneLevel("taken"), "Not a directory");
}

TEST_F(ProcessWorkingDirectoryTest, RelativePathIsTheSameDirectoryEveryTime) {
  ASSERT_FALSE(directory.CreateOneLevel("logs"));
  ASSERT_TRUE(directory.Enter("logs"));
  ASSERT_TRUE(directory.Enter("logs"));
  EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath() + "/logs");
  EXPECT_FALSE(directory.Enter("missing"));
  EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath() + "/logs");
}

}  // namespace
}  // namespace tempovik
