// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_end.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

namespace tempovik {
namespace {

constexpr std::array kEndSignals = {SIGTERM, SIGHUP, SIGINT};

// The handler's end and the event loop's end of a socket pair. A signal handler may do
// almost nothing safely; writing one byte is enough for the loop to take it from there.
int signal_sockets[2] = {-1, -1};

extern "C" void OnEndSignal(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signal_sockets[1], &byte, 1);
  errno = saved_errno;
}

void SetEndSignalHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kEndSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    // A signal ignored by whoever started the program (nohup, a background job) stays so.
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

// Ends the event loops that run, a box's too, so that whatever the window was doing when
// the program was told to end cannot hold it; a loop started after them, as the main loop
// is when a box of the start-up was open, ends as soon as it runs.
void EndEveryEventLoop() {
  QCoreApplication::exit(0);
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace

ProgramEnd::ProgramEnd(std::function<void()> close_unattended, std::function<void()> session_ending)
    : close_unattended_(std::move(close_unattended)), session_ending_(std::move(session_ending)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_sockets) == 0) {
    signalled_ = new QSocketNotifier(signal_sockets[0], QSocketNotifier::Read, this);
    connect(signalled_, &QSocketNotifier::activated, this, [this] {
      char byte = 0;
      [[maybe_unused]] const auto read = ::read(signal_sockets[0], &byte, 1);
      signalled_->setEnabled(false);
      // Should this close hang, the next signal ends the program the ordinary way.
      SetEndSignalHandler(SIG_DFL);
      close_unattended_();
      EndEveryEventLoop();
    });
    SetEndSignalHandler(OnEndSignal);
  }
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { session_ending_(); });
}

ProgramEnd::~ProgramEnd() {
  if (signalled_ == nullptr) return;
  SetEndSignalHandler(SIG_DFL);
  delete signalled_;
  ::close(signal_sockets[0]);
  ::close(signal_sockets[1]);
  signal_sockets[0] = signal_sockets[1] = -1;
}

bool ProgramEnd::eventFilter(QObject* watched, QEvent* event) {
  // Qt closes the windows when the application quits, as when the session manager ends
  // the session; the window closes unattended first.
  if (watched == qApp && event->type() == QEvent::Quit) {
    close_unattended_();
    EndEveryEventLoop();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tempovik
