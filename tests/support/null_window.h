// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/ports/dialogue_window.h"
#include "core/ports/port_choice_window.h"

namespace tempovik::testing {

// A window that keeps nothing and answers like a freshly created, empty one: no row
// selected, blank station cells, nothing checked, "No" to every question. The benchmarks'
// doubles derive from it and override only the operations they count, so that what they
// measure is the dialogue and the link, not a recording.
class NullWindow : public DialogueWindow, public PortChoiceWindow {
 public:
  void SetCaption(Label, std::string_view) override {}
  void SetEnabled(Control, bool) override {}
  void SetVisible(Control, bool) override {}
  int ItemIndex(ListBox) const override { return -1; }
  void SetItemIndex(ListBox, int) override {}
  std::string StationEditText() const override { return "    "; }
  void ClearStationEdit() override {}
  void FocusStationEdit() override {}
  bool IsChecked(RadioButton) const override { return false; }
  void SetChecked(RadioButton, bool) override {}
  void Memo1Clear() override {}
  void Memo1AppendLine(std::string_view) override {}
  bool Memo1ReplaceLastLine(std::string_view, std::string_view) override { return false; }
  bool AskConfirmation(std::string_view) override { return false; }
  void SetMenuChecked(MenuItem, bool) override {}
  void ShowMessage(MessageKind, std::string_view, std::string_view) override {}
};

}  // namespace tempovik::testing
