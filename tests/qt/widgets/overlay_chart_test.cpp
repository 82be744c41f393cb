// SPDX-License-Identifier: GPL-3.0-or-later
// The overlay chart, offscreen: each line holds only what its pixel columns show, and a
// single spike stays on the chart as it zooms.
#include "qt/widgets/overlay_chart.h"

#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChartView>
#include <QCoreApplication>
#include <QLineSeries>
#include <algorithm>

namespace tempovik {
namespace {

// `count` readings a minute apart at 5 °C, with one at 30 °C at `spike`.
OverlayLine Steady(const std::string& name, int count, int spike) {
  OverlayLine line{.name = name, .series = {.unit = "C", .samples = {}, .interval_seconds = 60}};
  for (int i = 0; i < count; ++i) {
    line.series.samples.push_back(
        {.seconds = 1'000'000'000 + 60LL * i, .value = i == spike ? 30.0 : 5.0});
  }
  return line;
}

TEST(OverlayChartTest, EachLineIsDrawnPerPixelColumnKeepingItsSpikeAtEveryZoom) {
  constexpr int kReadings = 200'000;
  OverlaySet set;
  set.lines = {Steady("Fridge 2", kReadings, 123'457), Steady("Fridge 3", kReadings, 7)};
  auto* chart = new OverlayChart(set);
  QChartView view(chart);
  view.resize(800, 500);
  view.show();
  QCoreApplication::processEvents();

  const auto check = [&](const char* shown) {
    SCOPED_TRACE(shown);
    const QList<QAbstractSeries*> drawn = chart->series();
    ASSERT_EQ(drawn.size(), 2);
    const auto* line = qobject_cast<QLineSeries*>(drawn.front());
    ASSERT_NE(line, nullptr);
    const QList<QPointF> points = line->points();
    EXPECT_LT(points.size(), 8 * 800);
    EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                            [](const QPointF& point) { return point.y() == 30.0; }));
  };
  check("whole");
  // Zoomed to a tenth around the spike, then panned a little: drawn again for the new range.
  const qreal spike_ms = (1'000'000'000.0 + 60.0 * 123'457) * 1000.0;
  auto* time_axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).front());
  ASSERT_NE(time_axis, nullptr);
  time_axis->setRange(spike_ms - 600'000'000.0, spike_ms + 600'000'000.0);
  check("zoomed");
  const auto* line = qobject_cast<QLineSeries*>(chart->series().front());
  EXPECT_GE(line->points().front().x(), spike_ms - 700'000'000.0);
  time_axis->setRange(spike_ms - 100'000'000.0, spike_ms + 1'100'000'000.0);
  check("panned");
}

}  // namespace
}  // namespace tempovik
