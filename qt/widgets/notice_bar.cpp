// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace tempovik {

// Lays out a wrapping text beside a close button and starts hidden. SetNotice alone decides
// whether the bar shows: text brings it up, even after the operator closed it, and an empty text
// hides it.
NoticeBar::NoticeBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("NoticeBar"));
  setFrameShape(QFrame::StyledPanel);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("NoticeText"));
  // The notice holds paths and the logger's words: never markup.
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("NoticeClose"));
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_->setToolTip(QStringLiteral("Close this notice"));
  close_->setAutoRaise(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 3, 3, 3);
  // The stretch gives the text all the spare width; the button stays at the top when the text
  // wraps.
  row->addWidget(text_, 1);
  row->addWidget(close_, 0, Qt::AlignTop);
  // Closing only hides the bar, so Notice still returns the last text.
  connect(close_, &QToolButton::clicked, this, &QWidget::hide);
  hide();
}

void NoticeBar::SetNotice(const QString& text) {
  text_->setText(text);
  setVisible(!text.isEmpty());
}

QString NoticeBar::Notice() const { return text_->text(); }

}  // namespace tempovik
