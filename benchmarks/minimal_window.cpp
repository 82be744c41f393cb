// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the start-up figures: the smallest Qt Widgets main window, started and
// ended the same way as tempovik-demo --quit-when-shown.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

namespace {

// Ends the event loop once the window has painted for the first time.
class QuitOnFirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      // Once the paint event has been handled: the line marks the first paint for
      // benchmarks/startup.sh, which times the exit apart.
      QTimer::singleShot(0, qApp, [] {
        std::printf("first paint\n");
        std::fflush(stdout);
        QCoreApplication::quit();
      });
      watched->removeEventFilter(this);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new QLabel("minimal"));
  window.resize(581, 480);
  QuitOnFirstPaint quit_on_first_paint;
  window.installEventFilter(&quit_on_first_paint);
  window.show();
  return app.exec();
}
