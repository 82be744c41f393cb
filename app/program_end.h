// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

#include "qt/signal_pipe.h"

namespace tempovik {

// Watches the ways the program is told to end rather than asked by its operator:
// - SIGTERM (a logout, a shutdown, `kill`), SIGHUP (its terminal went away) and SIGINT
//   (Ctrl+C): `close_unattended` runs on the event loop. A second such signal ends the
//   program at once, in case the first close hangs; one ignored when the program started
//   (nohup) stays ignored.
// - the session manager's request to save before the session ends: `session_ending` runs.
// - the application's quit, after which Qt closes the windows: `session_ending` runs first,
//   so that no close asks anyone.
// One at a time per process: the signal handlers are the process's.
class ProgramEnd : public QObject {
 public:
  ProgramEnd(std::function<void()> close_unattended, std::function<void()> session_ending);
  ~ProgramEnd() override;
  ProgramEnd(const ProgramEnd&) = delete;
  ProgramEnd& operator=(const ProgramEnd&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> close_unattended_;
  std::function<void()> session_ending_;
  SignalPipe end_signals_;
};

}  // namespace tempovik
