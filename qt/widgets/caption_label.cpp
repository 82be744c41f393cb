// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/caption_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <limits>
#include <vector>

namespace tempovik {
namespace {

// Draws a one-line caption whose access marks appear as underlines. The raw caption is split into
// the visible text and the positions to underline, and both go into a single QTextLayout line.
// Measuring and painting each build that same layout afresh, so the size hint and the drawn text
// agree. Only the raw caption is stored, so nothing derived from it can go stale when the font
// changes.
struct ShownCaption {
  QString text;
  std::vector<int> underlined;  // positions in `text`
};

ShownCaption WithoutAccessMarks(const QString& caption) {
  ShownCaption shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      ++i;
      if (i == caption.size()) break;  // a lone "&" at the end shows nothing
      // Positions count in the shown text, because the layout never sees the marks: "Sa&ve && go"
      // gives "Save & go" with 2 underlined.
      if (caption[i] != u'&') shown.underlined.push_back(static_cast<int>(shown.text.size()));
    }
    shown.text.append(caption[i]);
  }
  return shown;
}

}  // namespace

CaptionLabel::CaptionLabel(Fit fit, QWidget* parent) : QWidget(parent), fit_(fit) {}

void CaptionLabel::SetCaption(const QString& caption) {
  caption_ = caption;
  if (fit_ == Fit::SizedToText) resize(sizeHint());
  // A resize to the same size repaints nothing, so a new caption of equal width needs this.
  update();
}

QString CaptionLabel::ShownText() const { return WithoutAccessMarks(caption_).text; }

qreal CaptionLabel::TabStopDistance() const { return 8 * QFontMetricsF(font()).averageCharWidth(); }

namespace {

// Lays the caption out as one line; the caller keeps `layout` alive while drawing.
void LayOutOneLine(QTextLayout& layout, const ShownCaption& shown, const QFont& font,
                   qreal tab_stop_distance) {
  layout.setText(shown.text);
  layout.setFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(tab_stop_distance);
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (const int position : shown.underlined) {
    QTextLayout::FormatRange range;
    range.start = position;
    range.length = 1;
    range.format.setFontUnderline(true);
    formats.append(range);
  }
  layout.setFormats(formats);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(std::numeric_limits<int>::max() / 4);
  layout.endLayout();
}

}  // namespace

QSize CaptionLabel::sizeHint() const {
  QTextLayout layout;
  LayOutOneLine(layout, WithoutAccessMarks(caption_), font(), TabStopDistance());
  const QTextLine line = layout.lineAt(0);
  // Rounded up, as truncating a width of 41.2 to 41 would clip the last glyph.
  return {static_cast<int>(std::ceil(line.naturalTextWidth())),
          static_cast<int>(std::ceil(line.height()))};
}

void CaptionLabel::paintEvent(QPaintEvent* /*event*/) {
  QTextLayout layout;
  LayOutOneLine(layout, WithoutAccessMarks(caption_), font(), TabStopDistance());
  qreal x = 0;
  // Negative when the text is wider: 140 in a width of 100 starts at -20, cutting both ends
  // equally.
  if (fit_ == Fit::Centred) x = (width() - layout.lineAt(0).naturalTextWidth()) / 2;
  QPainter painter(this);
  painter.setClipRect(rect());
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  layout.draw(&painter, QPointF(x, 0));
}

void CaptionLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange && fit_ == Fit::SizedToText) resize(sizeHint());
  QWidget::changeEvent(event);
}

}  // namespace tempovik
