// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

namespace tempovik {

// A bar above the notepad that shows notices too long for the status line, whole: plain,
// selectable text that wraps, and a button that closes the bar. Hidden while it has nothing
// to show.
class NoticeBar : public QFrame {
 public:
  explicit NoticeBar(QWidget* parent);

  // Shows `text`; an empty text hides the bar.
  void SetNotice(const QString& text);
  QString Notice() const;

 private:
  QLabel* text_ = nullptr;
  QToolButton* close_ = nullptr;
};

}  // namespace tempovik
