// SPDX-License-Identifier: GPL-3.0-or-later
// tempovik-demo: the program itself, driven as an operator would drive it, for the headless
// demo session and the start-up benchmark. Not installed; the program is `tempovik`.
//   tempovik-demo --read-out-to FILE   clicks "&Read/Start", waits for the whole read-out,
//                                      saves the notepad as FILE and stays open
//   tempovik-demo --quit-when-shown    prints "first paint" once the window has first
//                                      painted, and ends
//   tempovik-demo --close-when-shown   closes the window once it has first painted, as its
//                                      close button does
//   tempovik-demo --answer BUTTON      answers the next question box with BUTTON (Ok, Close,
//                                      Cancel, Yes, No), once per --answer, in order
// With either of the last two, every message box is printed (box|title|text|detail) and
// boxes with one button are acknowledged.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>
#include <utility>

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

// Closes the window, as its close button does, once it has first painted, and prints
// whether it closed: "close: closed" or "close: kept open".
class CloseOnFirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* window = static_cast<QWidget*>(watched);
      QTimer::singleShot(0, window, [window] {
        const bool closed = window->close();
        std::printf("close: %s\n", closed ? "closed" : "kept open");
        std::fflush(stdout);
      });
      watched->removeEventFilter(this);
    }
    return false;
  }
};

// Prints every message box as it is shown, on one line: box|title|text|detail, line breaks
// as \n. A box with one button is acknowledged; the others are answered in order with the
// buttons given, and one beyond them is left for the operator.
class BoxAnswers : public QObject {
 public:
  explicit BoxAnswers(std::deque<QMessageBox::StandardButton> answers)
      : answers_(std::move(answers)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box == nullptr || event->type() != QEvent::Show) return false;
    std::printf("box|%s|%s|%s\n", qPrintable(box->windowTitle()), qPrintable(OneLine(box->text())),
                qPrintable(OneLine(box->informativeText())));
    std::fflush(stdout);
    QAbstractButton* answer = nullptr;
    if (box->buttons().size() == 1) {
      answer = box->buttons().constFirst();
    } else if (!answers_.empty()) {
      answer = box->button(answers_.front());
      answers_.pop_front();
      if (answer == nullptr) std::fprintf(stderr, "The box has no such button\n");
    }
    // Clicked once the box runs its own event loop.
    if (answer != nullptr) QTimer::singleShot(0, answer, &QAbstractButton::click);
    return false;
  }

 private:
  static QString OneLine(QString text) { return text.replace('\n', QStringLiteral("\\n")); }

  std::deque<QMessageBox::StandardButton> answers_;
};

std::deque<QMessageBox::StandardButton> AnswersFrom(const QStringList& arguments) {
  const std::pair<QString, QMessageBox::StandardButton> names[] = {
      {QStringLiteral("Ok"), QMessageBox::Ok},
      {QStringLiteral("Close"), QMessageBox::Close},
      {QStringLiteral("Cancel"), QMessageBox::Cancel},
      {QStringLiteral("Yes"), QMessageBox::Yes},
      {QStringLiteral("No"), QMessageBox::No},
  };
  std::deque<QMessageBox::StandardButton> answers;
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != QStringLiteral("--answer")) continue;
    const auto named = std::find_if(std::begin(names), std::end(names), [&](const auto& name) {
      return name.first == arguments[i + 1];
    });
    if (named == std::end(names)) {
      std::fprintf(stderr, "No button named %s\n", qPrintable(arguments[i + 1]));
      continue;
    }
    answers.push_back(named->second);
  }
  return answers;
}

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

  // Watching before the window exists, for the boxes its start-up shows.
  BoxAnswers box_answers(AnswersFrom(arguments));
  if (arguments.contains(QStringLiteral("--answer")) ||
      arguments.contains(QStringLiteral("--close-when-shown"))) {
    app.installEventFilter(&box_answers);
  }

  tempovik::Application tempovik;
  QWidget& window = tempovik.kvtint();
  QuitOnFirstPaint quit_on_first_paint;
  if (arguments.contains(QStringLiteral("--quit-when-shown"))) {
    window.installEventFilter(&quit_on_first_paint);
  }
  CloseOnFirstPaint close_on_first_paint;
  if (arguments.contains(QStringLiteral("--close-when-shown"))) {
    window.installEventFilter(&close_on_first_paint);
  }
  window.show();

  const qsizetype read_out = arguments.indexOf(QStringLiteral("--read-out-to"));
  if (read_out > 0 && read_out + 1 < arguments.size()) {
    if (!ReadOutAndSave(window, arguments[read_out + 1])) return 1;
  }
  return tempovik.ExitStatus(QApplication::exec());
}
