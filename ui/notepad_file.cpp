/*
 * Saves bytes through a temporary file, returning an error text or, on success, nullopt.
 */
#include "ui/notepad_file.h"

#include <QSaveFile>

namespace tempovik {

std::optional<QString> WriteNotepadFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("Cannot create file %1").arg(path);
  // A short write skips commit(), so the old file stays untouched.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    return QStringLiteral("Stream write error");
  }
  return std::nullopt;
}

}  // namespace tempovik
