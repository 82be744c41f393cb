/*
 * Plays the main window for code that talks to a WindowInterface, turning calls into log lines and
 * a little state that can be queried. The log belongs to the caller, so other doubles given the
 * same vector add their lines in one common order. Captions, enabled controls and menu checks go
 * to both the log and the state, notepad changes only to the state, and questions and messages
 * only to the log. The remaining setters do nothing and their getters give fixed answers.
 */
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window_interface.h"

namespace tempovik::testing {

// Writes one line per window operation to a log that tests compare with the expected
// one, and keeps just enough state (captions, enabled controls, notepad lines) for
// tests that look at the end result instead.
class RecordingWindow : public WindowInterface {
 public:
  explicit RecordingWindow(std::vector<std::string>& log) : log_(log) {}

  void SetCaption(Label label, std::string_view text) override {
    captions_[label] = std::string(text);
    // Each call is logged, even when the caption stays the same. The quotes keep empty text and
    // trailing spaces visible.
    log_.push_back("caption " + LabelName(label) + " \"" + std::string(text) + "\"");
  }
  void SetEnabled(Control control, bool enabled) override {
    enabled_[control] = enabled;
    log_.push_back(std::string(enabled ? "enable " : "disable ") + ControlName(control));
  }
  void SetVisible(Control, bool) override {}
  int ItemIndex(ListBox) const override { return -1; }
  void SetItemIndex(ListBox, int) override {}
  // Four spaces rather than an empty string, and ClearStationEdit() does not change that.
  std::string StationEditText() const override { return "    "; }
  void ClearStationEdit() override {}
  void FocusStationEdit() override {}
  bool IsChecked(RadioButton) const override { return false; }
  void SetChecked(RadioButton, bool) override {}
  bool IsMenuChecked(MenuItem item) const override {
    // An item that was never set counts as unchecked. The lookup uses find because operator[]
    // would insert an entry and cannot be used in a const method.
    const auto it = menu_checks_.find(item);
    return it != menu_checks_.end() && it->second;
  }
  void SetMenuChecked(MenuItem item, bool checked) override {
    menu_checks_[item] = checked;
    log_.push_back(std::string(checked ? "check " : "uncheck ") + MenuItemName(item));
  }
  std::string Edit1Text() const override { return {}; }
  void SetEdit1Text(std::string_view) override {}
  void Memo1Clear() override { lines_.clear(); }
  void Memo1AppendLine(std::string_view line) override { lines_.emplace_back(line); }
  bool Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) override {
    // Only an exact match with the last line is replaced; otherwise the notepad stays as it was.
    // The empty check must come first, as back() on an empty vector is undefined.
    if (lines_.empty() || lines_.back() != old_line) return false;
    lines_.back() = std::string(new_line);
    return true;
  }
  int Memo1LineCount() const override { return static_cast<int>(lines_.size()); }
  std::string Memo1Line(int index) const override {
    // An index out of range gives the same empty string as an empty line; Memo1LineCount() tells
    // the two apart.
    if (index < 0 || index >= Memo1LineCount()) return {};
    return lines_[static_cast<std::size_t>(index)];
  }
  std::string Memo1Text() const override {
    std::string text;
    // The last line gets its line end too: "a" and "b" give "a\r\nb\r\n", and an empty notepad
    // gives an empty string.
    for (const auto& line : lines_) text += line + "\r\n";
    return text;
  }
  bool AskConfirmation(std::string_view text) override {
    log_.push_back("confirm \"" + std::string(text) + "\"");
    // The question is logged whatever the answer; a test sets confirmation_answer to false
    // beforehand to play a refusal.
    return confirmation_answer;
  }
  void ShowMessage(MessageKind, std::string_view text, std::string_view detail) override {
    // The message kind is not logged, so a test that compares log lines sees only the two texts.
    log_.push_back("message \"" + std::string(text) + "\" detail \"" + std::string(detail) + "\"");
  }

  std::string Caption(Label label) const {
    const auto it = captions_.find(label);
    return it == captions_.end() ? std::string() : it->second;
  }
  bool IsEnabled(Control control) const {
    // A control that was never enabled or disabled counts as disabled here.
    const auto it = enabled_.find(control);
    return it != enabled_.end() && it->second;
  }
  const std::vector<std::string>& Lines() const { return lines_; }

  bool confirmation_answer = true;

 private:
  static std::string LabelName(Label label) {
    switch (label) {
      case Label::Label1:
        return "Label1";
      case Label::SerialLabel:
        return "SerialLabel";
      case Label::TimeDateLabel:
        return "TimeDateLabel";
      case Label::UnitsLabel:
        return "UnitsLabel";
      case Label::VersionLabel:
        return "VersionLabel";
      case Label::CapacityLabel:
        return "CapacityLabel";
      case Label::StationsLabel:
        return "StationsLabel";
    }
    // Reached only by a value outside the listed labels. With no default case, a compiler can warn
    // when a new label has no name here.
    return "?";
  }
  static std::string ControlName(Control control) {
    switch (control) {
      case Control::ReadButton:
        return "ReadButton";
      case Control::StationButton:
        return "StationButton";
      case Control::SetButton:
        return "SetButton";
      default:
        // The other controls share this name in the log; IsEnabled() still keeps them apart.
        return "other control";
    }
  }
  static std::string MenuItemName(MenuItem item) {
    switch (item) {
      case MenuItem::ddmm1:
        return "ddmm1";
      case MenuItem::mmdd1:
        return "mmdd1";
      case MenuItem::N1stopbit1:
        return "N1stopbit1";
      case MenuItem::N2stopbits1:
        return "N2stopbits1";
    }
    return "?";
  }

  // A reference, so the vector must outlive this window.
  std::vector<std::string>& log_;
  std::map<Label, std::string> captions_;
  std::map<Control, bool> enabled_;
  std::map<MenuItem, bool> menu_checks_;
  std::vector<std::string> lines_;
};

}  // namespace tempovik::testing
