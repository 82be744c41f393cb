// SPDX-License-Identifier: GPL-3.0-or-later
// What keeping the evidence costs, side by side in one run:
// - the tick: from a reply's chunk handed to the dialogue to the next command written, and
//   the whole chunk handled, without an archive, with the archive keeping raw replies and
//   seals, and with the archive fed the same records without their replies; read-outs of
//   682 records in turn on each;
// - the archive's size per 1,000 records with and without the raw replies;
// - `tempovik-cli archive verify` (every seal, the chain of seals, every record read again
//   from its replies, the audit trail's chain) against `sha256sum` of the same archive
//   file, run in turn, checking that verify found everything whole and counted every
//   record and that sha256sum gave a hash.
// Usage: evidence_measure [--records=N] (default 100,000) [--runs=N] (of each, default 5)
//   [--cli=PATH] (default: the tempovik-cli of this build) [--other-cli=PATH] (another
//   build's, say one from before a change, run in turn with the others) [--keep] (leaves
//   the folder, to profile verify on its archive); files go to $TMPDIR.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/archive/readout_archiver.h"
#include "core/dialogue/dialogue.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"

namespace tempovik {
namespace {

constexpr int kRecordsPerReadout = 682;
using Clock = std::chrono::steady_clock;

// Notes when the next command goes out after a chunk was handed over.
class TimingLine : public SerialLine {
 public:
  std::int32_t SendBytes(const char* /*data*/, std::int32_t count) override {
    if (!sent_) sent_at_ = Clock::now();
    sent_ = true;
    return count;
  }
  void ChunkHandedOver() { sent_ = false; }
  bool Sent() const { return sent_; }
  Clock::time_point SentAt() const { return sent_at_; }

 private:
  bool sent_ = false;
  Clock::time_point sent_at_;
};

class NoQuestions : public OperatorQuestions {
 public:
  bool ConfirmClearMemory() override { return false; }
};

class NoNotices : public ArchiveNotices {
 public:
  void ArchivingFailed(std::string_view message) override { failure = std::string(message); }
  void LoggerClockOff(std::string_view /*message*/) override {}
  std::string failure;
};

// The archive as it was before the replies were kept: every event but the replies.
class WithoutReplies : public DialogueListener {
 public:
  explicit WithoutReplies(DialogueListener& next) : next_(next) {}
  void OnEvent(const DialogueEvent& event) override {
    if (!std::holds_alternative<ReplyReceived>(event)) next_.OnEvent(event);
  }

 private:
  DialogueListener& next_;
};

class Silent : public DialogueListener {
 public:
  void OnEvent(const DialogueEvent& /*event*/) override {}
};

// Read-out `n`: its own day, so that no two read-outs share a record.
std::vector<std::string> ReadoutChunks(int n) {
  std::vector<std::string> chunks = {"417\r\n", "09:41 15/06/04\r\n"};
  const int day = 1 + n % 28;
  const int month = 1 + (n / 28) % 12;
  const int year = 4 + n / 336;
  for (int i = 0; i < kRecordsPerReadout; ++i) {
    char record[40];
    std::snprintf(record, sizeof record, "%02d:%02d %02d/%02d/%02d %s%d.5C\r\n", (i / 60) % 24,
                  i % 60, day, month, year % 100, i % 7 == 0 ? "-0" : "2", i % 10);
    chunks.emplace_back(record);
  }
  chunks.push_back("No records\r\n");
  return chunks;
}

struct Ticks {
  std::vector<double> to_command_ms;
  std::vector<double> whole_ms;
};

void ReadOut(DialogueListener& listener, int n, Ticks& ticks) {
  TimingLine line;
  NoQuestions questions;
  std::int64_t now_ms = 1'700'000'000'000 + std::int64_t{n} * 3'600'000;
  Dialogue dialogue(line, questions, [&now_ms] {
    return ComputerTime{.local = FromSecondsSinceEpoch(now_ms / 1000), .utc_ms = now_ms};
  });
  dialogue.Listen(listener);
  dialogue.Getdata();
  for (const std::string& chunk : ReadoutChunks(n)) {
    now_ms += 450;
    line.ChunkHandedOver();
    const Clock::time_point start = Clock::now();
    dialogue.Comm1Rx(chunk.data(), static_cast<std::int32_t>(chunk.size()));
    const Clock::time_point end = Clock::now();
    if (line.Sent()) {
      ticks.to_command_ms.push_back(
          std::chrono::duration<double, std::milli>(line.SentAt() - start).count());
    }
    ticks.whole_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void PrintTicks(const char* name, const Ticks& ticks) {
  std::printf(
      "%-34s tick->command median %.4f ms, p99 %.4f ms; whole chunk median %.4f ms, "
      "p99 %.4f ms\n",
      name, Percentile(ticks.to_command_ms, 0.5), Percentile(ticks.to_command_ms, 0.99),
      Percentile(ticks.whole_ms, 0.5), Percentile(ticks.whole_ms, 0.99));
}

struct Options {
  int records = 100'000;
  int runs = 5;
  QString cli;
  QString other_cli;
  bool keep = false;
};

// One run of `command`, in ms; its exit status and what it wrote.
struct Timed {
  double ms = 0;
  int exit_code = -1;
  QByteArray out;
  QByteArray err;
};

Timed TimeRun(const QString& command, const QStringList& arguments,
              const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  Timed timed;
  const Clock::time_point start = Clock::now();
  process.start(command, arguments);
  process.waitForFinished(-1);
  timed.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  timed.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  timed.out = process.readAllStandardOutput();
  timed.err = process.readAllStandardError();
  return timed;
}

std::unique_ptr<SqlArchive> OpenOrDie(const std::string& file) {
  ArchiveSettings settings;
  settings.file = file;
  auto opened = SqlArchive::Open(settings);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.error().c_str());
    std::exit(1);
  }
  return std::move(opened).value();
}

int Main(const Options& options) {
  const int readouts = std::max(1, options.records / kRecordsPerReadout);
  const std::int64_t total = std::int64_t{readouts} * kRecordsPerReadout;
  QTemporaryDir directory(QDir::tempPath() + "/evidence_measure-XXXXXX");
  directory.setAutoRemove(!options.keep);
  // Where tempovik-cli finds its archive when given a home of its own here.
  const std::string with_file = directory.filePath("data/tempovik/archive.sqlite").toStdString();
  const std::string without_file = directory.filePath("without-replies.sqlite").toStdString();

  Ticks plain_ticks;
  Ticks with_ticks;
  Ticks without_ticks;
  {
    auto with_archive = OpenOrDie(with_file);
    auto without_archive = OpenOrDie(without_file);
    NoNotices notices;
    std::int64_t utc_ms = 0;
    ReadoutArchiver with_replies(with_archive.get(), notices, [&utc_ms] { return ++utc_ms; });
    ReadoutArchiver archiver_without(without_archive.get(), notices,
                                     [&utc_ms] { return ++utc_ms; });
    WithoutReplies without_replies(archiver_without);
    Silent silent;
    for (int n = 0; n < readouts; ++n) {
      ReadOut(silent, n, plain_ticks);
      ReadOut(with_replies, n, with_ticks);
      ReadOut(without_replies, n, without_ticks);
    }
    if (!notices.failure.empty()) {
      std::fprintf(stderr, "archiving failed: %s\n", notices.failure.c_str());
      return 1;
    }
    // The audit trail the program writes beside: each read-out's start and completion.
    SqlAuditTrail trail(*with_archive);
    for (int n = 0; n < readouts; ++n) {
      for (const AuditAction action :
           {AuditAction::ReadoutStarted, AuditAction::ReadoutCompleted}) {
        const auto written =
            trail.Append(AuditNote{.action = action,
                                   .serial_number = "417",
                                   .details = "read-out " + std::to_string(n + 1)});
        if (!written.ok()) {
          std::fprintf(stderr, "audit trail failed: %s\n", written.error().c_str());
          return 1;
        }
      }
    }
  }
  std::printf("%lld records in %d read-outs of %d, in %s\n", static_cast<long long>(total),
              readouts, kRecordsPerReadout, directory.path().toUtf8().constData());
  PrintTicks("no archive", plain_ticks);
  PrintTicks("archive, replies kept and sealed", with_ticks);
  PrintTicks("archive, records only", without_ticks);

  const double per_thousand = 1000.0 / static_cast<double>(total);
  const auto size = [](const std::string& file) {
    return static_cast<double>(QFileInfo(QString::fromStdString(file)).size());
  };
  std::printf("archive size per 1,000 records: %.1f KiB with raw replies, %.1f KiB without\n",
              size(with_file) * per_thousand / 1024, size(without_file) * per_thousand / 1024);

  // tempovik-cli with a home of its own in the folder: its default archive is `with_file`.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", directory.path());
  environment.insert("XDG_CONFIG_HOME", directory.filePath("config"));
  environment.insert("XDG_DATA_HOME", directory.filePath("data"));
  environment.insert("XDG_CACHE_HOME", directory.filePath("cache"));
  const std::string expected = "Checked " + std::to_string(readouts) +
                               " seals (0 sealed at upgrade, 0 purged) and " +
                               std::to_string(total) + " records, " + std::to_string(total) +
                               " read again from the logger's replies: everything holds.";
  // Each verify must find everything whole and count every record.
  const auto verified = [&](const QString& cli, std::vector<double>& times) {
    const Timed verify = TimeRun(cli, {"archive", "verify"}, environment);
    if (verify.exit_code != 0 || !verify.out.isEmpty() ||
        verify.err.trimmed().toStdString().find(expected) == std::string::npos) {
      std::fprintf(stderr, "%s did not find everything whole (exit %d): %s%s\n",
                   cli.toUtf8().constData(), verify.exit_code, verify.out.constData(),
                   verify.err.constData());
      return false;
    }
    times.push_back(verify.ms);
    return true;
  };
  std::vector<double> verify_ms;
  std::vector<double> other_ms;
  std::vector<double> sha_ms;
  for (int run = 0; run < options.runs; ++run) {
    if (!verified(options.cli, verify_ms)) return 1;
    if (!options.other_cli.isEmpty() && !verified(options.other_cli, other_ms)) return 1;
    const Timed sha = TimeRun("sha256sum", {QString::fromStdString(with_file)}, environment);
    if (sha.exit_code != 0 || sha.out.indexOf(' ') != 64) {
      std::fprintf(stderr, "sha256sum failed\n");
      return 1;
    }
    sha_ms.push_back(sha.ms);
  }
  const double sha_median = Percentile(sha_ms, 0.5);
  std::printf(
      "%d runs in turn over %d seals, %lld records read again and %d audit entries "
      "(%.1f MiB):\n",
      options.runs, readouts, static_cast<long long>(total), 2 * readouts,
      size(with_file) / 1048576.0);
  std::printf("%-44s median %6.0f ms, fastest %6.0f ms\n", "sha256sum of the file", sha_median,
              Percentile(sha_ms, 0));
  const auto print_verify = [sha_median](const QString& cli, const std::vector<double>& times) {
    if (times.empty()) return;
    std::printf("%-44s median %6.0f ms, fastest %6.0f ms; %.2f times sha256sum's median\n",
                (cli.right(30) + " archive verify").toUtf8().constData(), Percentile(times, 0.5),
                Percentile(times, 0), Percentile(times, 0.5) / std::max(sha_median, 0.001));
  };
  print_verify(options.cli, verify_ms);
  print_verify(options.other_cli, other_ms);
  return 0;
}

}  // namespace
}  // namespace tempovik

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  tempovik::Options options;
  options.cli = QCoreApplication::applicationDirPath() + "/../app/cli/tempovik-cli";
  for (const QString& argument : QCoreApplication::arguments().mid(1)) {
    if (argument.startsWith("--records=")) options.records = argument.mid(10).toInt();
    if (argument.startsWith("--runs=")) options.runs = std::max(1, argument.mid(7).toInt());
    if (argument.startsWith("--cli=")) options.cli = argument.mid(6);
    if (argument.startsWith("--other-cli=")) options.other_cli = argument.mid(12);
    if (argument == "--keep") options.keep = true;
  }
  return tempovik::Main(options);
}
