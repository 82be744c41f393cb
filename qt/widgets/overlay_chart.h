// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChart>
#include <span>
#include <string>
#include <vector>

#include "core/archive/overlay_lines.h"

class QCategoryAxis;
class QLineSeries;
class QValueAxis;

namespace tempovik {

// Several loggers or read-outs on one chart: a line each, in a colour of its own and named in
// the legend, over one time axis of the loggers' wall-clock time (as UnitChart's). Each unit
// has one value axis, titled with it, shared by all the lines in that unit: the first unit's
// on the left, the second's on the right, and so on alternately; readings of two units are
// never drawn against one scale.
//
// A line with gaps is drawn as one series per gap-free run, all in its colour and under its
// name, with one legend entry. Each run holds only what its pixel columns show
// (DecimatedForColumns), drawn again on every zoom and pan. `set` must outlive the chart.
class OverlayChart : public QChart {
 public:
  explicit OverlayChart(const OverlaySet& set);

  // The axes as first shown, and the time marks for them.
  void ResetZoom();

 private:
  void RenewTimeMarks();
  void RedrawRuns();

  struct UnitAxis {
    QValueAxis* axis = nullptr;
    qreal lowest = 0;
    qreal highest = 0;
  };
  struct DrawnRun {
    std::span<const Sample> samples;
    QLineSeries* line = nullptr;
  };
  std::vector<UnitAxis> value_axes_;
  std::vector<DrawnRun> runs_;
  QCategoryAxis* time_axis_ = nullptr;
  qreal first_ms_ = 0;
  qreal last_ms_ = 0;
  bool renewing_ = false;
};

}  // namespace tempovik
