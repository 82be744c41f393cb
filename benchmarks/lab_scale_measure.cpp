// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a lab-size archive (lab_archive's, or the same on a PostgreSQL server),
// offscreen, each side beside an honest baseline doing the same work, alternating in one run:
//   - Archive → "Loggers..." from the menu item to the first paint of its table, beside the
//     same window whose records held are counted record by record, as they were before;
//   - a logger's history from "Chart" to the first paint of its chart, and one zoom step (to
//     the middle half) to the next paint, beside one plain QLineSeries holding every reading
//     of the same history, read from the archive the same way, in a bare QChartView, zoomed
//     the same way.
// Prints the median and the slowest of each, and checks that both sides drew the logger:
// the chart titled with it, and as many readings in the plain series as the chart holds.
//   build/benchmarks/lab_scale_measure [--rounds N] [--schema-only] FILE
//   build/benchmarks/lab_scale_measure [--rounds N] [--schema-only] --postgres HOST PORT DATABASE
//   USER
// The archive is opened for writing, so an older one is upgraded first, and a new one gets its
// tables; --schema-only stops there.
#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineSeries>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QValueAxis>
#include <QXYSeries>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/first_paint.h"
#include "qt/sql_archive.h"
#include "qt/sql_history_readings.h"
#include "qt/sql_logger_registry.h"
#include "qt/widgets/chart_window.h"
#include "qt/widgets/loggers_dialog.h"
#include "qt/widgets/unit_chart.h"
#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

// Runs `act`, then waits for the next paint of `widget`; milliseconds from the start of `act`.
template <typename Act>
double UntilPainted(QWidget& widget, Act act) {
  QEventLoop loop;
  FirstPaint painted(loop);
  widget.installEventFilter(&painted);
  QElapsedTimer clock;
  clock.start();
  act();
  loop.exec();
  widget.removeEventFilter(&painted);
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The listing as it was: every logger's records counted one by one.
class CountingRegistry : public LoggerRegistry {
 public:
  CountingRegistry(SqlArchive& archive, LoggerRegistry& listing)
      : archive_(archive), listing_(listing) {}
  Result<std::vector<LoggerFacts>> ListLoggers() override {
    auto listed = listing_.ListLoggers();
    if (!listed.ok()) return listed;
    QSqlQuery count(archive_.SharedConnection().value());
    count.prepare(
        QStringLiteral("SELECT COUNT(*) FROM records r JOIN loggers l "
                       "ON l.id = r.logger_id WHERE l.serial_number = ?"));
    for (LoggerFacts& logger : listed.value()) {
      count.bindValue(0, QString::fromLatin1(logger.serial_number.c_str()));
      if (count.exec() && count.next()) logger.records_held = count.value(0).toLongLong();
      count.finish();
    }
    return listed;
  }
  Result<Done> DescribeLogger(std::string_view serial_number,
                              const LoggerDescription& description) override {
    return listing_.DescribeLogger(serial_number, description);
  }
  Result<Done> AddCalibration(std::string_view serial_number,
                              const NewCalibration& calibration) override {
    return listing_.AddCalibration(serial_number, calibration);
  }
  Result<std::optional<std::string>> CertificateFileOf(std::string_view serial_number) override {
    return listing_.CertificateFileOf(serial_number);
  }

 private:
  SqlArchive& archive_;
  LoggerRegistry& listing_;
};

// The archive read as before for a zoom: every reading of the range sent, and decimated in
// the program.
class EveryReading : public HistoryReadings {
 public:
  explicit EveryReading(HistoryReadings& readings) : readings_(readings) {}
  Result<Done> VisitReadings(std::string_view serial_number, std::string_view unit,
                             std::int64_t from_seconds, std::int64_t to_seconds,
                             const std::function<void(const Sample&)>& visit) override {
    return readings_.VisitReadings(serial_number, unit, from_seconds, to_seconds, visit);
  }
  Result<WholeHistoryFacts> VisitWholeHistory(std::string_view serial_number,
                                              const UnitReadingVisitor& visit) override {
    return readings_.VisitWholeHistory(serial_number, visit);
  }

 private:
  HistoryReadings& readings_;
};

// The points the chart's first series draws.
qsizetype PointsDrawn(QChartView& view) {
  auto* line = qobject_cast<QXYSeries*>(view.chart()->series().front());
  return line == nullptr ? -1 : line->count();
}

struct Times {
  std::vector<double> ms;
  void Report(const char* name) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-52s median %8.1f ms, slowest %8.1f ms (%zu)\n", name, ms[ms.size() / 2],
                ms.back(), ms.size());
  }
};

struct Bench {
  explicit Bench(SqlArchive& opened) : archive(opened) {}

  testing::WindowBench window;
  SqlArchive& archive;
  SqlLoggerRegistry registry{archive};
  CountingRegistry counting{archive, registry};
  SqlHistoryReadings readings{archive};
  EveryReading every_reading{readings};

  LoggersDialog& OpenLoggers(LoggerRegistry& listing, double& ms) {
    window.program.archive_browser().UseArchive(&archive, "");
    window.program.archive_browser().UseLoggerRegistry(&listing, {}, [] {
      return ComputerTime{.local = {2026, 12, 14, 9, 0, 0}, .utc_ms = 0};
    });
    window.program.archive_browser().UseHistoryReadings(&readings);
    QElapsedTimer clock;
    clock.start();
    window.Find<QAction>("Loggers1")->trigger();
    LoggersDialog* dialog = window.program.archive_browser().Loggers();
    QEventLoop loop;
    FirstPaint painted(loop);
    dialog->Table().viewport()->installEventFilter(&painted);
    loop.exec();
    ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    dialog->Table().viewport()->removeEventFilter(&painted);
    return *dialog;
  }
  void Close(QWidget& widget) {
    widget.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace
}  // namespace tempovik

int main(int argc, char** argv) {
  using namespace tempovik;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  int rounds = 5;
  bool schema_only = false;
  ArchiveSettings settings;
  for (int at = 1; at < argc; ++at) {
    const std::string argument = argv[at];
    if (argument == "--rounds" && at + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++at]));
    } else if (argument == "--schema-only") {
      schema_only = true;
    } else if (argument == "--postgres" && at + 4 < argc) {
      settings.driver = ArchiveDriver::Postgres;
      settings.host = argv[++at];
      settings.port = std::atoi(argv[++at]);
      settings.database = argv[++at];
      settings.user = argv[++at];
    } else {
      settings.file = argument;
    }
  }
  auto opened = SqlArchive::Open(settings);
  if (!opened.ok()) {
    std::fprintf(stderr, "lab_scale_measure: %s\n", opened.error().c_str());
    return 1;
  }
  if (schema_only) return 0;
  Bench bench(*opened.value());

  Times loggers_new;
  Times loggers_counted;
  Times chart_new;
  Times chart_plain;
  Times zoom_new;
  Times zoom_plain;
  Times zoom_every_reading;
  std::string serial;
  for (int round = 0; round < rounds; ++round) {
    double ms = 0;
    bench.Close(bench.OpenLoggers(bench.counting, ms));
    loggers_counted.ms.push_back(ms);
    LoggersDialog& dialog = bench.OpenLoggers(bench.registry, ms);
    loggers_new.ms.push_back(ms);
    if (dialog.Table().model()->rowCount() == 0) {
      std::fprintf(stderr, "lab_scale_measure: the archive has no logger\n");
      return 1;
    }
    dialog.Table().selectRow(0);
    serial = dialog.Table().model()->index(0, 0).data().toString().toStdString();

    // Our chart: the history read, charted, first painted; then one zoom step.
    QElapsedTimer clock;
    clock.start();
    dialog.ChartClick();
    auto* window = bench.window.window.findChild<ChartWindow*>();
    auto* view = window->findChild<ZoomableChartView*>();
    QEventLoop loop;
    FirstPaint painted(loop);
    view->viewport()->installEventFilter(&painted);
    loop.exec();
    chart_new.ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    view->viewport()->removeEventFilter(&painted);
    auto* time_axis = view->chart()->findChild<QCategoryAxis*>(QStringLiteral("time axis"));
    const qreal quarter = (time_axis->max() - time_axis->min()) / 4;
    const qreal low = time_axis->min() + quarter;
    const qreal high = time_axis->max() - quarter;
    const qreal whole_min = time_axis->min();
    const qreal whole_max = time_axis->max();
    // The same zoom with every reading of the range sent and decimated in the program, first
    // or second in turn; the whole shown again between the two.
    const auto zoom_reading = [&](HistoryReadings& readings, Times& times) {
      window->FetchHistoryFrom(readings, serial);
      UntilPainted(*view->viewport(), [&] { time_axis->setRange(whole_min, whole_max); });
      times.ms.push_back(UntilPainted(*view->viewport(), [&] { time_axis->setRange(low, high); }));
      return PointsDrawn(*view);
    };
    qsizetype drawn_picked = 0;
    qsizetype drawn_every = 0;
    if (round % 2 == 0) {
      drawn_picked = zoom_reading(bench.readings, zoom_new);
      drawn_every = zoom_reading(bench.every_reading, zoom_every_reading);
    } else {
      drawn_every = zoom_reading(bench.every_reading, zoom_every_reading);
      drawn_picked = zoom_reading(bench.readings, zoom_new);
    }
    if (drawn_picked != drawn_every || drawn_picked <= 0) {
      std::fprintf(stderr,
                   "lab_scale_measure: the zoom drew %lld points, %lld from every reading\n",
                   static_cast<long long>(drawn_picked), static_cast<long long>(drawn_every));
      return 1;
    }

    std::size_t charted = 0;
    for (const UnitSeries& series : window->Series().series) charted += series.samples.size();
    const bool drew_logger = window->windowTitle().contains(QString::fromStdString(serial)) &&
                             charted > 0 && !view->chart()->series().isEmpty();
    bench.Close(*window);
    bench.Close(dialog);
    if (!drew_logger) {
      std::fprintf(stderr, "lab_scale_measure: the chart did not draw logger %s\n", serial.c_str());
      return 1;
    }

    // The plain chart: the same history read the same way, every reading in one series.
    QChartView* plain_view = nullptr;
    clock.restart();
    {
      QList<QPointF> points;
      const auto read =
          bench.readings.VisitWholeHistory(serial, [&](std::string_view, const Sample& sample) {
            points.append({static_cast<qreal>(sample.seconds) * 1000.0, sample.value});
          });
      if (!read.ok()) {
        std::fprintf(stderr, "lab_scale_measure: %s\n", read.error().c_str());
        return 1;
      }
      if (static_cast<std::size_t>(points.size()) != charted) {
        std::fprintf(stderr, "lab_scale_measure: %lld readings plain, %zu charted\n",
                     static_cast<long long>(points.size()), charted);
        return 1;
      }
      auto* line = new QLineSeries;
      line->replace(points);
      auto* chart = new QChart;
      chart->addSeries(line);
      chart->createDefaultAxes();
      plain_view = new QChartView(chart);
      plain_view->resize(1100, 650);
    }
    {
      QEventLoop plain_loop;
      FirstPaint plain_painted(plain_loop);
      plain_view->viewport()->installEventFilter(&plain_painted);
      plain_view->show();
      plain_loop.exec();
      chart_plain.ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
      plain_view->viewport()->removeEventFilter(&plain_painted);
    }
    auto* plain_axis = qobject_cast<QValueAxis*>(plain_view->chart()->axes(Qt::Horizontal).front());
    const qreal plain_quarter = (plain_axis->max() - plain_axis->min()) / 4;
    const qreal plain_low = plain_axis->min() + plain_quarter;
    const qreal plain_high = plain_axis->max() - plain_quarter;
    zoom_plain.ms.push_back(UntilPainted(*plain_view->viewport(),
                                         [&] { plain_axis->setRange(plain_low, plain_high); }));
    delete plain_view;
  }
  std::printf("logger %s\n", serial.c_str());
  loggers_new.Report("Loggers window, first paint:");
  loggers_counted.Report("Loggers window, records counted one by one:");
  chart_new.Report("history chart, Chart to first paint:");
  chart_plain.Report("plain QLineSeries of every reading, first paint:");
  zoom_new.Report("history chart, zoom step (range read again):");
  zoom_every_reading.Report("history chart, zoom step, every reading sent:");
  zoom_plain.Report("plain QLineSeries, zoom step:");
  return 0;
}
