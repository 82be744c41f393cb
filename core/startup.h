#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/ports/port_driver.h"
#include "core/ports/settings_file.h"
#include "core/ports/startup_window.h"
#include "core/ports/working_directory.h"
#include "core/record_reply.h"

namespace tempovik {

enum class StopBitsSetting { One, Two };

// Device paths of the ports "COM1" to "COM4", indexed by TComPortNumber.
using PortDevicePaths = std::array<std::string, 4>;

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
};

// What the main window does when it is first shown, resized and closed: the settings kept
// between runs (port, date order, working directory, stop bits, fast read-out, port
// devices) and the working directory.
class Startup {
 public:
  explicit Startup(StartupParts parts);

  // Reads the settings and applies them, makes sure the working directory exists, empties
  // the notepad and opens the port.
  void FormShow();
  void FormResize();
  // Writes the settings back. False when they could not be written; the error box has
  // then been shown and the window must stay open.
  bool FormClose();

  // Enters the directory named by `Edit1`, creating its last level when missing.
  void CheckDirectory();

  void mmdd1Click();
  void ddmm1Click();
  // "Fast read-out": replies handed over at their line end instead of at the poll.
  void FastReadout1Click();

  StopBitsSetting StopBits() const { return stop_bits_setting_; }
  DateOrder DateMode() const { return date_mode_; }
  bool FastReadout() const { return fast_readout_; }

 private:
  StartupParts parts_;
  StopBitsSetting stop_bits_setting_ = StopBitsSetting::Two;
  DateOrder date_mode_ = DateOrder::DDMM;
  bool fast_readout_ = false;
  PortDevicePaths port_devices_;
};

}  // namespace tempovik
