// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/qt_print_canvas.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <utility>

namespace tempovik {

namespace {

QString FromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtPrintCanvas::QtPrintCanvas(QPagedPaintDevice& device, std::function<void()> between_pages)
    : device_(device), between_pages_(std::move(between_pages)) {
  // Beginning to paint is what starts the job on the device, so a refusal shows here.
  if (!painter_.begin(&device_)) {
    throw PrintFailure("The printer cannot start a print job");
  }
  // Filled at once with the painter's default font, so that measuring works before the first
  // SelectFont.
  metrics_.emplace(painter_.fontMetrics());
}

int QtPrintCanvas::PageWidth() const { return device_.width(); }

int QtPrintCanvas::PageHeight() const { return device_.height(); }

void QtPrintCanvas::SelectFont(const PrintFont& font) {
  QFont printer_font(QString::fromStdString(font.face));
  printer_font.setPointSizeF(font.point_size);
  printer_font.setBold(font.bold);
  printer_font.setItalic(font.italic);
  printer_font.setUnderline(font.underline);
  printer_font.setStrikeOut(font.strikeout);
  // Through the painter the point size is resolved at the device's resolution.
  painter_.setFont(printer_font);
  painter_.setPen(QColor::fromRgb(static_cast<QRgb>(font.rgb)));
  // The metrics are a snapshot of the font, so they are taken anew after each change; otherwise
  // texts would be measured in the previous font.
  metrics_.emplace(painter_.fontMetrics());
}

int QtPrintCanvas::CharHeight() const { return metrics_->height(); }

int QtPrintCanvas::AverageCharWidth() const { return metrics_->averageCharWidth(); }

TextExtent QtPrintCanvas::MeasureText(std::string_view text) const {
  // The width is how far the pen moves on, not the extent of the ink; the height is the font's,
  // the same for every text.
  return {metrics_->horizontalAdvance(FromLatin1(text)), metrics_->height()};
}

void QtPrintCanvas::DrawText(int x, int y, std::string_view text) {
  // `y` is the top of the line, but QPainter places text by its baseline: with an ascent of 80, y
  // = 100 draws at 180.
  painter_.drawText(QPoint(x, y + metrics_->ascent()), FromLatin1(text));
}

void QtPrintCanvas::NewPage() {
  if (!device_.newPage()) {
    throw PrintFailure("The printer cannot start a new page");
  }
  // Runs only once the page break succeeded. The last page is ended by EndJob, without this call.
  if (between_pages_) {
    between_pages_();
  }
}

void QtPrintCanvas::EndJob() {
  // A second call finds the painter inactive and does nothing. Without any call the painter's
  // destructor ends the job, and a failure goes unreported.
  if (painter_.isActive() && !painter_.end()) {
    throw PrintFailure("The printer cannot finish the print job");
  }
}

}  // namespace tempovik
