// SPDX-License-Identifier: GPL-3.0-or-later
// Saving over a device or a pipe writes to it: the notepad file, the CSV export and the
// command line's output all go through OutputFile, which must never put a plain file in
// the place of /dev/null or a FIFO (as root it could, since root may write in /dev).
#include "qt/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <optional>

#include "qt/csv_file.h"
#include "qt/notepad_file.h"

namespace tempovik {
namespace {

mode_t FileTypeOf(const QString& path) {
  struct stat facts {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &facts), 0);
  return facts.st_mode & S_IFMT;
}

// The writers a user reaches with a path of their choosing.
const struct Writer {
  const char* name;
  std::function<std::optional<QString>(const QString&)> write;
} kWriters[] = {
    {"the notepad file", [](const QString& path) { return WriteNotepadFile(path, "14:05\r\n"); }},
    {"the CSV export",
     [](const QString& path) {
       return ExportCsvFile({}, CsvConvention::CommaAndDecimalPoint, path);
     }},
};

TEST(OutputFileTest, AFifoIsWrittenToAndStaysAFifo) {
  QTemporaryDir folder;
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    const QString fifo = folder.filePath(QStringLiteral("pipe"));
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Held open for reading and writing here, so that the writer's open does not wait for a
    // reader, and what it writes can be read back.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writer.write(fifo), std::nullopt);
    std::array<char, 256> received{};
    EXPECT_GT(::read(reader, received.data(), received.size()), 0);
    ::close(reader);
    EXPECT_EQ(FileTypeOf(fifo), S_IFIFO);
  }
}

TEST(OutputFileTest, ACharacterDeviceIsWrittenToAndStaysADevice) {
  QTemporaryDir folder;
  // A second name for the null device, in a folder of the test's own; making one needs root.
  const QString device = folder.filePath(QStringLiteral("null"));
  if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "making a device node needs root";
  }
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    EXPECT_EQ(writer.write(device), std::nullopt);
    EXPECT_EQ(FileTypeOf(device), S_IFCHR);
  }
}

TEST(OutputFileTest, ARegularFileIsReplacedOnlyAtCommit) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("out.txt"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  OutputFile file(path);
  EXPECT_FALSE(file.writesDirectly());
  ASSERT_TRUE(file.open());
  file.write("new", 3);
  file.cancelWriting();
  EXPECT_FALSE(file.commit());
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

}  // namespace
}  // namespace tempovik
