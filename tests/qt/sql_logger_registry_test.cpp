// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_logger_registry.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <map>
#include <string>
#include <vector>

#include "core/records/logger_overview.h"
#include "qt/sql_audit_trail.h"
#include "tests/qt/archive_fixture.h"

// The loggers and their calibrations on an SQLite file and on a PostgreSQL server.
namespace tempovik::archive_testing {
namespace {

using testing::GeneratedRecords;

// Runs the logger registry over archives filled by read-outs, once with each backend, and compares
// what ListLoggers and CertificateFileOf report with what was put in. Read-outs go in through the
// archiver's events or the fixture's helper, the lab's entries through DescribeLogger and
// AddCalibration on a registry that shares the same archive. Where a total or a superseded entry
// matters, a test also queries the tables directly. Generated records start at this one fixed
// time, so a later read-out in the same test overlaps an earlier one and reads its records again.
constexpr LocalDateTime kFirstRecord{2026, 5, 1, 8, 0, 0};

// Sets one field and leaves the others at their defaults, which DescribeLogger takes as not given;
// the test of the lab's texts relies on that.
LoggerDescription Named(std::string name) {
  LoggerDescription description;
  description.name = std::move(name);
  return description;
}
LoggerDescription Located(std::string location) {
  LoggerDescription description;
  description.location = std::move(location);
  return description;
}
LoggerDescription RetiredAt(std::int64_t utc_ms) {
  LoggerDescription description;
  description.retire_at_utc_ms = utc_ms;
  return description;
}

// `settings`, `notices` and OpenArchive come from ArchiveTest. Within one test OpenArchive opens
// the same archive again, so what a closed block wrote can be read after it.
class SqlLoggerRegistryTest : public ArchiveTest {
 protected:
  // A read-out of `records` generated records whose logger's clock is `offset_s` off,
  // reporting a memory of `memory_size` records.
  void ReadOutWithClock(SqlArchive& archive, int n, const std::string& serial_number, int records,
                        std::int64_t offset_s, const std::string& memory_size) {
    // The archiver gets a fixed clock, 5 s after the read-out's start, so no result depends on the
    // time of the test run.
    ReadoutArchiver archiver(&archive, notices, [n] { return StartTime(n).utc_ms + 5000; });
    ReadoutStart start;
    start.at = StartTime(n);
    start.device_path = "/dev/ttyUSB0";
    archiver.OnEvent(ReadoutStarted{start});
    archiver.OnEvent(SerialNumberRead{.serial_number = serial_number, .of_readout = true});
    LoggerClockReading clock;
    clock.computer = StartTime(n);
    // The offset is added in seconds since the epoch and turned back into a local time, so it
    // carries over minutes, hours and days. With offset_s = 30 the logger's time is the computer's
    // plus 30 s, and the test expects offset_seconds 30.
    clock.logger_time = FromSecondsSinceEpoch(SecondsSinceEpoch(StartTime(n).local) + offset_s);
    clock.shown = ToIsoMinutes(*clock.logger_time);
    archiver.OnEvent(LoggerClockRead{.clock = clock, .of_readout = true});
    // The records start at kFirstRecord whatever `n` is, so 40 records at one read-out and 50 at
    // the next share their first 40.
    for (const RecordRead& record : GeneratedRecords(records, kFirstRecord)) {
      archiver.OnEvent(RecordFinal{record});
    }
    archiver.OnEvent(ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = records});
    // The memory size arrives after the end of the read-out and must still reach the logger's
    // facts, so keep this event last.
    archiver.OnEvent(VersionRead{.version = "E12", .memory_size = memory_size, .of_readout = true});
  }

  // Returns an empty list when the listing fails. EXPECT is used because ASSERT needs a function
  // returning void; callers then stop at their size check, or at(0) throws.
  std::vector<LoggerFacts> Loggers(SqlArchive& archive) {
    SqlLoggerRegistry registry(archive);
    auto listed = registry.ListLoggers();
    EXPECT_TRUE(listed.ok()) << listed.error();
    return listed.ok() ? listed.value() : std::vector<LoggerFacts>{};
  }

  // The calibration date is 12 months before `due`: due 2026-09-30 gives 2025-09-30. Two entries
  // made here carry the same entry time, so that time cannot tell which is newer. No certificate
  // file is set; a test that wants one adds it.
  static NewCalibration CalibrationDue(const std::string& number, CalendarDate due, double offset) {
    NewCalibration added;
    added.calibration.certificate_number = number;
    added.calibration.calibrated = AddMonths(due, -12);
    added.calibration.due = due;
    added.calibration.offset = offset;
    added.calibration.entered_by = "tech@lab-pc";
    added.calibration.entered_utc_ms = StartTime(9).utc_ms;
    return added;
  }
};

TEST_P(SqlLoggerRegistryTest, ALoggerComesBackWithWhatTheLabAndItsReadoutsSaid) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  // Two read-outs a minute apart, the logger's clock 6 s further ahead at the second.
  ReadOutWithClock(*archive, 0, "417", 40, 30, "500");
  ReadOutWithClock(*archive, 1, "417", 50, 36, "500");
  SqlLoggerRegistry registry(*archive);
  ASSERT_TRUE(registry
                  .DescribeLogger("417", {.name = "Fridge 2",
                                          .location = "Pharmacy, room 1.04",
                                          .notes = "spare battery in the drawer",
                                          .retire_at_utc_ms = std::nullopt})
                  .ok());
  NewCalibration first = CalibrationDue("CAL-001", {2026, 9, 30}, 0.3);
  // The length is given because the bytes hold a NUL, at which a plain literal would end. The 19
  // bytes are the 18 written ones and the literal's own closing NUL, so the comparison below
  // covers NULs in the middle and at the end.
  const std::string pdf("%PDF-1.4\0\xff\x01 binary", 19);
  first.certificate_file = pdf;
  first.calibration.certificate_file_name = "CAL-001.pdf";
  ASSERT_TRUE(registry.AddCalibration("417", first).ok());
  // Added second and without a file, so it must replace CAL-001 as the current calibration and
  // also hide that one's certificate from CertificateFileOf.
  ASSERT_TRUE(registry.AddCalibration("417", CalibrationDue("CAL-002", {2027, 9, 30}, -0.2)).ok());

  const std::vector<LoggerFacts> loggers = Loggers(*archive);
  ASSERT_EQ(loggers.size(), 1u);
  const LoggerFacts& logger = loggers[0];
  EXPECT_EQ(logger.serial_number, "417");
  EXPECT_EQ(logger.name, "Fridge 2");
  EXPECT_EQ(logger.location, "Pharmacy, room 1.04");
  EXPECT_EQ(logger.notes, "spare battery in the drawer");
  EXPECT_FALSE(logger.retired_utc_ms);
  EXPECT_EQ(logger.last_readout_utc_ms, StartTime(1).utc_ms);
  EXPECT_EQ(logger.last_readout_local, StartTime(1).local);
  // 50 and not 90: the second read-out repeats the first one's 40 records and adds 10.
  EXPECT_EQ(logger.records_held, 50);
  EXPECT_EQ(logger.records_in_memory, 50);
  EXPECT_EQ(logger.memory_size, "500");
  ASSERT_EQ(logger.clock_readings.size(), 2u);
  // The readings come oldest first, 30 s and then 36 s, so a drift can be followed in list order.
  EXPECT_EQ(logger.clock_readings[0].offset_seconds, 30);
  EXPECT_EQ(logger.clock_readings[1].offset_seconds, 36);
  // The newest entry counts.
  ASSERT_TRUE(logger.calibration);
  EXPECT_EQ(logger.calibration->certificate_number, "CAL-002");
  EXPECT_EQ(logger.calibration->due, (CalendarDate{2027, 9, 30}));
  EXPECT_EQ(logger.calibration->offset, -0.2);
  EXPECT_EQ(logger.calibration->entered_by, "tech@lab-pc");
  // ... and the one before stays as it was entered, with its certificate.
  const auto database = archive->SharedConnection();
  ASSERT_TRUE(database.ok());
  QSqlQuery query(database.value());
  // The registry reports only the current calibration, so the older row is read from the table.
  // Ordering by id gives the order of entry.
  ASSERT_TRUE(query.exec(
      "SELECT certificate_number, due_on, correction, certificate_file FROM calibrations "
      "ORDER BY id"));
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toString(), "CAL-001");
  EXPECT_EQ(query.value(1).toString(), "2026-09-30");
  EXPECT_EQ(query.value(2).toDouble(), 0.3);
  // Compared as a byte array, since a conversion to text could change the NULs and the 0xff.
  EXPECT_EQ(query.value(3).toByteArray().toStdString(), pdf);
  ASSERT_TRUE(query.next());
  EXPECT_FALSE(query.next());
  // Ends the statement before the registry uses the archive again, so no open result stays on the
  // shared connection.
  query.finish();
  // The newest entry kept no file.
  const auto certificate = registry.CertificateFileOf("417");
  ASSERT_TRUE(certificate.ok()) << certificate.error();
  EXPECT_FALSE(certificate.value());
}

// The records held come from the read-outs' counts, not from counting every record; they
// must stay what a count of the records gives, whatever the read-outs did.
TEST_P(SqlLoggerRegistryTest, RecordsHeldAreTheRecordsKeptAfterRereadsInterruptionsAndPurges) {
  // All read-outs below take slices of these 20 records, so equal indexes mean the same record
  // read again.
  const std::vector<RecordRead> records = GeneratedRecords(20, kFirstRecord);
  const auto slice = [&](std::size_t from, std::size_t to) {
    return std::vector<RecordRead>(records.begin() + static_cast<std::ptrdiff_t>(from),
                                   records.begin() + static_cast<std::ptrdiff_t>(to));
  };
  // The reference count, taken from the records themselves. The LEFT JOIN keeps a logger without
  // records in the map, and COUNT(r.id) gives it 0 because it skips the NULL.
  const auto counted = [](SqlArchive& archive) {
    std::map<std::string, std::int64_t> held;
    const auto database = archive.SharedConnection();
    EXPECT_TRUE(database.ok());
    QSqlQuery query(database.value());
    EXPECT_TRUE(
        query.exec("SELECT l.serial_number, COUNT(r.id) FROM loggers l "
                   "LEFT JOIN records r ON r.logger_id = l.id GROUP BY l.serial_number"));
    while (query.next())
      held[query.value(0).toString().toStdString()] = query.value(1).toLongLong();
    return held;
  };
  const auto listed = [this](SqlArchive& archive) {
    std::map<std::string, std::int64_t> held;
    for (const LoggerFacts& logger : Loggers(archive)) {
      held[logger.serial_number] = logger.records_held;
    }
    return held;
  };

  {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    ReadOut(*archive, 0, "417", slice(0, 10));
    // Five read again and five new, cut short by the line.
    ReadOut(*archive, 1, "417", slice(5, 15), ReadoutEnd::ConnectionLost);
    ReadOut(*archive, 2, "418", slice(0, 4));
    // The same four records a second time, so 418 must stay at 4.
    ReadOut(*archive, 3, "418", slice(0, 4));
    // A read-out still being written: three read again, three new so far.
    const auto writing = archive->BeginReadout(ReadoutStart{
        .trigger = ReadoutTrigger::ReadStart, .at = StartTime(4), .device_path = "/dev/ttyUSB0"});
    ASSERT_TRUE(writing.ok()) << writing.error();
    ASSERT_TRUE(archive->NoteSerialNumber(writing.value(), "417").ok());
    // Indexes 12 to 17: 12 to 14 are held from the second read-out, 15 to 17 are new. EndReadout
    // is left out on purpose for the check after reopening.
    for (const RecordRead& record : slice(12, 18)) {
      ASSERT_TRUE(archive->AddRecord(writing.value(), record, StartTime(4).utc_ms).ok());
    }
    // For 417 that is 10 + 5 + 3 = 18. The written numbers and the counted ones are both checked,
    // so an error common to the list and the table would still show.
    EXPECT_EQ(listed(*archive), (std::map<std::string, std::int64_t>{{"417", 18}, {"418", 4}}));
    EXPECT_EQ(listed(*archive), counted(*archive));
  }
  // The program that wrote it is gone: the read-out stays without an end.
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  EXPECT_EQ(listed(*archive), counted(*archive));
  // The first read-out goes; the records the second read again stay.
  ASSERT_TRUE(
      SqlAuditTrail(*archive)
          .Purge(List(*archive,
                      {.serial_number = "417", .limit = std::nullopt, .include_withdrawn = false})
                     .back()
                     .id,
                 "a test")
          .ok());
  // The last listed read-out is the first one made, with records 0 to 9. Records 5 to 9 were read
  // again by the second and stay, 0 to 4 go: 18 - 5 = 13.
  EXPECT_EQ(listed(*archive), (std::map<std::string, std::int64_t>{{"417", 13}, {"418", 4}}));
  EXPECT_EQ(listed(*archive), counted(*archive));
}

TEST_P(SqlLoggerRegistryTest, ACertificateFileComesBackByteForByte) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  SqlLoggerRegistry registry(*archive);
  std::string file;
  // As 7 and 256 share no factor, i * 7 runs through all 256 byte values before it repeats, so
  // NULs, quotes and bytes above 127 are all in the file.
  for (int i = 0; i < 70'000; ++i) file.push_back(static_cast<char>(i * 7));
  NewCalibration added = CalibrationDue("C-9", {2027, 1, 15}, 0.0);
  added.certificate_file = file;
  added.calibration.certificate_file_name = "certificate.pdf";
  // Nothing has been read from or said about logger 9 before; a calibration alone must be enough
  // to enter it.
  ASSERT_TRUE(registry.AddCalibration("9", added).ok());
  const auto read = registry.CertificateFileOf("9");
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_TRUE(read.value());
  EXPECT_EQ(*read.value(), file);
}

TEST_P(SqlLoggerRegistryTest, TheLabsTextsStayTextAndALoggerNeverReadIsListed) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  SqlLoggerRegistry registry(*archive);
  // Holds a quote that would end an SQL string, a statement, a comment mark, a two-byte UTF-8
  // letter and a placeholder sign. It must come back unchanged, as must the quote in the serial
  // number.
  const std::string name = "x'); DROP TABLE loggers; -- \xc3\xa9 ?";
  ASSERT_TRUE(registry.DescribeLogger("N'1", Named(name)).ok());
  ASSERT_TRUE(registry.DescribeLogger("N'1", Located("Cold room")).ok());
  const std::vector<LoggerFacts> loggers = Loggers(*archive);
  ASSERT_EQ(loggers.size(), 1u);
  EXPECT_EQ(loggers[0].serial_number, "N'1");
  EXPECT_EQ(loggers[0].name, name);  // a field not given stays as it was
  EXPECT_EQ(loggers[0].location, "Cold room");
  EXPECT_FALSE(loggers[0].last_readout_utc_ms);
  EXPECT_EQ(loggers[0].records_held, 0);
}

TEST_P(SqlLoggerRegistryTest, TheFirstRetirementCounts) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  SqlLoggerRegistry registry(*archive);
  ASSERT_TRUE(registry.DescribeLogger("5", RetiredAt(1000)).ok());
  // A second, later time is accepted without an error but does not move the first.
  ASSERT_TRUE(registry.DescribeLogger("5", RetiredAt(2000)).ok());
  const std::vector<LoggerFacts> loggers = Loggers(*archive);
  ASSERT_EQ(loggers.size(), 1u);
  EXPECT_EQ(loggers[0].retired_utc_ms, 1000);
}

TEST_P(SqlLoggerRegistryTest, AnArchiveOpenedForReadingRefusesChangesNamingIt) {
  {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    ReadOutWithClock(*archive, 0, "417", 3, 0, "500");
  }
  auto reading = SqlArchive::OpenForReading(settings);
  ASSERT_TRUE(reading.ok()) << reading.error();
  SqlLoggerRegistry registry(*reading.value());
  // Opening for reading succeeds; the refusal comes only with the change itself, and the name read
  // back below is still empty.
  const auto refused = registry.DescribeLogger("417", Named("Fridge"));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find(ArchiveName(settings)), std::string::npos) << refused.error();
  EXPECT_EQ(Loggers(*reading.value()).at(0).name, "");
}

// The marks the loggers table shows come from the archive's facts and the clock passed in.
TEST_P(SqlLoggerRegistryTest, OverdueAndNotReadMarksFollowTheClockPassedIn) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  ReadOutWithClock(*archive, 0, "417", 3, 0, "500");
  SqlLoggerRegistry registry(*archive);
  ASSERT_TRUE(registry.AddCalibration("417", CalibrationDue("C", {2026, 6, 1}, 0.1)).ok());
  const LoggerFacts logger = Loggers(*archive).at(0);
  // Builds a computer clock two hours ahead of UTC: 09:00 local is 07:00 UTC, or 7200 s less,
  // given in milliseconds.
  const auto at = [](const LocalDateTime& local) {
    return ComputerTime{local, (SecondsSinceEpoch(local) - 7200) * 1000};
  };
  // On 10 May the calibration due on 1 June is 22 days away: marked as near, but not yet a call
  // for attention. By 20 June it is 19 days overdue.
  const LoggerOverview soon = OverviewOf(logger, at({2026, 5, 10, 9, 0, 0}), {});
  EXPECT_EQ(soon.calibration_due, CalibrationDue::WithinOneMonth);
  EXPECT_FALSE(soon.NeedsAttention());
  const LoggerOverview later = OverviewOf(logger, at({2026, 6, 20, 9, 0, 0}), {});
  EXPECT_EQ(later.calibration_due, CalibrationDue::Overdue);
  EXPECT_TRUE(later.not_read_too_long);
  EXPECT_EQ(MarksText(later), "calibration overdue, not read for 46 days");
}

// Runs each test above once per backend and puts the backend's name into the test's name, so a
// failure shows which database it came from.
INSTANTIATE_TEST_SUITE_P(Backends, SqlLoggerRegistryTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace tempovik::archive_testing
