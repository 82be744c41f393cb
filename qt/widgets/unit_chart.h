// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChart>
#include <QChartView>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/records/limit_verdicts.h"
#include "core/records/temperature_limits.h"
#include "core/records/temperature_series.h"

class QCategoryAxis;
class QLineSeries;
class QValueAxis;

namespace tempovik {

// What the chart shows of a limit profile checked against the records.
struct ChartVerdicts {
  const LimitProfile* profile = nullptr;  // none: no thresholds and no shading
  std::vector<ShadedSpan> warning_spans;
  std::vector<ShadedSpan> alarm_spans;
};

// The chart of one unit's readings: a line for each run without a gap, so that missing
// records show as a break rather than a line across; the band between the limits when any
// is set; the logger's wall-clock time along the bottom and the unit up the side.
//
// Times are the logger's own wall-clock seconds, plotted as milliseconds of a UTC-based
// moment. QDateTimeAxis would label them in the computer's time zone, shifting them by its
// offset and by an hour across a change to or from summer time; the time axis is a
// category axis whose marks TimeAxisTicks places and names, renewed on every zoom and pan.
//
// With a limit profile, each rule's threshold is a dotted line (red for an alarm, amber for a
// warning) and the time of each excursion is shaded behind the readings in its level's colour,
// at least a pixel column wide, those closer than a column shaded as one (ShadedForColumns).
//
// Each line holds only what its pixel columns show (DecimatedForColumns), drawn again on
// every zoom and pan, so that years of readings draw at once and no extreme is lost. The
// series must outlive the chart.
//
// With a calibration `offset`, the corrected readings are drawn too, in a line of their own
// named "Corrected run N", and the title says which line is which.
class UnitChart : public QChart {
 public:
  UnitChart(const UnitSeries& series, const TemperatureLimits& limits,
            const ChartVerdicts& verdicts = {}, std::optional<double> offset = std::nullopt);

  // The axes as first shown, and the time marks for them.
  void ResetZoom();

  // What to draw of the range shown, asked at every zoom and pan with the range (in the
  // logger's wall-clock seconds) and the plot's width in pixels; none, when it cannot say,
  // keeps the series given. Each run takes what falls within its own times. The whole, as
  // first shown, is drawn from the series given.
  using ReadingsFetch = std::function<std::optional<std::vector<Sample>>(
      std::int64_t from_seconds, std::int64_t to_seconds, int columns)>;
  void FetchReadingsWith(ReadingsFetch fetch);

 private:
  void RenewTimeMarks();
  // Fills each run's lines with what the time axis' range shows at the plot's width.
  void RedrawRuns();

  struct DrawnRun {
    std::span<const Sample> samples;
    QLineSeries* line = nullptr;
    QLineSeries* corrected = nullptr;  // none without an offset
  };
  std::vector<DrawnRun> runs_;
  std::optional<double> offset_;
  ReadingsFetch fetch_;
  // A level's excursions and the edges of its shaded area.
  struct ShadedLevel {
    std::vector<ShadedSpan> spans;
    QLineSeries* upper = nullptr;
    QLineSeries* lower = nullptr;
  };
  std::vector<ShadedLevel> shaded_;

  QCategoryAxis* time_axis_ = nullptr;
  QValueAxis* value_axis_ = nullptr;
  qreal first_ms_ = 0;
  qreal last_ms_ = 0;
  qreal lowest_ = 0;
  qreal highest_ = 0;
  bool renewing_ = false;
};

// What UnitChart and the overlay chart share. The time axis is a category axis whose marks
// are the logger's wall-clock moments (see UnitChart).
QCategoryAxis* NewTimeAxis();
// The plot's width in pixels, or a likely one before it is laid out.
qreal PlotWidth(const QChart& chart);
// Marks `axis` for the range it shows on a plot `plot_width` pixels wide.
void MarkTimeAxis(QCategoryAxis& axis, qreal plot_width);
// The points of `samples` that a plot `plot_width` pixels wide draws for the range `axis`
// shows: a few per pixel column at most, the extremes always kept (DecimatedForColumns).
QList<QPointF> ColumnPoints(std::span<const Sample> samples, const QCategoryAxis& axis,
                            qreal plot_width);

// A chart view that zooms on a dragged rectangle and on the wheel, pans with the middle
// button held or the arrow keys, zooms with + and -, and goes back to the whole with Home.
class ZoomableChartView : public QChartView {
 public:
  explicit ZoomableChartView(UnitChart* chart, QWidget* parent = nullptr);
  // Any chart, with what shows its whole again.
  ZoomableChartView(QChart* chart, std::function<void()> reset_zoom, QWidget* parent = nullptr);

  void ResetZoom();

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QChart* chart_;
  std::function<void()> reset_zoom_;
  QPointF pan_from_;
  bool panning_ = false;
};

}  // namespace tempovik
