// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace tempovik {

// A label that draws its caption as plain text: a TAB moves to the next tab stop (every
// eight average character widths) and "&" underlines the character after it ("&&" shows
// one "&"). Nothing in the caption is ever read as markup.
class CaptionLabel : public QWidget {
 public:
  enum class Fit {
    Centred,      // fixed size; one centred line, cut off where it does not fit
    SizedToText,  // left-aligned; the label widens or narrows to its text
  };

  CaptionLabel(Fit fit, QWidget* parent);

  void SetCaption(const QString& caption);
  const QString& Caption() const { return caption_; }
  // The caption as shown: access marks removed.
  QString ShownText() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  qreal TabStopDistance() const;

  Fit fit_;
  QString caption_;
};

}  // namespace tempovik
