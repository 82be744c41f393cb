// SPDX-License-Identifier: GPL-3.0-or-later
// One chart of 100,000 records, from the command to its first paint: our chart window (a
// line per gap-free run, time marks, statistics, limits) or, as the yardstick, the same
// readings as one plain QLineSeries on a date-time axis in a bare QChartView. Prints the
// time to the first paint, the processor time, and the resident memory the chart added.
// Run by benchmarks/chart.sh, which alternates the two.
//   build/benchmarks/chart_measure ours|plain [records]
#include <sys/resource.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QEventLoop>
#include <QLineSeries>
#include <QValueAxis>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "benchmarks/first_paint.h"
#include "benchmarks/generated_records.h"
#include "qt/widgets/chart_window.h"
#include "tests/support/recording_fakes.h"

namespace {

// The resident set size in MB, from /proc.
double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The yardstick: what anyone would write first, with none of our decorations.
std::unique_ptr<QWidget> PlainChart(const std::vector<tempovik::ArchivedRecord>& records) {
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(records.size()));
  for (const tempovik::ArchivedRecord& record : records) {
    points.append({static_cast<qreal>(tempovik::SecondsSinceEpoch(*record.timestamp)) * 1000.0,
                   *record.temperature});
  }
  auto* line = new QLineSeries;
  line->replace(points);
  auto* chart = new QChart;
  chart->addSeries(line);
  auto* time_axis = new QDateTimeAxis;
  auto* value_axis = new QValueAxis;
  chart->addAxis(time_axis, Qt::AlignBottom);
  chart->addAxis(value_axis, Qt::AlignLeft);
  line->attachAxis(time_axis);
  line->attachAxis(value_axis);
  auto view = std::make_unique<QChartView>(chart);
  view->resize(1100, 650);
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const bool ours = argc > 1 && std::strcmp(argv[1], "ours") == 0;
  const std::int64_t count = argc > 2 ? std::atoll(argv[2]) : 100'000;
  const tempovik::RecordSet shown_records{
      "Logger 417", tempovik::benchmarks::GeneratedRecords(count), std::nullopt};
  const std::vector<tempovik::ArchivedRecord>& records = shown_records.records;
  tempovik::testing::MemorySettingsFile settings;
  settings.values["Limits/417"] = "2;8;C";
  QWidget warm_up;  // the platform and fonts are loaded before the clock starts
  warm_up.show();
  QCoreApplication::processEvents();

  const double resident_before = ResidentMb();
  const double cpu_before = ProcessCpuMs();
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<QWidget> shown;
  if (ours) {
    shown = std::make_unique<tempovik::ChartWindow>(shown_records, settings);
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
  } else {
    shown = PlainChart(records);
  }
  QEventLoop painted;
  tempovik::FirstPaint first_paint(painted);
  for (QChartView* view : shown->findChildren<QChartView*>()) {
    view->viewport()->installEventFilter(&first_paint);
  }
  if (auto* view = qobject_cast<QChartView*>(shown.get())) {
    view->viewport()->installEventFilter(&first_paint);
  }
  shown->show();
  painted.exec();
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s %.1f %.1f %.1f %.1f\n", ours ? "ours" : "plain", elapsed,
              ProcessCpuMs() - cpu_before, ResidentMb() - resident_before,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
