// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/dialogue.h"
#include "core/ports/dialogue_window.h"
#include "core/ports/port_choice_window.h"
#include "core/ports/print_source_window.h"
#include "core/ports/startup_window.h"
#include "core/printing/print_commands.h"
#include "core/startup/port_choice.h"
#include "core/startup/serial_ports_choice.h"
#include "core/startup/startup.h"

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
};

// The application title of the message boxes.
inline constexpr auto kApplicationTitle = "Tempovik";

// The main window `kvtint`. It lays out the controls, carries out the window operations
// that the dialogue, the port choice, the start-up and the print commands ask for, and
// forwards each operator action to them in one line. The notepad commands are its own.
//
// Texts of the window operations are UTF-8, except the notepad's lines, which are the
// bytes of the saved file: Latin-1, one byte per character.
class Tkvtint : public QMainWindow,
                public DialogueWindow,
                public PortChoiceWindow,
                public StartupWindow,
                public PrintSourceWindow {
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

  // The window operations.
  void SetCaption(Label label, std::string_view text) override;
  void SetEnabled(Control control, bool enabled) override;
  void SetVisible(Control control, bool visible) override;
  int ItemIndex(ListBox list) const override;
  void SetItemIndex(ListBox list, int index) override;
  std::string StationEditText() const override;
  void ClearStationEdit() override;
  void FocusStationEdit() override;
  bool IsChecked(RadioButton button) const override;
  void SetChecked(RadioButton button, bool checked) override;
  bool IsMenuChecked(MenuItem item) const override;
  void SetMenuChecked(MenuItem item, bool checked) override;
  std::string Edit1Text() const override;
  void SetEdit1Text(std::string_view text) override;
  void Memo1Clear() override;
  void Memo1AppendLine(std::string_view line) override;
  bool Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) override;
  int Memo1LineCount() const override;
  std::string Memo1Line(int index) const override;
  bool AskConfirmation(std::string_view text) override;
  void ShowMessage(MessageKind kind, std::string_view text, std::string_view detail) override;
  bool AskCloseAnyway(std::string_view text, std::string_view detail) override;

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
  // The notepad and the controls that lie over it.
  Notepad* Memo1 = nullptr;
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
  QAction* About1 = nullptr;
  // Dialogs, null until first used; each is kept for the rest of the run once built.
  QFileDialog* SaveDialog1 = nullptr;
  QFontDialog* FontDialog1 = nullptr;
  QColorDialog* FontColorDialog = nullptr;
  SerialPortsDialog* SerialPortsDialog1 = nullptr;
};

}  // namespace tempovik
