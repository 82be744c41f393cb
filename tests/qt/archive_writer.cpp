// SPDX-License-Identifier: GPL-3.0-or-later
// archive_test_writer: one read-out of generated records through the archive's writing
// path, as the program does it, for the tests that kill a writer or run two at once.
//
// It prints "ready" once the read-out is begun, "record <n>" once record n is committed,
// "ended" at the end, and "failed: <message>" when the archive stops taking records.
// --wait-for-go holds the records until a line arrives on standard input; --pause-after n
// stops after record n and waits, to be killed.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/archive/readout_archiver.h"
#include "qt/sql_archive.h"
#include "tests/support/archive_fakes.h"

namespace {

class PrintedNotices : public tempovik::ArchiveNotices {
 public:
  void ArchivingFailed(std::string_view message) override {
    std::printf("failed: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stdout);
  }
  void LoggerClockOff(std::string_view) override {}
};

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption file("file", "the SQLite archive", "path");
  const QCommandLineOption server("server", "the PostgreSQL socket folder", "folder");
  const QCommandLineOption port("port", "the server's port", "number", "5432");
  const QCommandLineOption database("database", "the server's database", "name");
  const QCommandLineOption user("user", "the server's user", "name");
  const QCommandLineOption serial("serial", "the logger's serial number", "text", "417");
  const QCommandLineOption records("records", "how many records", "count", "682");
  const QCommandLineOption pause_after("pause-after", "wait after this record", "count", "0");
  const QCommandLineOption wait_for_go("wait-for-go", "wait for a line before the records");
  parser.addOptions(
      {file, server, port, database, user, serial, records, pause_after, wait_for_go});
  parser.process(application);

  tempovik::ArchiveSettings settings;
  if (parser.isSet(server)) {
    settings.driver = tempovik::ArchiveDriver::Postgres;
    settings.host = parser.value(server).toStdString();
    settings.port = parser.value(port).toInt();
    settings.database = parser.value(database).toStdString();
    settings.user = parser.value(user).toStdString();
  } else {
    settings.file = parser.value(file).toStdString();
  }
  auto archive = tempovik::SqlArchive::Open(settings);
  if (!archive.ok()) {
    Say("failed: " + archive.error());
    return 1;
  }

  PrintedNotices notices;
  tempovik::ReadoutArchiver archiver(archive.value().get(), notices,
                                     [] { return QDateTime::currentMSecsSinceEpoch(); });
  tempovik::ReadoutStart start;
  start.at = {{2026, 5, 4, 10, 30, 0}, QDateTime::currentMSecsSinceEpoch()};
  start.device_path = "/dev/ttyUSB0";
  archiver.OnEvent(tempovik::ReadoutStarted{start});
  archiver.OnEvent(tempovik::SerialNumberRead{.serial_number = parser.value(serial).toStdString(),
                                              .of_readout = true});
  Say("ready");
  std::string line;
  if (parser.isSet(wait_for_go)) std::getline(std::cin, line);

  const int pause = parser.value(pause_after).toInt();
  int count = 0;
  for (const tempovik::RecordRead& record :
       tempovik::testing::GeneratedRecords(parser.value(records).toInt(), {2026, 5, 1, 8, 0, 0})) {
    archiver.OnEvent(tempovik::RecordFinal{record});
    Say("record " + std::to_string(++count));
    if (count == pause) {
      Say("paused");
      std::getline(std::cin, line);  // until killed, or the test goes away
      return 0;
    }
  }
  archiver.OnEvent(
      tempovik::ReadoutEnded{.how = tempovik::ReadoutEnd::Complete, .records_read = count});
  Say("ended");
  return 0;
}
