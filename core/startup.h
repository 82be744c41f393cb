#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/ports/port_driver.h"
#include "core/ports/serial_port_list.h"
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
  // No settings file existed when the program started: the first start for this user.
  bool first_start = false;
  // The serial devices present, asked on the first start only.
  SerialPortLister list_serial_ports;
};

// What the main window does when it is first shown, resized and closed: the settings kept
// between runs (port, date order, working directory, stop bits, port devices) and the
// working directory. On the first start, with exactly one USB serial adapter present, COM1
// is that adapter and is selected, so that the operator can read at once; the status line
// says so, that once.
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

  // The device paths of COM1 to COM4, as the settings keep them at close.
  const PortDevicePaths& PortDevices() const { return port_devices_; }
  // Points `port` at `path` and hands the paths to the driver, which takes them at its next
  // open.
  void SetPortDevice(TComPortNumber port, std::string path);

  StopBitsSetting StopBits() const { return stop_bits_setting_; }
  DateOrder DateMode() const { return date_mode_; }

 private:
  StartupParts parts_;
  StopBitsSetting stop_bits_setting_ = StopBitsSetting::Two;
  DateOrder date_mode_ = DateOrder::DDMM;
  PortDevicePaths port_devices_;
};

}  // namespace tempovik
