// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/dialogue.h"
#include "core/ports/print_source_window.h"
#include "core/ports/startup_window.h"
#include "core/printing/print_commands.h"
#include "core/startup/port_choice.h"
#include "core/startup/serial_ports_choice.h"
#include "core/startup/startup.h"
#include "qt/widgets/window_parts.h"

class QAction;
class QCheckBox;
class QColorDialog;
class QFileDialog;
class QFontDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tempovik {

class ArchiveBrowser;
class CaptionLabel;
class Notepad;
class NoticeBar;
class PickList;
class RecordViews;
class SerialPortsDialog;

// The handlers that the main window's controls and events forward to. The window does
// not own them.
struct KvtintHandlers {
  Dialogue& dialogue;
  PortChoice& port_choice;
  Startup& startup;
  PrintCommands& printing;
  RecordViews& record_views;
  SerialPortsChoice& serial_ports;
  // Where read-outs are archived, as the About box names it.
  std::function<std::string()> archive_location;
  ArchiveBrowser& archive;
  // Options → "Limits...": the limit profiles and their loggers.
  std::function<void()> edit_limits = {};
  // The settings file that Options → "Automatic read-out..." keeps its settings in.
  SettingsFile* settings = nullptr;
};

// The main window `kvtint`. It lays out the controls, carries out the window operations
// that its presenter, the start-up and the print commands ask for, and forwards each
// operator action to the core in one line. The notepad commands are its own.
//
// Texts of the window operations are UTF-8, except the notepad's lines, which are the
// bytes of the saved file: Latin-1, one byte per character.
class Tkvtint : public QMainWindow, public StartupWindow, public PrintSourceWindow {
  Q_OBJECT

 public:
  // `default_directory` is the working directory shown before the settings are read.
  explicit Tkvtint(const std::string& default_directory, QWidget* parent = nullptr);
  ~Tkvtint() override;

  // Binds the controls and events to `handlers`, which must outlive the window.
  void Attach(const KvtintHandlers& handlers);

  // The notepad commands.
  void ClearBuffer1Click();
  void Copy1Click();
  void SelectAll1Click();
  void SetFont1Click();
  void SaveAs1Click();
  // Options → "Serial ports..." and Help → "About tempovik".
  void SerialPorts1Click();
  // Options → "Automatic read-out...".
  void AutomaticReadout1Click();
  void About1Click();

  // Closes the window for the end of the session or of the program: the settings are
  // written without asking anyone, after every box or dialog still open has been dismissed
  // as by Escape.
  void CloseUnattended();
  // The session is ending: the settings are written now, without asking anyone, and the
  // close that follows asks no one either.
  void SessionEnding();

  // The notepad's whole text as it is saved: lines with CR LF, one byte per character.
  std::string Memo1Text() const;

  // The notepad's font and text colour, which printing uses too.
  QFont Memo1Font() const;
  QColor Memo1FontColor() const;

  // The window operations. Labels show their text at once; a TAB moves to the next tab stop.
  void SetCaption(Label label, std::string_view text);
  std::string Caption(Label label) const;
  void SetEnabled(Control control, bool enabled);
  bool IsEnabled(Control control) const;
  void SetVisible(Control control, bool visible);
  // Selected row of a list, -1 when none. Setting it runs no handler.
  int ItemIndex(ListBox list) const;
  void SetItemIndex(ListBox list, int index);
  // The station entry: four cells, each a digit or a blank, read in order.
  std::string StationEditText() const;
  void ClearStationEdit();  // four blank cells
  void FocusStationEdit();
  // Checking a radio button that is not yet checked unchecks the others of its group and
  // runs its click handler; unchecking runs nothing.
  bool IsChecked(RadioButton button) const;
  void SetChecked(RadioButton button, bool checked);
  // The notepad `Memo1`. Appends `line` and CR LF; when the text ends in a row without a
  // line break (typed by the operator), a CR LF goes first.
  void Memo1Clear();
  void Memo1AppendLine(std::string_view line);
  // When the text ends with `old_line` and CR LF, replaces that last line with `new_line`;
  // otherwise changes nothing. True when it replaced.
  bool Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line);
  int Memo1LineCount() const;
  std::string Memo1Line(int index) const;
  // The modal confirmation box ("Confirm", buttons Yes and No); true for Yes. Received data
  // is still handled while it is open.
  bool AskConfirmation(std::string_view text);
  // The bar above the notepad; an empty text hides it.
  void SetNotice(std::string_view text);

  // StartupWindow and PrintSourceWindow.
  bool IsPortButtonChecked(TComPortNumber port) const override;
  void CheckPortButton(TComPortNumber port) override;
  bool IsMenuChecked(MenuItem item) const override;
  void SetMenuChecked(MenuItem item, bool checked) override;
  std::string Edit1Text() const override;
  void SetEdit1Text(std::string_view text) override;
  void EmptyNotepad() override { Memo1Clear(); }
  void ShowStatus(std::string_view text) override { SetCaption(Label::Label1, text); }
  int NotepadRowCount() const override { return Memo1LineCount(); }
  std::string NotepadRow(int index) const override { return Memo1Line(index); }
  void ShowMessage(MessageKind kind, std::string_view text, std::string_view detail) override;
  bool AskCloseAnyway(std::string_view text, std::string_view detail) override;

  // The notepad itself, for what opens read-outs into it.
  Notepad& NotepadControl() { return *Memo1; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTopPanel(QWidget& panel);
  void BuildLeftPanel(QWidget& panel);
  void BuildBottomPanel(QWidget& panel);
  void BuildHiddenControls(QWidget& client, const std::string& default_directory);
  void BuildMenu();
  // The dialogs are built on first use: building them costs start-up a good part of its time.
  QFileDialog& SaveDialog();
  QFontDialog& FontDialog();
  QColorDialog& ColorDialog();
  SerialPortsDialog& PortsDialog();
  void BindEvents();

  CaptionLabel* LabelOf(Label label) const;
  QWidget* ControlOf(Control control) const;
  PickList* ListOf(ListBox list) const;
  QRadioButton* RadioOf(RadioButton button) const;
  QRadioButton* PortButtonOf(TComPortNumber port) const;
  QAction* MenuItemOf(MenuItem item) const;

  std::optional<KvtintHandlers> handlers_;
  // The context of every forwarding connection: deleting it cuts them all.
  QObject* bindings_ = nullptr;
  bool shown_ = false;
  // Set once the program is told to end: from then on no close asks the operator.
  bool unattended_ = false;

  // Top panel.
  CaptionLabel* SerialLabel = nullptr;
  CaptionLabel* TimeDateLabel = nullptr;
  CaptionLabel* UnitsLabel = nullptr;
  QRadioButton* Com1RadioButton = nullptr;
  QRadioButton* Com2RadioButton = nullptr;
  QRadioButton* Com3RadioButton = nullptr;
  QRadioButton* Com4RadioButton = nullptr;
  // Left panel.
  QPushButton* Settimebutton = nullptr;
  QPushButton* ClearNotepad = nullptr;
  QPushButton* ResetMemory = nullptr;
  QPushButton* StationButton = nullptr;
  QPushButton* SetButton = nullptr;
  CaptionLabel* VersionLabel = nullptr;
  CaptionLabel* CapacityLabel = nullptr;
  CaptionLabel* StationsLabel = nullptr;
  // Bottom panel.
  QPushButton* ReadButton = nullptr;
  CaptionLabel* Label1 = nullptr;
  // The notepad, the bar of notices above it, and the controls that lie over it.
  Notepad* Memo1 = nullptr;
  NoticeBar* NoticeBar1 = nullptr;
  PickList* ListBox1 = nullptr;
  QLineEdit* StationEdit = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  PickList* SetListBox = nullptr;
  QGroupBox* SetGroup = nullptr;
  QRadioButton* alphaButton = nullptr;
  QRadioButton* NumerButton = nullptr;
  QLineEdit* Edit1 = nullptr;
  // Menu items.
  QAction* SaveAs1 = nullptr;
  QAction* PrinterSetup1 = nullptr;
  QAction* Print1 = nullptr;
  QAction* Print2columns1 = nullptr;
  QAction* Print3columns1 = nullptr;
  QAction* ExportCsv1 = nullptr;
  QAction* Report1 = nullptr;
  QAction* Chart1 = nullptr;
  QAction* Readouts1 = nullptr;
  QAction* Loggers1 = nullptr;
  QAction* AuditTrail1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* SetFont1 = nullptr;
  QAction* Recovermemory1 = nullptr;
  QAction* ddmm1 = nullptr;
  QAction* mmdd1 = nullptr;
  QAction* N1stopbit1 = nullptr;
  QAction* N2stopbits1 = nullptr;
  QAction* FastReadout1 = nullptr;
  QAction* SerialPorts1 = nullptr;
  QAction* Limits1 = nullptr;
  QAction* AutomaticReadout1 = nullptr;
  QAction* About1 = nullptr;
  // Dialogs, null until first used; each is kept for the rest of the run once built.
  QFileDialog* SaveDialog1 = nullptr;
  QFontDialog* FontDialog1 = nullptr;
  QColorDialog* FontColorDialog = nullptr;
  SerialPortsDialog* SerialPortsDialog1 = nullptr;
};

}  // namespace tempovik
