// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tempovik {

// What a person typed in answer to a question on the terminal.
struct TerminalAnswer {
  std::optional<std::string> line;  // without its line break; nullopt when none came
  int signal_number = 0;            // the signal that ended the wait, 0 for none
};

// The command-line program's terminal side: the message stream (standard error) and the
// answers to its questions.
class Console {
 public:
  virtual ~Console() = default;

  // Writes `bytes` (UTF-8) to the message stream as they are, at once.
  virtual void Write(std::string_view bytes) = 0;
  // Waits for one line of input. Ends without a line when the input ends or a signal
  // that stops the program comes.
  virtual TerminalAnswer ReadAnswer() = 0;
};

}  // namespace tempovik
