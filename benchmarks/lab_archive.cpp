// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a lab-size SQLite archive for measuring exports and queries: N loggers, each with M
// records ten minutes apart, read out whole once and then its last R records read again, so
// that a logger's history has copies to leave out.
//   build/benchmarks/lab_archive [--loggers N] [--records M] [--reread R] FILE
// Defaults: 50 loggers of 263,000 records (five years each, 13 million in all), R = 1,000.
// The tables come from the program's own schema (the archive opens FILE and makes them);
// the rows then go in as the program writes them, field for field, but in one transaction
// per logger without syncing: a measurement's fixture, not evidence.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/dialogue/date_time.h"
#include "qt/sql_archive.h"

namespace {

using tempovik::FromSecondsSinceEpoch;
using tempovik::LocalDateTime;
using tempovik::SecondsSinceEpoch;
using tempovik::ToIsoSeconds;

// Spacing of the records in logger time; the time of the last record, and from it the dates of
// both read-outs, are worked out from this.
constexpr std::int64_t kIntervalSeconds = 600;
// The local time of the generated computer: UTC + 2 h.
constexpr std::int64_t kLocalAheadOfUtcSeconds = 7200;

struct Options {
  int loggers = 50;
  std::int64_t records = 263'000;
  std::int64_t reread = 1'000;
  std::string file;
};

// Ends the program with 64, where a failing database ends it with 1; since it never returns, the
// callers carry on as if their check had passed.
[[noreturn]] void Usage(const char* problem) {
  std::fprintf(stderr,
               "lab_archive: %s\nusage: lab_archive [--loggers N] [--records M] [--reread R] "
               "FILE\n",
               problem);
  std::exit(64);
}

Options ReadOptions(int argc, char** argv) {
  Options options;
  for (int at = 1; at < argc; ++at) {
    const std::string argument = argv[at];
    // Takes the argument after the current one and moves `at` onto it, so that the loop does not
    // read the number as an option. Text left over after the digits, as in "12x", is refused, and
    // so is a value below `least`.
    const auto number = [&](std::int64_t least) {
      if (at + 1 >= argc) Usage(("no number after " + argument).c_str());
      char* end = nullptr;
      const long long value = std::strtoll(argv[++at], &end, 10);
      if (*end != '\0' || value < least) Usage(("a bad number after " + argument).c_str());
      return static_cast<std::int64_t>(value);
    };
    if (argument == "--loggers") {
      options.loggers = static_cast<int>(number(1));
    } else if (argument == "--records") {
      options.records = number(1);
    } else if (argument == "--reread") {
      options.reread = number(0);
    } else if (!argument.starts_with("-") && options.file.empty()) {
      options.file = argument;
    } else {
      Usage(("unknown argument " + argument).c_str());
    }
  }
  if (options.file.empty()) Usage("no file named");
  // Checked after the loop because the options come in any order. The default counts too:
  // --records 500 alone is refused, as 1,000 would be reread.
  if (options.reread > options.records) Usage("--reread is more than --records");
  return options;
}

// Loggers committed before the failure stay in the file, and main refuses a file that exists, so
// another run needs a new name or the file removed.
[[noreturn]] void Fail(const std::string& file, const QSqlError& error) {
  std::fprintf(stderr, "lab_archive: %s: %s\n", file.c_str(),
               error.text().toLocal8Bit().constData());
  std::exit(1);
}

QString Iso(const LocalDateTime& time) { return QString::fromStdString(ToIsoSeconds(time)); }

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A temperature that wanders between 1 and 9 °C with one decimal, as the logger shows it.
double Temperature(std::int64_t index) {
  // Rounding to tenths keeps the stored number equal to the text printed from it: index 25 gives 5
  // + 4 × sin 0.5 = 6.918, kept as 6.9 and shown as "06.9".
  return std::round((5.0 + 4.0 * std::sin(static_cast<double>(index) / 50.0)) * 10.0) / 10.0;
}

// Runs statements on the one connection; any failure ends the program through Fail, so callers
// check nothing.
class Writer {
 public:
  Writer(QSqlDatabase database, std::string file) : database_(database), file_(std::move(file)) {}

  QSqlQuery Prepared(const char* sql) {
    QSqlQuery query(database_);
    if (!query.prepare(QString::fromLatin1(sql))) Fail(file_, query.lastError());
    return query;
  }
  // Binds by position, so the values must stand in the order of the statement's question marks.
  // Returns the first column of the first row, which is the new id where the statement ends in
  // RETURNING id, and a null QVariant where it returns no row.
  QVariant Insert(QSqlQuery& query, std::initializer_list<QVariant> values) {
    int index = 0;
    for (const QVariant& value : values) query.bindValue(index++, value);
    if (!query.exec()) Fail(file_, query.lastError());
    const QVariant first = query.next() ? query.value(0) : QVariant();
    // Readies the statement for its next use; the id has to be read before, as this drops the row.
    query.finish();
    return first;
  }
  void Direct(const QString& sql) {
    QSqlQuery query(database_);
    if (!query.exec(sql)) Fail(file_, query.lastError());
  }

 private:
  QSqlDatabase database_;
  std::string file_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const Options options = ReadOptions(argc, argv);
  if (std::filesystem::exists(options.file)) {
    std::fprintf(stderr, "lab_archive: %s exists already; name a new file\n", options.file.c_str());
    return 1;
  }
  {
    // The block lets go of the archive before a second connection opens the same file; only the
    // tables are wanted from it.
    tempovik::ArchiveSettings settings;
    settings.file = options.file;
    auto made = tempovik::SqlArchive::Open(settings);
    if (!made.ok()) {
      std::fprintf(stderr, "lab_archive: %s\n", made.error().c_str());
      return 1;
    }
  }

  QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
  database.setDatabaseName(QString::fromStdString(options.file));
  if (!database.open()) Fail(options.file, database.lastError());
  Writer writer(database, options.file);
  // Has to come before the first BEGIN, as SQLite does not change this setting inside a
  // transaction.
  writer.Direct(QStringLiteral("PRAGMA synchronous = OFF"));
  // The four inserts are prepared once and run again for every row, which is possible only now
  // that the tables exist.
  QSqlQuery insert_logger =
      writer.Prepared("INSERT INTO loggers (serial_number) VALUES (?) RETURNING id");
  QSqlQuery insert_readout = writer.Prepared(
      "INSERT INTO readouts (logger_id, started_by, started_utc_ms, started_local, device_path, "
      "workstation, version, memory_size, records_read, new_records, last_record_utc_ms, "
      "ended_how, ended_utc_ms) "
      "VALUES (?, 'read-start', ?, ?, '/dev/ttyUSB0', 'lab', '2.1', '263000', ?, ?, ?, "
      "'complete', ?) RETURNING id");
  QSqlQuery insert_record = writer.Prepared(
      "INSERT INTO records (logger_id, taken_at, temperature_text, temperature, unit, "
      "fourth_field, time_word, day_word, month_word, year_word) "
      "VALUES (?, ?, ?, ?, 'C', '', ?, ?, ?, ?) RETURNING id");
  QSqlQuery insert_readout_record = writer.Prepared(
      "INSERT INTO readout_records (readout_id, position, record_id, is_new, read_utc_ms) "
      "VALUES (?, ?, ?, ?, ?)");

  const std::int64_t first_record = SecondsSinceEpoch({2004, 1, 1, 0, 0, 0});
  // The first record sits at offset 0, hence the minus one: 263,000 records end 262,999 × 600 s
  // later, on 2008-12-31 at 09:10.
  const std::int64_t last_record = first_record + (options.records - 1) * kIntervalSeconds;
  for (int logger = 0; logger < options.loggers; ++logger) {
    writer.Direct(QStringLiteral("BEGIN"));
    const QVariant logger_id = writer.Insert(insert_logger, {QString::number(100'000 + logger)});
    // A read-out a day after the last record, of all of them, and another the next day.
    const auto readout = [&](int day, std::int64_t count, std::int64_t is_new) {
      // Each logger starts a minute after the one before: logger 3 is first read 86,400 + 180 s
      // after its last record.
      const std::int64_t local = last_record + day * 86'400 + logger * 60;
      const std::int64_t utc_ms = (local - kLocalAheadOfUtcSeconds) * 1000;
      return std::pair{
          writer.Insert(insert_readout,
                        {logger_id, QVariant::fromValue(utc_ms), Iso(FromSecondsSinceEpoch(local)),
                         QVariant::fromValue(count), QVariant::fromValue(is_new),
                         QVariant::fromValue(utc_ms + count * 20),
                         QVariant::fromValue(utc_ms + count * 20 + 500)}),
          utc_ms};
    };
    // Both read-outs go in before the records, whose rows refer to their ids. With --reread 0 the
    // second is still written, holding no records.
    const auto [whole, whole_ms] = readout(1, options.records, options.records);
    const auto [again, again_ms] = readout(2, options.reread, 0);
    for (std::int64_t i = 0; i < options.records; ++i) {
      const LocalDateTime at = FromSecondsSinceEpoch(first_record + i * kIntervalSeconds);
      char text[16];
      std::snprintf(text, sizeof text, "%04.1f", Temperature(i));
      // One row per measurement, however often it is read; both read-outs point to this id.
      const QVariant record_id = writer.Insert(
          insert_record, {logger_id, Iso(at), QString::fromLatin1(text), Temperature(i),
                          TwoDigits(at.hour) + QLatin1Char(':') + TwoDigits(at.minute),
                          TwoDigits(at.day), TwoDigits(at.month), TwoDigits(at.year % 100)});
      writer.Insert(insert_readout_record, {whole, QVariant::fromValue(i + 1), record_id, 1,
                                            QVariant::fromValue(whole_ms + i * 20)});
      // Negative until the last R records: with 263,000 and 1,000, record 262,000 gives 0 and is
      // stored as position 1, and record 262,999 as position 1,000.
      const std::int64_t reread_position = i - (options.records - options.reread);
      if (reread_position >= 0) {
        writer.Insert(insert_readout_record,
                      {again, QVariant::fromValue(reread_position + 1), record_id, 0,
                       QVariant::fromValue(again_ms + reread_position * 20)});
      }
    }
    writer.Direct(QStringLiteral("COMMIT"));
    std::fprintf(stderr, "\rlab_archive: %d of %d loggers", logger + 1, options.loggers);
  }
  std::fprintf(stderr, "\n");
  // Moves what a write-ahead log still holds into the database file and empties the log, so that
  // the file is complete by itself.
  writer.Direct(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  return 0;
}
