// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the archive's tests share: a fresh archive on either backend, read-outs written
// through the archiver as the program writes them, and the writer program as a child.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/readout_archiver.h"
#include "qt/sql_archive.h"
#include "tests/support/archive_fakes.h"
#include "tests/support/postgres_server.h"

namespace tempovik::archive_testing {

enum class Backend { Sqlite, Postgres };

std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// One server for every test of the run: started on first use, stopped after the last test.
PostgresServer& SharedPostgres();

// The computer's time at the start of read-out `n` of a test: read-outs start a minute
// apart.
ComputerTime StartTime(int n);

// An empty archive on the backend of the parameter, in `settings`.
class ArchiveTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;

  std::unique_ptr<SqlArchive> OpenArchive();

  // A read-out of `records` through the archiver, started at StartTime(`n`), a record
  // every 500 ms.
  void ReadOut(SqlArchive& archive, int n, const std::string& serial_number,
               const std::vector<RecordRead>& records, ReadoutEnd end = ReadoutEnd::Complete);

  std::vector<ReadoutSummary> List(SqlArchive& archive, const ReadoutFilter& filter = {});
  std::vector<StoredRecord> RecordsOf(SqlArchive& archive, std::vector<ReadoutId> readouts);

  QTemporaryDir directory;
  ArchiveSettings settings;
  testing::Log notices_log;
  testing::RecordingNotices notices{notices_log};
};

// The writer program (tests/qt/archive_writer.cpp) on `settings`.
class WriterProcess {
 public:
  WriterProcess(const ArchiveSettings& settings, QStringList options);
  ~WriterProcess();

  // Blocks until the writer prints `line`, ends, or 60 s pass; false unless it printed it.
  bool WaitForLine(const QString& line);
  void Send(const QByteArray& line) { process_.write(line); }
  // SIGKILL, and waits for the process to be gone.
  void Kill();
  QString Output() const { return output_; }
  // What it wrote on standard error, once it has ended (60 s at most).
  QByteArray ErrorOutput();

 private:
  QProcess process_;
  QString output_;
};

}  // namespace tempovik::archive_testing
