// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/message_box.h"

#include <QLabel>
#include <QMessageBox>

namespace tempovik {

// Builds a message box whose icon and title follow the kind of message, and blocks in exec until
// the operator closes it. Plain and error messages keep the application's title.
void ShowMessageBox(QWidget* parent, MessageKind kind, const QString& text, const QString& detail) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title = QLatin1StringView(kApplicationTitle);
  switch (kind) {
    case MessageKind::Warning:
      icon = QMessageBox::Warning;
      title = QStringLiteral("Warning");
      break;
    case MessageKind::Information:
      icon = QMessageBox::Information;
      title = QStringLiteral("Information");
      break;
    case MessageKind::Plain:
      break;
    case MessageKind::Error:
      icon = QMessageBox::Critical;
      break;
  }
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  // Without this, Qt guesses the format and could render text that looks like markup.
  box.setTextFormat(Qt::PlainText);
  if (!detail.isEmpty()) {
    box.setInformativeText(detail);
    // The label exists only after setInformativeText, so the lookup must follow it.
    if (auto* detail_label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
      detail_label->setTextFormat(Qt::PlainText);
    }
  }
  box.exec();
}

}  // namespace tempovik
