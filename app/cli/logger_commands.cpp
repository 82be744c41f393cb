// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/logger_commands.h"

#include <pwd.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/cli/command_plumbing.h"
#include "core/cli/console_text.h"
#include "core/cli/logger_command.h"
#include "core/cli/run_result.h"
#include "core/warnings/alarm_text.h"
#include "qt/computer_clock.h"
#include "qt/sql_alarm_acknowledgements.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"
#include "qt/sql_logger_registry.h"

namespace tempovik {
namespace {

// A calibration certificate is a few pages; anything this large is the wrong file.
constexpr qint64 kLargestCertificate = 64LL * 1024 * 1024;

// Printed by --help as the parser's description. It repeats facts that are set in code, such as
// the option names declared in RunLoggersCommand, so a change there needs one here too.
constexpr const char* kDescription =
    "The loggers the archive knows.\n"
    "\n"
    "  archive loggers [--format csv]\n"
    "      one row per logger: name, location, last read-out and how long ago, records\n"
    "      held, memory used, clock offset and drift, calibration due, and marks for a\n"
    "      calibration due or overdue and a logger not read for longer than\n"
    "      [Loggers] NotReadAfterDays (30 days unless set), and its unacknowledged\n"
    "      alarms (archive alarms --help)\n"
    "  archive logger SERIAL [--name N] [--location L] [--notes T] [--retire]\n"
    "                        [--calibrated DATE --due DATE [--offset X]\n"
    "                         [--certificate-number C] [--certificate FILE]]\n"
    "      sets what the lab says of logger SERIAL. A calibration is added as a new\n"
    "      entry, the ones before kept; the newest counts. Its offset, in the logger's\n"
    "      unit, is added to a reading to correct it; the stored records never change.";

// "user@computer", as the calibration's entry names who made it.
std::string EnteredBy() {
  // getpwuid returns null for a user id without an account entry; the number then stands in for
  // the name, for example 1234@computer. The entry is in storage that a later call may overwrite,
  // so the name is copied at once.
  const passwd* user = ::getpwuid(::getuid());
  const std::string name = user != nullptr ? user->pw_name : std::to_string(::getuid());
  return name + "@" + QSysInfo::machineHostName().toStdString();
}

// The certificate's bytes, or why the file cannot be kept, naming it.
Result<std::string> ReadCertificate(const std::string& path) {
  QFile file(QString::fromStdString(path));
  const std::string named = "the certificate file " + path;
  // Asked before opening, because a folder has no bytes to read and opening a named pipe could
  // wait without end. The message tells a path that exists but is something else from one that is
  // missing.
  if (!QFileInfo(file).isFile()) {
    return Result<std::string>::Failed(named + (QFileInfo::exists(file.fileName())
                                                    ? " is not a regular file"
                                                    : " does not exist"));
  }
  if (!file.open(QIODevice::ReadOnly)) {
    return Result<std::string>::Failed(named +
                                       " cannot be read: " + file.errorString().toStdString());
  }
  // The limit itself is still accepted: a file of 67108864 bytes passes, and one byte more is
  // refused before anything is read into memory.
  if (file.size() > kLargestCertificate) {
    return Result<std::string>::Failed(named + " is larger than 64 MiB: is it the certificate?");
  }
  // The bound holds down the memory used even when the file grows after its size was checked.
  const QByteArray bytes = file.read(kLargestCertificate + 1);
  // Has to come before the test for emptiness: a failed read can also return no bytes, and would
  // then be reported as an empty file.
  if (file.error() != QFileDevice::NoError) {
    return Result<std::string>::Failed(named +
                                       " cannot be read: " + file.errorString().toStdString());
  }
  if (bytes.isEmpty()) return Result<std::string>::Failed(named + " is empty");
  return bytes.toStdString();
}

// Gathers the loggers, their alarm counts and the overviews first and prints last, so a failure on
// the way leaves standard output empty instead of holding half a table.
int ListLoggers(const ListLoggersRequest& request, SettingsFile& settings) {
  auto opened = OpenArchive(settings, false);
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  SqlLoggerRegistry registry(*opened.value());
  auto listed = registry.ListLoggers();
  if (!listed.ok()) {
    WriteProblem(listed.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  SqlAuditTrail trail(*opened.value());
  SqlAlarmAcknowledgements alarms(*opened.value(), trail);
  // The list is handed over to take the counts, so this must run before the overviews are made
  // from it. A returned text is the problem; nothing returned means success.
  if (const auto problem = CountUnacknowledgedAlarms(alarms, listed.value())) {
    WriteProblem(*problem);
    return Exit(RunEnd::ArchiveUnreadable);
  }
  // Read once for the whole table, so that every row's age and due marks are measured against the
  // same moment.
  const ComputerTime now = ReadComputerClock();
  const LoggerOverviewSettings marks = ReadLoggerOverviewSettings(settings);
  std::vector<LoggerOverview> overviews;
  for (const LoggerFacts& facts : listed.value())
    overviews.push_back(OverviewOf(facts, now, marks));
  // isatty gives 1 only for a terminal; with `archive loggers > list.txt` it gives 0 and the table
  // is laid out for a file or pipe.
  const ListingOutput output =
      ::isatty(STDOUT_FILENO) == 1 ? ListingOutput::Terminal : ListingOutput::FileOrPipe;
  if (!WriteToStandardOutput(LoggerTable(overviews, request.format, output))) {
    WriteProblem("cannot write standard output");
    return Exit(RunEnd::OutputFailed);
  }
  return 0;
}

// Works in a fixed order: certificate, description, then calibration. Each step returns on
// failure, so a calibration is added only after the description was accepted.
int ChangeLogger(const ChangeLoggerRequest& request, SettingsFile& settings) {
  // The file first: a missing certificate changes nothing in the archive.
  std::optional<std::string> certificate;
  if (!request.certificate_path.empty()) {
    auto read = ReadCertificate(request.certificate_path);
    if (!read.ok()) {
      WriteProblem(read.error() + "; nothing was changed.");
      return Exit(RunEnd::NoSuchDevice);  // EX_NOINPUT: an input file cannot be read
    }
    certificate = std::move(read).value();
  }
  auto opened = OpenArchive(settings, true);
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveFailed);
  }
  SqlLoggerRegistry registry(*opened.value());
  const ComputerTime now = ReadComputerClock();
  LoggerDescription description = request.description;
  // The request only says that the logger is to be retired; the time comes from the computer's
  // clock, and is the same one that a calibration added in this run gets as its entry time.
  if (request.retire) description.retire_at_utc_ms = now.utc_ms;
  const auto described = registry.DescribeLogger(request.serial_number, description);
  if (!described.ok()) {
    WriteProblem(described.error());
    return Exit(RunEnd::ArchiveFailed);
  }
  if (request.calibration) {
    NewCalibration added;
    added.calibration = *request.calibration;
    // Who entered the calibration and when are filled in here, over whatever the request carries,
    // so the command line cannot set them.
    added.calibration.entered_by = EnteredBy();
    added.calibration.entered_utc_ms = now.utc_ms;
    if (certificate) {
      // Moves the bytes out instead of copying up to 64 MiB; `certificate` must not be read after
      // this.
      added.certificate_file = std::move(certificate);
      // Only the last part of the path is kept: /scans/lab/fridge2.pdf is stored as fridge2.pdf.
      added.calibration.certificate_file_name =
          QFileInfo(QString::fromStdString(request.certificate_path)).fileName().toStdString();
    }
    const auto calibrated = registry.AddCalibration(request.serial_number, added);
    if (!calibrated.ok()) {
      WriteProblem(calibrated.error());
      return Exit(RunEnd::ArchiveFailed);
    }
  }
  return 0;
}

}  // namespace

bool AsksForLoggers(const QStringList& arguments) {
  std::vector<std::string> words;
  // Starts at 1 because the first argument is the program's name: `tempovik-cli archive loggers`
  // becomes the words archive and loggers.
  for (qsizetype i = 1; i < arguments.size(); ++i) words.push_back(arguments[i].toStdString());
  return IsLoggerCommand(words);
}

// Parses the options, carries them over into plain values, lets InterpretLoggerCommand judge them,
// and then runs the one request that comes out. The archive is not touched until the command line
// has been accepted.
int RunLoggersCommand(const QStringList& arguments, SettingsFile& settings) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption format{"format", "archive loggers: text (the default) or csv.",
                                  "format"};
  const QCommandLineOption name{"name", "The logger's name, e.g. \"Fridge 2\".", "name"};
  const QCommandLineOption location{"location", "Where the logger is.", "place"};
  const QCommandLineOption notes{"notes", "Notes on the logger.", "text"};
  const QCommandLineOption calibrated{"calibrated", "The calibration's date, YYYY-MM-DD.", "date"};
  const QCommandLineOption due{"due", "When the next calibration is due, YYYY-MM-DD.", "date"};
  const QCommandLineOption offset{
      "offset", "The calibration's correction in the logger's unit, added to a reading.", "x"};
  const QCommandLineOption certificate_number{"certificate-number",
                                              "The calibration certificate's number.", "number"};
  const QCommandLineOption certificate{
      "certificate", "The certificate's file (a PDF), kept in the archive.", "file"};
  const QCommandLineOption retire{"retire", "Retire the logger; its records stay."};
  parser.addOptions({format, name, location, notes, calibrated, due, offset, certificate_number,
                     certificate, retire});
  parser.addPositionalArgument("archive", "archive loggers, or archive logger SERIAL.");
  // parse only reports an error, where process would print and end the program itself; that keeps
  // the message and the exit status in this function's hands.
  if (!parser.parse(arguments)) {
    // %s reads up to a null character, so kCliProgramName must stay backed by null-terminated
    // text.
    std::fprintf(stderr, "%s: %s\nTry '%s archive loggers --help'.\n", kCliProgramName.data(),
                 parser.errorText().toUtf8().constData(), kCliProgramName.data());
    return Exit(RunEnd::UsageError);
  }
  // Answered before the values are interpreted, so --help works on an otherwise incomplete
  // command, such as `archive logger --help` without a serial number.
  if (parser.isSet(help)) {
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
    return 0;
  }
  LoggerCommandValues values;
  for (const QString& word : parser.positionalArguments()) {
    values.positional.push_back(word.toStdString());
  }
  // An option that was not given stays without a value, while `--notes ""` arrives as an empty
  // text, so the interpretation can tell the two apart.
  values.format = ValueOf(parser, format);
  values.name = ValueOf(parser, name);
  values.location = ValueOf(parser, location);
  values.notes = ValueOf(parser, notes);
  values.calibrated = ValueOf(parser, calibrated);
  values.due = ValueOf(parser, due);
  values.offset = ValueOf(parser, offset);
  values.certificate_number = ValueOf(parser, certificate_number);
  values.certificate = ValueOf(parser, certificate);
  values.retire = parser.isSet(retire);

  const auto interpreted = InterpretLoggerCommand(values);
  if (const auto* error = std::get_if<UsageError>(&interpreted)) {
    std::fprintf(stderr, "%s: %s\nTry '%s archive loggers --help'.\n", kCliProgramName.data(),
                 PrintableText(error->message).c_str(), kCliProgramName.data());
    return Exit(RunEnd::UsageError);
  }
  if (const auto* listing = std::get_if<ListLoggersRequest>(&interpreted)) {
    return ListLoggers(*listing, settings);
  }
  // With the error and the listing handled above, only a change is left. std::get throws on
  // another alternative, so a new kind of request needs its own branch before this line.
  return ChangeLogger(std::get<ChangeLoggerRequest>(interpreted), settings);
}

}  // namespace tempovik
