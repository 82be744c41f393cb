#pragma once

#include <string>
#include <string_view>

#include "core/ports/window_interface.h"

namespace tempovik::testing {

// A window that keeps nothing and answers like a freshly created, empty one: no row
// selected, blank station cells, nothing checked, an empty notepad, "No" to every question.
// Test doubles derive from it and override only the operations they watch.
class NullWindow : public WindowInterface {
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
  bool IsMenuChecked(MenuItem) const override { return false; }
  void SetMenuChecked(MenuItem, bool) override {}
  std::string Edit1Text() const override { return {}; }
  void SetEdit1Text(std::string_view) override {}
  void Memo1Clear() override {}
  void Memo1AppendLine(std::string_view) override {}
  bool Memo1ReplaceLastLine(std::string_view, std::string_view) override { return false; }
  int Memo1LineCount() const override { return 0; }
  std::string Memo1Line(int) const override { return {}; }
  std::string Memo1Text() const override { return {}; }
  bool AskConfirmation(std::string_view) override { return false; }
  void ShowMessage(MessageKind, std::string_view, std::string_view) override {}
};

}  // namespace tempovik::testing
