// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_end.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <csignal>
#include <utility>

namespace tempovik {
namespace {

// Ends the event loops that run, a box's too, so that whatever the window was doing when
// the program was told to end cannot hold it; a loop started after them, as the main loop
// is when a box of the start-up was open, ends as soon as it runs.
void EndEveryEventLoop() {
  QCoreApplication::exit(0);
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace

ProgramEnd::ProgramEnd(std::function<void()> close_unattended, std::function<void()> session_ending)
    : close_unattended_(std::move(close_unattended)),
      session_ending_(std::move(session_ending)),
      end_signals_({SIGTERM, SIGHUP, SIGINT}, [this](int) {
        close_unattended_();
        EndEveryEventLoop();
      }) {
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { session_ending_(); });
}

ProgramEnd::~ProgramEnd() = default;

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
