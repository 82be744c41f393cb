// SPDX-License-Identifier: GPL-3.0-or-later
// The warnings of read-outs in a real archive on either backend: the clock history comes
// from the archive, and each read-out's warnings stay beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/readout_archiver.h"
#include "core/warnings/readout_warning_monitor.h"
#include "core/warnings/warning_archive.h"
#include "qt/sql_audit_trail.h"
#include "qt/sql_logger_names.h"
#include "qt/sql_logger_registry.h"
#include "tests/qt/archive_fixture.h"

namespace tempovik::archive_testing {
namespace {

// Sends whole read-outs through the archiver and the warning monitor into an archive, then asks
// the archive which warnings it kept. ReadOutWithClock plays the events of one read-out and
// returns its number, which KindsOf turns into the list of warning kinds. Read-outs made one after
// another in the same archive share its clock history, so the order of the calls decides what a
// later one is compared with. Each test runs on both backends.
class ReadoutWarningsArchiveTest : public ArchiveTest {
 protected:
  // A read-out of logger 417 at `start` whose clock is `offset_seconds` off, through the
  // archiver and the monitor as the programs compose them; its number in the archive.
  ReadoutId ReadOutWithClock(SqlArchive& archive, const ComputerTime& start,
                             std::int64_t offset_seconds, ReadoutEnd end = ReadoutEnd::Complete) {
    ReadoutArchiver archiver(&archive, notices, [&start] { return start.utc_ms; });
    ArchivedClockReadings clock_history(&archive);
    WarningArchiver kept(&archive, notices);
    ReadoutWarningMonitor monitor(
        WarningThresholds{},
        WarningMonitorParts{.clock_history = &clock_history,
                            .profile_of = {},
                            .archived_readout = [&archiver] { return archiver.ArchivedReadout(); },
                            .logger_name_of = {}});
    monitor.Add(kept);
    DialogueFanOut events;
    // The archiver goes in ahead of the monitor, which asks it through archived_readout for the
    // number that the warnings are kept under.
    events.Add(archiver);
    events.Add(monitor);

    ReadoutStart started;
    started.at = start;
    started.device_path = "/dev/ttyUSB0";
    events.OnEvent(ReadoutStarted{started});
    events.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
    LoggerClockReading clock;
    clock.shown = "logger clock";
    clock.computer = start;
    // A positive offset puts the logger ahead of the computer, a negative one behind: -300 is a
    // logger five minutes slow.
    clock.logger_time = FromSecondsSinceEpoch(SecondsSinceEpoch(start.local) + offset_seconds);
    events.OnEvent(LoggerClockRead{.clock = clock, .of_readout = true});
    // The same three records come with each read-out, so two read-outs in one archive differ in
    // their start and clock, not in their data.
    for (const RecordRead& record : testing::GeneratedRecords(3, {2026, 5, 1, 8, 0, 0})) {
      events.OnEvent(RecordFinal{record});
    }
    events.OnEvent(ReadoutEnded{.how = end, .records_read = 3});
    // The version and the sets follow the end of a complete read-out alone; after a lost
    // connection nothing more arrives.
    if (end == ReadoutEnd::Complete) {
      events.OnEvent(VersionRead{.version = "E12:05", .memory_size = "500", .of_readout = true});
      events.OnEvent(SetsAndStationsRead{.shown = "a2:16", .of_readout = true});
    }
    // 0 is returned when the archiver has no number for the read-out.
    return archiver.ArchivedReadout().value_or(0);
  }

  // An archive error fails the test here and gives an empty list, so a caller that expects no
  // warnings still can't pass on a failed query.
  std::vector<WarningKind> KindsOf(SqlArchive& archive, ReadoutId readout) {
    auto warnings = archive.WarningsOf(readout);
    EXPECT_TRUE(warnings.ok()) << warnings.error();
    std::vector<WarningKind> kinds;
    if (warnings.ok()) {
      for (const ReadoutWarning& warning : warnings.value()) kinds.push_back(warning.kind);
    }
    return kinds;
  }
};

// Local time and UTC move by the same amount, so the distance between them stays that of
// StartTime(0). One day adds 86400 s to the first and 86400000 ms to the second.
ComputerTime DaysLater(int days) {
  const ComputerTime first = StartTime(0);
  const std::int64_t seconds = std::int64_t{86400} * days;
  return {FromSecondsSinceEpoch(SecondsSinceEpoch(first.local) + seconds),
          first.utc_ms + seconds * 1000};
}

// The name a warning gives the logger is the loggers table's, found by the logger's bytes.
TEST_P(ReadoutWarningsArchiveTest, TheLoggerIsNamedAsTheLoggersTableHasIt) {
  auto archive = OpenArchive();
  SqlLoggerRegistry registry(*archive);
  LoggerDescription named;
  named.name = "K\xc3\xbchlraum <2>";
  ASSERT_TRUE(registry.DescribeLogger("41\xe9", named).ok());
  LoggerDescription placed;
  placed.location = "Lab 3";
  ASSERT_TRUE(registry.DescribeLogger("501", placed).ok());
  const struct {
    std::string serial_number;
    std::string name;
  } cases[] = {{"41\xe9", "K\xc3\xbchlraum <2>"}, {"501", ""}, {"999", ""}};
  // A logger described by its location alone and one not in the table both give an empty name, not
  // an error.
  for (const auto& c : cases) {
    const auto found = ArchivedLoggerName(*archive, c.serial_number);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found.value(), c.name) << c.serial_number;
  }
}

TEST_P(ReadoutWarningsArchiveTest, TheDriftComesFromTheLoggersEarlierReadoutInTheArchive) {
  auto archive = OpenArchive();
  const ReadoutId first = ReadOutWithClock(*archive, DaysLater(0), 0);
  // 90 s in a day: within the offset's two minutes, but about 1042 ppm.
  const ReadoutId second = ReadOutWithClock(*archive, DaysLater(1), 90);
  // The first read-out has no earlier clock reading to drift from, and its offset is 0, so nothing
  // is warned about.
  EXPECT_EQ(KindsOf(*archive, first), std::vector<WarningKind>{});
  EXPECT_EQ(KindsOf(*archive, second), std::vector{WarningKind::ClockDrift});
  auto kept = archive->WarningsOf(second);
  ASSERT_TRUE(kept.ok());
  // 90 s / 86400 s is 0.0010417, which the message rounds to 1042 ppm.
  EXPECT_EQ(kept.value().front().message,
            "Clock drifts 1042 ppm (± 12) since the read-out before (warning from 50 ppm): its "
            "clock may need a service.");
  EXPECT_TRUE(notices_log.empty());
}

TEST_P(ReadoutWarningsArchiveTest, AnInterruptedReadoutKeepsItsWarningsUntilItIsPurged) {
  auto archive = OpenArchive();
  const ReadoutId cut = ReadOutWithClock(*archive, DaysLater(0), -300, ReadoutEnd::ConnectionLost);
  // The five minutes are beyond the two allowed for the offset. The comparison is ordered: the
  // interruption comes before the clock.
  EXPECT_EQ(KindsOf(*archive, cut),
            (std::vector{WarningKind::ReadoutInterrupted, WarningKind::ClockOffset}));
  ASSERT_TRUE(SqlAuditTrail(*archive).Purge(cut, "a test").ok());
  // Asking for the warnings of a purged read-out still succeeds; the list is just empty.
  EXPECT_EQ(KindsOf(*archive, cut), std::vector<WarningKind>{});
}

INSTANTIATE_TEST_SUITE_P(Backends, ReadoutWarningsArchiveTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace tempovik::archive_testing
