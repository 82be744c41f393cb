/*
 * Checks WriteNotepadFile against real files in a temporary folder that each test gets afresh. The
 * bytes must land unchanged, and a failure must come back as a message, while std::nullopt stands
 * for success. The tests put a file in place where they need one, call the function and read the
 * result back. The failing write is provoked by lowering the process's file size limit for the
 * length of one call.
 */
#include "ui/notepad_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace tempovik {
namespace {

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
      QByteArray("typed \xB0\xE9 without break\r\nlast", 30),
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

// A full disk, played by a file size limit: the write fails part-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Going over the limit raises SIGXFSZ, whose default action ends the process; ignored, it lets
    // the write fail with an error instead.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit drops, so the destructor can raise it again without privileges.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(NotepadFileTest, FailedWriteLeavesTheOldFileAsItWas) {
  const QByteArray old_content = "21:00\t01/01/2004\t19.0\r\n";
  Put(PathOf("qz.txt"), old_content);
  std::optional<QString> failure;
  {
    // The scope ends before the checks, so the limit of 1000 bytes covers just the 100000-byte
    // write.
    const FileSizeLimit limit(1000);
    failure = WriteNotepadFile(PathOf("qz.txt"), QByteArray(100000, 'r'));
  }
  EXPECT_EQ(failure, QStringLiteral("Stream write error"));
  EXPECT_EQ(ContentOf(PathOf("qz.txt")), old_content);
}

}  // namespace
}  // namespace tempovik
