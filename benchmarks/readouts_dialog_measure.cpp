// SPDX-License-Identifier: GPL-3.0-or-later
// Archive → "Read-outs..." from the menu item to the first paint of its table, on an
// archive of 10,000 read-outs beside an empty one, alternating in one run (offscreen).
// Prints the median and the slowest of each. TMPDIR=/dev/shm makes the archive much sooner.
//   build/benchmarks/readouts_dialog_measure [rounds] [read-outs]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/first_paint.h"
#include "core/archive/readout_archiver.h"
#include "qt/sql_archive.h"
#include "qt/widgets/readouts_dialog.h"
#include "tests/support/archive_fakes.h"
#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

constexpr int kLoggers = 40;

// An archive file of `readouts` read-outs of three records each, made through the archiver.
std::unique_ptr<SqlArchive> ArchiveOfReadouts(const QString& file, int readouts) {
  ArchiveSettings settings;
  settings.file = file.toStdString();
  auto archive = SqlArchive::Open(settings);
  if (!archive.ok()) {
    std::fprintf(stderr, "%s\n", archive.error().c_str());
    std::exit(1);
  }
  testing::Log log;
  testing::RecordingNotices notices(log);
  std::int64_t now_ms = 0;
  ReadoutArchiver archiver(archive.value().get(), notices, [&] { return now_ms; });
  for (int i = 0; i < readouts; ++i) {
    now_ms += 60'000;
    archiver.OnEvent(ReadoutStarted{
        {ReadoutTrigger::ReadStart, {{2026, 5, 4, 10, 0, 0}, now_ms}, "/dev/ttyUSB0"}});
    archiver.OnEvent(
        SerialNumberRead{.serial_number = "L" + std::to_string(i % kLoggers), .of_readout = true});
    for (const RecordRead& record : testing::GeneratedRecords(
             3, FromSecondsSinceEpoch(SecondsSinceEpoch({2020, 1, 1, 0, 0, 0}) +
                                      std::int64_t{i} * 3600))) {
      archiver.OnEvent(RecordFinal{record});
    }
    archiver.OnEvent(ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 3});
  }
  return std::move(archive).value();
}

// One opening of the dialog on `archive`, closed again afterwards; milliseconds.
double OpenToFirstPaint(testing::WindowBench& bench, SqlArchive& archive) {
  bench.program.archive_browser().UseArchive(&archive, "");
  QElapsedTimer clock;
  clock.start();
  bench.Find<QAction>("Readouts1")->trigger();
  ReadoutsDialog* dialog = bench.program.archive_browser().Dialog();
  QEventLoop loop;
  FirstPaint first_paint(loop);
  dialog->findChild<QTableView*>(QStringLiteral("ReadoutTable"))
      ->viewport()
      ->installEventFilter(&first_paint);
  loop.exec();
  const double elapsed_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  dialog->close();  // deletes it, so that the next opening builds it afresh
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return elapsed_ms;
}

void Report(const char* name, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-22s median %7.2f ms, slowest %7.2f ms over %zu openings\n", name,
              times[times.size() / 2], times.back(), times.size());
}

}  // namespace
}  // namespace tempovik

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int readouts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10'000;
  const QTemporaryDir directory;
  auto empty = tempovik::ArchiveOfReadouts(directory.filePath("empty.sqlite"), 0);
  auto full = tempovik::ArchiveOfReadouts(directory.filePath("full.sqlite"), readouts);

  tempovik::testing::WindowBench bench;
  std::vector<double> empty_ms;
  std::vector<double> full_ms;
  tempovik::OpenToFirstPaint(bench, *empty);  // warms up the widgets' first use
  for (int round = 0; round < rounds; ++round) {
    empty_ms.push_back(tempovik::OpenToFirstPaint(bench, *empty));
    full_ms.push_back(tempovik::OpenToFirstPaint(bench, *full));
  }
  tempovik::Report("empty archive:", empty_ms);
  tempovik::Report((std::to_string(readouts) + " read-outs:").c_str(), full_ms);
  return 0;
}
