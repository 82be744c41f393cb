// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tempovik {

// Writes `bytes` as the whole content of the file at `path`. The new content replaces the
// old in one step, so a save that fails leaves an existing file as it was. Returns the
// failure's message without the closing full stop, or nothing when the file was written.
std::optional<QString> WriteNotepadFile(const QString& path, const QByteArray& bytes);

}  // namespace tempovik
