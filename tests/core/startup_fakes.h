/*
 * Replaces the window, the port driver, the settings file and the working directory with in-memory
 * versions, so that start-up can run without hardware or a disk. A test creates one log, passes it
 * to the window, the driver and the directory, and reads from it the order in which they were
 * used. The log must outlive them, as they hold a reference to it. The settings file writes no log
 * lines; its contents are checked through `values`.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/port_driver.h"
#include "core/startup.h"
#include "tests/support/null_window.h"

namespace tempovik::testing {

// Every fake writes one line per operation into the same log, so a test sees the order in
// which start-up touched the window, the driver and the directory.
using Log = std::vector<std::string>;

// Adds one to the enumerator's value, so it needs pnCOM1 to be 0 and the others to follow in
// order: pnCOM3 is 2 and gives "COM3".
inline std::string PortName(TComPortNumber port) {
  return "COM" + std::to_string(static_cast<int>(port) + 1);
}

// The window as start-up sees it: check marks, port buttons, Edit1 and message boxes.
class StartupWindow : public NullWindow {
 public:
  explicit StartupWindow(Log& log) : log_(log) {}

  // Runs when a port button becomes checked, as the operator's click would.
  std::function<void(TComPortNumber)> port_button_handler;

  bool IsChecked(RadioButton button) const override { return checked_.count(button) > 0; }
  // Unchecking is silent: it writes no log line and runs no handler.
  void SetChecked(RadioButton button, bool checked) override {
    if (!checked) {
      checked_.erase(button);
      return;
    }
    // A button that is already checked does nothing, so selecting COM2 in a new window neither
    // logs nor connects.
    if (IsChecked(button)) return;
    const auto port = PortOf(button);
    // Buttons outside the port group are only marked. They do not uncheck others and leave no log
    // line.
    if (!port) {
      checked_.insert(button);
      return;
    }
    // The port buttons exclude each other, so all four are cleared before the new one is marked.
    // The handler runs last and therefore finds the window in its new state.
    for (auto other : kPorts) checked_.erase(other);
    checked_.insert(button);
    log_.push_back("select " + PortName(*port));
    if (port_button_handler) port_button_handler(*port);
  }

  bool IsMenuChecked(MenuItem item) const override { return menu_checked_.count(item) > 0; }
  // Menu items are independent here and not logged. A caller that moves a check from one item to
  // another must clear the old one itself.
  void SetMenuChecked(MenuItem item, bool checked) override {
    if (checked) {
      menu_checked_.insert(item);
    } else {
      menu_checked_.erase(item);
    }
  }

  std::string Edit1Text() const override { return edit1_; }
  void SetEdit1Text(std::string_view text) override { edit1_ = std::string(text); }

  void Memo1Clear() override { log_.push_back("clear notepad"); }

  // The third argument is dropped, so a test sees the kind and the main text of a message but no
  // detail.
  void ShowMessage(MessageKind kind, std::string_view text, std::string_view) override {
    const char* kind_name = kind == MessageKind::Warning ? "warning"
                            : kind == MessageKind::Error ? "error"
                                                         : "message";
    log_.push_back(std::string(kind_name) + " \"" + std::string(text) + "\"");
  }

 private:
  static constexpr RadioButton kPorts[] = {
      RadioButton::Com1RadioButton, RadioButton::Com2RadioButton, RadioButton::Com3RadioButton,
      RadioButton::Com4RadioButton};

  // An empty result tells SetChecked that the button does not belong to the port group.
  static std::optional<TComPortNumber> PortOf(RadioButton button) {
    switch (button) {
      case RadioButton::Com1RadioButton:
        return TComPortNumber::pnCOM1;
      case RadioButton::Com2RadioButton:
        return TComPortNumber::pnCOM2;
      case RadioButton::Com3RadioButton:
        return TComPortNumber::pnCOM3;
      case RadioButton::Com4RadioButton:
        return TComPortNumber::pnCOM4;
      default:
        return std::nullopt;
    }
  }

  Log& log_;
  // As the window is created: port "2", "&Date/Month" and "&2 stop bits".
  std::set<RadioButton> checked_ = {RadioButton::Com2RadioButton};
  std::set<MenuItem> menu_checked_ = {MenuItem::ddmm1, MenuItem::N2stopbits1};
  std::string edit1_ = "C:\\";
};

// A driver whose ports open when they are listed in `working_ports`.
class FakeDriver : public PortDriver {
 public:
  explicit FakeDriver(Log& log) : log_(log) {}

  std::set<TComPortNumber> working_ports = {TComPortNumber::pnCOM1, TComPortNumber::pnCOM2,
                                            TComPortNumber::pnCOM3, TComPortNumber::pnCOM4};

  // A port that is open already counts as success and leaves no log line. A failed attempt is
  // logged with " failed" and leaves the port closed, so the next call tries again.
  bool OpenPort() override {
    if (open_) return true;
    open_ = working_ports.count(port_) > 0;
    log_.push_back("open " + PortName(port_) + (open_ ? "" : " failed"));
    return open_;
  }
  // Closing a closed port is allowed and not logged.
  void ClosePort() override {
    if (open_) log_.push_back("close " + PortName(port_));
    open_ = false;
  }
  bool IsPortOpen() const override { return open_; }
  // Ignored without a sign while the port is open. To go from COM2 to COM3 a caller must call
  // ClosePort first, or the driver stays on COM2.
  void SetComPort(TComPortNumber port) override {
    if (!open_) port_ = port;
  }
  TComPortNumber ComPort() const override { return port_; }
  void SetComPortStopBits(TComPortStopBits stop_bits) override { stop_bits_ = stop_bits; }
  TComPortStopBits ComPortStopBits() const override { return stop_bits_; }
  std::string LastOpenError() const override { return "No such file or directory"; }

 private:
  Log& log_;
  bool open_ = false;
  TComPortNumber port_ = TComPortNumber::pnCOM2;
  TComPortStopBits stop_bits_ = TComPortStopBits::sb2BITS;
};

// The file as a map of "Section/Key" to value; `writable` false makes every commit fail.
class MemorySettingsFile : public SettingsFile {
 public:
  std::map<std::string, std::string> values;
  bool writable = true;

  // Looks only at committed values, so text passed to WriteString is not read back before Commit.
  // A key that is present but empty returns the empty text, not the default.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) override {
    const auto found = values.find(Path(section, key));
    return found == values.end() ? std::string(default_value) : found->second;
  }
  void WriteString(std::string_view section, std::string_view key,
                   std::string_view value) override {
    pending_[Path(section, key)] = std::string(value);
  }
  // On failure the pending values are kept, and a later successful commit writes them unless they
  // were overwritten meanwhile. Keys not written stay as they are.
  bool Commit() override {
    if (!writable) return false;
    for (auto& [path, value] : pending_) values[path] = value;
    pending_.clear();
    return true;
  }
  std::string FileName() const override { return "KVT.INI"; }

 private:
  static std::string Path(std::string_view section, std::string_view key) {
    return std::string(section) + "/" + std::string(key);
  }
  std::map<std::string, std::string> pending_;
};

// Directories as a set of absolute paths; creating needs the parent to exist.
class FakeDirectory : public WorkingDirectory {
 public:
  explicit FakeDirectory(Log& log) : log_(log) {}

  std::set<std::string> existing = {"/", "/home", "/home/op"};
  std::string current = "/";

  // The path must equal an entry exactly. A failed call changes nothing and is not logged.
  bool Enter(std::string_view path) override {
    if (existing.count(std::string(path)) == 0) return false;
    current = std::string(path);
    log_.push_back("enter " + current);
    return true;
  }
  bool CreateOneLevel(std::string_view path) override {
    const std::string name(path);
    const auto slash = name.find_last_of('/');
    // For "/home/op/logs" the last slash is at 8, giving the parent "/home/op". For "/logs" it is
    // at 0, where the text before it would be empty, so "/" is used.
    const std::string parent = slash == 0 ? "/" : name.substr(0, slash);
    // A name without a slash has no parent to look up and is refused. The new directory is only
    // added, not entered; that takes a call of Enter.
    if (slash == std::string::npos || existing.count(parent) == 0) return false;
    existing.insert(name);
    log_.push_back("create " + name);
    return true;
  }

 private:
  Log& log_;
};

}  // namespace tempovik::testing
