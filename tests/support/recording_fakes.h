#pragma once

// Fakes for the dialogue's two interfaces. Both write, in order, one line per operation to
// a shared log, so that a test compares what went to the line and to the window as one
// short script: `send "O"`, `caption Label1 "3 Records Found"`, `append "14:05\t..."`.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/serial_line.h"
#include "core/ports/window_interface.h"

namespace tempovik::testing {

// Shows control characters the way a C++ literal would, so logs read on one line.
std::string Quoted(std::string_view text);

const char* Name(Label label);
const char* Name(Control control);
const char* Name(RadioButton button);
const char* Name(MenuItem item);

using Log = std::vector<std::string>;

class RecordingLine : public SerialLine {
 public:
  explicit RecordingLine(Log& log) : log_(log) {}

  std::int32_t SendBytes(const char* data, std::int32_t count) override;

  // Every send in order, as its raw bytes.
  std::vector<std::string> sent;

 private:
  Log& log_;
};

class RecordingWindow : public WindowInterface {
 public:
  explicit RecordingWindow(Log& log) : log_(log) {}

  void SetCaption(Label label, std::string_view text) override;
  void SetEnabled(Control control, bool enabled) override;
  void SetVisible(Control control, bool visible) override;
  int ItemIndex(ListBox list) const override;
  void SetItemIndex(ListBox list, int index) override;
  std::string StationEditText() const override { return station_edit; }
  void ClearStationEdit() override;
  void FocusStationEdit() override;
  bool IsChecked(RadioButton button) const override;
  void SetChecked(RadioButton button, bool checked) override;
  bool IsMenuChecked(MenuItem item) const override;
  void SetMenuChecked(MenuItem item, bool checked) override;
  std::string Edit1Text() const override { return edit1; }
  void SetEdit1Text(std::string_view text) override { edit1 = text; }
  void Memo1Clear() override;
  void Memo1AppendLine(std::string_view line) override;
  bool Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) override;
  int Memo1LineCount() const override;
  std::string Memo1Line(int index) const override;
  std::string Memo1Text() const override { return memo; }
  bool AskConfirmation(std::string_view text) override;
  void ShowMessage(MessageKind kind, std::string_view text, std::string_view detail) override;

  // The notepad's lines, without their line breaks.
  std::vector<std::string> Lines() const;

  // Window state, readable and settable by tests.
  std::map<Label, std::string> captions;
  std::map<Control, bool> enabled;
  std::map<Control, bool> visible;
  std::map<ListBox, int> item_index;
  std::map<RadioButton, bool> checked;
  std::map<MenuItem, bool> menu_checked;
  std::string station_edit = "    ";
  std::string edit1;
  std::string memo;  // lines separated by CR LF, as the notepad holds them

  // The operator's answer to a confirmation. `during_confirmation`, when set, runs while
  // the question is open, as a tick of the serial link would.
  bool confirmation_answer = true;
  std::function<void()> during_confirmation;

 private:
  Log& log_;
};

}  // namespace tempovik::testing
