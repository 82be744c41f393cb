// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/notepad_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/file_size_limit.h"

namespace tempovik {
namespace {

// Runs WriteNotepadFile on real files in a temporary folder: the bytes must arrive unchanged, and
// a failure must give its text and leave the old file alone. Put lays down the earlier content and
// ContentOf reads the outcome back. Both open the file without QIODevice::Text, so "\r\n" is
// compared byte for byte.
QByteArray ContentOf(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

void Put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

class NotepadFileTest : public ::testing::Test {
 protected:
  QString PathOf(const char* name) const { return folder.filePath(QLatin1StringView(name)); }
  QTemporaryDir folder;
};

TEST_F(NotepadFileTest, FileHoldsExactlyTheBytesGiven) {
  const QByteArray cases[] = {
      {},
      "14:05\t21/03/2004\t21.5\r\n",
      QByteArrayLiteral("typed \xB0\xE9 without break\r\nlast"),
  };
  for (const QByteArray& bytes : cases) {
    // Over a longer file too: nothing of the old content stays.
    Put(PathOf("qz.txt"), QByteArray(200, 'o'));
    EXPECT_EQ(WriteNotepadFile(PathOf("qz.txt"), bytes), std::nullopt);
    EXPECT_EQ(ContentOf(PathOf("qz.txt")), bytes);
  }
}

TEST_F(NotepadFileTest, MissingFolderIsReportedWithThePath) {
  const QString path = PathOf("no such folder/qz.txt");
  EXPECT_EQ(WriteNotepadFile(path, "x\r\n"), "Cannot create file " + path);
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(NotepadFileTest, FailedWriteLeavesTheOldFileAsItWas) {
  const QByteArray old_content = "21:00\t01/01/2004\t19.0\r\n";
  // Small texts fail only when the write buffer is flushed, large ones at once.
  for (const qsizetype size : {5000, 100000}) {
    Put(PathOf("qz.txt"), old_content);
    std::optional<QString> failure;
    {
      // The limit lasts for this inner scope alone, so it covers the write under test and is gone
      // before the next round's Put. Both sizes, 5000 and 100000, are above its 1000.
      const testing::FileSizeLimit full_disk(1000);
      failure = WriteNotepadFile(PathOf("qz.txt"), QByteArray(size, 'r'));
    }
    EXPECT_EQ(failure, QStringLiteral("Stream write error")) << size;
    EXPECT_EQ(ContentOf(PathOf("qz.txt")), old_content) << size;
    // The old file must also be alone in the folder: a half-written temporary file left beside it
    // fails here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"qz.txt"}) << size;
  }
}

}  // namespace
}  // namespace tempovik
