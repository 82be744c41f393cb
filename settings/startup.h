#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "dialogue/dialogue.h"
#include "serial/port_driver.h"
#include "ui/window_interface.h"

namespace tempovik {

// The settings file, one section of key=value lines per name in brackets.
class SettingsFile {
 public:
  virtual ~SettingsFile() = default;

  // The value of `key` in `section`, or `default_value` when either is absent.
  virtual std::string ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_value) = 0;
  // Takes effect in the file only at `Commit`.
  virtual void WriteString(std::string_view section, std::string_view key,
                           std::string_view value) = 0;
  // Puts every written value into the file in one step. False when the file could not be
  // written; the file then keeps all of its previous content.
  virtual bool Commit() = 0;
  // The name the operator knows the file by, for messages.
  virtual std::string FileName() const = 0;
};

// The process's current directory.
class WorkingDirectory {
 public:
  virtual ~WorkingDirectory() = default;

  // Makes `path` the current directory; false when it cannot be entered.
  virtual bool Enter(std::string_view path) = 0;
  // Creates the last level of `path`; its parent must exist. False when not created.
  virtual bool CreateOneLevel(std::string_view path) = 0;
};

enum class StopBitsSetting { One, Two };

// Device paths of the ports "COM1" to "COM4", indexed by TComPortNumber.
using PortDevicePaths = std::array<std::string, 4>;

// The parts of the program that start-up and shutdown read and change.
struct StartupParts {
  WindowInterface& window;
  PortDriver& driver;
  SettingsFile& settings;
  WorkingDirectory& directory;
  // The dialogue's date order.
  DateOrder& date_mode;
  // Opens the port and reports the outcome on the window (enables "&Read/Start" or shows
  // why not).
  std::function<void()> connect_port;
  // Hands the configured device paths to the serial driver before any port opens.
  std::function<void(const PortDevicePaths&)> use_port_devices;
  // The working directory when the settings name none.
  std::string default_directory;
};

// What the main window does when it is first shown, resized and closed: the settings kept
// between runs (port, date order, working directory, stop bits, port devices) and the
// working directory.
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

  StopBitsSetting StopBits() const { return stop_bits_setting_; }

 private:
  StartupParts parts_;
  StopBitsSetting stop_bits_setting_ = StopBitsSetting::Two;
  PortDevicePaths port_devices_;
};

}  // namespace tempovik
