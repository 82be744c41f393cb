// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tempovik {

// Signals that end the program, brought into the event loop. The handler does only what is
// safe in a signal handler: it writes the signal's number to a pipe, which a QSocketNotifier
// reads on the loop's turn. A second such signal ends the process at once with 128 + its
// number, so that a stop that hangs can be cut short. A signal that was ignored when the
// program started (SIGHUP under nohup, SIGINT in a background job) stays ignored. One at a
// time; the destructor puts back the handlers it found.
class SignalPipe {
 public:
  SignalPipe(std::initializer_list<int> signal_numbers,
             std::function<void(int signal_number)> on_signal);
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Becomes readable when a signal has come; for waits outside the event loop.
  int ReadFd() const { return read_fd_; }
  // The signal that came first, 0 for none yet.
  static int FirstSignal();

 private:
  struct Handled {
    int signal_number;
    struct sigaction previous;
  };

  void Drain();

  int read_fd_ = -1;
  int write_fd_ = -1;
  std::vector<Handled> handled_;
  std::function<void(int)> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tempovik
