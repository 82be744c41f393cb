// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/unit_chart.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QKeyEvent>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/records/corrected_values.h"
#include "core/records/decimation.h"
#include "core/records/records_text.h"
#include "core/records/shading_columns.h"
#include "core/records/time_axis.h"

namespace tempovik {
namespace {

// Draws one unit's readings over time, with limits, rule thresholds and shaded excursions, and
// lets the user zoom and pan. The UnitChart constructor works out the full range and creates the
// series, but leaves the readings and shades empty; RedrawRuns fills them for the visible time
// range and plot width, so the points drawn depend on the pixels and not on the number of
// readings. A change of range or plot area leads back to RedrawRuns and RenewTimeMarks.
// ZoomableChartView turns mouse and keys into zooms and scrolls of the chart, which set off that
// same path.
constexpr qreal kMsPerSecond = 1000.0;
constexpr qreal kHalfHourMs = 1800.0 * kMsPerSecond;
// Room for one time label: "21 Mar 14:05" in the chart's font, with space between.
constexpr qreal kTimeLabelPixels = 110.0;
// Zooming out uses the inverse, so one step in and one step out cancel each other.
constexpr qreal kWheelZoom = 1.25;
constexpr qreal kKeyPanShare = 0.1;
const QColor kReadingColour(0x1f, 0x5f, 0xa8);
const QColor kLimitColour(0xc0, 0x30, 0x30);
// The fourth number is the opacity, here 56 of 255, so that what lies behind the band still shows
// through.
const QColor kBandColour(0x3c, 0xb0, 0x4c, 0x38);
const QColor kWarningColour(0xd0, 0x8a, 0x00);
const QColor kAlarmShade(0xc0, 0x30, 0x30, 0x30);
const QColor kWarningShade(0xd0, 0x8a, 0x00, 0x30);
const QColor kCorrectedColour(0xd0, 0x80, 0x10);

// The new series has no owner yet: the caller must add it to a chart or give it a parent.
QLineSeries* Line(const QString& name, const QList<QPointF>& points, const QPen& pen) {
  auto* line = new QLineSeries;
  line->setName(name);
  line->setPen(pen);
  line->replace(points);
  return line;
}

}  // namespace

// The order matters: the full range is settled first, since the bands and lines are built from it,
// then the series are attached, the signals connected, and ResetZoom draws for the first time. The
// samples must be in time order, because the first and last are taken as the ends of the time
// axis.
UnitChart::UnitChart(const UnitSeries& series, const TemperatureLimits& limits,
                     const ChartVerdicts& verdicts, std::optional<double> offset) {
  legend()->hide();
  // Room on the right for half of a time label at the axis' end.
  setMargins(QMargins(4, 4, 48, 4));
  time_axis_ = NewTimeAxis();
  value_axis_ = new QValueAxis;
  value_axis_->setObjectName(QStringLiteral("value axis"));
  value_axis_->setTitleText(QString::fromStdString(UnitSymbol(series.unit)));
  addAxis(time_axis_, Qt::AlignBottom);
  addAxis(value_axis_, Qt::AlignLeft);

  const std::vector<Sample>& samples = series.samples;
  // Without readings the chart keeps its two bare axes, with no series and no signals connected.
  if (samples.empty()) return;
  first_ms_ = static_cast<qreal>(samples.front().seconds) * kMsPerSecond;
  last_ms_ = static_cast<qreal>(samples.back().seconds) * kMsPerSecond;
  const auto [lowest, highest] =
      std::minmax_element(samples.begin(), samples.end(),
                          [](const Sample& a, const Sample& b) { return a.value < b.value; });
  lowest_ = lowest->value;
  highest_ = highest->value;
  if (offset) {
    // The range must hold both the stored and the corrected line. For readings from 2 to 8 and an
    // offset of -0.5 it becomes 1.5 to 8: the minimum moves down and the maximum stays.
    lowest_ = std::min(lowest_, lowest_ + *offset);
    highest_ = std::max(highest_, highest_ + *offset);
  }

  // Limits apply to a series in °C or °F only, in its own unit.
  std::optional<TemperatureLimits> shown_limits;
  if (const std::optional<TemperatureUnit> unit = UnitFromLetter(series.unit);
      unit && limits.AnySet()) {
    shown_limits = limits.In(*unit);
    // Limits widen the range, so that their lines are in view even when no reading comes near
    // them.
    for (const std::optional<double> limit : {shown_limits->Low(), shown_limits->High()}) {
      if (!limit) continue;
      lowest_ = std::min(lowest_, *limit);
      highest_ = std::max(highest_, *limit);
    }
  }
  // A rule's threshold is drawn in the series' unit; a unit it does not convert to has none.
  std::vector<std::pair<double, RuleLevel>> thresholds;
  if (const std::optional<TemperatureUnit> unit = UnitFromLetter(series.unit);
      unit && verdicts.profile != nullptr) {
    for (const LimitRule& rule : verdicts.profile->rules) {
      const double threshold = ThresholdIn(rule, *unit);
      thresholds.emplace_back(threshold, rule.level);
      lowest_ = std::min(lowest_, threshold);
      highest_ = std::max(highest_, threshold);
    }
  }
  // The margin is 5 % of the span but at least 0.5, so a constant series still gets an axis with
  // some height. A range from -20 to 30 gets 2.5 and becomes -22.5 to 32.5; one from 2 to 8 gets
  // 0.5.
  const qreal margin = std::max((highest_ - lowest_) * 0.05, 0.5);
  lowest_ -= margin;
  highest_ += margin;
  if (first_ms_ == last_ms_) {  // a single moment: half an hour either side
    first_ms_ -= kHalfHourMs;
    last_ms_ += kHalfHourMs;
  }

  // A series can be attached to an axis only once both belong to the chart, so addSeries comes
  // first.
  const auto attach = [this](QAbstractSeries* added) {
    addSeries(added);
    added->attachAxis(time_axis_);
    added->attachAxis(value_axis_);
  };
  if (shown_limits) {
    // A missing limit leaves its side open: with only a high limit of 8, the band reaches from the
    // bottom of the padded range up to 8.
    const qreal band_low = shown_limits->Low().value_or(lowest_);
    const qreal band_high = shown_limits->High().value_or(highest_);
    QLineSeries* upper = Line({}, {{first_ms_, band_high}, {last_ms_, band_high}}, {});
    QLineSeries* lower = Line({}, {{first_ms_, band_low}, {last_ms_, band_low}}, {});
    auto* band = new QAreaSeries(upper, lower);
    // An area series does not own its edges: they go with it.
    upper->setParent(band);
    lower->setParent(band);
    band->setName(QStringLiteral("Limit band"));
    band->setBrush(kBandColour);
    band->setPen(Qt::NoPen);
    attach(band);
    QPen limit_pen(kLimitColour, 1.5, Qt::DashLine);
    if (const auto low = shown_limits->Low()) {
      attach(Line(QStringLiteral("Low limit"), {{first_ms_, *low}, {last_ms_, *low}}, limit_pen));
    }
    if (const auto high = shown_limits->High()) {
      attach(
          Line(QStringLiteral("High limit"), {{first_ms_, *high}, {last_ms_, *high}}, limit_pen));
    }
  }

  // Each level's excursions as one area whose top steps up to the chart's top over them:
  // one series however many excursions there are, its steps drawn again for what the pixel
  // columns show (RedrawRuns).
  const auto shade = [&](const std::vector<ShadedSpan>& spans, const QString& name,
                         const QColor& colour) {
    // Spans are shaded only together with at least one threshold, so a series whose unit has none
    // gets no shading either.
    if (spans.empty() || thresholds.empty()) return;
    QLineSeries* upper = Line({}, {}, {});
    QLineSeries* lower = Line({}, {}, {});
    auto* area = new QAreaSeries(upper, lower);
    upper->setParent(area);
    lower->setParent(area);
    area->setName(name);
    area->setBrush(colour);
    area->setPen(Qt::NoPen);
    attach(area);
    // The edges are still empty here. The area owns them, and the pointers are kept so that
    // RedrawRuns can replace their points.
    shaded_.push_back({.spans = spans, .upper = upper, .lower = lower});
  };
  shade(verdicts.warning_spans, QStringLiteral("Warning excursions"), kWarningShade);
  shade(verdicts.alarm_spans, QStringLiteral("Alarm excursions"), kAlarmShade);
  for (std::size_t i = 0; i < thresholds.size(); ++i) {
    const auto [threshold, level] = thresholds[i];
    const QPen pen(level == RuleLevel::Alarm ? kLimitColour : kWarningColour, 1.5, Qt::DotLine);
    // Each rule adds one threshold, in the profile's order, so the number in the name is the
    // rule's place in the profile, counted from 1.
    attach(Line(QStringLiteral("Rule %1 threshold").arg(i + 1),
                {{first_ms_, threshold}, {last_ms_, threshold}}, pen));
  }

  const QPen reading_pen(kReadingColour, 1.5);
  const QPen corrected_pen(kCorrectedColour, 1.5, Qt::DashLine);
  offset_ = offset;
  int run_number = 0;
  // One line for each run keeps the chart from joining readings across a gap. The runs are spans
  // and not copies, so the samples they view must stay alive as long as the chart can redraw.
  for (const std::span<const Sample> run : GapFreeRuns(series)) {
    DrawnRun drawn{.samples = run, .line = nullptr, .corrected = nullptr};
    ++run_number;
    if (offset) {
      drawn.corrected = Line(QStringLiteral("Corrected run %1").arg(run_number), {}, corrected_pen);
      attach(drawn.corrected);
    }
    drawn.line = Line(QStringLiteral("Run %1").arg(run_number), {}, reading_pen);
    attach(drawn.line);
    runs_.push_back(drawn);
  }
  if (offset) {
    setTitle(QStringLiteral("Stored readings (solid) and corrected by %1 (dashed)")
                 .arg(QString::fromStdString(OffsetText(*offset))));
  }

  // Connected only after the set-up above, so that no handler runs on half-built series. A zoom or
  // pan arrives through the axis, a resize through the plot area.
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

void UnitChart::ResetZoom() {
  zoomReset();
  // Time keeps its exact ends, while the value axis below is widened to round numbers and may
  // reach past lowest_ and highest_.
  time_axis_->setRange(first_ms_, last_ms_);
  value_axis_->setRange(lowest_, highest_);
  value_axis_->applyNiceNumbers();
  RenewTimeMarks();
  // The range may be the one shown already, which signals no change.
  RedrawRuns();
}

void UnitChart::FetchReadingsWith(ReadingsFetch fetch) {
  fetch_ = std::move(fetch);
  // Not yet laid out: the first layout draws, at the plot's real width.
  if (!plotArea().isEmpty()) RedrawRuns();
}

// Replaces the points of each shade and run with those for the visible range. The series
// themselves stay, so names, pens and axes need no renewal.
void UnitChart::RedrawRuns() {
  const qreal width = PlotWidth(*this);
  // Rounded outwards to whole seconds, so that readings at the edges are kept: 1500 to 4200 ms
  // becomes 1 to 5 s.
  const auto from = static_cast<std::int64_t>(std::floor(time_axis_->min() / kMsPerSecond));
  const auto to = static_cast<std::int64_t>(std::ceil(time_axis_->max() / kMsPerSecond));
  // The whole, as first shown, is what the chart holds already: only a zoom or a pan asks.
  const bool whole = time_axis_->min() <= first_ms_ && time_axis_->max() >= last_ms_;
  std::optional<std::vector<Sample>> fetched;
  // One fetch serves all runs. Where nothing is fetched, the samples the chart holds are thinned
  // instead.
  if (fetch_ && !whole) fetched = fetch_(from, to, static_cast<int>(width));
  for (const ShadedLevel& level : shaded_) {
    QList<QPointF> top;
    for (const ShadedSpan& span :
         ShadedForColumns(level.spans, from, to, static_cast<int>(width))) {
      const qreal start = static_cast<qreal>(span.start_seconds) * kMsPerSecond;
      const qreal end = static_cast<qreal>(span.end_seconds) * kMsPerSecond;
      // Four points make one block: up at the start, across, and down at the end. A span from 10
      // to 20 s in a range of 1.5 to 8.5 gives (10000, 1.5), (10000, 8.5), (20000, 8.5), (20000,
      // 1.5). Between two spans the edge runs along the bottom, where the area has no height.
      top.append({{start, lowest_}, {start, highest_}, {end, highest_}, {end, lowest_}});
    }
    level.upper->replace(top);
    // The lower edge spans the same times as the upper. With no span in view both are emptied,
    // which removes shades left from the last range.
    level.lower->replace(
        top.isEmpty() ? QList<QPointF>()
                      : QList<QPointF>{{top.front().x(), lowest_}, {top.back().x(), lowest_}});
  }
  for (const DrawnRun& run : runs_) {
    QList<QPointF> points;
    if (fetched) {
      // The fetched readings are not divided into runs, so each run takes those between its own
      // first and last moment. A reading that falls into a gap between runs is not drawn.
      const auto within_run = [&run](const Sample& sample) {
        return !run.samples.empty() && sample.seconds >= run.samples.front().seconds &&
               sample.seconds <= run.samples.back().seconds;
      };
      for (const Sample& sample : *fetched) {
        if (within_run(sample)) {
          points.append({static_cast<qreal>(sample.seconds) * kMsPerSecond, sample.value});
        }
      }
    } else {
      points = ColumnPoints(run.samples, *time_axis_, width);
    }
    if (run.corrected != nullptr) {
      QList<QPointF> corrected = points;
      // The correction is added to the points already chosen, so both lines have the same moments:
      // 4.2 with an offset of -0.5 is drawn at 3.7. A corrected line exists only where an offset
      // was given, so offset_ has a value here.
      for (QPointF& point : corrected) point.ry() += *offset_;
      run.corrected->replace(corrected);
    }
    run.line->replace(points);
  }
}

void UnitChart::RenewTimeMarks() {
  // Marking changes the axis, and if that signals a new range, the handler comes straight back
  // here. The flag ends that second call at once.
  if (renewing_) return;
  renewing_ = true;
  MarkTimeAxis(*time_axis_, PlotWidth(*this));
  renewing_ = false;
}

QCategoryAxis* NewTimeAxis() {
  auto* axis = new QCategoryAxis;
  axis->setObjectName(QStringLiteral("time axis"));
  // Each mark is a category that ends at its tick; this puts the label at that end and not in the
  // middle of the category.
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  return axis;
}

qreal PlotWidth(const QChart& chart) {
  // Before the first layout the plot has no width, so a stand-by of 600 pixels keeps the counts of
  // columns and labels above zero.
  return chart.plotArea().width() > 0 ? chart.plotArea().width() : 600.0;
}

void MarkTimeAxis(QCategoryAxis& axis, qreal plot_width) {
  // The old marks go first: a category axis does not take a label it already has, nor an end value
  // below the last one.
  for (const QString& label : axis.categoriesLabels()) axis.remove(label);
  // A plot 600 pixels wide has room for 5 labels, and at least 2 are asked for however narrow it
  // is.
  const int most = std::max(2, static_cast<int>(plot_width / kTimeLabelPixels));
  // Rounded inwards, unlike the range for readings, because a tick has to lie within the axis:
  // 1500 to 4200 ms allows ticks from 2 to 4 s.
  const auto first = static_cast<std::int64_t>(std::ceil(axis.min() / kMsPerSecond));
  const auto last = static_cast<std::int64_t>(std::floor(axis.max() / kMsPerSecond));
  axis.setStartValue(axis.min());
  for (const TimeTick& tick : TimeAxisTicks(first, last, most)) {
    axis.append(QString::fromStdString(tick.label),
                static_cast<qreal>(tick.seconds) * kMsPerSecond);
  }
}

// Thins the samples to what the plot's pixel columns can show and turns seconds into the axis'
// milliseconds. Only the visible range of `axis` is asked for.
QList<QPointF> ColumnPoints(std::span<const Sample> samples, const QCategoryAxis& axis,
                            qreal plot_width) {
  const auto from = static_cast<std::int64_t>(std::floor(axis.min() / kMsPerSecond));
  const auto to = static_cast<std::int64_t>(std::ceil(axis.max() / kMsPerSecond));
  QList<QPointF> points;
  for (const Sample& sample :
       DecimatedForColumns(samples, from, to, static_cast<int>(plot_width))) {
    points.append({static_cast<qreal>(sample.seconds) * kMsPerSecond, sample.value});
  }
  return points;
}

ZoomableChartView::ZoomableChartView(UnitChart* chart, QWidget* parent)
    : ZoomableChartView(
          chart, [chart] { chart->ResetZoom(); }, parent) {}

// Takes any chart, with the caller saying what a reset means for it. reset_zoom_ is called later,
// at Home or through ResetZoom, so what it captures must live as long as the view.
ZoomableChartView::ZoomableChartView(QChart* chart, std::function<void()> reset_zoom,
                                     QWidget* parent)
    : QChartView(chart, parent), chart_(chart), reset_zoom_(std::move(reset_zoom)) {
  setRubberBand(QChartView::RectangleRubberBand);
  setRenderHint(QPainter::Antialiasing);
  // Key events reach only a widget with the focus; this lets both a click and the Tab key give it.
  setFocusPolicy(Qt::StrongFocus);
  setToolTip(QStringLiteral(
      "Drag a rectangle or turn the wheel to zoom; hold the middle button or use the arrow keys "
      "to pan; Home shows the whole"));
}

void ZoomableChartView::ResetZoom() { reset_zoom_(); }

void ZoomableChartView::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y();
  // Only the sign of the turn counts, so each event zooms by one step however far the wheel moved.
  // A purely sideways turn is accepted without zooming.
  if (steps != 0) chart_->zoom(steps > 0 ? kWheelZoom : 1.0 / kWheelZoom);
  event->accept();
}

void ZoomableChartView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    panning_ = true;
    pan_from_ = event->position();
    event->accept();
    return;
  }
  QChartView::mousePressEvent(event);
}

void ZoomableChartView::mouseMoveEvent(QMouseEvent* event) {
  if (panning_) {
    const QPointF moved = event->position() - pan_from_;
    // Moved on with each event, so that every scroll covers just the distance since the last one
    // and not the whole way from the press.
    pan_from_ = event->position();
    // The chart's content follows the pointer. Scrolling moves the visible window, so x is
    // negated; y is not, since it grows downwards on the screen and upwards on the axis. A move of
    // 10 right and 5 down becomes scroll(-10, 5).
    chart_->scroll(-moved.x(), moved.y());
    event->accept();
    return;
  }
  QChartView::mouseMoveEvent(event);
}

void ZoomableChartView::mouseReleaseEvent(QMouseEvent* event) {
  // Only the middle button ends a pan; releasing another one meanwhile goes to the base class.
  if (panning_ && event->button() == Qt::MiddleButton) {
    panning_ = false;
    event->accept();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}

void ZoomableChartView::keyPressEvent(QKeyEvent* event) {
  const QRectF area = chart_->plotArea();
  switch (event->key()) {
    case Qt::Key_Plus:
      chart_->zoom(kWheelZoom);
      break;
    case Qt::Key_Minus:
      chart_->zoom(1.0 / kWheelZoom);
      break;
    case Qt::Key_Left:
      // Each press pans by a tenth of the plot, 60 pixels on one 600 wide, so the step covers the
      // same share of the view at any zoom.
      chart_->scroll(-area.width() * kKeyPanShare, 0);
      break;
    case Qt::Key_Right:
      chart_->scroll(area.width() * kKeyPanShare, 0);
      break;
    case Qt::Key_Up:
      chart_->scroll(0, area.height() * kKeyPanShare);
      break;
    case Qt::Key_Down:
      chart_->scroll(0, -area.height() * kKeyPanShare);
      break;
    case Qt::Key_Home:
      ResetZoom();
      break;
    default:
      // Other keys return before the accept below, so the base class decides whether they go on to
      // the parent widget.
      QChartView::keyPressEvent(event);
      return;
  }
  event->accept();
}

}  // namespace tempovik
