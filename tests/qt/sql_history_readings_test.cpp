// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_history_readings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/archive_browsing.h"
#include "core/archive/history_chart.h"
#include "core/records/decimation.h"
#include "qt/sql_audit_trail.h"
#include "tests/qt/archive_fixture.h"

// A logger's readings between two times, as a chart asks at each zoom and pan, on an SQLite
// file and on a PostgreSQL server.
namespace tempovik::archive_testing {
namespace {

using testing::MakeRecord;

constexpr LocalDateTime kFirst{2026, 5, 1, 8, 0, 0};

std::int64_t MinutesOn(int minutes) {
  return SecondsSinceEpoch(kFirst) + std::int64_t{minutes} * 60;
}
LocalDateTime At(int minutes) { return FromSecondsSinceEpoch(MinutesOn(minutes)); }

class SqlHistoryReadingsTest : public ArchiveTest {
 protected:
  std::vector<Sample> Readings(SqlArchive& archive, const std::string& serial,
                               const std::string& unit, int from_minutes, int to_minutes) {
    SqlHistoryReadings readings(archive);
    std::vector<Sample> visited;
    const auto read =
        readings.VisitReadings(serial, unit, MinutesOn(from_minutes), MinutesOn(to_minutes),
                               [&](const Sample& sample) { visited.push_back(sample); });
    EXPECT_TRUE(read.ok()) << read.error();
    return visited;
  }
  static std::vector<std::int64_t> Minutes(const std::vector<Sample>& samples) {
    std::vector<std::int64_t> minutes;
    for (const Sample& sample : samples) {
      minutes.push_back((sample.seconds - SecondsSinceEpoch(kFirst)) / 60);
    }
    return minutes;
  }
};

TEST_P(SqlHistoryReadingsTest, ARangeComesInTimeOrderWithOneReadingEitherSide) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  // Minutes 0 to 90 every 10 in °C, out of order across two read-outs, one of them read
  // again; a reading in °F, one that is not a number, and another logger's.
  ReadOut(*archive, 0, "417",
          {MakeRecord(At(50), "05.0"), MakeRecord(At(60), "06.0"), MakeRecord(At(70), "07.0"),
           MakeRecord(At(80), "08.0"), MakeRecord(At(90), "09.0"), MakeRecord(At(45), "41.0", "F"),
           MakeRecord(At(55), "---")});
  ReadOut(*archive, 1, "417",
          {MakeRecord(At(0), "00.0"), MakeRecord(At(10), "01.0"), MakeRecord(At(20), "02.0"),
           MakeRecord(At(30), "03.0"), MakeRecord(At(40), "04.0"), MakeRecord(At(50), "05.0")});
  ReadOut(*archive, 2, "512", {MakeRecord(At(35), "99.0")});

  struct Case {
    std::string unit;
    int from;
    int to;
    std::vector<std::int64_t> minutes;
  };
  for (const Case& c : std::vector<Case>{
           {"C", 25, 65, {20, 30, 40, 50, 60, 70}},  // with the one before and the one after
           {"C", 30, 30, {20, 30, 40}},
           {"C", -100, -50, {0}},  // before the first: only the one after
           {"C", 200, 300, {90}},
           {"C", 0, 90, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
           {"F", 0, 90, {45}},
           {"K", 0, 90, {}},
       }) {
    SCOPED_TRACE(c.unit + " " + std::to_string(c.from) + ".." + std::to_string(c.to));
    const std::vector<Sample> read = Readings(*archive, "417", c.unit, c.from, c.to);
    EXPECT_EQ(Minutes(read), c.minutes);
  }
  const std::vector<Sample> whole = Readings(*archive, "417", "C", 0, 90);
  ASSERT_EQ(whole.size(), 10u);
  EXPECT_EQ(whole[3].value, 3.0);
  EXPECT_TRUE(Readings(*archive, "999", "C", 0, 90).empty());

  // Decimated to two pixel columns: each column's lowest and highest, in the order they came.
  SqlHistoryReadings readings(*archive);
  const auto drawn = DecimatedReadings(readings, "417", "C", MinutesOn(0), MinutesOn(90), 2);
  ASSERT_TRUE(drawn.ok()) << drawn.error();
  EXPECT_EQ(Minutes(drawn.value()), (std::vector<std::int64_t>{0, 40, 50, 90}));
}

TEST_P(SqlHistoryReadingsTest, WhatOnlyAWithdrawnReadoutGaveIsLeftOut) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  ReadOut(*archive, 0, "417", {MakeRecord(At(0), "01.0"), MakeRecord(At(10), "02.0")});
  ReadOut(*archive, 1, "417", {MakeRecord(At(10), "02.0"), MakeRecord(At(20), "03.0")});
  SqlAuditTrail trail(*archive);
  ASSERT_TRUE(trail.Withdraw(List(*archive)[0].id, "probe out of its holder").ok());
  EXPECT_EQ(Minutes(Readings(*archive, "417", "C", 0, 30)), (std::vector<std::int64_t>{0, 10}));
}

// What a zoom draws, picked where the readings are kept (on PostgreSQL, by the server), must
// be what the program's own decimation keeps of every reading of the range.
TEST_P(SqlHistoryReadingsTest, TheReadingsDrawnAreThoseTheDecimationKeeps) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  // 2,000 readings ten minutes apart with many equal values, a gap of 300 readings (empty
  // columns), one spike, and two readings at the very same minute (a clock set back).
  constexpr int kReadings = 2000;
  constexpr int kSpike = 1333;
  std::vector<RecordRead> records;
  for (int i = 0; i < kReadings; ++i) {
    if (i >= 800 && i < 1100) continue;
    const int value = i == kSpike ? 85 : (i * 7) % 23 - 5;
    records.push_back(
        MakeRecord(At(i * 10), (value < 0 ? "-" : "") + std::to_string(std::abs(value)) + ".0"));
  }
  records.push_back(MakeRecord(At(5000), "-30.5"));
  ReadOut(*archive, 0, "417", records);
  // A read-out withdrawn: its reading read again by the first stays, the others go.
  ReadOut(
      *archive, 1, "417",
      {MakeRecord(At(20), "09.0"), MakeRecord(At(1505), "120.0"), MakeRecord(At(12005), "-90.0")});
  SqlAuditTrail trail(*archive);
  const std::vector<ReadoutSummary> listed = List(*archive);
  const auto withdrawn = std::find_if(listed.begin(), listed.end(),
                                      [](const auto& readout) { return readout.records == 3; });
  ASSERT_NE(withdrawn, listed.end());
  ASSERT_TRUE(trail.Withdraw(withdrawn->id, "probe out of its holder").ok());

  const auto minutes_of = [](const std::vector<Sample>& samples) {
    std::vector<std::pair<std::int64_t, double>> read;
    for (const Sample& sample : samples) {
      read.emplace_back((sample.seconds - SecondsSinceEpoch(kFirst)) / 60, sample.value);
    }
    return read;
  };
  struct Case {
    int from;
    int to;
    int columns;
  };
  const int last = (kReadings - 1) * 10;
  for (const Case& c : std::vector<Case>{
           {0, last, 1},
           {0, last, 7},
           {0, last, 123},
           {0, last, 1000},  // fewer readings than four a column: all of them
           {-500, last + 500, 64},
           {7000, 12000, 40},  // mostly the gap, the spike near its end
           {kSpike * 10 - 600, kSpike * 10 + 600, 9},
           {8500, 9500, 20},  // inside the gap: only the readings either side
           {4990, 5010, 3},
           {last + 10, last + 100, 5},
       }) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to) + " on " +
                 std::to_string(c.columns));
    const std::vector<Sample> every = Readings(*archive, "417", "C", c.from, c.to);
    const std::vector<Sample> expected =
        DecimatedForColumns(every, MinutesOn(c.from), MinutesOn(c.to), c.columns);
    SqlHistoryReadings readings(*archive);
    std::vector<Sample> sent;
    const auto read =
        readings.VisitDrawnReadings("417", "C", MinutesOn(c.from), MinutesOn(c.to), c.columns,
                                    [&](const Sample& sample) { sent.push_back(sample); });
    ASSERT_TRUE(read.ok()) << read.error();
    const std::vector<Sample> drawn =
        DecimatedForColumns(sent, MinutesOn(c.from), MinutesOn(c.to), c.columns);
    EXPECT_EQ(minutes_of(drawn), minutes_of(expected));
    // The server sends what is drawn, and nothing more.
    if (GetParam() == Backend::Postgres) {
      EXPECT_EQ(minutes_of(sent), minutes_of(expected));
    }
    const bool spike_shown = c.from <= kSpike * 10 && kSpike * 10 <= c.to;
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(),
                            [](const Sample& sample) { return sample.value == 85.0; }),
              spike_shown ? 1 : 0);
    EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(),
                             [](const Sample& sample) { return sample.value < -50.0; }));
  }
  const auto empty = SqlHistoryReadings(*archive).VisitDrawnReadings(
      "999", "C", MinutesOn(0), MinutesOn(last), 10, [](const Sample&) { ADD_FAILURE(); });
  EXPECT_TRUE(empty.ok()) << empty.error();
}

// The chart of a logger's whole history is built from its readings, read in one pass; what
// it draws and sums up must be what its records give.
TEST_P(SqlHistoryReadingsTest, AWholeHistoryGivesTheReadingsItsRecordsGive) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  RecordRead no_time = MakeRecord(At(65), "06.5");
  no_time.timestamp.reset();
  RecordRead no_hour = MakeRecord(At(75), "07.5");
  no_hour.time_word = "25:00";  // a time that does not exist
  no_hour.timestamp.reset();
  // °F first in time, then °C; out of order; read again; one not a number, two without a
  // time; another logger's; and what only a withdrawn read-out gave.
  ReadOut(*archive, 0, "417",
          {MakeRecord(At(50), "05.0"), MakeRecord(At(60), "06.0"), MakeRecord(At(-5), "41.0", "F"),
           MakeRecord(At(55), "---"), no_time, no_hour, MakeRecord(At(40), "04.0")});
  ReadOut(*archive, 1, "417",
          {MakeRecord(At(0), "00.0"), MakeRecord(At(10), "-01.5"), MakeRecord(At(50), "05.0"),
           MakeRecord(At(95), "50.0", "F")});
  ReadOut(*archive, 2, "417", {MakeRecord(At(200), "99.0")});
  ReadOut(*archive, 3, "512", {MakeRecord(At(35), "12.0")});
  SqlAuditTrail trail(*archive);
  const std::vector<ReadoutSummary> listed = List(*archive);
  const auto withdrawn = std::find_if(listed.begin(), listed.end(), [](const auto& readout) {
    return readout.records == 1 && readout.serial_number == "417";
  });
  ASSERT_NE(withdrawn, listed.end());
  ASSERT_TRUE(trail.Withdraw(withdrawn->id, "probe out of its holder").ok());

  const auto records = LoggerHistorySet(*archive, "417");
  ASSERT_TRUE(records.ok()) << records.error();
  const SeriesByUnit expected = SplitByUnit(records.value().records);
  SqlHistoryReadings readings(*archive);
  const auto charted = WholeHistoryChart(readings, "417");
  ASSERT_TRUE(charted.ok()) << charted.error();
  const SeriesByUnit& split = charted.value().split;
  ASSERT_EQ(split.series.size(), 2u);
  EXPECT_EQ(split.series[0].unit, "F");
  for (std::size_t i = 0; i < split.series.size(); ++i) {
    SCOPED_TRACE(split.series[i].unit);
    EXPECT_EQ(split.series[i].unit, expected.series[i].unit);
    EXPECT_EQ(Minutes(split.series[i].samples), Minutes(expected.series[i].samples));
    for (std::size_t at = 0; at < split.series[i].samples.size(); ++at) {
      EXPECT_EQ(split.series[i].samples[at].value, expected.series[i].samples[at].value);
    }
    EXPECT_EQ(split.series[i].interval_seconds, expected.series[i].interval_seconds);
  }
  EXPECT_EQ(split.without_timestamp, 2);
  EXPECT_EQ(split.without_timestamp, expected.without_timestamp);
  EXPECT_EQ(split.without_temperature, 1);
  EXPECT_EQ(split.without_temperature, expected.without_temperature);
  EXPECT_EQ(charted.value().title, records.value().title);
  EXPECT_EQ(charted.value().serial_number, std::optional<std::string>("417"));
  // The latest read-out standing, the second: its start's date names the files saved.
  EXPECT_EQ(charted.value().file_stem, DefaultFileStem(records.value().records));

  const auto unknown = WholeHistoryChart(readings, "999");
  ASSERT_TRUE(unknown.ok()) << unknown.error();
  EXPECT_TRUE(unknown.value().split.series.empty());
  EXPECT_FALSE(unknown.value().has_records);
  EXPECT_EQ(unknown.value().serial_number, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlHistoryReadingsTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace tempovik::archive_testing
