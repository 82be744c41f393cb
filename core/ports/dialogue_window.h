// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/ports/window_parts.h"

namespace tempovik {

// What the logger dialogue changes and reads in the main window.
class DialogueWindow {
 public:
  virtual ~DialogueWindow() = default;

  // Labels. The text shows at once; a TAB moves to the next tab stop.
  virtual void SetCaption(Label label, std::string_view text) = 0;

  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual void SetVisible(Control control, bool visible) = 0;

  // Selected row of a list, -1 when none. Setting it runs no handler.
  virtual int ItemIndex(ListBox list) const = 0;
  virtual void SetItemIndex(ListBox list, int index) = 0;

  // The station entry: four cells, each a digit or a blank, read in order.
  virtual std::string StationEditText() const = 0;
  virtual void ClearStationEdit() = 0;  // four blank cells
  virtual void FocusStationEdit() = 0;

  // The set-type buttons. Setting one that is not yet checked unchecks the other.
  virtual bool IsChecked(RadioButton button) const = 0;
  virtual void SetChecked(RadioButton button, bool checked) = 0;

  // The notepad `Memo1`. Its text is lines separated by CR LF.
  virtual void Memo1Clear() = 0;
  // Appends `line` and CR LF; when the text ends in a row without a line break (typed
  // by the operator), a CR LF goes first.
  virtual void Memo1AppendLine(std::string_view line) = 0;
  // When the text ends with `old_line` and CR LF, replaces that last line with
  // `new_line`; otherwise changes nothing. True when it replaced.
  virtual bool Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) = 0;

  // The modal confirmation box ("Confirm", buttons Yes and No); true for Yes. The window
  // keeps handling received data while it is open.
  virtual bool AskConfirmation(std::string_view text) = 0;
};

}  // namespace tempovik
