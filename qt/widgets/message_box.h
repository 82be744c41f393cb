// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "core/ports/window_parts.h"

class QWidget;

namespace tempovik {

// The application title of the message boxes.
inline constexpr auto kApplicationTitle = "Tempovik";

// A modal box of `kind` over `parent`, its text and detail (below it, when not empty) shown
// as plain text.
void ShowMessageBox(QWidget* parent, MessageKind kind, const QString& text, const QString& detail);

}  // namespace tempovik
