// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/readout_archiver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/archive_fakes.h"

namespace tempovik {
namespace {

using testing::Log;
using testing::RecordingArchive;
using testing::RecordingNotices;

// Feeds a ReadoutArchiver the events of a read-out and compares, line by line, what it then tells
// a recording store and a recording notices object. Both fakes write into one shared log, so a
// test sees the order between store writes and notices as well as their content. A bench plays the
// start, header, record, end and version events in a fixed order and moves a fake clock by hand,
// which makes the logged times predictable. Other tests call the clock comparison functions
// directly, or run the archiver with no store.
constexpr LocalDateTime kComputerTime{2026, 5, 4, 10, 30, 15};
// With the computer at 10:30:15 and the logger at 10:23:00 the difference is -(7 * 60 + 15) = -435
// seconds, the number the clock lines and the notice tests expect.
constexpr LocalDateTime kSevenMinutesBehind{2026, 5, 4, 10, 23, 0};

// Leaving out the logger time stands for a clock text that gave no usable time; the difference is
// then logged as "none".
LoggerClockReading ClockReading(std::optional<LocalDateTime> logger_time,
                                LocalDateTime computer_local = kComputerTime) {
  LoggerClockReading clock;
  // The shown text is fixed and does not follow logger_time, so a log line can read "10:23
  // 04/05/26" and still end in "none".
  clock.shown = "10:23 04/05/26";
  clock.logger_time = logger_time;
  // UTC two hours behind local time: the difference must come from the local clock.
  clock.computer = {computer_local, SecondsSinceEpoch(computer_local) * 1000 - 7'200'000};
  return clock;
}

// An archiver on a recording store, with a clock that moves 500 ms per record.
struct ArchiverBench {
  // A read-out of `records` records whose logger's clock reads `logger_time`.
  void ReadOut(int records, ReadoutEnd how = ReadoutEnd::Complete,
               std::optional<LocalDateTime> logger_time = kSevenMinutesBehind) {
    ReadoutStart start;
    // The start takes the running clock, not a constant: a second ReadOut on the same bench begins
    // at the time the first one ended.
    start.at = {kComputerTime, now_ms};
    start.device_path = "/dev/ttyUSB0";
    archiver.OnEvent(ReadoutStarted{start});
    // The serial number and clock come after the start and before the records. They carry
    // of_readout, which ties them to the read-out just begun.
    archiver.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
    archiver.OnEvent(LoggerClockRead{.clock = ClockReading(logger_time), .of_readout = true});
    for (const RecordRead& record : testing::GeneratedRecords(records, {2026, 5, 1, 8, 0, 0})) {
      // The clock moves before the event goes out, so the first record after a start at 1000000 is
      // stamped 1000500, and the end of a read-out of n records falls at start + 500 * (n + 1).
      now_ms += 500;
      archiver.OnEvent(RecordFinal{record});
    }
    now_ms += 500;
    archiver.OnEvent(ReadoutEnded{.how = how, .records_read = records});
    // Only a complete read-out is followed by the version and the sets and stations. They arrive
    // after ReadoutEnded yet still belong to it, so the archiver has to remember its read-out past
    // the end.
    if (how == ReadoutEnd::Complete) {
      archiver.OnEvent(VersionRead{.version = "E12:05", .memory_size = "500", .of_readout = true});
      archiver.OnEvent(SetsAndStationsRead{.shown = "a2:16",
                                           .sets = 2,
                                           .stations = 16,
                                           .alphabetic_sets = true,
                                           .of_readout = true});
    }
  }

  // Swaps the lines out instead of handing over the log itself: the store and the notices go on
  // writing to the same object, which is empty again for the next check.
  Log TakeLog() {
    Log taken;
    taken.swap(log);
    return taken;
  }

  // Declared first because members are built in this order and the store, the notices and, through
  // them, the archiver depend on it.
  Log log;
  RecordingArchive store{log};
  RecordingNotices notices{log};
  std::int64_t now_ms = 1'000'000;
  // The lambda reads now_ms at the time of the call, so a change made in ReadOut shows up in the
  // next stamp. It holds the address of this bench, so the bench must stay where it was built.
  ReadoutArchiver archiver{&store, notices, [this] { return now_ms; }};
};

// The notice on the clock comes after the end line, although the clock was read before the first
// record, and the version and sets lines still follow it.
TEST(ReadoutArchiverTest, EveryEventOfAReadoutIsWrittenAsItArrives) {
  ArchiverBench bench;
  bench.ReadOut(2);
  EXPECT_EQ(
      bench.TakeLog(),
      (Log{
          R"(begin read-start "/dev/ttyUSB0" at 1000000)",
          R"(serial "417")",
          R"(clock "10:23 04/05/26" -435)",
          R"(record "08:00\t01/05/2026\t-10.0" at 1000500)",
          R"(record "08:15\t01/05/2026\t-06.3" at 1001000)",
          R"(end complete at 1001500)",
          R"(clock off "Logger clock is 7 min behind this computer: Set Time sets it to this computer's time.")",
          R"(version "E12:05" "500")",
          R"(sets "a2:16" 2 16 alphabetic)",
      }));
}

// A refused write appears with FAILED after it, then one notice, then nothing more from that
// read-out. A failing version write, for example, also keeps the sets line away.
TEST(ReadoutArchiverTest, AFailingWriteIsReportedOnceAndTheRestOfThatReadoutGoesUnarchived) {
  const std::string begin = R"(begin read-start "/dev/ttyUSB0" at 1000000)";
  const std::string serial = R"(serial "417")";
  const std::string clock = R"(clock "10:23 04/05/26" none)";
  const std::string record1 = R"(record "08:00\t01/05/2026\t-10.0" at 1000500)";
  const std::string record2 = R"(record "08:15\t01/05/2026\t-06.3" at 1001000)";
  const std::string record3 = R"(record "08:30\t01/05/2026\t-02.6" at 1001500)";
  const std::string reported = R"(archive failed "Records are not being archived: disk full")";
  struct Case {
    const char* operation;
    // Counted from 1: with "record" and 2 the first record is written and the second is refused.
    int nth;
    Log expected;
  };
  const Case cases[] = {
      {"begin", 1, {begin + " FAILED", reported}},
      {"serial", 1, {begin, serial + " FAILED", reported}},
      {"clock", 1, {begin, serial, clock + " FAILED", reported}},
      {"record", 2, {begin, serial, clock, record1, record2 + " FAILED", reported}},
      {"end",
       1,
       {begin, serial, clock, record1, record2, record3, "end complete at 1002000 FAILED",
        reported}},
      {"version",
       1,
       {begin, serial, clock, record1, record2, record3, "end complete at 1002000",
        R"(version "E12:05" "500" FAILED)", reported}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    ArchiverBench bench;
    bench.store.FailFrom(c.operation, c.nth, "disk full");
    // Three records leave one more to come after the refused second, so the test can see that it
    // is not tried. Without a logger time no clock notice mixes into the expected lines.
    bench.ReadOut(3, ReadoutEnd::Complete, std::nullopt);
    EXPECT_EQ(bench.TakeLog(), c.expected);
  }
}

TEST(ReadoutArchiverTest, EachReadoutTriesTheStoreAgainAndReportsItsOwnFailure) {
  ArchiverBench bench;
  // The count of record writes runs on across read-outs and the failure lasts until Heal. Write 1
  // succeeds, write 2 fails in the first read-out, and write 3, the first record of the second
  // read-out, fails as well.
  bench.store.FailFrom("record", 2, "database is locked");
  bench.ReadOut(2, ReadoutEnd::Stopped, std::nullopt);
  bench.ReadOut(2, ReadoutEnd::Stopped, std::nullopt);
  bench.store.Heal();
  // The third read-out starts at 1003000, since the clock moved on through the records and ends
  // that were not archived: 1000000, then 1001500, then 1003000.
  bench.ReadOut(1, ReadoutEnd::Stopped, std::nullopt);
  EXPECT_EQ(bench.TakeLog(),
            (Log{
                R"(begin read-start "/dev/ttyUSB0" at 1000000)",
                R"(serial "417")",
                R"(clock "10:23 04/05/26" none)",
                R"(record "08:00\t01/05/2026\t-10.0" at 1000500)",
                R"(record "08:15\t01/05/2026\t-06.3" at 1001000 FAILED)",
                R"(archive failed "Records are not being archived: database is locked")",
                R"(begin read-start "/dev/ttyUSB0" at 1001500)",
                R"(serial "417")",
                R"(clock "10:23 04/05/26" none)",
                R"(record "08:00\t01/05/2026\t-10.0" at 1002000 FAILED)",
                R"(archive failed "Records are not being archived: database is locked")",
                R"(begin read-start "/dev/ttyUSB0" at 1003000)",
                R"(serial "417")",
                R"(clock "10:23 04/05/26" none)",
                R"(record "08:00\t01/05/2026\t-10.0" at 1003500)",
                R"(end stopped at 1004000)",
            }));
}

TEST(ReadoutArchiverTest, ClockNoticeSaysHowFarOffAndWhichWayFromTwoMinutesOn) {
  struct Case {
    std::int64_t difference_seconds;
    const char* notice;  // nullptr: the window says nothing
  };
  // The notice starts at 120 seconds in either direction; 119 gives none. Smaller units are
  // dropped, not rounded: 3 h 5 min 59 s becomes "3 h 5 min", and one day and 30 minutes becomes
  // "1 day", as hours are the smallest unit beside days. A unit that is zero is left out, as in "5
  // h".
  const Case cases[] = {
      {0, nullptr},
      {119, nullptr},
      {-119, nullptr},
      {120, "Logger clock is 2 min ahead of this computer"},
      {-120, "Logger clock is 2 min behind this computer"},
      {-435, "Logger clock is 7 min behind this computer"},
      {3 * 3600 + 5 * 60 + 59, "Logger clock is 3 h 5 min ahead of this computer"},
      {-5 * 3600, "Logger clock is 5 h behind this computer"},
      {86'400 + 1800, "Logger clock is 1 day ahead of this computer"},
      {-(9 * 86'400 + 4 * 3600), "Logger clock is 9 days 4 h behind this computer"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> notice = ClockDifferenceNotice(c.difference_seconds);
    if (c.notice == nullptr) {
      // value_or keeps the failure message printable whether or not a notice came back.
      EXPECT_FALSE(notice.has_value()) << c.difference_seconds << ": " << notice.value_or("");
    } else {
      EXPECT_EQ(notice, std::string(c.notice) + ": Set Time sets it to this computer's time.")
          << c.difference_seconds;
    }
  }
}

TEST(ReadoutArchiverTest, ClockDifferenceIsTheLoggersClockMinusTheComputersLocalTime) {
  // The reading's UTC time lies two hours off its local time, so a difference taken from UTC would
  // not give -435.
  EXPECT_EQ(ClockDifferenceSeconds(ClockReading(kSevenMinutesBehind)), -435);
  // Midnight of the next day less 10:30:15 is 13 h 29 min 45 s: the date counts, not just the time
  // of day.
  EXPECT_EQ(ClockDifferenceSeconds(ClockReading(LocalDateTime{2026, 5, 5, 0, 0, 0})),
            13 * 3600 + 29 * 60 + 45);
  EXPECT_EQ(ClockDifferenceSeconds(ClockReading(std::nullopt)), std::nullopt);
  // 30 February is no date, so it gives no difference, just like a missing time.
  EXPECT_EQ(ClockDifferenceSeconds(ClockReading(LocalDateTime{2026, 2, 30, 0, 0, 0})),
            std::nullopt);
}

TEST(ReadoutArchiverTest, ClockNoticeComesAtTheEndOfEveryReadoutWhoseLoggerClockIsOff) {
  ArchiverBench bench;
  bench.ReadOut(0, ReadoutEnd::Stopped);  // interrupted read-outs too
  // 10:29:00 is 75 seconds behind 10:30:15, under the two minutes from which a notice is given, so
  // this end stands without one.
  bench.ReadOut(0, ReadoutEnd::Complete, LocalDateTime{2026, 5, 4, 10, 29, 0});
  bench.ReadOut(0, ReadoutEnd::Complete, std::nullopt);
  Log notices;
  for (const std::string& line : bench.TakeLog()) {
    // The prefix "clock off" picks the notices and leaves out the store's own lines, which begin
    // with "clock" and a quote.
    if (line.starts_with("clock off") || line.starts_with("end")) notices.push_back(line);
  }
  EXPECT_EQ(
      notices,
      (Log{
          "end stopped at 1000500",
          R"(clock off "Logger clock is 7 min behind this computer: Set Time sets it to this computer's time.")",
          "end complete at 1001000",
          "end complete at 1001500",
      }));
}

TEST(ReadoutArchiverTest, WithoutAnArchiveTheLoggerClockIsStillChecked) {
  Log log;
  RecordingNotices notices(log);
  // With no store the archiver must pass over its writes and report no failure; the one line
  // expected in the log is the clock notice.
  ReadoutArchiver archiver(nullptr, notices, [] { return std::int64_t{0}; });
  archiver.OnEvent(ReadoutStarted{});
  archiver.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
  archiver.OnEvent(LoggerClockRead{.clock = ClockReading(kSevenMinutesBehind), .of_readout = true});
  archiver.OnEvent(RecordFinal{testing::MakeRecord({2026, 5, 1, 8, 0, 0}, "21.5")});
  archiver.OnEvent(ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 1});
  archiver.OnEvent(VersionRead{.version = "E12:05", .memory_size = "500", .of_readout = true});
  EXPECT_EQ(
      log,
      (Log{
          R"(clock off "Logger clock is 7 min behind this computer: Set Time sets it to this computer's time.")"}));
}

// A station setting reads the configuration back, and a version may be read on its own:
// what belongs to no read-out never reaches the read-out archived last.
TEST(ReadoutArchiverTest, FindingsOutsideAReadoutAreNotArchived) {
  ArchiverBench bench;
  bench.ReadOut(1);
  // Drops the lines of the finished read-out, so whatever is in the log afterwards came from the
  // events below.
  bench.TakeLog();
  bench.archiver.OnEvent(SerialNumberRead{.serial_number = "999", .of_readout = false});
  // Leaves of_readout at its default. This clock is 435 seconds off too, but outside a read-out it
  // brings neither a store line nor a notice.
  bench.archiver.OnEvent(LoggerClockRead{.clock = ClockReading(kSevenMinutesBehind)});
  bench.archiver.OnEvent(VersionRead{.version = "E1:00", .memory_size = "8", .of_readout = false});
  bench.archiver.OnEvent(SetsAndStationsRead{.shown = "a4:25",
                                             .sets = 4,
                                             .stations = 25,
                                             .alphabetic_sets = true,
                                             .sets_changeable = true,
                                             .stations_changeable = true,
                                             .of_readout = false});
  EXPECT_TRUE(bench.TakeLog().empty());
}

}  // namespace
}  // namespace tempovik
