// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window of 100,000 records with 500 excursions shaded, from the command to its
// first paint, against the same window on the same records without a limit profile (no
// thresholds, no shading, no excursion table). Prints the time to the first paint, the
// processor time, and what was drawn: the excursions listed and the chart's series, so that
// the comparison shows both did their work. Run by benchmarks/excursion_chart.sh, which
// alternates the two.
//   build/benchmarks/excursion_chart_measure shaded|unshaded [records]
#include <QApplication>
#include <QChartView>
#include <QEventLoop>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "benchmarks/first_paint.h"
#include "benchmarks/generated_records.h"
#include "qt/widgets/chart_window.h"
#include "tests/support/recording_fakes.h"

namespace {

constexpr std::int64_t kRecordsPerExcursion = 200;
constexpr std::int64_t kRecordsBeyond = 4;

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The generated records kept between 3.5 and 6.5 °C, but for four readings at 9 °C in every
// 200: one excursion above 8 °C in each, 500 in 100,000 records.
std::vector<tempovik::ArchivedRecord> RecordsWithExcursions(std::int64_t count) {
  std::vector<tempovik::ArchivedRecord> records = tempovik::benchmarks::GeneratedRecords(count);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto index = static_cast<std::int64_t>(i);
    const bool beyond = index % kRecordsPerExcursion >= kRecordsPerExcursion / 2 &&
                        index % kRecordsPerExcursion < kRecordsPerExcursion / 2 + kRecordsBeyond;
    const double value =
        beyond ? 9.0
               : std::round((5.0 + 1.5 * std::sin(static_cast<double>(i) / 50.0)) * 10.0) / 10.0;
    records[i].temperature = value;
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const bool shaded = argc > 1 && std::strcmp(argv[1], "shaded") == 0;
  const std::int64_t count = argc > 2 ? std::atoll(argv[2]) : 100'000;
  const tempovik::RecordSet shown_records{"Logger 417", RecordsWithExcursions(count), std::nullopt};
  tempovik::testing::MemorySettingsFile settings;
  if (shaded) settings.values["Profiles/417"] = "Refrigerated 2-8 C";
  QWidget warm_up;  // the platform and fonts are loaded before the clock starts
  warm_up.show();
  QCoreApplication::processEvents();

  const double cpu_before = ProcessCpuMs();
  const auto start = std::chrono::steady_clock::now();
  auto window = std::make_unique<tempovik::ChartWindow>(shown_records, settings);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  QEventLoop painted;
  tempovik::FirstPaint first_paint(painted);
  const QList<QChartView*> views = window->findChildren<QChartView*>();
  for (QChartView* view : views) view->viewport()->installEventFilter(&first_paint);
  window->show();
  painted.exec();
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu = ProcessCpuMs() - cpu_before;
  const auto* table = window->findChild<QTableWidget*>(QStringLiteral("excursions"));
  const qsizetype series = views.isEmpty() ? 0 : views.front()->chart()->series().size();
  std::printf("%s %.1f %.1f %d %lld\n", shaded ? "shaded" : "unshaded", elapsed, cpu,
              table != nullptr ? table->rowCount() : -1, static_cast<long long>(series));
  return 0;
}
