// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/overlay_chart.h"

#include <QCategoryAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <limits>

#include "core/records/records_text.h"
#include "qt/widgets/unit_chart.h"

namespace tempovik {
namespace {

// Draws the lines of several loggers over one time axis, with a value axis for each unit. The
// constructor builds the axes, splits each line into runs without gaps and records the full
// ranges, which ResetZoom goes back to. The series start without points: RedrawRuns fills them for
// the time range and plot width of the moment, and runs again, after the time marks are renewed,
// whenever either changes.
constexpr qreal kMsPerSecond = 1000.0;
constexpr qreal kHalfHourMs = 1800.0 * kMsPerSecond;
// Colours told apart by most eyes, also in print; the lines take them in turn.
const QColor kLineColours[] = {
    QColor(0x1f, 0x5f, 0xa8), QColor(0xd0, 0x60, 0x10), QColor(0x2a, 0x8a, 0x3a),
    QColor(0xb0, 0x20, 0x40), QColor(0x70, 0x48, 0xa8), QColor(0x80, 0x5a, 0x30),
    QColor(0xc0, 0x40, 0xa0), QColor(0x50, 0x50, 0x50), QColor(0x90, 0x90, 0x10),
    QColor(0x10, 0x90, 0xa0),
};

}  // namespace

OverlayChart::OverlayChart(const OverlaySet& set) {
  legend()->setAlignment(Qt::AlignBottom);
  // Room on the right for half of a time label at the axis' end.
  setMargins(QMargins(4, 4, 48, 4));
  time_axis_ = NewTimeAxis();
  addAxis(time_axis_, Qt::AlignBottom);

  const std::vector<std::string> units = OverlayUnits(set);
  for (std::size_t i = 0; i < units.size(); ++i) {
    auto* axis = new QValueAxis;
    const QString symbol = QString::fromStdString(UnitSymbol(units[i]));
    axis->setObjectName(QStringLiteral("value axis ") + symbol);
    axis->setTitleText(symbol);
    // The first unit's axis goes left, the second right, the third left again.
    addAxis(axis, i % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
    // The limits start reversed, so the first sample replaces both.
    value_axes_.push_back({.axis = axis,
                           .lowest = std::numeric_limits<qreal>::max(),
                           .highest = std::numeric_limits<qreal>::lowest()});
  }

  first_ms_ = std::numeric_limits<qreal>::max();
  last_ms_ = std::numeric_limits<qreal>::lowest();
  std::size_t colour = 0;
  for (const OverlayLine& line : set.lines) {
    const std::vector<Sample>& samples = line.series.samples;
    if (samples.empty()) continue;
    // The axes were added in the order of the units, so a unit's position is also that of its
    // axis.
    const auto unit = static_cast<std::size_t>(
        std::find(units.begin(), units.end(), line.series.unit) - units.begin());
    UnitAxis& value_axis = value_axes_[unit];
    // Taking the first and last sample as the limits relies on samples in time order.
    first_ms_ = std::min(first_ms_, static_cast<qreal>(samples.front().seconds) * kMsPerSecond);
    last_ms_ = std::max(last_ms_, static_cast<qreal>(samples.back().seconds) * kMsPerSecond);
    const auto [lowest, highest] =
        std::minmax_element(samples.begin(), samples.end(),
                            [](const Sample& a, const Sample& b) { return a.value < b.value; });
    value_axis.lowest = std::min(value_axis.lowest, lowest->value);
    value_axis.highest = std::max(value_axis.highest, highest->value);

    // A corrected line is dashed, in the colour of the stored line before it.
    if (line.corrected && colour > 0) --colour;
    // A stored line takes colour 0 and leaves the counter at 1; its corrected line steps back to
    // 0, takes the same colour and leaves 1 for the next logger. After the tenth colour the first
    // comes round again.
    const QPen pen(kLineColours[colour++ % std::size(kLineColours)], 1.5,
                   line.corrected ? Qt::DashLine : Qt::SolidLine);
    const QString name =
        QString::fromUtf8(line.name.data(), static_cast<qsizetype>(line.name.size()));
    bool first_run = true;
    // A series for each run keeps a gap open; a single series would draw a line across it.
    for (const std::span<const Sample> run : GapFreeRuns(line.series)) {
      auto* series = new QLineSeries;
      series->setName(name);
      series->setPen(pen);
      // A lone reading has no line to show it.
      series->setPointsVisible(run.size() == 1);
      // The series must be in the chart before axes can be attached to it or its legend markers
      // found.
      addSeries(series);
      series->attachAxis(time_axis_);
      series->attachAxis(value_axis.axis);
      // One legend entry per line, however many runs it has.
      if (!first_run) {
        for (QLegendMarker* marker : legend()->markers(series)) marker->setVisible(false);
      }
      first_run = false;
      runs_.push_back({.samples = run, .line = series});
    }
  }
  // With nothing to draw, the reversed limits are replaced so that the widening below gives a
  // proper range.
  if (runs_.empty()) {
    first_ms_ = 0;
    last_ms_ = 0;
  }
  if (first_ms_ == last_ms_) {  // a single moment: half an hour either side
    first_ms_ -= kHalfHourMs;
    last_ms_ += kHalfHourMs;
  }
  for (UnitAxis& value_axis : value_axes_) {
    // Five percent of the span, but at least 0.5, so a flat line still gets some height. Values
    // from 0 to 40 give -2 to 42; values from 2 to 8 give 1.5 to 8.5.
    const qreal margin = std::max((value_axis.highest - value_axis.lowest) * 0.05, 0.5);
    value_axis.lowest -= margin;
    value_axis.highest += margin;
  }

  connect(time_axis_, &QValueAxis::rangeChanged, this, [this] {
    RenewTimeMarks();
    RedrawRuns();
  });
  connect(this, &QChart::plotAreaChanged, this, [this] {
    RenewTimeMarks();
    RedrawRuns();
  });
  ResetZoom();
}

void OverlayChart::ResetZoom() {
  // Undoing the chart's own zoom comes first, as it could otherwise override the ranges set below.
  zoomReset();
  time_axis_->setRange(first_ms_, last_ms_);
  for (const UnitAxis& value_axis : value_axes_) {
    value_axis.axis->setRange(value_axis.lowest, value_axis.highest);
    // May widen the range to round numbers.
    value_axis.axis->applyNiceNumbers();
  }
  RenewTimeMarks();
  // The range may be the one shown already, which signals no change.
  RedrawRuns();
}

void OverlayChart::RedrawRuns() {
  const qreal width = PlotWidth(*this);
  // The points depend on the axis range and the width, so they are replaced as a whole each time.
  for (const DrawnRun& run : runs_)
    run.line->replace(ColumnPoints(run.samples, *time_axis_, width));
}

void OverlayChart::RenewTimeMarks() {
  // Marking the axis may itself signal a range change, which leads back here; the flag ends that
  // loop.
  if (renewing_) return;
  renewing_ = true;
  MarkTimeAxis(*time_axis_, PlotWidth(*this));
  renewing_ = false;
}

}  // namespace tempovik
