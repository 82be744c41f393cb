// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/startup.h"

#include <array>
#include <optional>
#include <utility>

#include "core/startup/serial_port_naming.h"

namespace tempovik {
namespace {

// Shared by the close box and the log line, so that both give the same advice. The command is
// appended directly, hence the space at the end.
constexpr std::string_view kGiveBackAdvice =
    "The folder belongs to another user, as after a run with sudo. To give it back, run: ";

std::string UnableToWrite(const SettingsFile& settings) {
  return "Unable to write to " + settings.FileName() + ".";
}

// What the operator reads when part of the settings file could not be read.
std::string UnreadMessage(const std::string& file_name, const UnreadSettings& unread) {
  // An empty `not_kept_because` means that the copy was made; otherwise it holds the reason, and
  // `kept_as` is only the name that was tried.
  std::string text = "The settings file " + file_name +
                     " could not be read whole. The settings it did not give start from their "
                     "defaults, and a clean file replaces it when the window closes. ";
  if (unread.not_kept_because.empty()) {
    text += "The file as it was is kept as " + unread.kept_as + ".";
  } else {
    text += "The file as it was could not be kept as " + unread.kept_as + ": " +
            unread.not_kept_because + ".";
  }
  return text;
}

// The status line after the first start has chosen the adapter for COM1.
std::string FirstStartNote(const SerialPortEntry& adapter, bool opened) {
  // With the description "USB Serial" and an open port this gives "COM1 is the USB serial adapter
  // found (USB Serial): power up Tempovik, then click Read button". An adapter without a
  // description is named by its device path.
  std::string note = "COM1 is the USB serial adapter found";
  const std::string& name = adapter.description.empty() ? adapter.device : adapter.description;
  note.append(" (").append(name).append(")");
  note.append(opened ? ": power up Tempovik, then click Read button" : ", which did not open");
  return note;
}

}  // namespace

// The window, driver, settings file and directory are held by reference and must outlive this
// object. `use_date_order`, `use_port_devices` and `connect_port` are called without a test and
// must be set; `log` and `list_serial_ports` may be empty.
Startup::Startup(StartupParts parts)
    : parts_(std::move(parts)), port_devices_(DefaultPortDevices()) {}

void Startup::FormShow() {
  StartupWindow& window = parts_.window;
  SettingsFile& settings = parts_.settings;

  // Opening comes first, because the settings are read from the file as last opened. The result is
  // kept until the settings are in effect.
  const std::optional<UnreadSettings> unread = settings.Open();
  const SavedSettings saved = ReadSavedSettings(settings);
  date_mode_ = saved.date_mode;
  parts_.use_date_order(date_mode_);
  // An empty path names no directory at all.
  window.SetEdit1Text(saved.directory.empty() ? parts_.default_directory : saved.directory);
  stop_bits_setting_ = saved.stop_bits;
  fast_readout_ = saved.fast_readout;
  port_devices_ = saved.port_devices;
  std::optional<TComPortNumber> port = saved.port;
  std::optional<SerialPortEntry> adapter;
  // The devices are listed on the first start only, so that a later start never replaces the port
  // the operator has saved.
  if (parts_.first_start && parts_.list_serial_ports) {
    adapter = SoleUsbAdapter(parts_.list_serial_ports());
  }
  // The adapter overrides both the path and the port just read. The change is made in
  // `port_devices_`, so the next write of the settings keeps it.
  if (adapter) {
    port_devices_[PortIndex(TComPortNumber::pnCOM1)] = StablePath(*adapter);
    port = TComPortNumber::pnCOM1;
  }
  // The driver must know the devices before the port button below may open one.
  parts_.use_port_devices(port_devices_);

  // Only the choices that differ from the defaults are applied here and below; for a default, the
  // menu and the driver stay as they are.
  if (date_mode_ == DateOrder::MMDD) {
    window.SetMenuChecked(MenuItem::mmdd1, true);
    window.SetMenuChecked(MenuItem::ddmm1, false);
  }
  if (stop_bits_setting_ == StopBitsSetting::One) {
    window.SetMenuChecked(MenuItem::N1stopbit1, true);
    window.SetMenuChecked(MenuItem::N2stopbits1, false);
    parts_.driver.SetComPortStopBits(TComPortStopBits::sb1BITS);
  }
  if (fast_readout_) {
    window.SetMenuChecked(MenuItem::FastReadout1, true);
    parts_.driver.SetFraming(ReplyFraming::LineEnd);
  }
  // Without a port, the button the window starts with stays selected.
  if (port) {
    // Selecting a button that is not yet selected runs its handler, which opens that port.
    window.CheckPortButton(*port);
    parts_.driver.SetComPort(*port);
  }
  // Told once the settings read are in effect, so that a close while the box is open
  // writes them back.
  if (unread) {
    window.ShowMessage(MessageKind::Warning, UnreadMessage(settings.FileName(), *unread),
                       unread->what);
  }

  // This reads the directory back from `Edit1`, so it must come after the text has been set.
  CheckDirectory();
  window.EmptyNotepad();
  parts_.connect_port();
  // The note comes after `connect_port`, because its wording depends on whether the port opened.
  if (adapter) window.ShowStatus(FirstStartNote(*adapter, parts_.driver.IsPortOpen()));
}

void Startup::SetPortDevice(TComPortNumber port, std::string path) {
  port_devices_[PortIndex(port)] = std::move(path);
  parts_.use_port_devices(port_devices_);
}

void Startup::FormResize() { CheckDirectory(); }

void Startup::CheckDirectory() {
  const std::string path = parts_.window.Edit1Text();
  // Creation is tried only when the directory cannot be entered. `CreateOneLevel` gives a reason
  // when it fails and nothing when it succeeds, so a new directory goes on to the second `Enter`.
  if (parts_.directory.Enter(path)) return;
  if (const auto failure = parts_.directory.CreateOneLevel(path)) {
    // The box names the folder and the system's reason, so that the operator knows which
    // one to look at and what to do about it.
    parts_.window.ShowMessage(MessageKind::Warning, "Cannot create directory",
                              path + ": " + *failure);
    return;
  }
  parts_.directory.Enter(path);
}

// Tries to write first and asks only after a failure. `closed_unsaved_` changes only when the
// window closes; with `StayOpen` it keeps its earlier value.
CloseOutcome Startup::FormClose(CloseRequest request) {
  const std::optional<SettingsWriteFailure> failure = WriteSettings();
  if (!failure) {
    closed_unsaved_ = false;
    return CloseOutcome::Saved;
  }
  if (request == CloseRequest::Unattended) {
    LogUnsaved(*failure);
    closed_unsaved_ = true;
    return CloseOutcome::ClosedUnsaved;
  }
  // The box gives the path and the system's reason, and the way out.
  std::string detail = failure->path + ": " + failure->reason + ".\n\n";
  if (!failure->give_back_command.empty()) {
    detail += std::string(kGiveBackAdvice) + failure->give_back_command + "\n\n";
  }
  detail += "Close without saving the settings?";
  if (parts_.window.AskCloseAnyway(UnableToWrite(parts_.settings), detail)) {
    closed_unsaved_ = true;
    return CloseOutcome::ClosedUnsaved;
  }
  return CloseOutcome::StayOpen;
}

// Leaves `closed_unsaved_` alone, because the window does not close here.
bool Startup::SaveUnattended() {
  const std::optional<SettingsWriteFailure> failure = WriteSettings();
  if (failure) LogUnsaved(*failure);
  return !failure;
}

std::optional<SettingsWriteFailure> Startup::WriteSettings() {
  StartupWindow& window = parts_.window;
  SettingsFile& settings = parts_.settings;

  // The stop bits are taken from the menu at this moment, whereas the date order, fast read-out
  // and device paths come from the members that the handlers keep up to date.
  stop_bits_setting_ =
      window.IsMenuChecked(MenuItem::N1stopbit1) ? StopBitsSetting::One : StopBitsSetting::Two;
  SavedSettings state{.port = std::nullopt,
                      .directory = window.Edit1Text(),
                      .date_mode = date_mode_,
                      .stop_bits = stop_bits_setting_,
                      .fast_readout = fast_readout_,
                      .port_devices = port_devices_};
  // The first checked button in the order of `kComPorts` wins. With none checked the port stays
  // nothing, which is written as the default port.
  for (const TComPortNumber port : kComPorts) {
    if (window.IsPortButtonChecked(port)) {
      state.port = port;
      break;
    }
  }
  WriteSavedSettings(settings, state);
  // The values reach the file only at this commit, so its failure is the one result to report.
  return settings.Commit();
}

void Startup::LogUnsaved(const SettingsWriteFailure& failure) {
  // Calling an empty `std::function` would throw, so without a log the failure is reported only
  // through the caller's result.
  if (!parts_.log) return;
  std::string line = UnableToWrite(parts_.settings) + " " + failure.path + ": " + failure.reason +
                     ". The settings of this run are not saved.";
  if (!failure.give_back_command.empty()) {
    line += " " + std::string(kGiveBackAdvice) + failure.give_back_command;
  }
  parts_.log(line);
}

// The two date items exclude each other, so both are set here, and `date_mode_` is what the
// settings later save.
void Startup::mmdd1Click() {
  parts_.window.SetMenuChecked(MenuItem::ddmm1, false);
  parts_.window.SetMenuChecked(MenuItem::mmdd1, true);
  date_mode_ = DateOrder::MMDD;
  parts_.use_date_order(date_mode_);
}

void Startup::FastReadout1Click() {
  // The member is flipped first; the menu mark and the driver's framing then follow from it and
  // cannot disagree.
  fast_readout_ = !fast_readout_;
  parts_.window.SetMenuChecked(MenuItem::FastReadout1, fast_readout_);
  parts_.driver.SetFraming(fast_readout_ ? ReplyFraming::LineEnd : ReplyFraming::PollInterval);
}

void Startup::ddmm1Click() {
  parts_.window.SetMenuChecked(MenuItem::mmdd1, false);
  parts_.window.SetMenuChecked(MenuItem::ddmm1, true);
  date_mode_ = DateOrder::DDMM;
  parts_.use_date_order(date_mode_);
}

}  // namespace tempovik
