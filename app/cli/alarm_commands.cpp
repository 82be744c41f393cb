// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/alarm_commands.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/cli/command_plumbing.h"
#include "core/cli/alarm_command.h"
#include "core/cli/console_text.h"
#include "core/cli/run_result.h"
#include "core/warnings/alarm_text.h"
#include "qt/sql_alarm_acknowledgements.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"

namespace tempovik {
namespace {

// Runs the two alarm commands, listing and acknowledging, from the raw arguments to the exit
// status. AsksForAlarms decides whether a command line is theirs; RunAlarmsCommand then parses it
// with options of its own, has it interpreted as one of two requests or a usage error, and hands
// the request on. ListAlarms and Acknowledge each open the archive for themselves and build the
// audit trail on it and the alarms on both, so the three are made in that order and go away in
// reverse.
constexpr const char* kDescription =
    "The alarms the archive holds: each read-out's warning of a limit rule of alarm level.\n"
    "An alarm stays unacknowledged until somebody acknowledges it with a comment.\n"
    "\n"
    "  archive alarms [--unacknowledged] [--serial S] [--format csv]\n"
    "      one row per alarm: its id (12.1: read-out 12, its first warning), the logger's\n"
    "      serial number and name, the read-out, the rules broken and since when, and who\n"
    "      acknowledged it when and why, or \"unacknowledged\"\n"
    "  archive acknowledge ID --comment TEXT\n"
    "      acknowledges alarm ID as the user running this program; the acknowledgement\n"
    "      and its audit entry are kept for good. A blank comment, an unknown alarm and\n"
    "      one acknowledged already are refused.";

// A failure to open and a failure to list end in the same status, so only the message on the way
// out tells them apart.
int ListAlarms(const ListAlarmsRequest& request, SettingsFile& settings) {
  auto opened = OpenArchive(settings, false);
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  SqlAuditTrail trail(*opened.value());
  SqlAlarmAcknowledgements alarms(*opened.value(), trail);
  const auto listed = alarms.ListAlarms(request.filter);
  if (!listed.ok()) {
    WriteProblem(listed.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  // Asks about standard output itself: with `archive alarms > file` or `| less` isatty gives 0,
  // and the listing is laid out as for a file or pipe.
  const ListingOutput output =
      ::isatty(STDOUT_FILENO) == 1 ? ListingOutput::Terminal : ListingOutput::FileOrPipe;
  // The listing goes out in one call whose result is checked, so a full disk or a closed pipe
  // gives OutputFailed and not status 0 with rows missing.
  if (!WriteToStandardOutput(AlarmListing(listed.value(), request.csv, output))) {
    WriteProblem("cannot write standard output");
    return Exit(RunEnd::OutputFailed);
  }
  return 0;
}

// Opens the archive with true where the listing passes false, because the acknowledgement and its
// audit entry are written into it.
int Acknowledge(const AcknowledgeAlarmRequest& request, SettingsFile& settings) {
  auto opened = OpenArchive(settings, true);
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveFailed);
  }
  SqlAuditTrail trail(*opened.value());
  SqlAlarmAcknowledgements alarms(*opened.value(), trail);
  const auto failed = alarms.Acknowledge(request.alarm, request.comment);
  // An empty result is the success; a value in it describes what went wrong.
  if (!failed) return 0;
  WriteProblem(failed->message);
  // A blank comment counts as a mistake on the command line. An unknown alarm and one acknowledged
  // before share a status, so a script has to read the message to tell them apart.
  switch (failed->why) {
    case AcknowledgeFailure::Why::BlankComment:
      return Exit(RunEnd::UsageError);
    case AcknowledgeFailure::Why::UnknownAlarm:
    case AcknowledgeFailure::Why::AcknowledgedAlready:
      return Exit(RunEnd::AlarmNotAcknowledged);
    // Leaves the switch for the return after it, so that the function ends with a status whatever
    // the value is.
    case AcknowledgeFailure::Why::ArchiveFailed:
      break;
  }
  return Exit(RunEnd::ArchiveFailed);
}

}  // namespace

// Looks at the words before any parser has seen them, options included, and skips arguments[0],
// the program's own name. `tempovik-cli archive alarms --serial 5` gives archive, alarms,
// --serial, 5.
bool AsksForAlarms(const QStringList& arguments) {
  std::vector<std::string> words;
  for (qsizetype i = 1; i < arguments.size(); ++i) words.push_back(arguments[i].toStdString());
  return IsAlarmCommand(words);
}

int RunAlarmsCommand(const QStringList& arguments, SettingsFile& settings) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption unacknowledged{"unacknowledged",
                                          "archive alarms: only those not acknowledged yet."};
  const QCommandLineOption serial{"serial", "archive alarms: only logger <serial>'s.", "serial"};
  const QCommandLineOption format{"format", "archive alarms: text (the default) or csv.", "format"};
  const QCommandLineOption comment{
      "comment", "archive acknowledge: what was done about the alarm; kept for good.", "text"};
  parser.addOptions({unacknowledged, serial, format, comment});
  parser.addPositionalArgument("archive", "archive alarms, or archive acknowledge ID.");
  // The message can quote what the user typed, so it passes through PrintableText before it
  // reaches the terminal.
  const auto usage_failure = [](const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s archive alarms --help'.\n", kCliProgramName.data(),
                 PrintableText(message).c_str(), kCliProgramName.data());
    return Exit(RunEnd::UsageError);
  };
  if (!parser.parse(arguments)) return usage_failure(parser.errorText().toStdString());
  // Answered before the words are interpreted, so help is given even when the alarm's ID or
  // comment is missing.
  if (parser.isSet(help)) {
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
    return 0;
  }
  AlarmCommandValues values;
  for (const QString& word : parser.positionalArguments()) {
    values.positional.push_back(word.toStdString());
  }
  values.format = ValueOf(parser, format);
  values.serial = ValueOf(parser, serial);
  values.comment = ValueOf(parser, comment);
  values.unacknowledged = parser.isSet(unacknowledged);

  const auto interpreted = InterpretAlarmCommand(values);
  if (const auto* error = std::get_if<UsageError>(&interpreted)) {
    return usage_failure(error->message);
  }
  if (const auto* listing = std::get_if<ListAlarmsRequest>(&interpreted)) {
    return ListAlarms(*listing, settings);
  }
  // With the usage error and the listing dealt with, acknowledging is taken as what remains. A
  // further kind of request needs its own test above, since std::get throws when the variant holds
  // something else.
  return Acknowledge(std::get<AcknowledgeAlarmRequest>(interpreted), settings);
}

}  // namespace tempovik
