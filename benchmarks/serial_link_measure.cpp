// Measures the serial link against tempovik-sim at the real line rate and the real
// 450 ms poll: how long a read-out takes, how soon the next command follows the tick that
// delivered a reply, and how much CPU an open, idle port costs. The read-out runs twice in
// one run: without an archive, then archiving every record into a new SQLite file, so that
// archiving's cost shows beside its baseline.
//
//   serial_link_measure SIM_PATH [RECORDS] [IDLE_SECONDS]

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/dialogue.h"
#include "core/port_choice.h"
#include "core/readout_archiver.h"
#include "qt/comm_port_driver.h"
#include "qt/sql_archive.h"
#include "tests/support/null_window.h"

namespace tempovik {
namespace {

// Just enough window for a read-out: it keeps the sets-and-stations label, which the
// read-out blanks to " " at its start and fills at its end, and counts lines.
class CountingWindow : public testing::NullWindow {
 public:
  void SetCaption(Label label, std::string_view text) override {
    if (label == Label::StationsLabel) stations = text;
  }
  void Memo1Clear() override { lines = 0; }
  void Memo1AppendLine(std::string_view) override { ++lines; }
  bool Memo1ReplaceLastLine(std::string_view, std::string_view) override { return true; }
  void ShowMessage(MessageKind, std::string_view text, std::string_view detail) override {
    std::fprintf(stderr, "%.*s %.*s\n", static_cast<int>(text.size()), text.data(),
                 static_cast<int>(detail.size()), detail.data());
  }

  std::string stations;
  int lines = 0;
};

// Times every send against the start of the tick that caused it.
class TimedLine : public SerialLine {
 public:
  TimedLine(SerialLine& line, QElapsedTimer& clock) : line_(line), clock_(clock) {}

  std::int32_t SendBytes(const char* data, std::int32_t count) override {
    const std::int32_t result = line_.SendBytes(data, count);
    if (tick_started_ns) {
      latencies_ms.push_back(static_cast<double>(clock_.nsecsElapsed() - *tick_started_ns) / 1e6);
      tick_started_ns.reset();
    }
    return result;
  }

  std::optional<qint64> tick_started_ns;
  std::vector<double> latencies_ms;

 private:
  SerialLine& line_;
  QElapsedTimer& clock_;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class PrintedNotices : public ArchiveNotices {
 public:
  void ArchivingFailed(std::string_view message) override {
    std::fprintf(stderr, "archiving failed: %.*s\n", static_cast<int>(message.size()),
                 message.data());
  }
  void LoggerClockOff(std::string_view) override {}
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// One read-out, archived into `archive` when given; then, for `idle_seconds`, the open port.
int Measure(const QString& sim_path, int records, int idle_seconds, SqlArchive* archive) {
  std::printf("%s\n", archive != nullptr ? "with the archive (SQLite, a commit per record):"
                                         : "without an archive:");
  QProcess simulator;
  simulator.start(sim_path, {"--records", QString::number(records), "--log", "/dev/null"});
  if (!simulator.waitForReadyRead(5000)) {
    std::fprintf(stderr, "tempovik-sim did not start\n");
    return 1;
  }
  const std::string device = simulator.readLine().trimmed().toStdString();

  QElapsedTimer clock;
  clock.start();
  CountingWindow window;
  TCommPortDriver driver;
  TimedLine line(driver, clock);
  PortChoice choice(window, driver);
  Dialogue dialogue(window, line, [] { return ComputerTime{}; });
  PrintedNotices notices;
  ReadoutArchiver archiver(archive, notices, [] { return QDateTime::currentMSecsSinceEpoch(); });
  if (archive != nullptr) dialogue.ObserveReadouts(archiver);
  int ticks = 0;
  qint64 last_tick_ms = 0;
  std::vector<double> tick_handling_ms;
  driver.OnReceiveData = [&](const char* data, std::int32_t size) {
    ++ticks;
    last_tick_ms = clock.elapsed();
    const qint64 tick_started_ns = clock.nsecsElapsed();
    line.tick_started_ns = tick_started_ns;
    dialogue.Comm1Rx(data, size);
    tick_handling_ms.push_back(static_cast<double>(clock.nsecsElapsed() - tick_started_ns) / 1e6);
  };
  driver.SetDevicePaths({device, device, device, device});
  choice.ConnectPort();
  if (!driver.IsPortOpen()) return 1;

  const qint64 started_ms = clock.elapsed();
  dialogue.Getdata();
  const bool finished =
      QTest::qWaitFor([&] { return window.stations.size() > 1; }, (records + 20) * 1000);
  // Until the tick that delivered the last reply, not until the wait above noticed it.
  const qint64 read_out_ms = last_tick_ms - started_ms;
  if (!finished || window.lines != records) {
    std::fprintf(stderr, "read-out did not finish: %d lines\n", window.lines);
    return 1;
  }

  const double expected_ms = (records + 5) * 450.0;
  std::printf(
      "read-out of %d records at 1200 baud, 450 ms poll: %lld ms in %d ticks; "
      "(N+5) x 450 ms = %.0f ms; deviation %+.2f %%\n",
      records, static_cast<long long>(read_out_ms), ticks, expected_ms,
      100.0 * (static_cast<double>(read_out_ms) - expected_ms) / expected_ms);

  auto latencies = line.latencies_ms;
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    std::printf("tick to next command written: median %.3f ms, max %.3f ms over %zu ticks\n",
                latencies[latencies.size() / 2], latencies.back(), latencies.size());
  }
  // The whole of a tick's handling, the archiving of its record included: it must stay far
  // below the 450 ms to the next tick.
  std::printf("tick handled in: median %.3f ms, max %.3f ms\n", Median(tick_handling_ms),
              tick_handling_ms.empty()
                  ? 0.0
                  : *std::max_element(tick_handling_ms.begin(), tick_handling_ms.end()));

  if (idle_seconds > 0) {
    const double cpu_before = CpuSeconds();
    const qint64 idle_started_ms = clock.elapsed();
    // A plain event loop: QTest::qWait wakes every 10 ms and would be measured instead.
    QEventLoop idle;
    QTimer::singleShot(idle_seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double wall = static_cast<double>(clock.elapsed() - idle_started_ms) / 1000.0;
    std::printf("idle with the port open: %.3f %% of one core over %.0f s\n",
                100.0 * (CpuSeconds() - cpu_before) / wall, wall);
  }

  driver.ClosePort();
  simulator.terminate();
  simulator.waitForFinished(2000);
  return 0;
}

}  // namespace
}  // namespace tempovik

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SIM_PATH [RECORDS] [IDLE_SECONDS]\n", argv[0]);
    return 2;
  }
  const int records = argc > 2 ? std::atoi(argv[2]) : 60;
  const int idle_seconds = argc > 3 ? std::atoi(argv[3]) : 60;
  const QString sim_path = QString::fromLocal8Bit(argv[1]);
  if (const int failed = tempovik::Measure(sim_path, records, idle_seconds, nullptr)) {
    return failed;
  }
  const QTemporaryDir directory;
  tempovik::ArchiveSettings settings;
  settings.file = directory.filePath(QStringLiteral("archive.sqlite")).toStdString();
  auto archive = tempovik::SqlArchive::Open(settings);
  if (!archive.ok()) {
    std::fprintf(stderr, "%s\n", archive.error().c_str());
    return 1;
  }
  return tempovik::Measure(sim_path, records, 0, archive.value().get());
}
