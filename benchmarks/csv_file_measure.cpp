// SPDX-License-Identifier: GPL-3.0-or-later
// Exporting 1,000,000 records to a CSV file through the program's file writer, side by side
// with the sqlite3 command-line tool's own CSV output of the same rows from an SQLite file,
// alternating in one run; then checks that both files hold the same rows. The SQLite file
// is loaded, with typed columns, from the program's own export.
//   build/benchmarks/csv_file_measure [rounds]     (default 5; needs sqlite3 on the PATH)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "benchmarks/generated_records.h"
#include "qt/csv_file.h"

extern char** environ;

namespace {

constexpr std::int64_t kRecords = 1'000'000;

struct Timing {
  double wall_ms = 0;
  double cpu_ms = 0;
};

double Milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Runs `argv` with its output to `output` (and its input from `input`, when given); the
// wall time and the child's processor time.
Timing Run(std::vector<std::string> argv, const std::string& output,
           const std::string& input = {}) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!input.empty()) {
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], &files, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Timing timing{Since(start), Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime)};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return timing;
}

Timing ExportOurs(const std::vector<tempovik::ArchivedRecord>& records, const QString& path) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ProcessCpuMs();
  if (const auto failure =
          tempovik::ExportCsvFile(records, tempovik::CsvConvention::CommaAndDecimalPoint, path)) {
    std::fprintf(stderr, "export failed: %s\n", qPrintable(*failure));
    std::exit(1);
  }
  return {Since(start), ProcessCpuMs() - cpu};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The rows of a CSV file as their fields: sqlite3 ends rows with LF and quotes some fields
// we do not (an empty text, a header with a space), so the files are compared as rows of
// fields, not as bytes.
std::vector<std::vector<QByteArray>> Rows(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<std::vector<QByteArray>> rows;
  for (QByteArray line : file.readAll().split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    std::vector<QByteArray> fields(1);
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back().append('"');
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back().append(c);
      }
    }
    rows.push_back(std::move(fields));
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const QTemporaryDir folder;
  const std::string dir = folder.path().toStdString();
  const QString ours = folder.filePath(QStringLiteral("ours.csv"));
  const std::string theirs = dir + "/sqlite3.csv";

  const std::vector<tempovik::ArchivedRecord> records =
      tempovik::benchmarks::GeneratedRecords(kRecords);
  ExportOurs(records, ours);
  // The same rows in an SQLite file, typed as an archive would keep them.
  const std::string script = dir + "/load.sql";
  {
    QFile load(QString::fromStdString(script));
    if (!load.open(QIODevice::WriteOnly)) return 1;
    load.write(
        "CREATE TABLE records(\"Serial number\" TEXT, \"Timestamp\" TEXT, \"Temperature\" REAL,"
        " \"Unit\" TEXT, \"Fourth field\" TEXT, \"Read-out (UTC)\" TEXT);\n"
        ".mode csv\n.import --skip 1 '" +
        ours.toUtf8() + "' records\n");
  }
  Run({"sqlite3", dir + "/records.sqlite"}, dir + "/load.out", script);

  std::vector<double> our_wall, our_cpu, their_wall, their_cpu;
  for (int round = 0; round < rounds; ++round) {
    const Timing mine = ExportOurs(records, ours);
    const Timing sqlite = Run(
        {"sqlite3", "-csv", "-header", dir + "/records.sqlite", "SELECT * FROM records"}, theirs);
    our_wall.push_back(mine.wall_ms);
    our_cpu.push_back(mine.cpu_ms);
    their_wall.push_back(sqlite.wall_ms);
    their_cpu.push_back(sqlite.cpu_ms);
  }

  const auto our_rows = Rows(ours);
  const auto their_rows = Rows(QString::fromStdString(theirs));
  const bool same = our_rows == their_rows;
  std::printf("%-28s%12s%12s\n", "1,000,000 records to CSV", "median ms", "CPU ms");
  std::printf("%-28s%12.0f%12.0f\n", "our file writer", Median(our_wall), Median(our_cpu));
  std::printf("%-28s%12.0f%12.0f\n", "sqlite3 -csv", Median(their_wall), Median(their_cpu));
  std::printf("ratio ours/sqlite3: %.2fx wall, %.2fx CPU (%d rounds, alternating)\n",
              Median(our_wall) / Median(their_wall), Median(our_cpu) / Median(their_cpu), rounds);
  std::printf("rows after the header: ours %zu, sqlite3 %zu, %s\n", our_rows.size() - 1,
              their_rows.size() - 1, same ? "the same fields in each" : "DIFFERENT");
  return same ? 0 : 1;
}
