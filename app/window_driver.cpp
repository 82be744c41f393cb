// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <utility>

#include "qt/widgets/caption_label.h"

namespace tempovik::window_driver {
namespace {

template <typename T>
T& Find(QWidget& window, const QString& name) {
  auto* found = window.findChild<T*>(name);
  if (found == nullptr) throw std::runtime_error("no control named " + name.toStdString());
  return *found;
}

}  // namespace

// Sleeps in the event loop until an event comes, and checks `done` after each batch: every
// change a caller waits for (a poll of the port, a reply handled, a box opened) comes with
// an event. The timer wakes the loop at the deadline.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  QTimer wake_at_deadline;
  wake_at_deadline.setSingleShot(true);
  wake_at_deadline.start(timeout_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

void Click(QWidget& window, const QString& name) { Find<QAbstractButton>(window, name).click(); }

void Choose(QWidget& window, const QString& name) { Find<QAction>(window, name).trigger(); }

QString Caption(QWidget& window, const QString& name) {
  return Find<CaptionLabel>(window, name).Caption();
}

bool IsEnabled(QWidget& window, const QString& name) {
  return Find<QWidget>(window, name).isEnabled();
}

void WhenModalOpens(std::function<void(QWidget& modal)> answer) {
  auto* poll = new QTimer(qApp);
  auto shared_answer = std::make_shared<std::function<void(QWidget&)>>(std::move(answer));
  QObject::connect(poll, &QTimer::timeout, poll, [poll, shared_answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    (*shared_answer)(*modal);
  });
  poll->start(20);
}

void AnswerNextMessageBox(QMessageBox::StandardButton button, QString* text) {
  WhenModalOpens([button, text](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box == nullptr) {
      qWarning("Expected a message box, closing %s", qPrintable(modal.windowTitle()));
      modal.close();
      return;
    }
    if (text != nullptr) *text = box->text();
    box->button(button)->click();
  });
}

void SaveNotepadAs(QWidget& window, const QString& path) {
  WhenModalOpens([path](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    if (dialog == nullptr) {
      qWarning("Expected the save dialog, closing %s", qPrintable(modal.windowTitle()));
      modal.close();
      return;
    }
    // A dialog whose name field has the focus keeps what is typed there and ignores
    // selectFile; the focus is where the window system put it, which varies.
    if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
    dialog->selectFile(path);
    // accept() is a protected slot; the dialog checks the name as for the Save button.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Choose(window, QStringLiteral("SaveAs1"));
}

}  // namespace tempovik::window_driver
