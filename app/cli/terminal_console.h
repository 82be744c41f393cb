// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "core/ports/console.h"
#include "qt/signal_pipe.h"

namespace tempovik {

// The message stream is standard error; answers are read from standard input. A wait for
// an answer also ends when a stop signal comes.
class TerminalConsole : public Console {
 public:
  explicit TerminalConsole(const SignalPipe& stop_signals) : stop_signals_(stop_signals) {}

  void Write(std::string_view bytes) override;
  TerminalAnswer ReadAnswer() override;

  // The width of the terminal on standard error, 80 when it has none.
  static std::size_t Columns();

 private:
  const SignalPipe& stop_signals_;
};

}  // namespace tempovik
