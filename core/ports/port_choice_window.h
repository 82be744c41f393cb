// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "core/ports/window_parts.h"

namespace tempovik {

// What the port choice changes in the main window.
class PortChoiceWindow {
 public:
  virtual ~PortChoiceWindow() = default;

  virtual void SetCaption(Label label, std::string_view text) = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  // Menu check marks only move; no handler runs.
  virtual void SetMenuChecked(MenuItem item, bool checked) = 0;
  // A modal box; `detail`, when not empty, is shown below the text as the box's detail.
  virtual void ShowMessage(MessageKind kind, std::string_view text, std::string_view detail) = 0;
};

}  // namespace tempovik
