// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/qt/archive_fixture.h"

#include <QDeadlineTimer>

namespace tempovik::archive_testing {
namespace {

// The tests' shared setup: SetUp points `settings` at an empty archive, OpenArchive opens it, and
// ReadOut feeds it events through a ReadoutArchiver on a simulated clock. WriterProcess does the
// writing from a child process instead, followed through the lines it prints. The PostgreSQL
// server lives in this one pointer, filled by SharedPostgres on first use and emptied by the
// environment below once the tests are over.
std::unique_ptr<PostgresServer> shared_server;

class StopSharedServer : public ::testing::Environment {
 public:
  void TearDown() override { shared_server.reset(); }
};
// Registered while the program's globals are initialized, so before the tests run. GoogleTest owns
// the environment and deletes it.
const ::testing::Environment* const kStopSharedServer =
    ::testing::AddGlobalTestEnvironment(new StopSharedServer);

}  // namespace

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

PostgresServer& SharedPostgres() {
  if (!shared_server) shared_server = std::make_unique<PostgresServer>();
  return *shared_server;
}

ComputerTime StartTime(int n) {
  // Local time runs 7200 s ahead of UTC: n = 1 gives 10:01:00 local and the milliseconds of
  // 08:01:00 UTC.
  const std::int64_t seconds = SecondsSinceEpoch({2026, 5, 4, 10, 0, 0}) + 60 * n;
  return {FromSecondsSinceEpoch(seconds), (seconds - 7200) * 1000};
}

void ArchiveTest::SetUp() {
  ASSERT_TRUE(directory.isValid());
  if (GetParam() == Backend::Sqlite) {
    settings.file = directory.filePath("archive.sqlite").toStdString();
    return;
  }
  PostgresServer& server = SharedPostgres();
  ASSERT_TRUE(server.Ready()) << server.Problem();
  // Each call makes another database on the shared server, so tests don't see each other's rows,
  // and a second SetUp within a test gives an empty archive again.
  settings = server.Settings(server.CreateDatabase());
}

std::unique_ptr<SqlArchive> ArchiveTest::OpenArchive() {
  auto opened = SqlArchive::Open(settings);
  // ASSERT_ macros need a void function, so a failure is recorded here and null returned; callers
  // must check the pointer before using it.
  EXPECT_TRUE(opened.ok()) << opened.error();
  return opened.ok() ? std::move(opened).value() : nullptr;
}

void ArchiveTest::ReadOut(SqlArchive& archive, int n, const std::string& serial_number,
                          const std::vector<RecordRead>& records, ReadoutEnd end) {
  const ComputerTime start = StartTime(n);
  std::int64_t now_ms = start.utc_ms;
  // The clock reads `now_ms` by reference, so each step added below is what the archiver sees
  // next. With three records they come at 500, 1000 and 1500 ms, and the end at 2000 ms.
  ReadoutArchiver archiver(&archive, notices, [&now_ms] { return now_ms; });
  ReadoutStart started;
  started.at = start;
  started.device_path = "/dev/ttyUSB0";
  archiver.OnEvent(ReadoutStarted{started});
  archiver.OnEvent(SerialNumberRead{.serial_number = serial_number, .of_readout = true});
  for (const RecordRead& record : records) {
    now_ms += 500;
    archiver.OnEvent(RecordFinal{record});
  }
  now_ms += 500;
  archiver.OnEvent(
      ReadoutEnded{.how = end, .records_read = static_cast<std::int32_t>(records.size())});
}

std::vector<ReadoutSummary> ArchiveTest::List(SqlArchive& archive, const ReadoutFilter& filter) {
  auto listed = archive.ListReadouts(filter);
  EXPECT_TRUE(listed.ok()) << listed.error();
  return listed.ok() ? listed.value() : std::vector<ReadoutSummary>{};
}

std::vector<StoredRecord> ArchiveTest::RecordsOf(SqlArchive& archive,
                                                 std::vector<ReadoutId> readouts) {
  auto records = archive.RecordsOf(readouts);
  EXPECT_TRUE(records.ok()) << records.error();
  return records.ok() ? records.value() : std::vector<StoredRecord>{};
}

WriterProcess::WriterProcess(const ArchiveSettings& settings, QStringList options) {
  if (settings.driver == ArchiveDriver::Sqlite) {
    options << "--file" << QString::fromStdString(settings.file);
  } else {
    options << "--server" << QString::fromStdString(settings.host) << "--port"
            << QString::number(settings.port.value_or(5432)) << "--database"
            << QString::fromStdString(settings.database) << "--user"
            << QString::fromStdString(settings.user);
  }
  // Keeps standard error out of the lines WaitForLine compares, and leaves it for ErrorOutput.
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.start(QStringLiteral(TEMPOVIK_ARCHIVE_WRITER_PATH), options);
}

WriterProcess::~WriterProcess() {
  // A failed ASSERT leaves a test early with the writer still waiting for input; killing it here
  // keeps it from outliving the test.
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(10'000);
}

bool WriterProcess::WaitForLine(const QString& line) {
  // One deadline for the whole call: lines that don't match don't extend it.
  const QDeadlineTimer deadline(60'000);
  while (true) {
    // Buffered lines are read before the state is checked, so the last words of a writer that has
    // already ended still count. Lines passed over are consumed: they stay in Output(), but a
    // later wait won't find them.
    while (process_.canReadLine()) {
      const QString read = QString::fromUtf8(process_.readLine()).trimmed();
      output_ += read + '\n';
      if (read == line) return true;
    }
    if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
    process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
}

QByteArray WriterProcess::ErrorOutput() {
  process_.waitForFinished(60'000);
  return process_.readAllStandardError();
}

void WriterProcess::Kill() {
  process_.kill();  // SIGKILL on Linux
  process_.waitForFinished(10'000);
}

}  // namespace tempovik::archive_testing
