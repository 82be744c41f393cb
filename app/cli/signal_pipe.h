// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tempovik {

// SIGINT and SIGTERM brought into the event loop. The handler does only what is safe in a
// signal handler: it writes the signal's number to a pipe, which a QSocketNotifier reads on
// the loop's turn. A second signal ends the process at once with 128 + its number, so that
// a stop that takes too long can be cut short. One at a time; the destructor puts the
// default handlers back.
class SignalPipe {
 public:
  explicit SignalPipe(std::function<void(int signal_number)> on_signal);
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Becomes readable when a signal has come; for waits outside the event loop.
  int ReadFd() const { return read_fd_; }
  // The signal that came first, 0 for none yet.
  static int FirstSignal();

 private:
  void Drain();

  int read_fd_ = -1;
  int write_fd_ = -1;
  std::function<void(int)> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tempovik
