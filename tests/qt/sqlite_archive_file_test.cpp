// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "qt/sql_archive.h"
#include "tests/qt/archive_fixture.h"

// The archive file on disk: made on first use, and refused, untouched, when it is not one.
namespace tempovik::archive_testing {
namespace {

ArchiveSettings FileSettings(const QString& path) {
  ArchiveSettings settings;
  settings.file = path.toStdString();
  return settings;
}

QByteArray Content(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Runs `statements` on the file through a connection of its own.
bool Execute(const QString& path, const QStringList& statements) {
  bool done = true;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "tempovik-test-direct");
    database.setDatabaseName(path);
    done = database.open();
    for (const QString& statement : statements) {
      done = done && QSqlQuery(database).exec(statement);
    }
  }
  QSqlDatabase::removeDatabase("tempovik-test-direct");
  return done;
}

QString FirstValue(const QString& path, const QString& statement) {
  QString value;
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "tempovik-test-direct");
    database.setDatabaseName(path);
    QSqlQuery query(database);
    if (database.open() && query.exec(statement) && query.next()) value = query.value(0).toString();
  }
  QSqlDatabase::removeDatabase("tempovik-test-direct");
  return value;
}

// An archive with one read-out of ten records, closed again.
bool MakeArchive(const QString& path) {
  auto archive = SqlArchive::Open(FileSettings(path));
  if (!archive.ok()) return false;
  const auto readout =
      archive.value()->BeginReadout({ReadoutTrigger::ReadStart, StartTime(0), "/dev/ttyS0"});
  if (!readout.ok()) return false;
  for (const RecordRead& record : testing::GeneratedRecords(10, {2026, 5, 1, 8, 0, 0})) {
    if (!archive.value()->AddRecord(readout.value(), record, 0).ok()) return false;
  }
  return archive.value()->EndReadout(readout.value(), ReadoutEnd::Complete, 0).ok();
}

TEST(SqliteArchiveFileTest, IsMadeOnFirstUseInItsFolderWithWriteAheadLogging) {
  QTemporaryDir directory;
  const QString path = directory.filePath("data/tempovik/archive.sqlite");
  ASSERT_TRUE(MakeArchive(path));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(FirstValue(path, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(FirstValue(path, "PRAGMA user_version"), QString::number(kArchiveSchemaVersion));
  EXPECT_EQ(FirstValue(path, "SELECT count(*) FROM records"), "10");
}

TEST(SqliteArchiveFileTest, AFileThatIsNoArchiveIsRefusedByNameAndLeftByteForByte) {
  struct Case {
    const char* name;
    std::function<bool(const QString& path)> spoil;
    std::string reason;
  };
  const auto cut_to = [](qint64 size) {
    return [size](const QString& path) {
      return MakeArchive(path) && QFile::resize(path, size >= 0 ? size : QFile(path).size() / 2);
    };
  };
  const Case cases[] = {
      {"cut to 50 bytes", cut_to(50), " is damaged, perhaps cut short ("},
      {"cut in half", cut_to(-1), " is damaged, perhaps cut short ("},
      {"cut to its first page", cut_to(4096), " is damaged, perhaps cut short ("},
      {"text", [](const QString& path) { return WriteFile(path, QByteArray(5000, 'x')); },
       " is not a database ("},
      {"another program's database",
       [](const QString& path) { return Execute(path, {"CREATE TABLE records (x)"}); },
       " is a database of another program, not a tempovik archive."},
      {"a newer archive",
       [](const QString& path) {
         return MakeArchive(path) && Execute(path, {"PRAGMA user_version = 7"});
       },
       " was written by a newer tempovik (archive version 7; this one knows up to 1)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir directory;
    const QString path = directory.filePath("archive.sqlite");
    ASSERT_TRUE(c.spoil(path));
    const QByteArray before = Content(path);

    const auto opened = SqlArchive::Open(FileSettings(path));
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().starts_with("Read-outs are not archived: ")) << opened.error();
    EXPECT_NE(opened.error().find(path.toStdString() + c.reason), std::string::npos)
        << opened.error();
    EXPECT_TRUE(opened.error().ends_with(" The file is left as it is.")) << opened.error();
    EXPECT_EQ(Content(path), before);
  }
}

TEST(SqliteArchiveFileTest, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  QTemporaryDir directory;
  const QString path = directory.filePath("archive.sqlite");
  ASSERT_TRUE(QDir(directory.path()).mkdir("archive.sqlite"));  // a folder in its place
  const auto opened = SqlArchive::Open(FileSettings(path));
  ASSERT_FALSE(opened.ok());
  EXPECT_TRUE(opened.error().starts_with("Read-outs are not archived: the archive file " +
                                         path.toStdString()))
      << opened.error();

  ASSERT_TRUE(WriteFile(directory.filePath("file"), "x"));
  const auto no_folder = SqlArchive::Open(FileSettings(directory.filePath("file/archive.sqlite")));
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error(), "Read-outs are not archived: the folder " +
                                   directory.filePath("file").toStdString() +
                                   " for the archive file cannot be made.");
}

}  // namespace
}  // namespace tempovik::archive_testing
