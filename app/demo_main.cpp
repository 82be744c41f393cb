// tempovik-demo: the program itself, driven as an operator would drive it, for the headless
// demo session and the start-up benchmark. Not installed; the program is `tempovik`.
//   tempovik-demo --read-out-to FILE   clicks "&Read/Start", waits for the whole read-out,
//                                      saves the notepad as FILE and stays open
//   tempovik-demo --quit-when-shown    prints "first paint" once the window has first
//                                      painted, and ends
#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "app/application.h"
#include "app/window_driver.h"

namespace {

constexpr int kReadOutTimeoutMs = 180'000;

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

// The last reply of a read-out, sets and stations, enables "Set &Stations".
bool ReadOutAndSave(QWidget& window, const QString& path) {
  namespace drive = tempovik::window_driver;
  if (!drive::WaitUntil([&] { return drive::IsEnabled(window, "ReadButton"); }, 10'000)) {
    std::fprintf(stderr, "The port did not open: %s\n",
                 qPrintable(drive::Caption(window, "Label1")));
    return false;
  }
  drive::Click(window, "ReadButton");
  if (!drive::WaitUntil([&] { return drive::IsEnabled(window, "StationButton"); },
                        kReadOutTimeoutMs)) {
    std::fprintf(stderr, "The read-out did not finish: %s\n",
                 qPrintable(drive::Caption(window, "Label1")));
    return false;
  }
  drive::SaveNotepadAs(window, path);
  const QRect frame = window.frameGeometry();
  std::printf("record file: %s\nwindow: %dx%d+%d+%d\n", qPrintable(path), frame.width(),
              frame.height(), frame.x(), frame.y());
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tempovik"));
  const QStringList arguments = QApplication::arguments();

  tempovik::Application tempovik;
  QWidget& window = tempovik.kvtint();
  QuitOnFirstPaint quit_on_first_paint;
  if (arguments.contains(QStringLiteral("--quit-when-shown"))) {
    window.installEventFilter(&quit_on_first_paint);
  }
  window.show();

  const qsizetype read_out = arguments.indexOf(QStringLiteral("--read-out-to"));
  if (read_out > 0 && read_out + 1 < arguments.size()) {
    if (!ReadOutAndSave(window, arguments[read_out + 1])) return 1;
  }
  return QApplication::exec();
}
