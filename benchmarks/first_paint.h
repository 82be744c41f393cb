// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The measures' stopwatch end: a widget's first paint.

#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace tempovik {

// Ends `loop` once a watched widget has painted. A loop of its own: quitting the
// application's would close every window.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, &loop_, &QEventLoop::quit);  // after this paint is done
    }
    return false;
  }

 private:
  QEventLoop& loop_;
  bool seen_ = false;
};

}  // namespace tempovik
