// SPDX-License-Identifier: GPL-3.0-or-later
// The archive on SQLite, in one run:
//  - importing records (1,000,000 by default, --records=N) in read-outs of 682 through the
//    archive's own writing path, duplicate rule and all, beside a plain insert loop of the
//    same rows into one table with the same durability (WAL, synchronous=FULL, one
//    transaction per row); both counts are checked afterwards;
//  - listing the newest read-outs of an archive of 10,000 read-outs, beside an empty one.
// Files go to $TMPDIR (/tmp): put it on the disk you want measured.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/readout_archiver.h"
#include "qt/sql_archive.h"
#include "tests/support/archive_fakes.h"

namespace {

using Clock = std::chrono::steady_clock;
using tempovik::RecordRead;

// The last read-out takes what is left: 1,000,000 records make 1,466 full read-outs and one of
// 188.
constexpr int kReadoutSize = 682;
constexpr int kLoggers = 40;
// Set from the command line in main before a benchmark runs; later changes would not reach the
// read-outs, which are made once.
int record_count = 1'000'000;

// The input shared by both import benchmarks, so that they write the same rows.
struct Readout {
  std::string serial_number;
  std::vector<RecordRead> records;
};

// Read-outs of 682 records of 40 loggers, every record a new one.
const std::vector<Readout>& ImportedReadouts() {
  // Made on the first call and kept, so the second import benchmark reuses it. Both call this
  // before their timed loop, which keeps the generating out of the measurement.
  static const std::vector<Readout> readouts = [] {
    std::vector<Readout> made;
    for (int first = 0; first < record_count; first += kReadoutSize) {
      const int index = static_cast<int>(made.size());
      // Loggers take turns, so `index / kLoggers` counts the rounds: read-outs 0 to 39 start on 1
      // January 2020, and read-out 40, L0 again, starts 682 * 900 = 613,800 seconds later. The
      // 64-bit factor keeps the product from overflowing int on very large runs.
      const std::int64_t start = tempovik::SecondsSinceEpoch({2020, 1, 1, 0, 0, 0}) +
                                 std::int64_t{index / kLoggers} * kReadoutSize * 15 * 60;
      made.push_back(
          {"L" + std::to_string(index % kLoggers),
           tempovik::testing::GeneratedRecords(std::min(kReadoutSize, record_count - first),
                                               tempovik::FromSecondsSinceEpoch(start))});
    }
    return made;
  }();
  return readouts;
}

// Prints an archiving failure and lets the run go on; the row count at the end then decides
// whether the result stands.
class NoNotices : public tempovik::ArchiveNotices {
 public:
  void ArchivingFailed(std::string_view message) override {
    std::fprintf(stderr, "archive failed: %.*s\n", static_cast<int>(message.size()),
                 message.data());
  }
  void LoggerClockOff(std::string_view) override {}
};

// Returns -1 when the file cannot be opened or the query fails. That can never equal
// `record_count`, which is at least 1, so the callers report it as a mismatch.
std::int64_t Count(const QString& file, const QString& table) {
  std::int64_t count = -1;
  {
    // The inner scope destroys the query and the handle before removeDatabase, which Qt requires
    // to be called with no user of the connection left.
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "benchmark-count");
    database.setDatabaseName(file);
    QSqlQuery query(database);
    if (database.open() && query.exec("SELECT count(*) FROM " + table) && query.next()) {
      count = query.value(0).toLongLong();
    }
  }
  QSqlDatabase::removeDatabase("benchmark-count");
  return count;
}

// Per-record latencies, reported as their median and 99th percentile in microseconds.
void ReportLatencies(benchmark::State& state, std::vector<double>& micros) {
  // Without samples the indexing below would read past the end.
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  // Sorts in place and takes the nearest sample without interpolating: for 1,000,000 samples,
  // indexes 500,000 and 990,000. With an even count this is the upper of the two middle values.
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void BM_ImportThroughArchive(benchmark::State& state) {
  const std::vector<Readout>& readouts = ImportedReadouts();
  QTemporaryDir directory;
  const QString file = directory.filePath("archive.sqlite");
  std::vector<double> micros;
  // Reserved up front so that growing the vector does not add copying to the timed loop.
  micros.reserve(static_cast<std::size_t>(record_count));
  for (auto _ : state) {
    tempovik::ArchiveSettings settings;
    settings.file = file.toStdString();
    auto archive = tempovik::SqlArchive::Open(settings);
    if (!archive.ok()) {
      state.SkipWithError(archive.error().c_str());
      return;
    }
    NoNotices notices;
    // A simulated clock that the archiver reads through the lambda's reference, so it is declared
    // before the archiver and outlives it. It moves 500 ms per record without waiting: 341 seconds
    // for a full read-out.
    std::int64_t now_ms = 0;
    tempovik::ReadoutArchiver archiver(archive.value().get(), notices, [&] { return now_ms; });
    for (const Readout& readout : readouts) {
      // The events follow the course of a real read-out: start, serial number, records, end. Those
      // around the records count towards the total time but not towards the per-record latencies.
      archiver.OnEvent(tempovik::ReadoutStarted{
          {tempovik::ReadoutTrigger::ReadStart, {{2026, 5, 4, 10, 0, 0}, now_ms}, "/dev/ttyUSB0"}});
      archiver.OnEvent(
          tempovik::SerialNumberRead{.serial_number = readout.serial_number, .of_readout = true});
      for (const RecordRead& record : readout.records) {
        const auto began = Clock::now();
        archiver.OnEvent(tempovik::RecordFinal{record});
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - began).count());
        now_ms += 500;
      }
      archiver.OnEvent(tempovik::ReadoutEnded{
          .how = tempovik::ReadoutEnd::Complete,
          .records_read = static_cast<std::int32_t>(readout.records.size())});
    }
  }
  // The archive was closed when the loop body ended, so the count reads the file through a
  // connection of its own.
  const std::int64_t rows = Count(file, "records");
  if (rows != record_count) state.SkipWithError("the archive does not hold every record");
  state.SetItemsProcessed(record_count);
  state.counters["rows"] = static_cast<double>(rows);
  ReportLatencies(state, micros);
}

// Takes the same path as the import above but with no archiver between: one prepared statement,
// one transaction per row.
void BM_PlainSqliteInsertLoop(benchmark::State& state) {
  const std::vector<Readout>& readouts = ImportedReadouts();
  QTemporaryDir directory;
  const QString file = directory.filePath("plain.sqlite");
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(record_count));
  for (auto _ : state) {
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "benchmark-plain");
    database.setDatabaseName(file);
    database.open();
    // In WAL mode with synchronous=FULL, SQLite syncs the log at every commit, so each row pays
    // for the disk. A weaker setting would make the comparison unfair.
    QSqlQuery(database).exec("PRAGMA journal_mode = WAL");
    QSqlQuery(database).exec("PRAGMA synchronous = FULL");
    // The table has no key or unique index, so no duplicate check is part of this cost.
    QSqlQuery(database).exec(
        "CREATE TABLE records (serial_number TEXT, taken_at TEXT, temperature_text TEXT, "
        "temperature DOUBLE PRECISION, unit TEXT, fourth_field TEXT, time_word TEXT, "
        "day_word TEXT, month_word TEXT, year_word TEXT)");
    {
      // The statement is prepared once and rebound for each row. Its scope ends before the
      // database is closed, since a living query would still hold the connection.
      QSqlQuery insert(database);
      insert.prepare("INSERT INTO records VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      for (const Readout& readout : readouts) {
        const QString serial = QString::fromStdString(readout.serial_number);
        for (const RecordRead& record : readout.records) {
          // The measured span covers converting and binding the values as well as the commit.
          const auto began = Clock::now();
          database.transaction();
          insert.bindValue(0, serial);
          insert.bindValue(1, QString::fromStdString(tempovik::ToIsoSeconds(*record.timestamp)));
          insert.bindValue(2, QString::fromLatin1(record.temperature_text.c_str()));
          insert.bindValue(3, *record.temperature);
          insert.bindValue(4, QString::fromLatin1(record.unit.c_str()));
          insert.bindValue(5, QString::fromLatin1(record.fourth_field.c_str()));
          insert.bindValue(6, QString::fromLatin1(record.time_word.c_str()));
          insert.bindValue(7, QString::fromLatin1(record.day_word.c_str()));
          insert.bindValue(8, QString::fromLatin1(record.month_word.c_str()));
          insert.bindValue(9, QString::fromLatin1(record.year_word.c_str()));
          insert.exec();
          database.commit();
          micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - began).count());
        }
      }
    }
    database.close();
    // Drops the last handle to the connection, so that removeDatabase finds it unused.
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase("benchmark-plain");
  }
  // This also brings failed inserts to light, as the loop does not look at the result of exec.
  const std::int64_t rows = Count(file, "records");
  if (rows != record_count) state.SkipWithError("the plain table does not hold every row");
  state.SetItemsProcessed(record_count);
  state.counters["rows"] = static_cast<double>(rows);
  ReportLatencies(state, micros);
}

// An archive of `readouts` read-outs of three records each, made once.
const QString& ArchiveOfReadouts(int readouts) {
  // Static, so the files last until the program ends. The library may call a benchmark function
  // several times while it settles the number of iterations, and both listing benchmarks use the
  // same archives.
  static QTemporaryDir directory;
  static std::map<int, QString> made;
  auto found = made.find(readouts);
  if (found != made.end()) return found->second;
  const QString file = directory.filePath(QString("list-%1.sqlite").arg(readouts));
  tempovik::ArchiveSettings settings;
  settings.file = file.toStdString();
  auto archive = tempovik::SqlArchive::Open(settings);
  NoNotices notices;
  std::int64_t now_ms = 0;
  tempovik::ReadoutArchiver archiver(archive.value().get(), notices, [&] { return now_ms; });
  // With 0 read-outs the loop is skipped and the file stays an archive just opened, the empty case
  // of the comparison.
  for (int i = 0; i < readouts; ++i) {
    now_ms += 60'000;
    archiver.OnEvent(tempovik::ReadoutStarted{
        {tempovik::ReadoutTrigger::ReadStart, {{2026, 5, 4, 10, 0, 0}, now_ms}, "/dev/ttyUSB0"}});
    archiver.OnEvent(tempovik::SerialNumberRead{.serial_number = "L" + std::to_string(i % kLoggers),
                                                .of_readout = true});
    // Starting times lie an hour apart by read-out, so one logger's next read-out begins 40 hours
    // after its last.
    for (const RecordRead& record : tempovik::testing::GeneratedRecords(
             3, tempovik::FromSecondsSinceEpoch(tempovik::SecondsSinceEpoch({2020, 1, 1, 0, 0, 0}) +
                                                std::int64_t{i} * 3600))) {
      archiver.OnEvent(tempovik::RecordFinal{record});
    }
    archiver.OnEvent(
        tempovik::ReadoutEnded{.how = tempovik::ReadoutEnd::Complete, .records_read = 3});
  }
  // References into a std::map stay valid when other entries are added, so the returned path may
  // be kept.
  return made.emplace(readouts, file).first->second;
}

// Opening the archive and listing its newest 50 read-outs, as a dialog's first screen.
void BM_OpenAndListNewest50(benchmark::State& state) {
  tempovik::ArchiveSettings settings;
  settings.file = ArchiveOfReadouts(static_cast<int>(state.range(0))).toStdString();
  for (auto _ : state) {
    // Opened inside the loop on purpose: opening and closing the file belong to the measured time,
    // unlike in BM_ListAll.
    auto archive = tempovik::SqlArchive::Open(settings);
    const auto listed = archive.value()->ListReadouts({"", 50});
    benchmark::DoNotOptimize(listed.value().size());
  }
}
BENCHMARK(BM_OpenAndListNewest50)->Arg(0)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Every read-out, newest first.
void BM_ListAll(benchmark::State& state) {
  tempovik::ArchiveSettings settings;
  settings.file = ArchiveOfReadouts(static_cast<int>(state.range(0))).toStdString();
  // Opened once before the loop, so that the listing alone is timed.
  auto archive = tempovik::SqlArchive::Open(settings);
  for (auto _ : state) {
    const auto listed = archive.value()->ListReadouts({});
    if (listed.value().size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("not every read-out listed");
    }
  }
}
BENCHMARK(BM_ListAll)->Arg(0)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt needs an application object to load its SQLite driver plugin.
  QCoreApplication application(argc, argv);
  // --records=N, taken out before the benchmark library reads its own flags.
  int kept = 1;
  // Closes up `argv` in place: `kept` never runs ahead of `i`, so no argument is overwritten
  // before it is read. With --records=5000 and one library flag, that flag moves to index 1 and
  // `argc` becomes 2.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--records=", 10) == 0) {
      // Text that is no number gives 0 from atoi and is raised to 1, as are negative values.
      record_count = std::max(1, std::atoi(argv[i] + 10));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  // Waiting for the disk is the cost: rates by the clock on the wall.
  benchmark::RegisterBenchmark("BM_ImportThroughArchive", BM_ImportThroughArchive)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kSecond);
  // One iteration, because the file outlives the loop body: a second pass would add the same rows
  // to the same table and the count would no longer match.
  benchmark::RegisterBenchmark("BM_PlainSqliteInsertLoop", BM_PlainSqliteInsertLoop)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
