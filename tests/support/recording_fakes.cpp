// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recording_fakes.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

namespace tempovik::testing {
namespace {

constexpr RadioButton kPortButtons[] = {RadioButton::Com1RadioButton, RadioButton::Com2RadioButton,
                                        RadioButton::Com3RadioButton, RadioButton::Com4RadioButton};
constexpr RadioButton kSetTypeButtons[] = {RadioButton::alphaButton, RadioButton::NumerButton};

std::optional<TComPortNumber> PortOf(RadioButton button) {
  for (std::size_t i = 0; i < std::size(kPortButtons); ++i) {
    if (kPortButtons[i] == button) return static_cast<TComPortNumber>(i);
  }
  return std::nullopt;
}

}  // namespace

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

const char* Name(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return "warning";
    case MessageKind::Information:
      return "information";
    case MessageKind::Plain:
      return "plain";
    case MessageKind::Error:
      return "error";
  }
  return "?";
}

std::string PortName(TComPortNumber port) {
  return "COM" + std::to_string(static_cast<int>(port) + 1);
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
    case MenuItem::FastReadout1:
      return "FastReadout1";
  }
  return "?";
}

std::int32_t RecordingLine::SendBytes(const char* data, std::int32_t count) {
  const std::string bytes(data, static_cast<std::size_t>(count));
  sent.push_back(bytes);
  log_.push_back("send " + Quoted(bytes));
  return count;
}

std::string RecordingLine::SentText() const {
  std::string text;
  for (const std::string& bytes : sent) text += bytes;
  return text;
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

bool RecordingWindow::IsChecked(RadioButton button) const { return checked.count(button) > 0; }

// As in the window, checking a button unchecks the others of its group, and a port button
// that becomes checked runs its handler.
void RecordingWindow::SetChecked(RadioButton button, bool on) {
  log_.push_back(std::string(on ? "check " : "uncheck ") + Name(button));
  if (!on) {
    checked.erase(button);
    return;
  }
  if (IsChecked(button)) return;
  const auto port = PortOf(button);
  if (port) {
    for (RadioButton other : kPortButtons) checked.erase(other);
  } else {
    for (RadioButton other : kSetTypeButtons) checked.erase(other);
  }
  checked.insert(button);
  if (port && port_button_handler) port_button_handler(*port);
}

bool RecordingWindow::IsMenuChecked(MenuItem item) const { return menu_checked.count(item) > 0; }

void RecordingWindow::SetMenuChecked(MenuItem item, bool on) {
  if (on) {
    menu_checked.insert(item);
  } else {
    menu_checked.erase(item);
  }
  log_.push_back(std::string(on ? "check " : "uncheck ") + Name(item));
}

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

void RecordingWindow::SetLines(const std::vector<std::string>& lines) {
  memo.clear();
  for (const std::string& line : lines) memo += line + "\r\n";
}

std::vector<std::string> RecordingWindow::DisplayRows() const {
  if (wrap_width == 0) return Lines();
  std::vector<std::string> rows;
  for (const std::string& line : Lines()) {
    std::size_t start = 0;
    do {
      rows.push_back(line.substr(start, wrap_width));
      start += wrap_width;
    } while (start < line.size());
  }
  return rows;
}

int RecordingWindow::Memo1LineCount() const { return static_cast<int>(DisplayRows().size()); }

std::string RecordingWindow::Memo1Line(int index) const {
  const std::vector<std::string> rows = DisplayRows();
  return index >= 0 && static_cast<std::size_t>(index) < rows.size()
             ? rows[static_cast<std::size_t>(index)]
             : std::string();
}

bool RecordingWindow::AskConfirmation(std::string_view text) {
  log_.push_back("ask " + Quoted(text));
  if (during_confirmation) during_confirmation();
  log_.push_back(confirmation_answer ? "answer Yes" : "answer No");
  return confirmation_answer;
}

void RecordingWindow::ShowMessage(MessageKind kind, std::string_view text,
                                  std::string_view detail) {
  std::string line = std::string(Name(kind)).append(" ").append(Quoted(text));
  if (!detail.empty()) line.append(" ").append(Quoted(detail));
  log_.push_back(line);
}

bool RecordingWindow::AskCloseAnyway(std::string_view text, std::string_view detail) {
  log_.push_back("ask close " + Quoted(text) + " " + Quoted(detail));
  log_.push_back(close_anyway_answer ? "answer Close" : "answer Cancel");
  return close_anyway_answer;
}

std::string RecordingWindow::Caption(Label label) const {
  const auto found = captions.find(label);
  return found == captions.end() ? std::string() : found->second;
}

bool RecordingWindow::IsEnabled(Control control) const {
  const auto found = enabled.find(control);
  return found != enabled.end() && found->second;
}

bool FakePortDriver::OpenPort() {
  if (open_) return true;
  open_ = working_ports.count(port_) > 0;
  log_.push_back("open " + PortName(port_) + (open_ ? "" : " fails"));
  return open_;
}

void FakePortDriver::ClosePort() {
  if (open_) log_.push_back("close " + PortName(port_));
  open_ = false;
}

void FakePortDriver::SetComPort(TComPortNumber port) {
  if (!open_) port_ = port;
}

void FakePortDriver::SetComPortStopBits(TComPortStopBits stop_bits) {
  stop_bits_ = stop_bits;
  log_.push_back(stop_bits == TComPortStopBits::sb1BITS ? "stop bits 1" : "stop bits 2");
}

void FakePortDriver::SetFraming(ReplyFraming framing) {
  framing_ = framing;
  log_.push_back(framing == ReplyFraming::LineEnd ? "framing line end" : "framing poll interval");
}

namespace {

std::string SettingsPath(std::string_view section, std::string_view key) {
  return std::string(section) + "/" + std::string(key);
}

}  // namespace

std::string MemorySettingsFile::ReadString(std::string_view section, std::string_view key,
                                           std::string_view default_value) {
  const auto found = values.find(SettingsPath(section, key));
  return found == values.end() ? std::string(default_value) : found->second;
}

void MemorySettingsFile::WriteString(std::string_view section, std::string_view key,
                                     std::string_view value) {
  pending_[SettingsPath(section, key)] = std::string(value);
}

std::optional<SettingsWriteFailure> MemorySettingsFile::Commit() {
  if (!write_failure) {
    for (auto& [path, value] : pending_) values[path] = value;
  }
  pending_.clear();
  return write_failure;
}

bool FakeDirectory::Enter(std::string_view path) {
  if (existing.count(std::string(path)) == 0) return false;
  current = std::string(path);
  log_.push_back("enter " + current);
  return true;
}

std::optional<std::string> FakeDirectory::CreateOneLevel(std::string_view path) {
  const std::string name(path);
  const auto slash = name.find_last_of('/');
  const std::string parent =
      slash == std::string::npos ? "" : (slash == 0 ? "/" : name.substr(0, slash));
  if (existing.count(parent) == 0) return "No such file or directory";
  existing.insert(name);
  log_.push_back("create " + name);
  return std::nullopt;
}

const char* Name(ReadoutTrigger trigger) {
  switch (trigger) {
    case ReadoutTrigger::ReadStart:
      return "ReadStart";
    case ReadoutTrigger::ClearMemory:
      return "ClearMemory";
    case ReadoutTrigger::RecoverMemory:
      return "RecoverMemory";
  }
  return "?";
}

const char* Name(ReadoutEnd end) {
  switch (end) {
    case ReadoutEnd::Complete:
      return "Complete";
    case ReadoutEnd::Stopped:
      return "Stopped";
    case ReadoutEnd::Restarted:
      return "Restarted";
    case ReadoutEnd::ConnectionLost:
      return "ConnectionLost";
    case ReadoutEnd::ProgramClosed:
      return "ProgramClosed";
  }
  return "?";
}

namespace {

std::string MomentOrDash(const std::optional<LocalDateTime>& moment) {
  return moment ? ToIsoSeconds(*moment) : "-";
}

}  // namespace

void RecordingObserver::ReadoutStarted(const ReadoutStart& start) {
  log_.push_back(std::string("started ") + Name(start.trigger) + " " + Quoted(start.device_path) +
                 " " + ToIsoSeconds(start.at.local));
  if (also != nullptr) also->ReadoutStarted(start);
}

void RecordingObserver::SerialNumberRead(std::string_view serial_number) {
  log_.push_back("serial " + Quoted(serial_number));
  if (also != nullptr) also->SerialNumberRead(serial_number);
}

void RecordingObserver::LoggerClockRead(const LoggerClockReading& clock) {
  log_.push_back("clock " + Quoted(clock.shown) + " " + MomentOrDash(clock.logger_time) + " at " +
                 ToIsoSeconds(clock.computer.local));
  if (also != nullptr) also->LoggerClockRead(clock);
}

void RecordingObserver::RecordRead(const Record& record) {
  records.push_back(record);
  std::ostringstream value;
  if (record.temperature) {
    value << *record.temperature;
  } else {
    value << "-";
  }
  log_.push_back("record " + Quoted(record.notepad_line) + " " + MomentOrDash(record.timestamp) +
                 " " + value.str() + " " + Quoted(record.unit) + " " + Quoted(record.fourth_field));
  if (also != nullptr) also->RecordRead(record);
}

void RecordingObserver::ReadoutEnded(ReadoutEnd how, std::int32_t records_read) {
  log_.push_back(std::string("ended ") + Name(how) + " " + std::to_string(records_read));
  if (also != nullptr) also->ReadoutEnded(how, records_read);
}

void RecordingObserver::VersionRead(std::string_view version, std::string_view memory_size) {
  log_.push_back("version " + Quoted(version) + " " + Quoted(memory_size));
  if (also != nullptr) also->VersionRead(version, memory_size);
}

void RecordingObserver::SetsAndStationsRead(std::string_view shown, std::int32_t sets,
                                            std::int32_t stations, bool alphabetic_sets) {
  log_.push_back("sets " + Quoted(shown) + " " + std::to_string(sets) + " " +
                 std::to_string(stations) + (alphabetic_sets ? " alphabetic" : " numeric"));
  if (also != nullptr) also->SetsAndStationsRead(shown, sets, stations, alphabetic_sets);
}

void RecordingConsole::Write(std::string_view bytes) {
  written += bytes;
  log_.push_back("stderr " + Quoted(bytes));
}

TerminalAnswer RecordingConsole::ReadAnswer() {
  log_.push_back("ask");
  if (answers.empty()) return {};
  const TerminalAnswer answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

bool RecordingSink::WriteLine(std::string_view line) {
  const bool fails = failing_line != 0 && lines.size() + 1 >= failing_line;
  log_.push_back("output " + Quoted(line) + (fails ? " fails" : ""));
  if (!fails) lines.emplace_back(line);
  return !fails;
}

bool RecordingSink::Finish(bool keep) {
  log_.push_back(keep ? "output kept" : "output discarded");
  return !(keep && finish_fails);
}

std::optional<std::int32_t> MemoryReadoutHistory::LastRecordCount(std::string_view serial_number) {
  const auto found = last_record_counts.find(serial_number);
  if (found == last_record_counts.end()) return std::nullopt;
  return found->second;
}

}  // namespace tempovik::testing
