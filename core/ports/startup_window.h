// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/ports/port_driver.h"
#include "core/ports/window_parts.h"

namespace tempovik {

// What start-up and shutdown read and change in the main window.
class StartupWindow {
 public:
  virtual ~StartupWindow() = default;

  // The port buttons "1" to "4". Checking one that is not yet checked unchecks the others
  // and runs its click handler, as an operator's click does; checking a checked one runs
  // nothing.
  virtual bool IsPortButtonChecked(TComPortNumber port) const = 0;
  virtual void CheckPortButton(TComPortNumber port) = 0;

  // Menu check marks only move; no handler runs.
  virtual bool IsMenuChecked(MenuItem item) const = 0;
  virtual void SetMenuChecked(MenuItem item, bool checked) = 0;

  // The hidden field that holds the working directory's path.
  virtual std::string Edit1Text() const = 0;
  virtual void SetEdit1Text(std::string_view text) = 0;

  virtual void EmptyNotepad() = 0;

  // The status line's text.
  virtual void ShowStatus(std::string_view text) = 0;

  // A modal box; `detail`, when not empty, is shown below the text as the box's detail.
  virtual void ShowMessage(MessageKind kind, std::string_view text, std::string_view detail) = 0;
  // A modal error box with the buttons "Close" and "Cancel", `detail` below the text; true
  // when the operator chose "Close".
  virtual bool AskCloseAnyway(std::string_view text, std::string_view detail) = 0;
};

}  // namespace tempovik
