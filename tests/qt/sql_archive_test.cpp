// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_archive.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <iterator>
#include <string>
#include <vector>

#include "core/archive/readout_keys.h"
#include "qt/sql_audit_trail.h"
#include "tests/qt/archive_fixture.h"

// The same tests on an SQLite file and on a PostgreSQL server.
namespace tempovik::archive_testing {
namespace {

using testing::GeneratedRecords;
using testing::MakeRecord;

// Checks what an SqlArchive keeps of read-outs and how it behaves when its database fails.
// Read-outs go in through a ReadoutArchiver fed with events, through the fixture's ReadOut, or by
// direct calls on the archive; they come back as summaries, as records of chosen read-outs and as
// a logger's history. Summaries list the newest start first, so the tests index them backwards
// from the order of writing. The parameterised tests run on both backends, and the PostgreSQL ones
// at the end deal with the server itself.
constexpr LocalDateTime kFirstRecord{2026, 5, 1, 8, 0, 0};

// Takes the records from `from` up to but not including `to`, so Slice(memory, 3, 7) has four. It
// needs from <= to <= records.size(); nothing checks that.
std::vector<RecordRead> Slice(const std::vector<RecordRead>& records, std::size_t from,
                              std::size_t to) {
  return {records.begin() + static_cast<std::ptrdiff_t>(from),
          records.begin() + static_cast<std::ptrdiff_t>(to)};
}

// The time words of each record, to compare orders at a glance.
std::vector<std::string> Times(const std::vector<StoredRecord>& records) {
  // The words are used instead of the timestamp so that a record without a valid date can be
  // compared too. Month and year are left out, so records a whole month apart would look the same.
  std::vector<std::string> times;
  for (const StoredRecord& stored : records) {
    times.push_back(stored.words.day + " " + stored.words.time + " " +
                    stored.record.temperature_text);
  }
  return times;
}
// Builds the same text from records as they were read, so that what was written and what came back
// can be compared directly.
std::vector<std::string> Times(const std::vector<RecordRead>& records) {
  std::vector<std::string> times;
  for (const RecordRead& record : records) {
    times.push_back(record.day_word + " " + record.time_word + " " + record.temperature_text);
  }
  return times;
}

using SqlArchiveTest = ArchiveTest;

TEST_P(SqlArchiveTest, AReadoutComesBackWithEveryFieldAndWordAsWritten) {
  std::vector<RecordRead> written = {
      MakeRecord({2026, 5, 1, 8, 0, 0}, "21.5"),
      MakeRecord({2026, 5, 1, 8, 15, 0}, "-05.2", "F"),
      MakeRecord({2026, 5, 1, 8, 30, 0}, "19.0", "C", "S3"),
      // The logger's bytes are Latin-1 and may hold anything a line can: they stay text.
      MakeRecord({2026, 5, 1, 8, 45, 0}, "20.\xb0", "", "x'); DROP TABLE records; --"),
      MakeRecord({2026, 5, 1, 9, 0, 0}, "18.5", "C", "\\N \"q\" ?"),
  };
  // The text of this temperature is no number. The missing value must come back missing, while the
  // text comes back whole.
  written[3].temperature.reset();
  {
    // The archive is closed at the end of this block, so what is checked further down was read
    // from the database and not from memory.
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    // The archiver's clock stands still at nine seconds after the start, which gives the duration
    // of 9000 ms expected below.
    ReadoutArchiver archiver(archive.get(), notices, [] { return StartTime(0).utc_ms + 9000; });
    ReadoutStart start;
    start.trigger = ReadoutTrigger::RecoverMemory;
    start.at = StartTime(0);
    start.device_path = "/dev/serial/by-id/usb-Prolific_\xc3\xa9-port0";
    archiver.OnEvent(ReadoutStarted{start});
    archiver.OnEvent(SerialNumberRead{.serial_number = "41'7", .of_readout = true});
    LoggerClockReading clock;
    clock.shown = "09:53 04/05/26";
    // Seven minutes before the computer's time: the summary keeps it as -7 * 60 = -420 seconds,
    // and the notice words it as "7 min behind".
    clock.logger_time = LocalDateTime{2026, 5, 4, 9, 53, 0};
    clock.computer = StartTime(0);
    archiver.OnEvent(LoggerClockRead{.clock = clock, .of_readout = true});
    for (const RecordRead& record : written) archiver.OnEvent(RecordFinal{record});
    archiver.OnEvent(ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 5});
    // The version and the sets arrive after the end of the read-out and must still reach its
    // summary.
    archiver.OnEvent(VersionRead{.version = "E12:05", .memory_size = "500", .of_readout = true});
    archiver.OnEvent(SetsAndStationsRead{
        .shown = "a2:16", .sets = 2, .stations = 16, .alphabetic_sets = true, .of_readout = true});
  }
  EXPECT_EQ(
      notices_log,
      (testing::Log{
          R"(clock off "Logger clock is 7 min behind this computer: Set Time sets it to this computer's time.")"}));

  auto archive = OpenArchive();  // again, as the next start of the program would
  ASSERT_TRUE(archive);
  const std::vector<ReadoutSummary> listed = List(*archive);
  ASSERT_EQ(listed.size(), 1u);
  const ReadoutSummary& summary = listed[0];
  EXPECT_EQ(summary.serial_number, "41'7");
  EXPECT_EQ(summary.started_by, ReadoutTrigger::RecoverMemory);
  EXPECT_EQ(summary.started.local, StartTime(0).local);
  EXPECT_EQ(summary.started.utc_ms, StartTime(0).utc_ms);
  EXPECT_EQ(summary.device_path, "/dev/serial/by-id/usb-Prolific_\xc3\xa9-port0");
  // The name depends on the machine that runs the test, so only its presence is checked.
  EXPECT_FALSE(summary.workstation.empty());
  EXPECT_EQ(summary.records, 5);
  EXPECT_EQ(summary.new_records, 5);
  EXPECT_EQ(summary.clock_difference_seconds, -420);
  EXPECT_EQ(summary.state, ReadoutState::Complete);
  EXPECT_EQ(summary.end, ReadoutEnd::Complete);
  EXPECT_EQ(summary.duration_ms, 9000);
  EXPECT_EQ(summary.version, "E12:05");
  EXPECT_EQ(summary.memory_size, "500");
  EXPECT_EQ(summary.sets_and_stations, "a2:16");

  const std::vector<StoredRecord> read = RecordsOf(*archive, {summary.id});
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    const ArchivedRecord& record = read[i].record;
    EXPECT_EQ(record.serial_number, "41'7");
    EXPECT_EQ(record.timestamp, written[i].timestamp);
    EXPECT_EQ(record.temperature_text, written[i].temperature_text);
    EXPECT_EQ(record.temperature, written[i].temperature);
    EXPECT_EQ(record.unit, written[i].unit);
    EXPECT_EQ(record.fourth_field, written[i].fourth_field);
    // Each record also carries the start of the read-out it came from.
    EXPECT_EQ(record.readout_utc_ms, StartTime(0).utc_ms);
    // The words are kept beside the timestamp made from them, so the logger's own spelling of the
    // time isn't lost.
    EXPECT_EQ(read[i].words.time, written[i].time_word);
    EXPECT_EQ(read[i].words.day, written[i].day_word);
    EXPECT_EQ(read[i].words.month, written[i].month_word);
    EXPECT_EQ(read[i].words.year, written[i].year_word);
  }
}

TEST_P(SqlArchiveTest, ReadingTheSameMemoryAgainAddsNoSecondCopy) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const std::vector<RecordRead> memory = GeneratedRecords(7, kFirstRecord);
  // The logger's memory grows from five records to seven and is then read once more unchanged, so
  // the three read-outs add 5, 2 and 0 new records.
  ReadOut(*archive, 0, "417", Slice(memory, 0, 5));
  ReadOut(*archive, 1, "417", memory);  // two more recorded since
  ReadOut(*archive, 2, "417", memory);  // read again

  const std::vector<ReadoutSummary> listed = List(*archive);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2].new_records, 5);
  EXPECT_EQ(listed[1].records, 7);
  EXPECT_EQ(listed[1].new_records, 2);
  EXPECT_EQ(listed[0].records, 7);
  EXPECT_EQ(listed[0].new_records, 0);

  // Each read-out opens again as it was read; the history holds each record once.
  EXPECT_EQ(Times(RecordsOf(*archive, {listed[2].id})), Times(Slice(memory, 0, 5)));
  EXPECT_EQ(Times(RecordsOf(*archive, {listed[0].id})), Times(memory));
  // Asking for two read-outs together doesn't merge what they share: 5 + 7 = 12 records.
  EXPECT_EQ(RecordsOf(*archive, {listed[2].id, listed[1].id}).size(), 12u);
  const auto history = archive->LoggerHistory("417");
  ASSERT_TRUE(history.ok()) << history.error();
  EXPECT_EQ(Times(history.value()), Times(memory));
  // A record in the history belongs to the read-out that brought it first: index 4 is the last one
  // of the first read-out, index 5 the first one that only the second had.
  EXPECT_EQ(history.value()[4].record.readout_utc_ms, StartTime(0).utc_ms);
  EXPECT_EQ(history.value()[5].record.readout_utc_ms, StartTime(1).utc_ms);
}

TEST_P(SqlArchiveTest, OnlyTheSameLoggerTimeTemperatureUnitAndFourthFieldAreTheSameRecord) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const RecordRead kept = MakeRecord({2026, 5, 1, 8, 0, 0}, "21.5", "C", "S1");
  ReadOut(*archive, 0, "417", {kept});

  struct Case {
    const char* name;
    std::string serial_number;
    RecordRead record;
    bool is_new;
  };
  // The order matters, as each case leaves its record in the archive for those after it. Every
  // record after the first case differs from `kept` and from all those before it in at least one
  // of the five things, so each must count as new.
  const Case cases[] = {
      {"the same record", "417", kept, false},
      {"another logger", "418", kept, true},
      {"another minute", "417", MakeRecord({2026, 5, 1, 8, 1, 0}, "21.5", "C", "S1"), true},
      {"another temperature", "417", MakeRecord({2026, 5, 1, 8, 0, 0}, "21.6", "C", "S1"), true},
      {"a sign", "417", MakeRecord({2026, 5, 1, 8, 0, 0}, "-21.5", "C", "S1"), true},
      {"another unit", "417", MakeRecord({2026, 5, 1, 8, 0, 0}, "21.5", "F", "S1"), true},
      {"another fourth field", "417", MakeRecord({2026, 5, 1, 8, 0, 0}, "21.5", "C", "S2"), true},
      {"no fourth field", "417", MakeRecord({2026, 5, 1, 8, 0, 0}, "21.5", "C"), true},
  };
  for (const Case& c : cases) {
    const auto readout = archive->BeginReadout({ReadoutTrigger::ReadStart, StartTime(1), "/dev/x"});
    ASSERT_TRUE(readout.ok()) << readout.error();
    // The serial number goes in before the record, because whether a record is known depends on
    // its logger.
    ASSERT_TRUE(archive->NoteSerialNumber(readout.value(), c.serial_number).ok());
    const auto added = archive->AddRecord(readout.value(), c.record, StartTime(1).utc_ms);
    ASSERT_TRUE(added.ok()) << c.name << ": " << added.error();
    // AddRecord succeeds for a known record as well; its value says whether the record was new.
    EXPECT_EQ(added.value(), c.is_new) << c.name;
    ASSERT_TRUE(archive->EndReadout(readout.value(), ReadoutEnd::Complete, 0).ok());
  }
}

TEST_P(SqlArchiveTest, RecordsWithoutATimestampOrALoggerStayWithTheirOwnReadout) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  RecordRead no_time = MakeRecord({2026, 5, 1, 8, 0, 0}, "21.5");
  // There is no 31 February, so this record has words but no timestamp, and nothing to recognise
  // it by when it is read again.
  no_time.day_word = "31";
  no_time.month_word = "02";  // a date that does not exist
  no_time.timestamp.reset();
  const std::vector<RecordRead> records = {no_time, MakeRecord({2026, 5, 1, 8, 15, 0}, "21.0")};
  ReadOut(*archive, 0, "417", records);
  ReadOut(*archive, 1, "417", records);
  ReadOut(*archive, 2, "", records);  // the serial number never came
  ReadOut(*archive, 3, "", records);

  const std::vector<ReadoutSummary> listed = List(*archive);
  ASSERT_EQ(listed.size(), 4u);
  // The first read-out brings two new records. The second knows the timed one and adds only the
  // other. Without a logger neither record can be matched, so the last two read-outs count two
  // each.
  EXPECT_EQ(listed[3].new_records, 2);
  EXPECT_EQ(listed[2].new_records, 1);  // only the timed record was known
  EXPECT_EQ(listed[1].new_records, 2);
  EXPECT_EQ(listed[0].new_records, 2);
  EXPECT_EQ(listed[0].serial_number, "");

  const auto history = archive->LoggerHistory("417");
  ASSERT_TRUE(history.ok()) << history.error();
  // The timed record appears once and the untimed one twice, once for each read-out of this
  // logger. Records with a timestamp come first, then those without, in the order of their
  // read-outs.
  ASSERT_EQ(history.value().size(), 3u);
  EXPECT_TRUE(history.value()[0].record.timestamp.has_value());
  EXPECT_EQ(history.value()[1].words.day, "31");
  EXPECT_FALSE(history.value()[1].record.timestamp.has_value());
  EXPECT_EQ(history.value()[1].record.readout_utc_ms, StartTime(0).utc_ms);
  EXPECT_EQ(history.value()[2].record.readout_utc_ms, StartTime(1).utc_ms);
}

TEST_P(SqlArchiveTest, ReadoutsListNewestFirstAndByLogger) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const std::vector<RecordRead> records = GeneratedRecords(4, kFirstRecord);
  // Stored in the order 5, 9, 7, so a list sorted by insertion instead of by start would fail.
  ReadOut(*archive, 5, "417", records);
  ReadOut(*archive, 9, "418", Slice(records, 0, 1));
  ReadOut(*archive, 7, "417", Slice(records, 0, 2), ReadoutEnd::Stopped);

  const auto started = [](const std::vector<ReadoutSummary>& summaries) {
    std::vector<std::int64_t> times;
    for (const ReadoutSummary& summary : summaries) times.push_back(summary.started.utc_ms);
    return times;
  };
  EXPECT_EQ(
      started(List(*archive)),
      (std::vector<std::int64_t>{StartTime(9).utc_ms, StartTime(7).utc_ms, StartTime(5).utc_ms}));
  EXPECT_EQ(started(List(*archive, {"417", std::nullopt})),
            (std::vector<std::int64_t>{StartTime(7).utc_ms, StartTime(5).utc_ms}));
  // The limit of two keeps the newest and drops the read-out that started at 5.
  EXPECT_EQ(started(List(*archive, {"", 2})),
            (std::vector<std::int64_t>{StartTime(9).utc_ms, StartTime(7).utc_ms}));
  EXPECT_TRUE(List(*archive, {"419", std::nullopt}).empty());

  const auto last = archive->LastReadoutOf("417");
  ASSERT_TRUE(last.ok()) << last.error();
  ASSERT_TRUE(last.value().has_value());
  // The latest start counts even though that read-out was stopped early; the complete one at 5 is
  // older.
  EXPECT_EQ(last.value()->started.utc_ms, StartTime(7).utc_ms);
  EXPECT_EQ(last.value()->records, 2);
  EXPECT_EQ(last.value()->duration_ms, 1500);
  EXPECT_EQ(last.value()->state, ReadoutState::Interrupted);
  EXPECT_EQ(last.value()->end, ReadoutEnd::Stopped);
  // A logger that was never read is no error: the call succeeds and holds no value.
  const auto none = archive->LastReadoutOf("419");
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none.value().has_value());
}

TEST_P(SqlArchiveTest, AReadoutWithoutAnEndIsInProgressWhileWrittenAndInterruptedAfterwards) {
  const std::vector<RecordRead> records = GeneratedRecords(3, kFirstRecord);
  {
    // Closing this archive without a ReadoutEnded plays the program's sudden end; the archive
    // opened below finds what was left.
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    ReadoutArchiver archiver(archive.get(), notices, [] { return StartTime(0).utc_ms + 2500; });
    archiver.OnEvent(ReadoutStarted{{ReadoutTrigger::ClearMemory, StartTime(0), "/dev/ttyS0"}});
    archiver.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
    for (const RecordRead& record : records) archiver.OnEvent(RecordFinal{record});

    const std::vector<ReadoutSummary> listed = List(*archive);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].state, ReadoutState::InProgress);
    EXPECT_EQ(listed[0].records, 3);
    // A read-out without an end already has a duration, taken here from the archiver's clock at
    // 2.5 s after the start.
    EXPECT_EQ(listed[0].duration_ms, 2500);
    // Purging is refused while records may still come in for the read-out.
    const auto refused = SqlAuditTrail(*archive).Purge(listed[0].id, "a test");
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("is still being read"), std::string::npos) << refused.error();
  }  // the program ends without an end for the read-out

  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const std::vector<ReadoutSummary> listed = List(*archive);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].state, ReadoutState::Interrupted);
  // The missing end tells this read-out from one that was stopped or lost its connection: those
  // are interrupted as well, but keep how they ended.
  EXPECT_EQ(listed[0].end, std::nullopt);
  EXPECT_EQ(listed[0].records, 3);
  EXPECT_EQ(Times(RecordsOf(*archive, {listed[0].id})), Times(records));
}

TEST_P(SqlArchiveTest, PurgingAReadoutKeepsTheRecordsOtherReadoutsRead) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const std::vector<RecordRead> memory = GeneratedRecords(7, kFirstRecord);
  // The two read-outs overlap: the first has records 0 to 4, the second 3 to 6, so 3 and 4 belong
  // to both.
  ReadOut(*archive, 0, "417", Slice(memory, 0, 5));
  ReadOut(*archive, 1, "417", Slice(memory, 3, 7));
  std::vector<ReadoutSummary> listed = List(*archive);
  ASSERT_EQ(listed.size(), 2u);

  // listed[1] is the older read-out. Records 0, 1 and 2 go with it, as no other read-out has them;
  // 3 and 4 stay for the newer one, which leaves four in the history.
  ASSERT_TRUE(SqlAuditTrail(*archive).Purge(listed[1].id, "a test").ok());
  const auto history = archive->LoggerHistory("417");
  ASSERT_TRUE(history.ok()) << history.error();
  EXPECT_EQ(Times(history.value()), Times(Slice(memory, 3, 7)));
  EXPECT_EQ(Times(RecordsOf(*archive, {listed[0].id})), Times(Slice(memory, 3, 7)));
  EXPECT_EQ(List(*archive).size(), 1u);

  // The summary was taken before the purge, so its number now names nothing. A second purge is an
  // error, not a silent success.
  const auto again = SqlAuditTrail(*archive).Purge(listed[1].id, "a test");
  EXPECT_FALSE(again.ok());
  EXPECT_NE(again.error().find("is not in the archive"), std::string::npos) << again.error();
  // With the last read-out gone no record has an owner left, and the history is empty.
  ASSERT_TRUE(SqlAuditTrail(*archive).Purge(listed[0].id, "a test").ok());
  EXPECT_TRUE(archive->LoggerHistory("417").value().empty());
}

TEST_P(SqlArchiveTest, EveryWayOfStartingAndEndingIsKeptAsItWas) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const ReadoutTrigger triggers[] = {ReadoutTrigger::ReadStart, ReadoutTrigger::ClearMemory,
                                     ReadoutTrigger::RecoverMemory};
  const ReadoutEnd ends[] = {ReadoutEnd::Complete, ReadoutEnd::Stopped, ReadoutEnd::Restarted,
                             ReadoutEnd::ConnectionLost, ReadoutEnd::ProgramClosed};
  for (std::size_t i = 0; i < std::size(ends); ++i) {
    const auto readout = archive->BeginReadout(
        {triggers[i % std::size(triggers)], StartTime(static_cast<int>(i)), "/dev/ttyS0"});
    ASSERT_TRUE(readout.ok()) << readout.error();
    const auto ended = archive->EndReadout(readout.value(), ends[i], 0);
    EXPECT_TRUE(ended.ok()) << KeyOf(ends[i]) << ": " << ended.error();
  }
  const std::vector<ReadoutSummary> listed = List(*archive);
  ASSERT_EQ(listed.size(), std::size(ends));
  for (std::size_t i = 0; i < std::size(ends); ++i) {
    // The starts rise with i and the list is newest first, so the read-out made at i is at 4 - i.
    const ReadoutSummary& summary = listed[std::size(ends) - 1 - i];
    EXPECT_EQ(summary.started_by, triggers[i % std::size(triggers)]) << i;
    EXPECT_EQ(summary.end, ends[i]) << KeyOf(ends[i]);
    // Complete is the first of the ends; the other four all count as interrupted.
    EXPECT_EQ(summary.state, i == 0 ? ReadoutState::Complete : ReadoutState::Interrupted) << i;
  }
}

// Holds the archive so that it cannot take writes: SQLite's write lock taken by another
// connection, or the PostgreSQL server gone. Lets go when destroyed.
class Outage {
 public:
  // The constructor can't report a failure itself, so a test must check Taken() before it relies
  // on the outage.
  Outage(Backend backend, const ArchiveSettings& settings) : backend_(backend) {
    if (backend_ == Backend::Postgres) {
      taken_ = SharedPostgres().Kill();
      return;
    }
    {
      QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", kConnection);
      other.setDatabaseName(QString::fromStdString(settings.file));
      // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take none until its
      // first write, and the archive could go on writing.
      taken_ = other.open() && QSqlQuery(other).exec("BEGIN IMMEDIATE");
    }
  }
  ~Outage() {
    if (backend_ == Backend::Postgres) {
      // The server is shared, so it must run again before other tests use it.
      SharedPostgres().Start();
      return;
    }
    // The lock is released before the connection is removed. No QSqlDatabase handle is kept in a
    // member: Qt wants no copy of a connection in use when removeDatabase is called.
    QSqlDatabase::database(kConnection).rollback();
    QSqlDatabase::database(kConnection).close();
    QSqlDatabase::removeDatabase(kConnection);
  }
  bool Taken() const { return taken_; }

 private:
  // One fixed name means one SQLite outage at a time: adding a connection under a name already in
  // use replaces the earlier one.
  static constexpr const char* kConnection = "tempovik-test-outage";
  Backend backend_;
  bool taken_ = false;
};

TEST_P(SqlArchiveTest, AStoreThatFailsMidReadoutKeepsWhatItHasAndTheNextReadoutTriesAgain) {
  auto archive = OpenArchive();
  ASSERT_TRUE(archive);
  const std::vector<RecordRead> records = GeneratedRecords(6, kFirstRecord);
  {
    ReadoutArchiver archiver(archive.get(), notices, [] { return StartTime(0).utc_ms; });
    archiver.OnEvent(ReadoutStarted{{ReadoutTrigger::ReadStart, StartTime(0), "/dev/ttyUSB0"}});
    archiver.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
    for (std::size_t i = 0; i < 3; ++i) archiver.OnEvent(RecordFinal{records[i]});
    // Declared after the archiver, so it is destroyed first: the database takes writes again by
    // the time the archiver goes.
    Outage outage(GetParam(), settings);
    ASSERT_TRUE(outage.Taken());
    for (std::size_t i = 3; i < records.size(); ++i) archiver.OnEvent(RecordFinal{records[i]});
    archiver.OnEvent(ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 6});
    archiver.OnEvent(VersionRead{.version = "E12:05", .memory_size = "500", .of_readout = true});
  }
  // Three records and the end of the read-out come during the outage, yet the user is told once.
  ASSERT_EQ(notices_log.size(), 1u);
  const std::string named =
      testing::Quoted("Records are not being archived: " + ArchiveName(settings) + ": ");
  EXPECT_TRUE(notices_log[0].starts_with("archive failed " + named.substr(0, named.size() - 1)))
      << notices_log[0];

  // The same archive object is used again without reopening, so it has to recover by itself, on
  // PostgreSQL after the server was gone. No second notice may come.
  ReadOut(*archive, 1, "417", records);
  EXPECT_EQ(notices_log.size(), 1u);
  const std::vector<ReadoutSummary> listed = List(*archive);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].records, 3);
  // The end couldn't be stored during the outage, so the first read-out stays interrupted with the
  // three records that were in before it.
  EXPECT_EQ(listed[1].state, ReadoutState::Interrupted);
  EXPECT_EQ(Times(RecordsOf(*archive, {listed[1].id})), Times(Slice(records, 0, 3)));
  EXPECT_EQ(listed[0].state, ReadoutState::Complete);
  EXPECT_EQ(listed[0].records, 6);
  // Of the six records read again, the archive already had the first three.
  EXPECT_EQ(listed[0].new_records, 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlArchiveTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

TEST(PostgresArchiveTest, AServerThatCannotBeReachedIsNamedWithTheReason) {
  QTemporaryDir nowhere;  // a socket folder with no server in it
  ArchiveSettings settings;
  settings.driver = ArchiveDriver::Postgres;
  settings.host = nowhere.path().toStdString();
  settings.user = "tech";
  const auto opened = SqlArchive::Open(settings);
  ASSERT_FALSE(opened.ok());
  const std::string named = "Read-outs are not archived: PostgreSQL database \"tempovik\" on " +
                            settings.host + " as tech cannot be reached: ";
  EXPECT_TRUE(opened.error().starts_with(named)) << opened.error();
  // The reason's words come from outside this program, so only its being there is checked: more
  // than two characters after the colon.
  EXPECT_GT(opened.error().size(), named.size() + 2) << "no reason given";
}

TEST(PostgresArchiveTest, AnArchiveOfANewerVersionIsLeftAsItIs) {
  PostgresServer& server = SharedPostgres();
  ASSERT_TRUE(server.Ready()) << server.Problem();
  // A database of its own, since the version written below makes it unusable for other tests.
  const ArchiveSettings settings = server.Settings(server.CreateDatabase());
  {
    // Opening once creates the tables, including the schema_version row that is changed next.
    auto archive = SqlArchive::Open(settings);
    ASSERT_TRUE(archive.ok()) << archive.error();
  }
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QPSQL", "tempovik-test-newer");
    database.setHostName(QString::fromStdString(settings.host));
    database.setPort(*settings.port);
    database.setDatabaseName(QString::fromStdString(settings.database));
    database.setUserName(QString::fromStdString(settings.user));
    ASSERT_TRUE(database.open());
    ASSERT_TRUE(QSqlQuery(database).exec(
        QStringLiteral("UPDATE schema_version SET version = %1").arg(kArchiveSchemaVersion + 1)));
  }
  // Done after the block, when the handle and its query are gone; Qt warns about a connection
  // removed while still in use.
  QSqlDatabase::removeDatabase("tempovik-test-newer");

  const auto opened = SqlArchive::Open(settings);
  ASSERT_FALSE(opened.ok());
  // The message has to give both versions: the one found, a step above kArchiveSchemaVersion, and
  // the newest one this program can handle.
  EXPECT_EQ(opened.error(),
            "Read-outs are not archived: " + ArchiveName(settings) + " holds archive version " +
                std::to_string(kArchiveSchemaVersion + 1) + ", newer than this tempovik knows (" +
                std::to_string(kArchiveSchemaVersion) + "). It is left as it is.");
}

// libpq prints the server's notices, and Qt its warnings, on the program's standard error,
// where a user of the command line takes them for the program's own words.
TEST(PostgresArchiveTest, AWriterThatLosesTheServerSaysSoOnceAndNothingElse) {
  PostgresServer& server = SharedPostgres();
  ASSERT_TRUE(server.Ready()) << server.Problem();
  const ArchiveSettings settings = server.Settings(server.CreateDatabase());
  // As when another workstation made it a moment before: making it "IF NOT EXISTS" again
  // draws a notice from the server.
  {
    QSqlDatabase database = QSqlDatabase::addDatabase("QPSQL", "tempovik-test-other");
    database.setHostName(QString::fromStdString(settings.host));
    database.setPort(*settings.port);
    database.setDatabaseName(QString::fromStdString(settings.database));
    database.setUserName(QString::fromStdString(settings.user));
    ASSERT_TRUE(database.open());
    ASSERT_TRUE(QSqlQuery(database).exec("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
  }
  QSqlDatabase::removeDatabase("tempovik-test-other");

  // The writer is a separate process so that its standard error can be captured whole, with
  // anything the libraries print there. It stops at "ready" until told to go on, which lets the
  // server vanish between the opening of the archive and the first record.
  WriterProcess writer(settings, {"--records", "3", "--wait-for-go"});
  ASSERT_TRUE(writer.WaitForLine("ready")) << writer.Output().toStdString();
  {
    Outage outage(Backend::Postgres, settings);
    ASSERT_TRUE(outage.Taken());
    writer.Send("go\n");
    // Waiting inside the block keeps the server down until the writer has finished, so it can't
    // reconnect halfway.
    ASSERT_TRUE(writer.WaitForLine("ended")) << writer.Output().toStdString();
  }
  const QStringList failures = writer.Output().split('\n').filter("failed: ");
  // Three records meet the dead server, but one line reports it.
  ASSERT_EQ(failures.size(), 1) << writer.Output().toStdString();
  const QString named =
      "failed: Records are not being archived: " + QString::fromStdString(ArchiveName(settings)) +
      ": ";
  EXPECT_TRUE(failures[0].startsWith(named)) << failures[0].toStdString();
  EXPECT_GT(failures[0].size(), named.size() + 2) << "no reason given";
  EXPECT_EQ(writer.ErrorOutput().toStdString(), "");
}

}  // namespace
}  // namespace tempovik::archive_testing
