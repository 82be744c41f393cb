// SPDX-License-Identifier: GPL-3.0-or-later
// A calibration's offset in the chart and the report: the corrected values beside the
// stored ones, named as corrected, and the report naming the certificate.
#include <gtest/gtest.h>

#include <QGraphicsLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "core/records/decimation.h"
#include "qt/widgets/chart_window.h"
#include "qt/widgets/report_painter.h"
#include "qt/widgets/unit_chart.h"
#include "tests/core/records/archived_records.h"
#include "tests/support/pdf_text.h"
#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

// Checks that a calibration's offset yields values beside the stored readings, in the chart window
// and in the painted report, and that thinning a long line for drawing does not lose its extreme.
// CalibratedSet supplies three readings with a certificate and an offset; one test looks for the
// two lines and their captions in the window, another paints the set to a PDF and searches its
// text. The last test works on a UnitChart directly and changes its time axis to make it draw
// again.
RecordSet CalibratedSet() {
  RecordSet set;
  set.title = "Logger 417, every archived record";
  set.records = {testing::Reading("2004-03-21T14:05", 4.0),
                 testing::Reading("2004-03-21T14:15", 4.5),
                 testing::Reading("2004-03-21T14:25", 5.0)};
  Calibration calibration;
  calibration.certificate_number = "CAL-7";
  calibration.calibrated = {2026, 1, 10};
  calibration.due = {2027, 1, 10};
  // Added to the stored reading: 4.0 becomes 3.7 and 5.0 becomes 4.7.
  calibration.offset = -0.3;
  set.calibration = calibration;
  return set;
}

// The temperatures alone, in drawing order, without their times.
std::vector<double> Values(const QLineSeries& line) {
  std::vector<double> values;
  for (const QPointF& point : line.points()) values.push_back(point.y());
  return values;
}

TEST(CorrectedValuesTest, TheChartDrawsTheCorrectedLineBesideTheStoredOne) {
  testing::MemorySettingsFile settings;
  ChartWindow window(CalibratedSet(), settings);
  EXPECT_EQ(window.Offset(), -0.3);
  auto* chart = window.findChild<QChartView*>()->chart();
  ASSERT_NE(chart, nullptr);
  // Both start as null, so a chart that lacks either line stops the test at the assertions below.
  const QLineSeries* stored = nullptr;
  const QLineSeries* corrected = nullptr;
  for (QAbstractSeries* series : chart->series()) {
    if (series->name() == QStringLiteral("Run 1")) stored = qobject_cast<QLineSeries*>(series);
    if (series->name() == QStringLiteral("Corrected run 1")) {
      corrected = qobject_cast<QLineSeries*>(series);
    }
  }
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(corrected, nullptr);
  // Compared exactly, because the stored readings must come through without any arithmetic.
  EXPECT_EQ(Values(*stored), (std::vector<double>{4.0, 4.5, 5.0}));
  const std::vector<double> shifted = Values(*corrected);
  ASSERT_EQ(shifted.size(), 3U);
  // 4.0 - 0.3 has no exact binary form, so this comparison allows for rounding.
  EXPECT_DOUBLE_EQ(shifted[0], 3.7);
  EXPECT_DOUBLE_EQ(shifted[2], 4.7);
  EXPECT_NE(window.findChild<QGroupBox*>(QStringLiteral("statistics °C")), nullptr);
  EXPECT_NE(window.findChild<QGroupBox*>(QStringLiteral("statistics °C corrected")), nullptr);
  const auto* said = window.findChild<QLabel*>(QStringLiteral("correction"));
  ASSERT_NE(said, nullptr);
  EXPECT_TRUE(said->text().contains(QStringLiteral("CAL-7")));
}

TEST(CorrectedValuesTest, TheReportStatesTheOffsetAndTheCertificate) {
  const QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("report.pdf"));
  {
    // The inner block ends the writer's life before the file is read, because the PDF is completed
    // when the writer is destroyed.
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    ASSERT_EQ(PaintReport(pdf, CalibratedSet(), {}), std::nullopt);
  }
  // pdftotext gives the font's ligatures as they are drawn.
  const QString first = testing::PdfPages(path)
                            .front()
                            .replace(QStringLiteral("\uFB01"), QStringLiteral("fi"))
                            .replace(QStringLiteral("\uFB00"), QStringLiteral("ff"))
                            .simplified();
  EXPECT_TRUE(first.contains(
      QStringLiteral("Calibration certificate CAL-7, calibrated 2026-01-10, due 2027-01-10")))
      << first.toStdString();
  // The offset is written with two decimals and its sign, and the rule for applying it stands
  // beside it.
  EXPECT_TRUE(first.contains(QStringLiteral("Offset -0.30 (corrected = stored reading + offset)")))
      << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("Statistics, °C corrected"))) << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("Stored readings unchanged; corrected values apart")))
      << first.toStdString();
}

// Five years of readings at ten minutes with one spike: the chart's line holds a few points
// per pixel column, and the spike, at every zoom.
TEST(DecimatedChartTest, ASingleSpikeIsOnTheChartAtEveryZoomLevel) {
  UnitSeries series;
  series.unit = "C";
  series.interval_seconds = 600;
  // 263,000 readings at ten minutes are about 1,826 days.
  constexpr std::int64_t kReadings = 263'000;
  constexpr std::int64_t kSpike = 131'313;
  for (std::int64_t i = 0; i < kReadings; ++i) {
    // A single reading of 30 among 5s: taking every n-th sample, or an average, would lose it.
    series.samples.push_back({.seconds = i * 600, .value = i == kSpike ? 30.0 : 5.0});
  }
  UnitChart chart(series, {});
  // The chart is never shown, so its size is set and its layout activated by hand; the thinning
  // needs a plot area with a width.
  chart.setGeometry(0, 0, 1000, 400);
  chart.layout()->activate();
  auto* time_axis = chart.axes(Qt::Horizontal).front();
  const auto* line = qobject_cast<QLineSeries*>(chart.series().front());
  ASSERT_NE(line, nullptr);
  const qreal spike_ms = static_cast<qreal>(kSpike) * 600'000.0;
  // Starts with the length of the whole recording and divides by three while more than an hour is
  // left, which makes ten zoom levels.
  for (qreal half = static_cast<qreal>(kReadings) * 600'000.0; half > 3'600'000.0; half /= 3) {
    SCOPED_TRACE(half);
    // The range is 1.25 times half and the spike lies a quarter of half from its left edge, so at
    // one fifth of the width and not in the middle.
    time_axis->setRange(spike_ms - half / 4, spike_ms + half);
    // Read again after each change of range, since the line's points are replaced to suit it.
    const QList<QPointF> points = line->points();
    // The chart is 1000 pixels wide, so the number of points is bounded by the width and not by
    // the number of readings.
    EXPECT_LE(points.size(), kSamplesPerColumnDrawnWhole * 1000 + 2);
    EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                            [](const QPointF& point) { return point.y() == 30.0; }));
  }
}

}  // namespace
}  // namespace tempovik
