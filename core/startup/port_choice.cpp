// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/port_choice.h"

#include <string>

namespace tempovik {

namespace {

constexpr std::string_view kDefaultSerialGroup = "dialout";

}  // namespace

PortChoice::PortChoice(PortChoiceWindow& window, PortDriver& driver)
    : window_(window), driver_(driver) {}

void PortChoice::ConnectPort() {
  if (driver_.OpenPort()) {
    window_.PortOpened();
    return;
  }
  window_.PortNotOpened(OpenFailureDetail());
}

// A permission failure is the one the operator cannot guess the fix for: the device
// belongs to a group (usually dialout) that the user must join, and group membership
// only takes effect in a new login session.
std::string PortChoice::OpenFailureDetail() const {
  std::string detail = driver_.LastOpenError();
  if (driver_.LastOpenErrorKind() != PortOpenError::PermissionDenied) return detail;

  std::string group = driver_.DeviceGroup();
  if (group.empty()) group = kDefaultSerialGroup;
  if (!detail.empty()) detail += "\n\n";
  detail += "Your user account needs to be a member of the group \"" + group +
            "\" that owns the serial device, for example with: sudo usermod -aG " + group +
            " $USER\nThen log out and log in again.";
  return detail;
}

// The driver ignores a port change while open, so the port is closed first.
void PortChoice::ChoosePort(TComPortNumber port) {
  driver_.ClosePort();
  driver_.SetComPort(port);
  ConnectPort();
}

// The check marks move whether or not the port opened again.
void PortChoice::N1stopbit1Click() {
  ChooseStopBits(TComPortStopBits::sb1BITS);
  window_.SetMenuChecked(MenuItem::N1stopbit1, true);
  window_.SetMenuChecked(MenuItem::N2stopbits1, false);
}

void PortChoice::N2stopbits1Click() {
  ChooseStopBits(TComPortStopBits::sb2BITS);
  window_.SetMenuChecked(MenuItem::N1stopbit1, false);
  window_.SetMenuChecked(MenuItem::N2stopbits1, true);
}

void PortChoice::ChooseStopBits(TComPortStopBits stop_bits) {
  driver_.ClosePort();
  driver_.SetComPortStopBits(stop_bits);
  ConnectPort();
}

void PortChoice::SendTimedOut(std::int32_t sent, std::int32_t count) {
  window_.SendTimedOut(sent, count);
}

void PortChoice::ConnectionLost(std::string_view reason) {
  driver_.ClosePort();
  window_.PortLost(reason);
}

}  // namespace tempovik
