// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/ports/window_parts.h"

namespace tempovik {

// What the print commands read from the main window, and how they report a failure.
class PrintSourceWindow {
 public:
  virtual ~PrintSourceWindow() = default;

  // Display rows of the notepad: a wrapped line counts as several; a last empty row does
  // not count.
  virtual int NotepadRowCount() const = 0;
  // Display row `index` without its line break; empty past the last row.
  virtual std::string NotepadRow(int index) const = 0;

  // A modal box; `detail`, when not empty, is shown below the text as the box's detail.
  virtual void ShowMessage(MessageKind kind, std::string_view text, std::string_view detail) = 0;
};

}  // namespace tempovik
