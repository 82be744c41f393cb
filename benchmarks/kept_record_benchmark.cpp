// SPDX-License-Identifier: GPL-3.0-or-later
// The serial handler's time per record with the archive on: one received record chunk
// through the dialogue, the archive (an SQLite file in $TMPDIR, each record committed on its
// own) and the faces (the notepad's lines and the read-out's records). Two wirings, their
// read-outs alternating in one run:
//  - at once: the archive first, then the faces, each event to all of them in turn, so that
//    a line is shown before its record is committed (the window's wiring before the gate);
//  - kept first: through KeptRecordGate, which hands a record's events to the faces only
//    once the archive has committed it.
// Both do the same work; afterwards both are checked to hold every record in the archive
// and to have shown every line.
//   kept_record_benchmark [READOUTS_PER_WIRING]   (default 4, of 682 records each)
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "core/archive/kept_record_gate.h"
#include "core/archive/readout_archiver.h"
#include "core/dialogue/dialogue.h"
#include "core/records/current_readout.h"
#include "qt/sql_archive.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tempovik;

constexpr int kReadoutSize = 682;

class SilentLine : public SerialLine {
 public:
  std::int32_t SendBytes(const char*, std::int32_t count) override { return count; }
};

class NoNotices : public ArchiveNotices {
 public:
  void ArchivingFailed(std::string_view message) override { failure = message; }
  void LoggerClockOff(std::string_view) override {}
  std::string failure;
};

// The notepad's lines and the read-out's records, as the window keeps them.
class Faces : public DialogueListener, public OperatorQuestions {
 public:
  void OnEvent(const DialogueEvent& event) override {
    if (const auto* shown = std::get_if<RecordShown>(&event)) memo.push_back(shown->line);
    if (const auto* corrected = std::get_if<RecordCorrected>(&event)) memo.back() = corrected->line;
    current.OnEvent(event);
  }
  bool ConfirmClearMemory() override { return false; }
  std::vector<std::string> memo;
  CurrentReadout current;
};

// Read-out `n`'s replies from logger `serial_number`: every record a new one, on a day of
// its own.
std::vector<std::string> ReadoutChunks(int n, const std::string& serial_number) {
  std::vector<std::string> chunks = {serial_number + "\r\n", "09:41 15/06/04\r\n"};
  for (int i = 0; i < kReadoutSize; ++i) {
    char record[48];
    std::snprintf(record, sizeof record, "%02d:%02d %02d/%02d/%02d %s%d.5C\r\n", (i / 60) % 24,
                  i % 60, 1 + n % 28, 1 + (n / 28) % 12, 4 + n / 336, i % 7 == 0 ? "-0" : "2",
                  i % 10);
    chunks.emplace_back(record);
  }
  chunks.push_back("No records\r\n");
  chunks.push_back("E12:05 500\r\n");
  chunks.push_back("a3:25\r\n");
  return chunks;
}

struct Wiring {
  const char* name;
  bool kept_first;
  std::string serial_number;     // of the logger its read-outs read, to count what it archived
  std::vector<double> micros{};  // the handler's time of each record chunk
  int lines_shown = 0;
  int records_kept_by_faces = 0;
};

void ReadOut(Wiring& wiring, int n, ReadoutArchiver& archiver) {
  Faces faces;
  SilentLine line;
  Dialogue dialogue(line, faces, [] { return ComputerTime{{2026, 5, 4, 10, 0, 0}, 0}; });
  DialogueFanOut at_once;
  at_once.Add(archiver);
  at_once.Add(faces);
  KeptRecordGate kept_first(archiver, faces);
  kept_first.HoldRecordsWhile(archiver);
  if (wiring.kept_first) {
    dialogue.Listen(kept_first);
  } else {
    dialogue.Listen(at_once);
  }
  dialogue.Getdata();
  const std::vector<std::string> chunks = ReadoutChunks(n, wiring.serial_number);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const bool record = i >= 2 && i < 2 + kReadoutSize;
    const auto began = Clock::now();
    dialogue.Comm1Rx(chunks[i].data(), static_cast<std::int32_t>(chunks[i].size()));
    if (record) {
      wiring.micros.push_back(
          std::chrono::duration<double, std::micro>(Clock::now() - began).count());
    }
  }
  wiring.lines_shown += static_cast<int>(faces.memo.size());
  wiring.records_kept_by_faces += static_cast<int>(faces.current.Records().records.size());
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int readouts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  QTemporaryDir directory;
  ArchiveSettings settings;
  settings.file = directory.filePath("archive.sqlite").toStdString();
  auto archive = SqlArchive::Open(settings);
  if (!archive.ok()) {
    std::fprintf(stderr, "%s\n", archive.error().c_str());
    return 1;
  }
  NoNotices notices;
  ReadoutArchiver archiver(archive.value().get(), notices, [] { return std::int64_t{0}; });
  Wiring wirings[] = {{.name = "at once", .kept_first = false, .serial_number = "1001"},
                      {.name = "kept first", .kept_first = true, .serial_number = "1002"}};
  for (int n = 0; n < 2 * readouts; ++n) ReadOut(wirings[n % 2], n, archiver);

  int archived[2] = {0, 0};
  for (int w = 0; w < 2; ++w) {
    const auto listed =
        archive.value()->ListReadouts({.serial_number = wirings[w].serial_number, .limit = {}});
    if (!listed.ok()) continue;
    for (const ReadoutSummary& readout : listed.value()) archived[w] += readout.records;
  }
  const int expected = readouts * kReadoutSize;
  std::printf("%d read-outs of %d records per wiring, SQLite in %s\n", readouts, kReadoutSize,
              qPrintable(directory.path()));
  std::printf("%-11s %12s %12s %9s %9s %9s\n", "wiring", "median (us)", "p99 (us)", "archived",
              "shown", "kept");
  bool all_there = notices.failure.empty();
  for (int w = 0; w < 2; ++w) {
    const Wiring& wiring = wirings[w];
    std::printf("%-11s %12.1f %12.1f %9d %9d %9d\n", wiring.name, Percentile(wiring.micros, 0.5),
                Percentile(wiring.micros, 0.99), archived[w], wiring.lines_shown,
                wiring.records_kept_by_faces);
    all_there = all_there && archived[w] == expected && wiring.lines_shown == expected &&
                wiring.records_kept_by_faces == expected;
  }
  if (!all_there) {
    std::fprintf(stderr, "a wiring did not archive or show every record %s\n",
                 notices.failure.c_str());
    return 1;
  }
  return 0;
}
