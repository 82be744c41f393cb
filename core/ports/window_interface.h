#pragma once

#include <string>
#include <string_view>

namespace tempovik {

// The operations through which the program's logic changes the main window. The window
// is the only implementation in the application; tests use recording fakes.
//
// Every text here is a byte string of single-byte (Latin-1) characters exactly as the
// logger or the operator produced it. The window shows it as plain text, never as markup.

enum class Label {
  Label1,  // the status line
  SerialLabel,
  TimeDateLabel,
  UnitsLabel,
  VersionLabel,
  CapacityLabel,
  StationsLabel,
};

// Controls whose enabled or visible state the logic changes.
enum class Control {
  ReadButton,
  StationButton,
  SetButton,
  ListBox1,
  StationEdit,
  CheckBox1,
  SetListBox,
  SetGroup,
  alphaButton,
  NumerButton,
};

enum class ListBox {
  ListBox1,
  SetListBox,
};

enum class RadioButton {
  Com1RadioButton,
  Com2RadioButton,
  Com3RadioButton,
  Com4RadioButton,
  alphaButton,
  NumerButton,
};

enum class MenuItem {
  ddmm1,
  mmdd1,
  N1stopbit1,
  N2stopbits1,
};

enum class MessageKind {
  Warning,      // title "Warning", one "OK" button
  Information,  // title "Information", one "OK" button
  Plain,        // no icon, the application title, one "OK" button
  Error,        // the application title, one "OK" button
};

class WindowInterface {
 public:
  virtual ~WindowInterface() = default;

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

  // Setting a radio button that is not yet checked unchecks the others of its group and
  // runs its click handler, as an operator's click does. Setting a checked one, or
  // unchecking, runs nothing.
  virtual bool IsChecked(RadioButton button) const = 0;
  virtual void SetChecked(RadioButton button, bool checked) = 0;

  // Menu check marks only move; no handler runs.
  virtual bool IsMenuChecked(MenuItem item) const = 0;
  virtual void SetMenuChecked(MenuItem item, bool checked) = 0;

  // The hidden field that holds the working directory's path.
  virtual std::string Edit1Text() const = 0;
  virtual void SetEdit1Text(std::string_view text) = 0;

  // The notepad `Memo1`. Its text is lines separated by CR LF.
  virtual void Memo1Clear() = 0;
  // Appends `line` and CR LF; when the text ends in a row without a line break (typed
  // by the operator), a CR LF goes first.
  virtual void Memo1AppendLine(std::string_view line) = 0;
  // When the text ends with `old_line` and CR LF, replaces that last line with
  // `new_line`; otherwise changes nothing. True when it replaced.
  virtual bool Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) = 0;
  // Display rows: a wrapped line counts as several; a last empty row does not count.
  virtual int Memo1LineCount() const = 0;
  // Display row `index` without its line break; empty past the last row.
  virtual std::string Memo1Line(int index) const = 0;
  virtual std::string Memo1Text() const = 0;

  // Modal boxes. The window keeps handling received data while one is open.
  // The confirmation box ("Confirm", buttons Yes and No) answers true for Yes.
  virtual bool AskConfirmation(std::string_view text) = 0;
  // `detail`, when not empty, is shown below the text as the box's detail.
  virtual void ShowMessage(MessageKind kind, std::string_view text, std::string_view detail) = 0;
};

}  // namespace tempovik
