// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/record_reply.h"
#include "core/ports/port_driver.h"
#include "core/ports/serial_port_list.h"
#include "core/ports/settings_file.h"
#include "core/ports/startup_window.h"
#include "core/ports/working_directory.h"
#include "core/startup/settings_schema.h"

namespace tempovik {

// Who closes the window.
enum class CloseRequest {
  Operator,    // the close button or the window manager: the operator can be asked
  Unattended,  // the session ends or the program is told to stop: no one to ask
};

enum class CloseOutcome {
  Saved,          // the settings were written; the window closes
  ClosedUnsaved,  // they could not be written; the window closes without them
  StayOpen,       // they could not be written and the operator keeps the window open
};

// The parts of the program that start-up and shutdown read and change.
struct StartupParts {
  StartupWindow& window;
  PortDriver& driver;
  SettingsFile& settings;
  WorkingDirectory& directory;
  // Hands the date order to the dialogue, at start-up and whenever it changes.
  std::function<void(DateOrder)> use_date_order;
  // Opens the port and reports the outcome on the window (enables "&Read/Start" or shows
  // why not).
  std::function<void()> connect_port;
  // Hands the configured device paths to the serial driver before any port opens.
  std::function<void(const PortDevicePaths&)> use_port_devices;
  // The working directory when the settings name none.
  std::string default_directory;
  // Takes what no one can be asked about, at an unattended close: one line for the
  // program's log.
  std::function<void(std::string_view)> log;
  // No settings file existed when the program started: the first start for this user.
  bool first_start = false;
  // The serial devices present, asked on the first start only.
  SerialPortLister list_serial_ports;
};

// What the main window does when it is first shown, resized and closed: the settings kept
// between runs (port, date order, working directory, stop bits, fast read-out, port
// devices) and the working directory. On the first start, with exactly one USB serial
// adapter present, COM1 is that adapter and is selected, so that the operator can read at
// once; the status line says so, that once.
class Startup {
 public:
  explicit Startup(StartupParts parts);

  // Reads the settings and applies them, says once when part of the file could not be
  // read, makes sure the working directory exists, empties the notepad and opens the port.
  void FormShow();
  void FormResize();
  // Writes the settings back. When they cannot be written, the operator is told why and
  // chooses between closing without them and keeping the window open; an unattended close
  // asks no one, logs why and closes.
  CloseOutcome FormClose(CloseRequest request = CloseRequest::Operator);
  // Writes the settings back without asking anyone, as the end of a session does, and
  // keeps running. False when they could not be written; the log then says why.
  bool SaveUnattended();

  // Enters the directory named by `Edit1`, creating its last level when missing.
  void CheckDirectory();

  void mmdd1Click();
  void ddmm1Click();
  // "Fast read-out": replies handed over at their line end instead of at the poll.
  void FastReadout1Click();

  // The device paths of COM1 to COM4, as the settings keep them at close.
  const PortDevicePaths& PortDevices() const { return port_devices_; }
  // Points `port` at `path` and hands the paths to the driver, which takes them at its next
  // open.
  void SetPortDevice(TComPortNumber port, std::string path);

  StopBitsSetting StopBits() const { return stop_bits_setting_; }
  DateOrder DateMode() const { return date_mode_; }
  bool FastReadout() const { return fast_readout_; }
  // True when the window last closed without the settings written.
  bool ClosedUnsaved() const { return closed_unsaved_; }

 private:
  // Writes the state in effect to the settings file.
  std::optional<SettingsWriteFailure> WriteSettings();
  void LogUnsaved(const SettingsWriteFailure& failure);

  StartupParts parts_;
  StopBitsSetting stop_bits_setting_ = StopBitsSetting::Two;
  DateOrder date_mode_ = DateOrder::DDMM;
  bool fast_readout_ = false;
  PortDevicePaths port_devices_;
  bool closed_unsaved_ = false;
};

}  // namespace tempovik
