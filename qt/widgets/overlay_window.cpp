// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/overlay_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/records/records_text.h"
#include "qt/widgets/chart_export.h"
#include "qt/widgets/message_box.h"
#include "qt/widgets/overlay_chart.h"
#include "qt/widgets/unit_chart.h"

namespace tempovik {
namespace {

// Builds a top-level window around one set of lines it owns and saves the drawn area to a file.
// The constructor decides once whether there is anything to draw: with a reading it makes a chart
// in a zoomable view, otherwise a label, and from then on the view pointer tells which of the two
// the window holds. The save buttons lead to SaveAsClick, which asks for a path, hands it to
// SavePng or SavePdf and shows the failure text they return. Both render the chart area alone,
// without the column of buttons beside it.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setText(text);
  return label;
}

}  // namespace

// The parameter is moved from before the body runs, so everything below must read `set_`, never
// `set`.
OverlayWindow::OverlayWindow(OverlaySet set, QWidget* parent)
    : QWidget(parent, Qt::Window), set_(std::move(set)) {
  setObjectName(QStringLiteral("OverlayWindow"));
  // Closing the window deletes it, so it must be created with new, and a pointer kept to it
  // dangles after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(FromUtf8(set_.title));

  chart_area_ = new QWidget(this);
  chart_area_->setObjectName(QStringLiteral("charts"));
  chart_area_->setAutoFillBackground(true);
  auto* chart_layout = new QVBoxLayout(chart_area_);
  // One sample in one line is enough for a chart; an empty set, or lines that are all without
  // samples, gives false.
  const bool any_reading =
      std::any_of(set_.lines.begin(), set_.lines.end(),
                  [](const OverlayLine& line) { return !line.series.samples.empty(); });
  if (any_reading) {
    auto* chart = new OverlayChart(set_);
    view_ = new ZoomableChartView(
        chart, [chart] { chart->ResetZoom(); }, chart_area_);
    view_->setObjectName(QStringLiteral("overlay chart"));
    chart_layout->addWidget(view_);
  } else {
    QLabel* nothing = PlainLabel(QStringLiteral("Nothing to chart"), chart_area_);
    nothing->setObjectName(QStringLiteral("nothing_to_chart"));
    nothing->setAlignment(Qt::AlignCenter);
    chart_layout->addWidget(nothing);
  }

  auto* side = new QWidget(this);
  auto* side_layout = new QVBoxLayout(side);
  // LeftOutText takes a whole SeriesByUnit, so one with no series is made just to carry the two
  // counts.
  QLabel* left_out = PlainLabel(
      FromUtf8(LeftOutText(SeriesByUnit{.series = {},
                                        .without_timestamp = set_.without_timestamp,
                                        .without_temperature = set_.without_temperature})),
      side);
  left_out->setObjectName(QStringLiteral("left_out"));
  left_out->setWordWrap(true);
  left_out->setVisible(!left_out->text().isEmpty());
  side_layout->addWidget(left_out);
  auto* reset = new QPushButton(QStringLiteral("&Reset zoom"), side);
  reset->setObjectName(QStringLiteral("reset_zoom"));
  auto* png = new QPushButton(QStringLiteral("Save as P&NG..."), side);
  png->setObjectName(QStringLiteral("save_png"));
  auto* pdf = new QPushButton(QStringLiteral("Save as P&DF..."), side);
  pdf->setObjectName(QStringLiteral("save_pdf"));
  for (QPushButton* button : {reset, png, pdf}) {
    // Without a chart `view_` is null and all three buttons stay disabled, which is what lets the
    // reset handler use `view_` unchecked.
    button->setEnabled(view_ != nullptr);
    side_layout->addWidget(button);
  }
  side_layout->addStretch();
  connect(reset, &QPushButton::clicked, this, [this] { view_->ResetZoom(); });
  connect(png, &QPushButton::clicked, this, [this] { SaveAsClick(QStringLiteral("png")); });
  connect(pdf, &QPushButton::clicked, this, [this] { SaveAsClick(QStringLiteral("pdf")); });

  auto* columns = new QHBoxLayout(this);
  columns->addWidget(chart_area_, 1);
  columns->addWidget(side, 0);
  resize(1100, 650);
}

std::optional<QString> OverlayWindow::SavePng(const QString& path) {
  return SaveWidgetPng(*chart_area_, path);
}

std::optional<QString> OverlayWindow::SavePdf(const QString& path) {
  return SaveWidgetPdf(*chart_area_, windowTitle(), path);
}

void OverlayWindow::SaveAsClick(const QString& suffix) {
  const std::optional<QString> path = AskChartPath(*this, suffix, QStringLiteral("overlay"));
  if (!path) return;
  // Whatever is not "png" is saved as PDF.
  const auto failure = suffix == QStringLiteral("png") ? SavePng(*path) : SavePdf(*path);
  if (!failure) return;
  // The two-argument arg() fills both places in one pass, so a path that itself contains "%2" is
  // shown as it is.
  QMessageBox box(QMessageBox::Critical, QLatin1StringView(kApplicationTitle),
                  QStringLiteral("Cannot save %1: %2.").arg(*path, *failure), QMessageBox::Ok,
                  this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace tempovik
