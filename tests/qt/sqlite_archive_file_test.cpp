// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"
#include "tests/qt/archive_fixture.h"
#include "tests/support/immutable_file.h"

// The archive file on disk: made on first use, and refused, untouched, when it is not one.
namespace tempovik::archive_testing {
namespace {

// Tests the SQLite archive as a file among others in a temporary folder: what opening it creates,
// refuses and leaves alone. MakeArchive and WriteReadout produce a sound archive, Execute and
// FirstValue reach the file past the archive classes, and Content and Files take its bytes before
// and after an open so that a change shows. Where a second writer is needed, a WriterProcess holds
// the file open from another process. Tests of missing write access put immutable marks on the
// file, its folder or its -wal and -shm, after taking the bytes and before opening.
ArchiveSettings FileSettings(const QString& path) {
  ArchiveSettings settings;
  settings.file = path.toStdString();
  return settings;
}

// Gives empty bytes for a file that cannot be opened as well as for an empty one.
QByteArray Content(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces any content already there. The folder must exist; a failed or short write gives false.
bool WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Runs `statements` on the file through a connection of its own.
bool Execute(const QString& path, const QStringList& statements) {
  bool done = true;
  {
    // The inner block destroys the connection object and its queries before removeDatabase, which
    // warns and leaves queries unusable while one is still in use. FirstValue uses the same
    // connection name, so each must remove it before the other adds it.
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "tempovik-test-direct");
    database.setDatabaseName(path);
    done = database.open();
    for (const QString& statement : statements) {
      // After a failed open or statement the remaining ones are skipped, and the result stays
      // false.
      done = done && QSqlQuery(database).exec(statement);
    }
  }
  QSqlDatabase::removeDatabase("tempovik-test-direct");
  return done;
}

// Returns the first column of the first row as text, and an empty string when the open or the
// query fails or there is no row.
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

// A read-out of ten records of logger 417 into `archive`.
bool WriteReadout(SqlArchive& archive) {
  // The steps keep the order of a real read-out: begin, serial number, records, end. The first
  // failure returns false and leaves the read-out without an end.
  const auto readout =
      archive.BeginReadout({ReadoutTrigger::ReadStart, StartTime(0), "/dev/ttyS0"});
  if (!readout.ok() || !archive.NoteSerialNumber(readout.value(), "417").ok()) return false;
  for (const RecordRead& record : testing::GeneratedRecords(10, {2026, 5, 1, 8, 0, 0})) {
    if (!archive.AddRecord(readout.value(), record, 0).ok()) return false;
  }
  return archive.EndReadout(readout.value(), ReadoutEnd::Complete, 0).ok();
}

// An archive with one read-out of ten records, closed again.
bool MakeArchive(const QString& path) {
  // The archive is destroyed on return. When its last connection closes, SQLite moves the
  // write-ahead log into the main file, so callers can cut or compare that one file.
  auto archive = SqlArchive::Open(FileSettings(path));
  return archive.ok() && WriteReadout(*archive.value());
}

// Every file of a folder with its bytes; of a -shm only that it is there, as each reader of
// a file that a writer has open marks in it what it reads.
std::map<QString, QByteArray> Files(const QString& folder) {
  std::map<QString, QByteArray> files;
  // Keyed by name, so a -wal or -shm that appears or vanishes makes two snapshots differ even
  // where no bytes changed. Subfolders are not listed.
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    files[name] = name.endsWith("-shm") ? QByteArray() : Content(QDir(folder).filePath(name));
  }
  return files;
}

TEST(SqliteArchiveFileTest, IsMadeOnFirstUseInItsFolderWithWriteAheadLogging) {
  QTemporaryDir directory;
  // Neither `data` nor `data/tempovik` exists yet; opening the archive has to make both.
  const QString path = directory.filePath("data/tempovik/archive.sqlite");
  ASSERT_TRUE(MakeArchive(path));
  // Checked before the queries, because SQLite would itself create a missing file on opening it.
  EXPECT_TRUE(QFile::exists(path));
  // Write-ahead logging is stored in the file, so a plain connection that did not ask for it sees
  // it too.
  EXPECT_EQ(FirstValue(path, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(FirstValue(path, "PRAGMA user_version"), QString::number(kArchiveSchemaVersion));
  EXPECT_EQ(FirstValue(path, "SELECT count(*) FROM records"), "10");
}

TEST(SqliteArchiveFileTest, AFileThatIsNoArchiveIsRefusedByNameAndLeftByteForByte) {
  struct Case {
    const char* name;
    // Creates the file at `path` in its spoiled state; false means the case could not be set up.
    // `reason` is the text expected right after the path in the error.
    std::function<bool(const QString& path)> spoil;
    std::string reason;
  };
  const auto cut_to = [](qint64 size) {
    return [size](const QString& path) {
      // A negative size means half the file. That is worked out only after MakeArchive has
      // succeeded, when the file has its full length.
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
         // A sound archive in all but its version, which is raised by one, so only the version
         // check can refuse it.
         return MakeArchive(path) &&
                Execute(
                    path,
                    {QStringLiteral("PRAGMA user_version = %1").arg(kArchiveSchemaVersion + 1)});
       },
       " was written by a newer tempovik (archive version " +
           std::to_string(kArchiveSchemaVersion + 1) + "; this one knows up to " +
           std::to_string(kArchiveSchemaVersion) + ")."},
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
    // Path and reason are searched for as one string, so the reason must directly follow the name
    // of this very file.
    EXPECT_NE(opened.error().find(path.toStdString() + c.reason), std::string::npos)
        << opened.error();
    EXPECT_TRUE(opened.error().ends_with(" The file is left as it is.")) << opened.error();
    EXPECT_EQ(Content(path), before);
  }
}

TEST(SqliteArchiveFileTest, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  QTemporaryDir directory;
  const QString path = directory.filePath("archive.sqlite");
  // A folder or a plain file in the way stops every user, root included, where permission bits
  // would not stop root.
  ASSERT_TRUE(QDir(directory.path()).mkdir("archive.sqlite"));  // a folder in its place
  const auto opened = SqlArchive::Open(FileSettings(path));
  ASSERT_FALSE(opened.ok());
  EXPECT_TRUE(opened.error().starts_with("Read-outs are not archived: the archive file " +
                                         path.toStdString()))
      << opened.error();

  // `file` is a plain file where the archive's folder would have to be, so that folder cannot be
  // made and the error names it, not the archive.
  ASSERT_TRUE(WriteFile(directory.filePath("file"), "x"));
  const auto no_folder = SqlArchive::Open(FileSettings(directory.filePath("file/archive.sqlite")));
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error(), "Read-outs are not archived: the folder " +
                                   directory.filePath("file").toStdString() +
                                   " for the archive file cannot be made.");
}

TEST(SqliteArchiveFileTest, ReadingNeedsNoWriteAccessAndChangesNoFile) {
  // Setting the immutable flag takes root's rights, and taking away permission bits would be no
  // substitute, as root writes past them.
  if (::geteuid() != 0) GTEST_SKIP() << "marking files immutable needs root";
  struct Case {
    const char* name;
    bool writer_open;  // a read-out being written: its records are in the -wal
    // Names inside the temporary folder; an empty name stands for the folder itself, in which no
    // file can then be made or removed.
    std::vector<QString> immutable;
  };
  const Case cases[] = {
      {"a folder that cannot be written", false, {""}},
      {"a file that cannot be written", false, {"archive.sqlite"}},
      {"a folder that cannot be written, while a writer has the file open", true, {""}},
      {"a -wal and -shm that cannot be written",
       true,
       {"archive.sqlite-wal", "archive.sqlite-shm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir directory;
    const QString path = directory.filePath("archive.sqlite");
    // Another program, as a writer always is; it stops after its records, to be killed.
    std::unique_ptr<WriterProcess> writer;
    if (c.writer_open) {
      writer = std::make_unique<WriterProcess>(
          FileSettings(path), QStringList{"--records", "10", "--pause-after", "10"});
      // The snapshot below must wait for this line: the writer then pauses, and the files stop
      // changing.
      ASSERT_TRUE(writer->WaitForLine("record 10")) << writer->Output().toStdString();
    } else {
      ASSERT_TRUE(MakeArchive(path));
    }
    const auto before = Files(directory.path());
    // Declared after the folder and the writer, so the marks are lifted before the writer ends and
    // the folder is deleted. Moving it up would leave files that cannot be removed.
    std::vector<std::unique_ptr<testing::Immutable>> locked;
    for (const QString& name : c.immutable) {
      locked.push_back(std::make_unique<testing::Immutable>(directory.filePath(name)));
      ASSERT_TRUE(locked.back()->Ok());
    }

    auto opened = SqlArchive::OpenForReading(FileSettings(path));
    ASSERT_TRUE(opened.ok()) << opened.error();
    SqlArchive& archive = *opened.value();
    const auto listed = archive.ListReadouts({});
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].serial_number, "417");
    // With a writer open, this read-out has no end yet and its records are still in the -wal, so
    // ten proves that the log was read.
    EXPECT_EQ(listed.value()[0].records, 10);
    const ReadoutId readout[] = {listed.value()[0].id};
    const auto records = archive.RecordsOf(readout);
    ASSERT_TRUE(records.ok()) << records.error();
    EXPECT_EQ(records.value().size(), 10u);
    const auto history = archive.LoggerHistory("417");
    ASSERT_TRUE(history.ok()) << history.error();
    EXPECT_EQ(history.value().size(), 10u);

    const auto purged = SqlAuditTrail(archive).Purge(readout[0], "a test");
    ASSERT_FALSE(purged.ok());
    EXPECT_EQ(purged.error(), path.toStdString() + ": opened for reading only");
    // Closing comes before the comparison, with the marks still on, so anything the reader did
    // while closing would show as well. `archive` refers to the destroyed object from here on.
    opened.value().reset();
    EXPECT_EQ(Files(directory.path()), before);
  }
}

TEST(SqliteArchiveFileTest, ReadingAFileNotMadeYetFindsNothingAndMakesNothing) {
  QTemporaryDir directory;
  const QString path = directory.filePath("data/tempovik/archive.sqlite");
  auto opened = SqlArchive::OpenForReading(FileSettings(path));
  ASSERT_TRUE(opened.ok()) << opened.error();
  const auto listed = opened.value()->ListReadouts({});
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_TRUE(listed.value().empty());
  // Not even the outermost folder is made, though a writer opening the same path would make it.
  EXPECT_FALSE(QFileInfo::exists(directory.filePath("data")));
}

// A writer that found a file it cannot write used to go on with SQLite's read-only
// fallback, fail at the first record, and leave a -wal and -shm that then refused every
// later writer too.
TEST(SqliteArchiveFileTest, AWriterNamesTheFileThatRefusesAndHowToFixIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "marking files immutable needs root";
  struct Case {
    const char* name;
    bool writer_open;  // keeps the -wal and -shm in place
    QString immutable;
    // How the error names the refusing file; the path follows straight after it.
    std::string named;
  };
  const Case cases[] = {
      {"the file", false, "archive.sqlite", "the archive file "},
      {"its folder, which must take a -wal and -shm", false, "", "the folder "},
      {"its -wal", true, "archive.sqlite-wal", "the archive's write-ahead log "},
      {"its -shm", true, "archive.sqlite-shm", "the archive's shared-memory index "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir directory;
    const QString path = directory.filePath("archive.sqlite");
    std::unique_ptr<WriterProcess> writer;
    if (c.writer_open) {
      writer = std::make_unique<WriterProcess>(
          FileSettings(path), QStringList{"--records", "10", "--pause-after", "10"});
      ASSERT_TRUE(writer->WaitForLine("record 10")) << writer->Output().toStdString();
    } else {
      ASSERT_TRUE(MakeArchive(path));
    }
    const QString refusing = directory.filePath(c.immutable);
    const auto before = Files(directory.path());
    {
      // The inner block limits the mark to the refused open. The writer process, if there is one,
      // lives on outside it.
      testing::Immutable locked(refusing);
      ASSERT_TRUE(locked.Ok());
      const auto opened = SqlArchive::Open(FileSettings(path));
      ASSERT_FALSE(opened.ok());
      const std::string quoted = "'" + QDir::cleanPath(refusing).toStdString() + "'";
      // rfind from position 0 matches only at the start, so the error must begin with this text;
      // what stands in the brackets is left open.
      EXPECT_EQ(
          opened.error().rfind("Read-outs are not archived: " + c.named +
                                   QDir::cleanPath(refusing).toStdString() + " cannot be written (",
                               0),
          0u)
          << opened.error();
      // The advice must be a command that can be pasted into a shell, with the path in single
      // quotes.
      EXPECT_TRUE(opened.error().ends_with("To fix it: sudo chattr -i " + quoted + "."))
          << opened.error();
      // The refused open must leave no -wal or -shm behind, as leftovers would be in the next
      // writer's way.
      EXPECT_EQ(Files(directory.path()), before);
    }
    // With the permission back, the next writer works.
    auto reopened = SqlArchive::Open(FileSettings(path));
    ASSERT_TRUE(reopened.ok()) << reopened.error();
    // In the -wal and -shm cases the other writer still has the file open, so this read-out is
    // written alongside it.
    EXPECT_TRUE(WriteReadout(*reopened.value()));
  }
}

}  // namespace
}  // namespace tempovik::archive_testing
