// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace tempovik {
namespace {

// Messages go out on standard error, and an answer is gathered byte by byte from standard input
// while the stop signals' pipe is polled beside it. A signal or the end of input gives up the line
// typed so far.
constexpr std::size_t kDefaultColumns = 80;

}  // namespace

void TerminalConsole::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // Messages that cannot be shown cannot be reported either.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

TerminalAnswer TerminalConsole::ReadAnswer() {
  std::string line;
  std::array<pollfd, 2> waits = {pollfd{STDIN_FILENO, POLLIN, 0},
                                 pollfd{stop_signals_.ReadFd(), POLLIN, 0}};
  for (;;) {
    if (::poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    // Must come before the read: when only the pipe woke the poll, reading standard input would
    // block and the signal would go unanswered.
    if (SignalPipe::FirstSignal() != 0)
      return {.line = std::nullopt, .signal_number = SignalPipe::FirstSignal()};
    char byte = 0;
    // One byte at a time, so that what follows the newline stays for the next answer.
    const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return {};
    if (byte == '\n') return {.line = line, .signal_number = 0};
    line += byte;
  }
}

std::size_t TerminalConsole::Columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return size.ws_col;
}

}  // namespace tempovik
