// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

namespace tempovik {
namespace {

// Carries signals from a handler, which may do very little, to a callback that runs as ordinary
// code. The handler has no way to receive an object, so it shares two globals with SignalPipe: the
// first signal's number and the pipe's write end. The constructor sets both before it installs the
// handler, and the destructor restores the former handlers before it closes the pipe. Between
// these, Drain passes each byte read to the callback.
volatile std::sig_atomic_t g_first_signal = 0;
int g_write_fd = -1;

extern "C" void OnEndSignal(int signal_number) {
  // With SIGINT (2) as the second signal the exit status is 130; _exit skips atexit handlers and
  // destructors, which must not run here.
  if (g_first_signal != 0) ::_exit(128 + signal_number);
  g_first_signal = signal_number;
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  // A full pipe already holds a wake-up; nothing is lost when this write fails.
  [[maybe_unused]] const auto written = ::write(g_write_fd, &byte, 1);
  errno = saved_errno;
}

}  // namespace

SignalPipe::SignalPipe(std::initializer_list<int> signal_numbers,
                       std::function<void(int)> on_signal)
    : on_signal_(std::move(on_signal)) {
  std::array<int, 2> fds{-1, -1};
  // On failure no handler is installed, so the signals keep their former effect and ReadFd gives
  // -1.
  if (::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_first_signal = 0;
  g_write_fd = write_fd_;
  notifier_ = std::make_unique<QSocketNotifier>(read_fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { Drain(); });

  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : signal_numbers) {
    Handled handled{signal_number, {}};
    if (::sigaction(signal_number, nullptr, &handled.previous) != 0) continue;
    // Whoever started the program asked for this signal to be ignored.
    if (handled.previous.sa_handler == SIG_IGN) continue;
    if (::sigaction(signal_number, &action, nullptr) == 0) handled_.push_back(handled);
  }
}

SignalPipe::~SignalPipe() {
  for (const Handled& handled : handled_) {
    ::sigaction(handled.signal_number, &handled.previous, nullptr);
  }
  // The notifier goes before the descriptor it watches is closed.
  notifier_.reset();
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
  g_write_fd = -1;
}

int SignalPipe::FirstSignal() { return g_first_signal; }

void SignalPipe::Drain() {
  std::array<unsigned char, 16> bytes{};
  ssize_t count = 0;
  while ((count = ::read(read_fd_, bytes.data(), bytes.size())) > 0) {
    for (ssize_t i = 0; i < count; ++i) on_signal_(bytes[static_cast<std::size_t>(i)]);
  }
}

}  // namespace tempovik
