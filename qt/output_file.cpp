// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/output_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QSaveFile>

namespace tempovik {
namespace {

// QFileInfo tells a directory from a file but has no word for a device or a pipe.
bool IsExistingSpecialFile(const QString& path) {
  struct stat facts {};
  // stat() follows links, so a link is judged by what it leads to. A path that does not exist
  // fails here and so goes through QSaveFile.
  return ::stat(QFile::encodeName(path).constData(), &facts) == 0 && !S_ISREG(facts.st_mode) &&
         !S_ISDIR(facts.st_mode);
}

std::unique_ptr<QFileDevice> FileFor(const QString& path, bool writes_directly) {
  if (writes_directly) return std::make_unique<QFile>(path);
  return std::make_unique<QSaveFile>(path);
}

}  // namespace

// `file_` is chosen by `writes_directly_`, so the flag must stay declared before it in the class:
// members are initialised in that order.
OutputFile::OutputFile(const QString& path)
    : writes_directly_(IsExistingSpecialFile(path)), file_(FileFor(path, writes_directly_)) {}

OutputFile::~OutputFile() = default;

bool OutputFile::open() { return file_->open(QIODevice::WriteOnly); }

bool OutputFile::commit() {
  // The cast holds because FileFor makes a QSaveFile exactly when the flag is false.
  if (!writes_directly_) return static_cast<QSaveFile&>(*file_).commit();
  // The flush's result is kept because the error state is read only after close().
  const bool flushed = file_->flush();
  file_->close();
  return flushed && file_->error() == QFileDevice::NoError;
}

void OutputFile::cancelWriting() {
  if (!writes_directly_) static_cast<QSaveFile&>(*file_).cancelWriting();
}

}  // namespace tempovik
