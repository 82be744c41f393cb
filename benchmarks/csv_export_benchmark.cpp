// SPDX-License-Identifier: GPL-3.0-or-later
// 1,000,000 records exported as CSV to a sink that keeps nothing, against the same fields
// written with one plain snprintf per row, without conversion, quoting or formula guard.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>

#include "benchmarks/generated_records.h"
#include "core/records/csv_export.h"
#include "tests/support/text_sinks.h"

namespace tempovik {
namespace {

// Two benchmarks turn the same generated records into CSV rows, one by formatting them in place
// and one through WriteCsv, with a new CountingSink in each iteration. The sink's byte count
// leaves the timed loop and goes to CountPerRecord, which sets the throughput figures. Both fetch
// the records before their loop, so generating them is not timed.
constexpr std::int64_t kRecords = 1'000'000;

const std::vector<ArchivedRecord>& Records() {
  static const std::vector<ArchivedRecord> records = benchmarks::GeneratedRecords(kRecords);
  return records;
}

void CountPerRecord(benchmark::State& state, std::int64_t bytes) {
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * bytes);
  // The rate divides records by elapsed time and the inversion leaves seconds per record: 200 ms
  // per iteration gives 200 ns.
  state.counters["per_record"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRecords),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainSnprintfRows(benchmark::State& state) {
  const std::vector<ArchivedRecord>& records = Records();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    testing::CountingSink sink;
    std::string buffer;
    std::array<char, 256> row{};
    for (const ArchivedRecord& record : records) {
      const LocalDateTime& time = *record.timestamp;
      const LocalDateTime readout = FromSecondsSinceEpoch(record.readout_utc_ms / 1000);
      const int length = std::snprintf(
          row.data(), row.size(),
          "%s,%04d-%02d-%02dT%02d:%02d,%.1f,%s,%s,%04d-%02d-%02dT%02d:%02d:%02dZ\r\n",
          record.serial_number.c_str(), time.year, time.month, time.day, time.hour, time.minute,
          *record.temperature, record.unit.c_str(), record.fourth_field.c_str(), readout.year,
          readout.month, readout.day, readout.hour, readout.minute, readout.second);
      // The length leaves out the terminating null, so only the row's text reaches the buffer.
      buffer.append(row.data(), static_cast<std::size_t>(length));
      // Rows go out in batches of at least 65,536 bytes, not one write per row.
      if (buffer.size() >= 64 * 1024) {
        sink.Write(buffer);
        buffer.clear();
      }
    }
    // Hands over the rows since the last full batch; without it the byte count would fall short.
    sink.Write(buffer);
    // Assigned, not added up, because CountPerRecord multiplies one iteration's bytes by the
    // iterations.
    bytes = sink.bytes;
  }
  CountPerRecord(state, bytes);
}
BENCHMARK(BM_PlainSnprintfRows)->Unit(benchmark::kMillisecond);

void BM_CsvExport(benchmark::State& state) {
  const std::vector<ArchivedRecord>& records = Records();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    testing::CountingSink sink;
    if (!WriteCsv(records, CsvConvention::CommaAndDecimalPoint, sink)) {
      state.SkipWithError("export failed");
    }
    bytes = sink.bytes;
  }
  CountPerRecord(state, bytes);
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tempovik

BENCHMARK_MAIN();
