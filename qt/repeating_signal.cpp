// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/repeating_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace tempovik {
namespace {

constexpr int kMaxSignal = 64;
// Each handled signal's pipe, by its number: the handler may only touch what is set
// before it runs.
std::array<volatile std::sig_atomic_t, kMaxSignal + 1> g_write_fds = [] {
  std::array<volatile std::sig_atomic_t, kMaxSignal + 1> fds{};
  for (auto& fd : fds) fd = -1;
  return fds;
}();

extern "C" void OnRepeatingSignal(int signal_number) {
  if (signal_number < 0 || signal_number > kMaxSignal) return;
  const int fd = g_write_fds[static_cast<std::size_t>(signal_number)];
  if (fd < 0) return;
  const int saved_errno = errno;
  const unsigned char byte = 1;
  // A full pipe already holds a wake-up; nothing is lost when this write fails.
  [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
  errno = saved_errno;
}

}  // namespace

RepeatingSignal::RepeatingSignal(int signal_number, std::function<void()> on_signal)
    : signal_number_(signal_number), on_signal_(std::move(on_signal)) {
  if (signal_number < 1 || signal_number > kMaxSignal) return;
  std::array<int, 2> fds{-1, -1};
  if (::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_write_fds[static_cast<std::size_t>(signal_number)] = write_fd_;
  notifier_ = std::make_unique<QSocketNotifier>(read_fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    std::array<unsigned char, 16> bytes{};
    bool came = false;
    while (::read(read_fd_, bytes.data(), bytes.size()) > 0) came = true;
    // Signals that came together are one request.
    if (came) on_signal_();
  });
  if (::sigaction(signal_number, nullptr, &previous_) != 0) return;
  if (previous_.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnRepeatingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  handled_ = ::sigaction(signal_number, &action, nullptr) == 0;
}

RepeatingSignal::~RepeatingSignal() {
  if (handled_) ::sigaction(signal_number_, &previous_, nullptr);
  notifier_.reset();
  if (signal_number_ >= 1 && signal_number_ <= kMaxSignal) {
    g_write_fds[static_cast<std::size_t>(signal_number_)] = -1;
  }
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
}

}  // namespace tempovik
