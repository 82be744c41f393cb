// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace tempovik {

// A signal that asks for something again and again, such as SIGHUP for "read the settings
// anew", brought into the event loop through a pipe; unlike the signals that end the
// program (signal_pipe.h) a second one is no reason to stop. One per signal number at a
// time; the destructor puts back the handler it found. A signal ignored when the program
// started stays ignored.
class RepeatingSignal {
 public:
  RepeatingSignal(int signal_number, std::function<void()> on_signal);
  ~RepeatingSignal();
  RepeatingSignal(const RepeatingSignal&) = delete;
  RepeatingSignal& operator=(const RepeatingSignal&) = delete;

 private:
  int signal_number_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool handled_ = false;
  struct sigaction previous_ {};
  std::function<void()> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tempovik
