#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/null_window.h"
#include "tests/support/recording_fakes.h"

namespace tempovik::serial_testing {

// Writes one line per operation the port choice does on the window (captions, enabled
// controls, menu check marks, questions, messages) to a log that tests compare with the
// expected one, and keeps just enough state (captions, enabled controls, notepad lines)
// for tests that look at the end result instead. Texts are logged as they are, unescaped.
class RecordingWindow : public testing::NullWindow {
 public:
  explicit RecordingWindow(std::vector<std::string>& log) : log_(log) {}

  void SetCaption(Label label, std::string_view text) override {
    captions_[label] = std::string(text);
    log_.push_back(std::string("caption ") + testing::Name(label) + " \"" + std::string(text) +
                   "\"");
  }
  void SetEnabled(Control control, bool enabled) override {
    enabled_[control] = enabled;
    log_.push_back(std::string(enabled ? "enable " : "disable ") + testing::Name(control));
  }
  bool IsMenuChecked(MenuItem item) const override {
    const auto it = menu_checks_.find(item);
    return it != menu_checks_.end() && it->second;
  }
  void SetMenuChecked(MenuItem item, bool checked) override {
    menu_checks_[item] = checked;
    log_.push_back(std::string(checked ? "check " : "uncheck ") + testing::Name(item));
  }
  void Memo1Clear() override { lines_.clear(); }
  void Memo1AppendLine(std::string_view line) override { lines_.emplace_back(line); }
  bool Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) override {
    if (lines_.empty() || lines_.back() != old_line) return false;
    lines_.back() = std::string(new_line);
    return true;
  }
  int Memo1LineCount() const override { return static_cast<int>(lines_.size()); }
  std::string Memo1Line(int index) const override {
    if (index < 0 || index >= Memo1LineCount()) return {};
    return lines_[static_cast<std::size_t>(index)];
  }
  std::string Memo1Text() const override {
    std::string text;
    for (const auto& line : lines_) text += line + "\r\n";
    return text;
  }
  bool AskConfirmation(std::string_view text) override {
    log_.push_back("confirm \"" + std::string(text) + "\"");
    return confirmation_answer;
  }
  void ShowMessage(MessageKind, std::string_view text, std::string_view detail) override {
    log_.push_back("message \"" + std::string(text) + "\" detail \"" + std::string(detail) + "\"");
  }

  std::string Caption(Label label) const {
    const auto it = captions_.find(label);
    return it == captions_.end() ? std::string() : it->second;
  }
  bool IsEnabled(Control control) const {
    const auto it = enabled_.find(control);
    return it != enabled_.end() && it->second;
  }
  const std::vector<std::string>& Lines() const { return lines_; }

  bool confirmation_answer = true;

 private:
  std::vector<std::string>& log_;
  std::map<Label, std::string> captions_;
  std::map<Control, bool> enabled_;
  std::map<MenuItem, bool> menu_checks_;
  std::vector<std::string> lines_;
};

}  // namespace tempovik::serial_testing
