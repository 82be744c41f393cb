// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ports/port_choice_window.h"
#include "core/ports/port_driver.h"

namespace tempovik {

// The window's handlers that choose the serial port and the stop bits and (re)open the port,
// and what the window is told when the port opens, fails to open, or is lost while open.
class PortChoice {
 public:
  PortChoice(PortChoiceWindow& window, PortDriver& driver);

  // Opens the port and enables "&Read/Start", or reports why it could not.
  void ConnectPort();

  // A port button became checked: the port is closed, changed and opened again.
  void ChoosePort(TComPortNumber port);

  void N1stopbit1Click();
  void N2stopbits1Click();

  // The open device failed (unplugged, I/O error). The port is closed; the notepad stays.
  void ConnectionLost(std::string_view reason);
  // A send gave up with `sent` of its `count` bytes gone out: the device takes nothing (a
  // cable or adapter fault, or flow control holding it). The port stays open.
  void SendTimedOut(std::int32_t sent, std::int32_t count);

 private:
  void ChooseStopBits(TComPortStopBits stop_bits);
  std::string OpenFailureDetail() const;

  PortChoiceWindow& window_;
  PortDriver& driver_;
};

}  // namespace tempovik
