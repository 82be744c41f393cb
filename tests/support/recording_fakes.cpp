#include "tests/support/recording_fakes.h"

#include <cstdio>

namespace tempovik::testing {

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '\r':
        quoted += "\\r";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
          quoted += escaped;
        } else {
          quoted += c;
        }
      }
    }
  }
  return quoted + "\"";
}

const char* Name(Label label) {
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
  return "?";
}

const char* Name(Control control) {
  switch (control) {
    case Control::ReadButton:
      return "ReadButton";
    case Control::StationButton:
      return "StationButton";
    case Control::SetButton:
      return "SetButton";
    case Control::ListBox1:
      return "ListBox1";
    case Control::StationEdit:
      return "StationEdit";
    case Control::CheckBox1:
      return "CheckBox1";
    case Control::SetListBox:
      return "SetListBox";
    case Control::SetGroup:
      return "SetGroup";
    case Control::alphaButton:
      return "alphaButton";
    case Control::NumerButton:
      return "NumerButton";
  }
  return "?";
}

const char* Name(RadioButton button) {
  switch (button) {
    case RadioButton::Com1RadioButton:
      return "Com1RadioButton";
    case RadioButton::Com2RadioButton:
      return "Com2RadioButton";
    case RadioButton::Com3RadioButton:
      return "Com3RadioButton";
    case RadioButton::Com4RadioButton:
      return "Com4RadioButton";
    case RadioButton::alphaButton:
      return "alphaButton";
    case RadioButton::NumerButton:
      return "NumerButton";
  }
  return "?";
}

const char* Name(MenuItem item) {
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

std::int32_t RecordingLine::SendBytes(const char* data, std::int32_t count) {
  const std::string bytes(data, static_cast<std::size_t>(count));
  sent.push_back(bytes);
  log_.push_back("send " + Quoted(bytes));
  return count;
}

void RecordingWindow::SetCaption(Label label, std::string_view text) {
  captions[label] = text;
  log_.push_back(std::string("caption ") + Name(label) + " " + Quoted(text));
}

void RecordingWindow::SetEnabled(Control control, bool on) {
  enabled[control] = on;
  log_.push_back(std::string(on ? "enable " : "disable ") + Name(control));
}

void RecordingWindow::SetVisible(Control control, bool on) {
  visible[control] = on;
  log_.push_back(std::string(on ? "show " : "hide ") + Name(control));
}

int RecordingWindow::ItemIndex(ListBox list) const {
  const auto found = item_index.find(list);
  return found == item_index.end() ? -1 : found->second;
}

void RecordingWindow::SetItemIndex(ListBox list, int index) {
  item_index[list] = index;
  log_.push_back(std::string("select ") +
                 (list == ListBox::ListBox1 ? "ListBox1 " : "SetListBox ") + std::to_string(index));
}

void RecordingWindow::ClearStationEdit() {
  station_edit = "    ";
  log_.push_back("clear StationEdit");
}

void RecordingWindow::FocusStationEdit() { log_.push_back("focus StationEdit"); }

bool RecordingWindow::IsChecked(RadioButton button) const {
  const auto found = checked.find(button);
  return found != checked.end() && found->second;
}

void RecordingWindow::SetChecked(RadioButton button, bool on) {
  // The two set-type buttons exclude each other, as a radio group does.
  if (on && button == RadioButton::alphaButton) checked[RadioButton::NumerButton] = false;
  if (on && button == RadioButton::NumerButton) checked[RadioButton::alphaButton] = false;
  checked[button] = on;
  log_.push_back(std::string(on ? "check " : "uncheck ") + Name(button));
}

bool RecordingWindow::IsMenuChecked(MenuItem item) const {
  const auto found = menu_checked.find(item);
  return found != menu_checked.end() && found->second;
}

void RecordingWindow::SetMenuChecked(MenuItem item, bool on) { menu_checked[item] = on; }

void RecordingWindow::Memo1Clear() {
  memo.clear();
  log_.push_back("clear Memo1");
}

void RecordingWindow::Memo1AppendLine(std::string_view line) {
  if (!memo.empty() && !memo.ends_with("\r\n")) memo += "\r\n";
  memo.append(line).append("\r\n");
  log_.push_back("append " + Quoted(line));
}

bool RecordingWindow::Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) {
  const std::string old_ending = std::string(old_line) + "\r\n";
  const std::size_t start = memo.size() - std::min(memo.size(), old_ending.size());
  const bool whole_line = start == 0 || (start >= 2 && memo.compare(start - 2, 2, "\r\n") == 0);
  if (!memo.ends_with(old_ending) || !whole_line) return false;
  memo.replace(start, old_ending.size(), std::string(new_line) + "\r\n");
  log_.push_back("replace " + Quoted(old_line) + " " + Quoted(new_line));
  return true;
}

std::vector<std::string> RecordingWindow::Lines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < memo.size()) {
    const std::size_t end = memo.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(memo.substr(start));
      break;
    }
    lines.push_back(memo.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

int RecordingWindow::Memo1LineCount() const { return static_cast<int>(Lines().size()); }

std::string RecordingWindow::Memo1Line(int index) const {
  const std::vector<std::string> lines = Lines();
  return index >= 0 && static_cast<std::size_t>(index) < lines.size()
             ? lines[static_cast<std::size_t>(index)]
             : std::string();
}

bool RecordingWindow::AskConfirmation(std::string_view text) {
  log_.push_back("ask " + Quoted(text));
  if (during_confirmation) during_confirmation();
  log_.push_back(confirmation_answer ? "answer Yes" : "answer No");
  return confirmation_answer;
}

void RecordingWindow::ShowMessage(MessageKind, std::string_view text, std::string_view detail) {
  std::string line = "message " + Quoted(text);
  // Appended: GCC 12 at -O3 gives a false -Wrestrict warning on the one-expression form.
  if (!detail.empty()) line.append(" ").append(Quoted(detail));
  log_.push_back(line);
}

}  // namespace tempovik::testing
