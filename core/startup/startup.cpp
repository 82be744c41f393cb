// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/startup.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "core/startup/serial_port_naming.h"

namespace tempovik {
namespace {

constexpr std::string_view kConfigurationSection = "Configuration";
constexpr std::string_view kPortsSection = "Ports";
constexpr std::array<std::string_view, 4> kPortNames = {"COM1", "COM2", "COM3", "COM4"};
constexpr std::array<std::string_view, 4> kDefaultPortDevices = {"/dev/ttyS0", "/dev/ttyS1",
                                                                 "/dev/ttyS2", "/dev/ttyS3"};
constexpr std::string_view kDefaultPort = "COM2";
constexpr std::string_view kDefaultDateMode = "DDMM";
constexpr std::string_view kDefaultBits = "2";
// Off until the option has been timed against real loggers.
constexpr std::string_view kDefaultFastReadout = "0";

constexpr std::array<TComPortNumber, 4> kPortNumbers = {
    TComPortNumber::pnCOM1, TComPortNumber::pnCOM2, TComPortNumber::pnCOM3, TComPortNumber::pnCOM4};

// TComPortNumber counts the ports from 0 in the order of the tables above.
std::size_t PortIndex(TComPortNumber port) { return static_cast<std::size_t>(port); }

// "COM1" to "COM4", exactly as written; anything else has no meaning.
std::optional<TComPortNumber> ParsePortName(std::string_view text) {
  for (std::size_t i = 0; i < kPortNames.size(); ++i) {
    if (text == kPortNames[i]) return kPortNumbers[i];
  }
  return std::nullopt;
}

constexpr std::string_view kGiveBackAdvice =
    "The folder belongs to another user, as after a run with sudo. To give it back, run: ";

std::string UnableToWrite(const SettingsFile& settings) {
  return "Unable to write to " + settings.FileName() + ".";
}

// What the operator reads when part of the settings file could not be read.
std::string UnreadMessage(const std::string& file_name, const UnreadSettings& unread) {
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
  std::string note = "COM1 is the USB serial adapter found";
  const std::string& name = adapter.description.empty() ? adapter.device : adapter.description;
  note.append(" (").append(name).append(")");
  note.append(opened ? ": power up Tempovik, then click Read button" : ", which did not open");
  return note;
}

}  // namespace

Startup::Startup(StartupParts parts) : parts_(std::move(parts)) {
  for (std::size_t i = 0; i < port_devices_.size(); ++i) {
    port_devices_[i] = std::string(kDefaultPortDevices[i]);
  }
}

void Startup::FormShow() {
  StartupWindow& window = parts_.window;
  SettingsFile& settings = parts_.settings;

  const std::optional<UnreadSettings> unread = settings.Open();
  const std::string port_text = settings.ReadString(kConfigurationSection, "Port", kDefaultPort);
  date_mode_ = settings.ReadString(kConfigurationSection, "Datemode", kDefaultDateMode) == "MMDD"
                   ? DateOrder::MMDD
                   : DateOrder::DDMM;
  parts_.use_date_order(date_mode_);
  std::string directory =
      settings.ReadString(kConfigurationSection, "Directory", parts_.default_directory);
  // An empty path names no directory at all.
  if (directory.empty()) directory = parts_.default_directory;
  window.SetEdit1Text(directory);
  stop_bits_setting_ = settings.ReadString(kConfigurationSection, "Bits", kDefaultBits) == "1"
                           ? StopBitsSetting::One
                           : StopBitsSetting::Two;
  fast_readout_ =
      settings.ReadString(kConfigurationSection, "FastReadout", kDefaultFastReadout) == "1";
  for (std::size_t i = 0; i < port_devices_.size(); ++i) {
    port_devices_[i] = settings.ReadString(kPortsSection, kPortNames[i], kDefaultPortDevices[i]);
    if (port_devices_[i].empty()) port_devices_[i] = std::string(kDefaultPortDevices[i]);
  }
  std::optional<TComPortNumber> port = ParsePortName(port_text);
  std::optional<SerialPortEntry> adapter;
  if (parts_.first_start && parts_.list_serial_ports) {
    adapter = SoleUsbAdapter(parts_.list_serial_ports());
  }
  if (adapter) {
    port_devices_[PortIndex(TComPortNumber::pnCOM1)] = StablePath(*adapter);
    port = TComPortNumber::pnCOM1;
  }
  // The driver must know the devices before the port button below may open one.
  parts_.use_port_devices(port_devices_);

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

  CheckDirectory();
  window.EmptyNotepad();
  parts_.connect_port();
  if (adapter) window.ShowStatus(FirstStartNote(*adapter, parts_.driver.IsPortOpen()));
}

void Startup::SetPortDevice(TComPortNumber port, std::string path) {
  port_devices_[PortIndex(port)] = std::move(path);
  parts_.use_port_devices(port_devices_);
}

void Startup::FormResize() { CheckDirectory(); }

void Startup::CheckDirectory() {
  const std::string path = parts_.window.Edit1Text();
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

bool Startup::SaveUnattended() {
  const std::optional<SettingsWriteFailure> failure = WriteSettings();
  if (failure) LogUnsaved(*failure);
  return !failure;
}

std::optional<SettingsWriteFailure> Startup::WriteSettings() {
  StartupWindow& window = parts_.window;
  SettingsFile& settings = parts_.settings;

  stop_bits_setting_ =
      window.IsMenuChecked(MenuItem::N1stopbit1) ? StopBitsSetting::One : StopBitsSetting::Two;
  std::string_view port_text = kDefaultPort;
  for (std::size_t i = 0; i < kPortNumbers.size(); ++i) {
    if (window.IsPortButtonChecked(kPortNumbers[i])) {
      port_text = kPortNames[i];
      break;
    }
  }

  settings.WriteString(kConfigurationSection, "Port", port_text);
  settings.WriteString(kConfigurationSection, "Directory", window.Edit1Text());
  settings.WriteString(kConfigurationSection, "Datemode",
                       date_mode_ == DateOrder::MMDD ? "MMDD" : "DDMM");
  settings.WriteString(kConfigurationSection, "Bits",
                       stop_bits_setting_ == StopBitsSetting::One ? "1" : "2");
  settings.WriteString(kConfigurationSection, "FastReadout", fast_readout_ ? "1" : "0");
  for (std::size_t i = 0; i < port_devices_.size(); ++i) {
    settings.WriteString(kPortsSection, kPortNames[i], port_devices_[i]);
  }
  return settings.Commit();
}

void Startup::LogUnsaved(const SettingsWriteFailure& failure) {
  if (!parts_.log) return;
  std::string line = UnableToWrite(parts_.settings) + " " + failure.path + ": " + failure.reason +
                     ". The settings of this run are not saved.";
  if (!failure.give_back_command.empty()) {
    line += " " + std::string(kGiveBackAdvice) + failure.give_back_command;
  }
  parts_.log(line);
}

void Startup::mmdd1Click() {
  parts_.window.SetMenuChecked(MenuItem::ddmm1, false);
  parts_.window.SetMenuChecked(MenuItem::mmdd1, true);
  date_mode_ = DateOrder::MMDD;
  parts_.use_date_order(date_mode_);
}

void Startup::FastReadout1Click() {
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
