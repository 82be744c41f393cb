// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

#include "core/ports/window_parts.h"

namespace tempovik {

// What the port choice tells the main window; the window words it.
class PortChoiceWindow {
 public:
  virtual ~PortChoiceWindow() = default;

  // The port is open: a read-out can start.
  virtual void PortOpened() = 0;
  // The port did not open; `reason` is the system's, with what the operator can do about
  // it. The operator is to choose another port.
  virtual void PortNotOpened(std::string_view reason) = 0;
  // A send gave up with `sent` of its `count` bytes gone out; the port stays open.
  virtual void SendTimedOut(std::int32_t sent, std::int32_t count) = 0;
  // The open device failed and the port is closed; `reason` may be empty.
  virtual void PortLost(std::string_view reason) = 0;
  // Menu check marks only move; no handler runs.
  virtual void SetMenuChecked(MenuItem item, bool checked) = 0;
};

}  // namespace tempovik
