// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tempovik {

// The two send operations of the serial link, as the logger dialogue sees them.
// The dialogue never looks at the results; they exist for the link's own callers and tests.
class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // Sends `count` bytes from `data`, after those sent before. Returns the number taken to
  // be sent, 0 when the port is closed.
  virtual std::int32_t SendBytes(const char* data, std::int32_t count) = 0;

  // The device the line runs on ("/dev/ttyUSB0"), for the record; empty when unknown.
  virtual std::string DevicePath() const { return {}; }
  // How the line is set, for the record; empty when unknown.
  virtual std::string LineSettings() const { return {}; }

  // Sends every byte of `text`; true when all of them were taken. An empty text is
  // trivially sent.
  bool SendText(std::string_view text) {
    const auto length = static_cast<std::int32_t>(text.size());
    return SendBytes(text.data(), length) == length;
  }
};

}  // namespace tempovik
