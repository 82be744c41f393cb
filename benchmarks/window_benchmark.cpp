// SPDX-License-Identifier: GPL-3.0-or-later
// The notepad under a long read-out of 100,000 record lines: the processor time of the
// first and of the last 10,000 lines appended, and their ratio; counting and reading the
// display rows of all of them, as printing does; and saving them. Single runs are noisy
// on a shared machine: run with --benchmark_repetitions=5 and read the medians. The README
// gives the latest figures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <ctime>
#include <memory>

#include "qt/notepad_file.h"
#include "qt/widgets/notepad.h"

namespace {

constexpr int kSlice = 10000;

QString RecordLine(int i) {
  return QStringLiteral("%1:%2\t21/03/2004\t%3.%4")
      .arg(10 + i % 14)
      .arg(10 + i % 50)
      .arg(15 + i % 20)
      .arg(i % 10);
}

// A notepad of the window's size, shown, holding `lines` record lines.
std::unique_ptr<tempovik::Notepad> NotepadWith(int lines) {
  auto notepad = std::make_unique<tempovik::Notepad>(nullptr);
  notepad->resize(444, 322);
  notepad->show();
  for (int i = 0; i < lines; ++i) notepad->AppendLine(RecordLine(i));
  QCoreApplication::processEvents();
  return notepad;
}

double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// CPU time of the first and the last 10,000 lines, and how much slower the last were.
void ReportFirstAndLastSlice(benchmark::State& state, double first_ms, double last_ms) {
  state.counters["first_10k_ms"] = first_ms;
  state.counters["last_10k_ms"] = last_ms;
  state.counters["last_over_first"] = last_ms / first_ms;
}

// One read-out of 100,000 lines into one notepad, timed in slices of 10,000: the counters
// give the first and the last slice's processor time and their ratio.
void BM_AppendHundredThousandLines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto notepad = NotepadWith(0);
    state.ResumeTiming();
    double first_slice = 0;
    double last_slice = 0;
    for (int slice = 0; slice < 10; ++slice) {
      const double start = ThreadCpuMilliseconds();
      for (int i = slice * kSlice; i < (slice + 1) * kSlice; ++i) {
        notepad->AppendLine(RecordLine(i));
      }
      QCoreApplication::processEvents();  // the window repaints between polls
      const double spent = ThreadCpuMilliseconds() - start;
      if (slice == 0) first_slice = spent;
      last_slice = spent;
    }
    ReportFirstAndLastSlice(state, first_slice, last_slice);
    state.PauseTiming();
    notepad.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AppendHundredThousandLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first and the last 10,000 lines of a 100,000-line read-out, timed in alternating
// runs of 100 lines into two notepads (one empty, one holding 90,000 lines), so that the
// load of a shared machine falls on both alike.
void BM_AppendFirstAndLastTenThousandAlternating(benchmark::State& state) {
  constexpr int kRun = 100;
  for (auto _ : state) {
    state.PauseTiming();
    auto first = NotepadWith(0);
    auto last = NotepadWith(9 * kSlice);
    state.ResumeTiming();
    double first_slice = 0;
    double last_slice = 0;
    for (int run = 0; run < kSlice / kRun; ++run) {
      double start = ThreadCpuMilliseconds();
      for (int i = run * kRun; i < (run + 1) * kRun; ++i) first->AppendLine(RecordLine(i));
      first_slice += ThreadCpuMilliseconds() - start;
      start = ThreadCpuMilliseconds();
      for (int i = 9 * kSlice + run * kRun; i < 9 * kSlice + (run + 1) * kRun; ++i) {
        last->AppendLine(RecordLine(i));
      }
      last_slice += ThreadCpuMilliseconds() - start;
      QCoreApplication::processEvents();
    }
    ReportFirstAndLastSlice(state, first_slice, last_slice);
    state.PauseTiming();
    first.reset();
    last.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AppendFirstAndLastTenThousandAlternating)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same, with the window's events handled after every line of the first and the last
// slice, as between two polls of the serial link; the lines between them come in batches.
void BM_AppendHundredThousandLinesOnePerPoll(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto notepad = NotepadWith(0);
    state.ResumeTiming();
    double first_slice = 0;
    double last_slice = 0;
    for (int slice = 0; slice < 10; ++slice) {
      const double start = ThreadCpuMilliseconds();
      const bool timed = slice == 0 || slice == 9;
      for (int i = slice * kSlice; i < (slice + 1) * kSlice; ++i) {
        notepad->AppendLine(RecordLine(i));
        if (timed || i % 100 == 0) QCoreApplication::processEvents();
      }
      const double spent = ThreadCpuMilliseconds() - start;
      if (slice == 0) first_slice = spent;
      last_slice = spent;
    }
    ReportFirstAndLastSlice(state, first_slice, last_slice);
    state.PauseTiming();
    notepad.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AppendHundredThousandLinesOnePerPoll)->Unit(benchmark::kMillisecond)->Iterations(1);

// Counting the display rows of 100,000 lines, then reading every row, as printing does.
void BM_CountAndReadEveryRowOfHundredThousandLines(benchmark::State& state) {
  auto notepad = NotepadWith(10 * kSlice);
  for (auto _ : state) {
    notepad->AppendLine(QStringLiteral("one more"));  // the counts start afresh at the end only
    const int rows = notepad->LineCount();
    for (int i = 0; i < rows; ++i) benchmark::DoNotOptimize(notepad->Line(i));
  }
}
BENCHMARK(BM_CountAndReadEveryRowOfHundredThousandLines)->Unit(benchmark::kMillisecond);

// The first count after a font change lays out every line once.
void BM_CountRowsAfterFontChange(benchmark::State& state) {
  auto notepad = NotepadWith(10 * kSlice);
  QFont font = notepad->font();
  for (auto _ : state) {
    font.setPointSize(font.pointSize() == 10 ? 11 : 10);
    notepad->setFont(font);
    benchmark::DoNotOptimize(notepad->LineCount());
  }
}
BENCHMARK(BM_CountRowsAfterFontChange)->Unit(benchmark::kMillisecond);

// The whole notepad (2.2 MB) written to a file through the atomic replace of a save;
// the wall time includes the file system's, the CPU time only ours.
void BM_SaveHundredThousandLines(benchmark::State& state) {
  auto notepad = NotepadWith(10 * kSlice);
  const QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("qz.txt"));
  for (auto _ : state) {
    if (tempovik::WriteNotepadFile(path, notepad->WholeText().toLatin1())) {
      state.SkipWithError("save failed");
    }
  }
}
BENCHMARK(BM_SaveHundredThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
