// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/archive/kept_record_gate.h"
#include "core/audit/clear_guard.h"
#include "core/dialogue/dialogue.h"
#include "core/dialogue/dialogue_events.h"
#include "core/ports/port_driver.h"
#include "core/ports/serial_line.h"
#include "core/ports/serial_port_list.h"
#include "core/ports/settings_file.h"
#include "core/ports/working_directory.h"
#include "core/printing/print_commands.h"
#include "core/records/current_readout.h"
#include "core/startup/port_choice.h"
#include "core/startup/serial_ports_choice.h"
#include "core/startup/startup.h"
#include "qt/widgets/archive_browser.h"
#include "qt/widgets/clear_warning_box.h"
#include "qt/widgets/kvtint.h"
#include "qt/widgets/qt_printer.h"
#include "qt/widgets/record_views.h"
#include "qt/widgets/window_presenter.h"

namespace tempovik {

// The adapters the windowed program runs on; the program does not own them.
struct WindowProgramParts {
  PortDriver& driver;
  SerialLine& line;
  SettingsFile& settings;
  WorkingDirectory& directory;
  Dialogue::ClockReading clock;
  // Hands the configured device paths to the serial driver.
  std::function<void(const PortDevicePaths&)> use_port_devices;
  // The working directory when the settings name none (the user's home directory).
  std::string default_directory;
  // Takes what no one can be asked about when the program is told to end: one line for
  // the program's log.
  std::function<void(std::string_view)> log;
  // No settings file existed at start: the first start for this user.
  bool first_start = false;
  // The serial devices present, for the first start and the serial-ports dialog.
  SerialPortLister list_serial_ports;
  // Where read-outs are archived, for the About box.
  std::function<std::string()> archive_location;
};

// The main window with the core behind it: the dialogue, the port choice, start-up and
// shutdown, the print commands, the views of the read-out just made, and the serial-ports
// dialog's choices, wired to the window and to the given adapters. The caller delivers the
// serial link's chunks to `dialogue()` and its failures to `port_choice()`.
//
// Each of the dialogue's events goes first to the listeners added to `ahead_of_window()`
// (the archive), then to the window's presenter, then to the read-out's views. Once
// `HoldRecordsUntilKept` names the archive, a record reaches the window only after the
// archive has kept it. Needs a QApplication.
class WindowProgram {
 public:
  explicit WindowProgram(WindowProgramParts parts);
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  Tkvtint& window() { return window_; }
  Dialogue& dialogue() { return dialogue_; }
  PortChoice& port_choice() { return port_choice_; }
  Startup& startup() { return startup_; }
  const Startup& startup() const { return startup_; }
  DialogueFanOut& ahead_of_window() { return ahead_of_window_; }
  // `archive` must outlive the program.
  void HoldRecordsUntilKept(const RecordKeeping& archive) { kept_first_.HoldRecordsWhile(archive); }
  // While the archive is being opened, the dialogue with the logger goes on and its events
  // wait, for the archive too, until `ArchiveSettled` (the archive open or given up).
  void AwaitArchive() { kept_first_.AwaitArchive(); }
  void ArchiveSettled() { kept_first_.ArchiveSettled(); }
  // The archive's notices, on the status line and the bar above the notepad.
  ArchiveNotices& archive_notices() { return presenter_; }
  // Each read-out's warnings, on the status line and the bar above the notepad.
  WarningListener& warning_view() { return presenter_; }
  const CurrentReadout& current_readout() const { return current_readout_; }
  RecordViews& record_views() { return record_views_; }
  SerialPortsChoice& serial_ports() { return serial_ports_; }
  // Archive → "Read-outs..."; the archive itself is the caller's.
  ArchiveBrowser& archive_browser() { return archive_browser_; }
  // The warning before Clear Memory, which asks the archive.
  ClearMemoryGuard& clear_guard() { return clear_guard_; }

 private:
  // The window is built first and taken down last; it forwards to the parts below only
  // while they exist.
  Tkvtint window_;
  WindowPresenter presenter_;
  QtPrinter printer_;
  ClearWarningBox clear_warning_;
  ClearMemoryGuard clear_guard_;
  CurrentReadout current_readout_;
  DialogueFanOut ahead_of_window_;
  DialogueFanOut window_faces_;
  KeptRecordGate kept_first_;
  Dialogue dialogue_;
  PortChoice port_choice_;
  Startup startup_;
  PrintCommands print_commands_;
  RecordViews record_views_;
  SerialPortsChoice serial_ports_;
  ArchiveBrowser archive_browser_;
};

}  // namespace tempovik
