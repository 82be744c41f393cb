// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDevice>
#include <QString>
#include <memory>

namespace tempovik {

// A file that the program writes whole. A regular file, or one that does not exist yet, is
// written through QSaveFile: a temporary file beside it takes the bytes and replaces it only
// at `commit`, so a failed write leaves it as it was. A device or a pipe that exists (say
// /dev/null, /dev/stdout or a FIFO) is written to directly: replacing it would put a plain
// file in its place, and for root, in /dev.
class OutputFile {
 public:
  explicit OutputFile(const QString& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool open();
  // What is written goes here; valid for the file's life.
  QFileDevice& device() { return *file_; }
  qint64 write(const char* data, qint64 size) { return file_->write(data, size); }
  qint64 write(const QByteArray& bytes) { return file_->write(bytes); }
  bool flush() { return file_->flush(); }
  // Puts what was written in place; false when that failed.
  bool commit();
  // The written bytes are not to replace the file. A device keeps what it was given.
  void cancelWriting();
  QString errorString() const { return file_->errorString(); }
  QString fileName() const { return file_->fileName(); }
  // True when the path names a device or a pipe, written to directly.
  bool writesDirectly() const { return writes_directly_; }

 private:
  bool writes_directly_;
  std::unique_ptr<QFileDevice> file_;
};

}  // namespace tempovik
