// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test doubles of the core's interfaces. Every double writes, in order, one line per
// operation or event to a shared log, so that a test reads what went to the line, what the
// dialogue told, and what reached the window, the driver and the directory as one short
// script: `send "O"`, `record shown "14:05\t21/03/2004\t21.5" "C" 1`, `open COM2`.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue/dialogue_events.h"
#include "core/ports/console.h"
#include "core/ports/port_choice_window.h"
#include "core/ports/port_driver.h"
#include "core/ports/print_source_window.h"
#include "core/ports/readout_history.h"
#include "core/ports/record_sink.h"
#include "core/ports/serial_line.h"
#include "core/ports/settings_file.h"
#include "core/ports/startup_window.h"
#include "core/ports/working_directory.h"

namespace tempovik::testing {

// Shows control characters the way a C++ literal would, so logs read on one line.
std::string Quoted(std::string_view text);

const char* Name(MenuItem item);
const char* Name(MessageKind kind);
// "COM1" to "COM4".
std::string PortName(TComPortNumber port);

using Log = std::vector<std::string>;

// Keeps every send, in order, and logs it.
class RecordingLine : public SerialLine {
 public:
  explicit RecordingLine(Log& log) : log_(log) {}

  std::int32_t SendBytes(const char* data, std::int32_t count) override;
  std::string DevicePath() const override { return device_path; }

  // Every byte sent, joined.
  std::string SentText() const;

  std::vector<std::string> sent;  // each send's raw bytes
  std::string device_path = "/dev/ttyS1";

 private:
  Log& log_;
};

// The main window as the port choice, start-up and printing see it. It starts as the
// window does: port button "2", "&Date/Month" and "&2 stop bits" checked, nothing else.
class RecordingWindow : public PortChoiceWindow, public StartupWindow, public PrintSourceWindow {
 public:
  explicit RecordingWindow(Log& log) : log_(log) {}

  void PortOpened() override;
  void PortNotOpened(std::string_view reason) override;
  void SendTimedOut(std::int32_t sent, std::int32_t count) override;
  void PortLost(std::string_view reason) override;
  bool IsPortButtonChecked(TComPortNumber port) const override { return checked_port == port; }
  void CheckPortButton(TComPortNumber port) override;
  bool IsMenuChecked(MenuItem item) const override;
  void SetMenuChecked(MenuItem item, bool checked) override;
  std::string Edit1Text() const override { return edit1; }
  void SetEdit1Text(std::string_view text) override { edit1 = text; }
  void EmptyNotepad() override;
  void ShowStatus(std::string_view text) override;
  int NotepadRowCount() const override;
  std::string NotepadRow(int index) const override;
  void ShowMessage(MessageKind kind, std::string_view text, std::string_view detail) override;
  bool AskCloseAnyway(std::string_view text, std::string_view detail) override;

  // The notepad's lines, without their line breaks.
  std::vector<std::string> Lines() const;
  // Fills the notepad as if the operator had typed `lines`; nothing is logged.
  void SetLines(const std::vector<std::string>& lines);

  // Window state, readable and settable by tests.
  std::optional<TComPortNumber> checked_port = TComPortNumber::pnCOM2;
  std::set<MenuItem> menu_checked = {MenuItem::ddmm1, MenuItem::N2stopbits1};
  std::string status;
  std::string edit1;
  std::string memo;  // lines separated by CR LF, as the notepad holds them
  // Display rows are the notepad's lines cut every `wrap_width` characters, as a notepad
  // narrower than its lines shows them; 0 for no wrapping.
  std::size_t wrap_width = 0;

  // The operator's answer when the settings could not be written: "Close" or "Cancel".
  bool close_anyway_answer = true;
  // Runs when a port button becomes checked, as the window's click handler would.
  std::function<void(TComPortNumber)> port_button_handler;

 private:
  std::vector<std::string> DisplayRows() const;

  Log& log_;
};

// One line per dialogue event, e.g. `awaiting reply to "N"`, `serial "417"`,
// `record shown "14:05\t21/03/2004\t21.5" "C" 1`, `ended Complete 3`. A finding that belongs
// to no read-out ends in ` (no read-out)`; a missing moment or value shows as "-".
std::string Describe(const DialogueEvent& event);

// Logs each event it hears with Describe(), keeps the final records, and hands each event
// on to `also`, when set.
class RecordingListener : public DialogueListener {
 public:
  explicit RecordingListener(Log& log) : log_(log) {}

  void OnEvent(const DialogueEvent& event) override;

  std::vector<RecordRead> records;  // every final record, in order
  std::vector<RawReply> replies;    // every chunk of a read-out, in order; not logged
  DialogueListener* also = nullptr;

 private:
  Log& log_;
};

// The operator's answers: logs `ask clear memory`, then `answer Yes` or `answer No`.
// `during_question`, when set, runs while the question is open, as a tick of the serial link
// would.
class RecordingQuestions : public OperatorQuestions {
 public:
  explicit RecordingQuestions(Log& log) : log_(log) {}

  bool ConfirmClearMemory() override;

  bool answer = true;
  std::function<void()> during_question;

 private:
  Log& log_;
};

// A driver whose ports open when they are listed in `working_ports`.
class FakePortDriver : public PortDriver {
 public:
  explicit FakePortDriver(Log& log) : log_(log) {}

  bool OpenPort() override;
  void ClosePort() override;
  bool IsPortOpen() const override { return open_; }
  void SetComPort(TComPortNumber port) override;
  TComPortNumber ComPort() const override { return port_; }
  void SetComPortStopBits(TComPortStopBits stop_bits) override;
  TComPortStopBits ComPortStopBits() const override { return stop_bits_; }
  void SetFraming(ReplyFraming framing) override;
  ReplyFraming Framing() const override { return framing_; }
  std::string LastOpenError() const override { return open_error; }
  PortOpenError LastOpenErrorKind() const override { return open_error_kind; }
  std::string DeviceGroup() const override { return device_group; }

  std::set<TComPortNumber> working_ports = {TComPortNumber::pnCOM1, TComPortNumber::pnCOM2,
                                            TComPortNumber::pnCOM3, TComPortNumber::pnCOM4};
  std::string open_error = "No such file or directory";
  PortOpenError open_error_kind = PortOpenError::NoSuchDevice;
  std::string device_group;

 private:
  Log& log_;
  bool open_ = false;
  TComPortNumber port_ = TComPortNumber::pnCOM2;
  TComPortStopBits stop_bits_ = TComPortStopBits::sb2BITS;
  ReplyFraming framing_ = ReplyFraming::PollInterval;
};

// The settings file as a map of "Section/Key" to value. `unread`, when set, is what every
// open reports; `write_failure`, when set, makes every commit fail with it and change
// nothing.
class MemorySettingsFile : public SettingsFile {
 public:
  std::optional<UnreadSettings> Open() override { return unread; }
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) override;
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
  std::optional<SettingsWriteFailure> Commit() override;
  std::string FileName() const override { return file_name; }

  std::map<std::string, std::string> values;
  std::optional<UnreadSettings> unread;
  std::optional<SettingsWriteFailure> write_failure;
  std::string file_name = "KVT.INI";

 private:
  std::map<std::string, std::string> pending_;
};

// Directories as a set of absolute paths; creating needs the parent to exist.
class FakeDirectory : public WorkingDirectory {
 public:
  explicit FakeDirectory(Log& log) : log_(log) {}

  bool Enter(std::string_view path) override;
  std::optional<std::string> CreateOneLevel(std::string_view path) override;

  std::set<std::string> existing = {"/", "/home", "/home/op"};
  std::string current = "/";

 private:
  Log& log_;
};

const char* Name(ReadoutTrigger trigger);
const char* Name(ReadoutEnd end);

// The command-line program's terminal. Logs every write to the message stream as
// `stderr "..."` and every question's wait as `ask`, which takes the next of `answers`
// (none left: the input has ended).
class RecordingConsole : public Console {
 public:
  explicit RecordingConsole(Log& log) : log_(log) {}

  void Write(std::string_view bytes) override;
  TerminalAnswer ReadAnswer() override;

  // Everything written, joined.
  std::string written;
  std::vector<TerminalAnswer> answers;

 private:
  Log& log_;
};

// The command-line program's output: `output "14:05\t..."` for each line written (with
// ` fails` from line `failing_line` on, counted from 1), then `output kept` or `output
// discarded`; `finish_fails` makes putting the kept output in place fail.
class RecordingSink : public RecordSink {
 public:
  explicit RecordingSink(Log& log) : log_(log) {}

  bool WriteLine(std::string_view line) override;
  bool Finish(bool keep) override;
  std::string FailureReason() const override { return "No space left on device"; }
  std::string Name() const override { return "records.txt"; }

  std::vector<std::string> lines;  // the lines written
  std::size_t failing_line = 0;    // 0: no write fails
  bool finish_fails = false;

 private:
  Log& log_;
};

// Earlier read-outs: the record count of each logger's last one, by serial number.
class MemoryReadoutHistory : public ReadoutHistory {
 public:
  std::optional<std::int32_t> LastRecordCount(std::string_view serial_number) override;

  std::map<std::string, std::int32_t, std::less<>> last_record_counts;
};

}  // namespace tempovik::testing
