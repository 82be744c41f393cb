// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/notepad_file.h"

#include "qt/output_file.h"

namespace tempovik {

std::optional<QString> WriteNotepadFile(const QString& path, const QByteArray& bytes) {
  OutputFile file(path);
  if (!file.open()) return QStringLiteral("Cannot create file %1").arg(path);
  // A write that fails while the buffer is flushed inside commit() would still replace the
  // file with what got written; flushing first makes that failure seen.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.cancelWriting();
    return QStringLiteral("Stream write error");
  }
  if (!file.commit()) return QStringLiteral("Stream write error");
  return std::nullopt;
}

}  // namespace tempovik
