// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the real program against tempovik-sim at the real line rate, with the poll or
// with fast read-out: how long a read-out takes beside the floor of the line itself, how
// soon the next command follows a reply, and how much CPU an open, idle port costs.
//
//   serial_link_measure SIM_PATH RECORDS poll|fast [IDLE_SECONDS]
//
// The program is the one `tempovik` runs (Application, its window, settings file and
// driver), on a settings file of its own in a temporary folder. The measure composes its
// timing around it: it wraps the driver's receive handler, which Application sets, and
// reads the simulator's log, which stamps every byte it sends and receives.

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/window_driver.h"
#include "qt/ini_settings_file.h"

namespace tempovik {
namespace {

// The logger's line: 1200 baud, 8 data bits, even parity, 2 stop bits and the start bit.
constexpr double kBitsPerCharacter = 12.0;
constexpr double kBaud = 1200.0;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One "rx" or "tx" line of the simulator's log: when, and how many bytes.
struct LoggedWrite {
  double seconds = 0;
  bool received = false;  // by the logger, from the program
  std::size_t bytes = 0;
};

// The bytes behind the log's escaped form: \r, \n, \\ and \" are one byte, \xHH one.
std::size_t UnescapedSize(const std::string& text) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < text.size(); ++i, ++size) {
    if (text[i] != '\\' || i + 1 == text.size()) continue;
    i += text[i + 1] == 'x' ? 3 : 1;
  }
  return size;
}

std::vector<LoggedWrite> ReadLog(const QString& path) {
  QFile file(path);
  std::vector<LoggedWrite> writes;
  if (!file.open(QIODevice::ReadOnly)) return writes;
  while (!file.atEnd()) {
    const std::string line = file.readLine().trimmed().toStdString();
    for (const bool received : {true, false}) {
      const std::string marker = received ? " rx \"" : " tx \"";
      const auto at = line.find(marker);
      if (at == std::string::npos || line.back() != '"') continue;
      const auto start = at + marker.size();
      writes.push_back({std::stod(line.substr(0, at)), received,
                        UnescapedSize(line.substr(start, line.size() - 1 - start))});
    }
  }
  return writes;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[at];
}

int Measure(const QString& sim_path, int records, bool fast, int idle_seconds) {
  QTemporaryDir folder;
  const QString link = folder.filePath(QStringLiteral("logger"));
  const QString log_path = folder.filePath(QStringLiteral("sim.log"));
  QProcess simulator;
  simulator.start(sim_path,
                  {"--records", QString::number(records), "--link", link, "--log", log_path});
  if (!simulator.waitForReadyRead(5000)) {
    std::fprintf(stderr, "tempovik-sim did not start\n");
    return 1;
  }

  {
    QSettings settings(IniSettingsFile::DefaultPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Configuration/Port"), QStringLiteral("COM1"));
    settings.setValue(QStringLiteral("Configuration/Directory"), folder.path());
    settings.setValue(QStringLiteral("Configuration/FastReadout"), fast ? "1" : "0");
    settings.setValue(QStringLiteral("Ports/COM1"), link);
  }

  Application program;
  QWidget& window = program.kvtint();
  TCommPortDriver& driver = program.Comm1();
  QElapsedTimer clock;
  clock.start();
  qint64 last_hand_over_ms = 0;
  int chunks = 0;
  // The dialogue sends the next command from within the handler, and a send returns once
  // its bytes have gone to the device: the handler's time bounds the program's latency.
  std::vector<double> handler_ms;
  driver.OnReceiveData = [&, handle = driver.OnReceiveData](const char* data, std::int32_t size) {
    ++chunks;
    last_hand_over_ms = clock.elapsed();
    const qint64 handed_over_ns = clock.nsecsElapsed();
    handle(data, size);
    handler_ms.push_back(static_cast<double>(clock.nsecsElapsed() - handed_over_ns) / 1e6);
  };

  namespace drive = window_driver;
  window.show();
  if (!drive::WaitUntil([&] { return drive::IsEnabled(window, "ReadButton"); }, 10'000)) {
    std::fprintf(stderr, "the port did not open: %s\n",
                 qPrintable(drive::Caption(window, "Label1")));
    return 1;
  }
  const qint64 started_ms = clock.elapsed();
  drive::Click(window, "ReadButton");
  // The last reply, sets and stations, enables "Set &Stations".
  if (!drive::WaitUntil([&] { return drive::IsEnabled(window, "StationButton"); },
                        (records + 20) * 1000)) {
    std::fprintf(stderr, "the read-out did not finish: %s\n",
                 qPrintable(drive::Caption(window, "Label1")));
    return 1;
  }
  // Until the hand-over of the last reply, not until the wait above noticed it.
  const qint64 read_out_ms = last_hand_over_ms - started_ms;
  // A fast read-out counts only when it read every record, one line each.
  const QString saved = folder.filePath(QStringLiteral("records.txt"));
  drive::SaveNotepadAs(window, saved);
  QFile records_file(saved);
  const qsizetype lines =
      records_file.open(QIODevice::ReadOnly) ? records_file.readAll().count('\n') : -1;
  if (lines != records) {
    std::fprintf(stderr, "the notepad has %lld lines for %d records\n",
                 static_cast<long long>(lines), records);
    return 1;
  }

  // The floor: every character the program sent and the logger answered, back to back.
  std::size_t characters = 0;
  std::vector<double> logger_gaps_ms;  // a reply's last byte out to the next command in
  std::optional<double> reply_end;
  for (const LoggedWrite& write : ReadLog(log_path)) {
    characters += write.bytes;
    if (!write.received) {
      reply_end = write.seconds;
    } else if (reply_end) {
      logger_gaps_ms.push_back((write.seconds - *reply_end) * 1000.0);
      reply_end.reset();
    }
  }
  const double floor_ms = static_cast<double>(characters) * kBitsPerCharacter / kBaud * 1000.0;
  const double poll_bound_ms = (records + 5) * 450.0;
  std::printf("%s read-out of %d records: %lld ms in %d chunks\n", fast ? "fast" : "poll", records,
              static_cast<long long>(read_out_ms), chunks);
  std::printf("  line floor (%zu characters x 12 bits at 1200 baud): %.0f ms; ratio %.3f\n",
              characters, floor_ms, static_cast<double>(read_out_ms) / floor_ms);
  std::printf("  (N+5) x 450 ms = %.0f ms; deviation %+.2f %%\n", poll_bound_ms,
              100.0 * (static_cast<double>(read_out_ms) - poll_bound_ms) / poll_bound_ms);
  std::printf(
      "  at the logger, reply end to next command in: median %.2f ms, p99 %.2f ms over %zu\n",
      Percentile(logger_gaps_ms, 0.5), Percentile(logger_gaps_ms, 0.99), logger_gaps_ms.size());
  std::printf(
      "  in the program, a reply's handler (window and send): median %.2f ms, p99 %.2f ms\n",
      Percentile(handler_ms, 0.5), Percentile(handler_ms, 0.99));

  if (idle_seconds > 0) {
    const double cpu_before = CpuSeconds();
    const qint64 idle_started_ms = clock.elapsed();
    // A plain event loop: a waiting helper that wakes itself would be measured instead.
    QEventLoop idle;
    QTimer::singleShot(idle_seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double wall = static_cast<double>(clock.elapsed() - idle_started_ms) / 1000.0;
    std::printf("  idle with the port open: %.3f %% of one core over %.0f s\n",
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
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SIM_PATH RECORDS poll|fast [IDLE_SECONDS]\n", argv[0]);
    return 2;
  }
  // The program's settings file and its archive go to folders of the measure's own; the
  // read-out is archived record by record, as every read-out of the window is.
  QTemporaryDir config;
  QTemporaryDir data;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  QApplication app(argc, argv);
  const int records = std::atoi(argv[2]);
  const bool fast = std::string(argv[3]) == "fast";
  const int idle_seconds = argc > 4 ? std::atoi(argv[4]) : 0;
  return tempovik::Measure(QString::fromLocal8Bit(argv[1]), records, fast, idle_seconds);
}
