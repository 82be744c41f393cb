// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "core/archive/overlay_lines.h"

namespace tempovik {

class ZoomableChartView;

// The window of an overlay chart: the loggers or read-outs chosen, one line each on one
// chart (OverlayChart), how many records were left out, and the chart saved as PNG or PDF
// as the chart window saves its charts. "Nothing to chart" when no record has both a time
// and a temperature.
class OverlayWindow : public QWidget {
  Q_OBJECT

 public:
  OverlayWindow(OverlaySet set, QWidget* parent = nullptr);

  const OverlaySet& Lines() const { return set_; }

  // Saves the chart as it is shown; returns why that failed, or nothing.
  std::optional<QString> SavePng(const QString& path);
  std::optional<QString> SavePdf(const QString& path);

 private:
  void SaveAsClick(const QString& suffix);

  OverlaySet set_;  // the chart draws from it
  QWidget* chart_area_ = nullptr;
  ZoomableChartView* view_ = nullptr;
};

}  // namespace tempovik
