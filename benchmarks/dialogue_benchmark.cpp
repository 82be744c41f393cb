// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the dialogue per received chunk over a whole read-out of 10,000 records, with a
// listener that does no more than keep the notepad's lines.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "core/dialogue/dialogue.h"

namespace tempovik {
namespace {

// The benchmark plays a prepared read-out into a new Dialogue in each iteration: Getdata starts
// it, then Comm1Rx takes the chunks in order. The line accepts whatever is sent by returning the
// full count, and one listener object both answers questions and receives events. The chunks are
// built once, before the timed loop.
class CountingLine : public SerialLine {
 public:
  std::int32_t SendBytes(const char*, std::int32_t count) override {
    ++sends;
    return count;
  }
  long sends = 0;
};

// Keeps the lines as the notepad would, and says no to every question.
class NotepadOnlyListener : public DialogueListener, public OperatorQuestions {
 public:
  void OnEvent(const DialogueEvent& event) override {
    if (std::holds_alternative<ReadoutRequested>(event)) {
      // A new read-out starts from an empty memo, so lines of an earlier one do not pile up.
      memo.clear();
    } else if (const auto* shown = std::get_if<RecordShown>(&event)) {
      memo.append(shown->line).append("\r\n");
    }
  }
  bool ConfirmClearMemory() override { return false; }
  std::string memo;
};

// Two opening replies, one chunk per record, then three closing replies: 10,005 chunks for 10,000
// records. Record 61 reads "01:01 21/03/04 21.5C"; every seventh, from record 0, has a negative
// temperature, such as "-07.5C" for record 7.
std::vector<std::string> ReadoutChunks(int records) {
  std::vector<std::string> chunks = {"417\r\n", "09:41 15/06/04\r\n"};
  for (int i = 0; i < records; ++i) {
    char record[32];
    std::snprintf(record, sizeof record, "%02d:%02d 21/03/04 %s%d.5C\r\n", (i / 60) % 24, i % 60,
                  i % 7 == 0 ? "-0" : "2", i % 10);
    chunks.emplace_back(record);
  }
  chunks.push_back("No records\r\n");
  chunks.push_back("E12:05 500\r\n");
  chunks.push_back("a3:25\r\n");
  return chunks;
}

void BM_ReadoutOf10000Records(benchmark::State& state) {
  const std::vector<std::string> chunks = ReadoutChunks(10'000);
  for (auto _ : state) {
    NotepadOnlyListener listener;
    CountingLine line;
    Dialogue dialogue(line, listener, [] { return ComputerTime{}; });
    dialogue.Listen(listener);
    dialogue.Getdata();
    for (const std::string& chunk : chunks) {
      dialogue.Comm1Rx(chunk.data(), static_cast<std::int32_t>(chunk.size()));
    }
    // Keeps the compiler from treating the collected text as unused.
    benchmark::DoNotOptimize(listener.memo.data());
    // A read-out that stops early would look fast, so a wrong record count is reported as an
    // error.
    if (dialogue.RecordCount() != 10'000) state.SkipWithError("read-out did not complete");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chunks.size()));
  // Inverting the rate gives seconds per chunk: 10.005 ms per iteration comes to 1 µs.
  state.counters["ns_per_chunk"] = benchmark::Counter(
      static_cast<double>(state.iterations() * static_cast<std::int64_t>(chunks.size())),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadoutOf10000Records)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tempovik

BENCHMARK_MAIN();
