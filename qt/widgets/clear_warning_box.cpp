// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/clear_warning_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace tempovik {

// Asks whether to read out before memory is cleared, by running a modal box and turning the button
// clicked into a ClearWarningAnswer; Enter starts out on the button that reads out first.
ClearWarningAnswer ClearWarningBox::WarnBeforeClear(std::string_view text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Clear Memory"),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::NoButton, &parent_);
  box.setObjectName(QStringLiteral("ClearWarning"));
  box.setTextFormat(Qt::PlainText);
  QPushButton* read_out = box.addButton(QStringLiteral("&Read out first"), QMessageBox::AcceptRole);
  QPushButton* clear = box.addButton(QStringLiteral("Clear &anyway"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  read_out->setObjectName(QStringLiteral("ReadOutFirst"));
  clear->setObjectName(QStringLiteral("ClearAnyway"));
  box.setDefaultButton(read_out);
  box.setEscapeButton(cancel);
  box.exec();
  // A box that ends without a click on either of these two, such as one rejected from code, falls
  // through to Cancel.
  if (box.clickedButton() == read_out) return ClearWarningAnswer::ReadOutFirst;
  if (box.clickedButton() == clear) return ClearWarningAnswer::ClearAnyway;
  return ClearWarningAnswer::Cancel;
}

}  // namespace tempovik
