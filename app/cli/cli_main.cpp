// SPDX-License-Identifier: GPL-3.0-or-later
// tempovik-cli: the logger's read-out, clock setting and memory commands from a shell, for
// scripts, cron and machines without a display. Run with --help for the options; the
// manual page tempovik-cli(1) gives the exit statuses.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "app/cli/alarm_commands.h"
#include "app/cli/archive_audit_commands.h"
#include "app/cli/cli_program.h"
#include "app/cli/command_plumbing.h"
#include "app/cli/evidence_commands.h"
#include "app/cli/logger_commands.h"
#include "app/cli/shared_archive_commands.h"
#include "app/cli/watch_program.h"
#include "core/cli/command_line.h"
#include "core/cli/output_template.h"
#include "core/cli/run_result.h"
#include "core/cli/saved_line_settings.h"
#include "core/cli/server_setup_command.h"
#include "core/startup/settings_schema.h"
#include "qt/ini_settings_file.h"

namespace tempovik {
namespace {

// Takes the command line of tempovik-cli apart and hands it to the function that carries out the
// command, whose result becomes the exit status. main sets up the Qt application and calls Main,
// which sorts the commands in stages: those with parsers of their own, then help, version and
// watch, then the archive's setup and evidence commands, and last everything that
// InterpretCommandLine turns into a CliRequest. Each stage returns once it has recognised its
// command, so the order of the stages decides who gets it. The settings file object is made once
// in Main and passed on by reference.
constexpr const char* kDescription =
    "Reads a Tempovik temperature logger over a serial line, without a window.\n"
    "Record lines go to standard output (or --output); messages and progress to\n"
    "standard error.\n"
    "\n"
    "Commands:\n"
    "  read            read every stored record\n"
    "  set-clock       set the logger's clock from this computer's\n"
    "  clear-memory    clear the logger's memory (asks first unless --yes),\n"
    "                  then read it back\n"
    "  recover-memory  have the logger give out its records again, and read them\n"
    "  ports           list the serial devices and the settings' COM1 to COM4;\n"
    "                  with --udev-rule DEVICE, print a udev rule that names the\n"
    "                  USB adapter DEVICE /dev/tempovik-<serial number>, lets the\n"
    "                  group dialout use it and keeps ModemManager off it:\n"
    "                    tempovik-cli ports --udev-rule /dev/ttyUSB0 |\n"
    "                      sudo tee /etc/udev/rules.d/70-tempovik.rules\n"
    "                    sudo udevadm control --reload && sudo udevadm trigger\n"
    "  archive [ID...] list the archived read-outs (--serial S: one logger's);\n"
    "                  with --format csv, export read-outs ID..., or with\n"
    "                  --serial S --history every record of logger S, each once\n"
    "  archive verify  check every read-out's seal, the chain of seals, and the\n"
    "                  records against the logger's replies as received; exit 0\n"
    "                  when all hold, 3 when content changed or the chain is\n"
    "                  broken, 4 when read-outs were never sealed\n"
    "  archive purge ID --reason TEXT\n"
    "                  erase read-out ID for good, leaving a tombstone with its\n"
    "                  seal, who, when and why, so that the chain still holds\n"
    "  watch           wait for the devices of --device and of the settings'\n"
    "                  [Automatic read-out] to appear in /dev/serial/by-id (or\n"
    "                  --by-id-folder, or $TEMPOVIK_BY_ID_FOLDER) and read each\n"
    "                  logger out as it does, into files named by the settings'\n"
    "                  template; SIGHUP reads the settings anew\n"
    "  archive loggers the loggers table; archive logger SERIAL sets a logger's\n"
    "                  name, location and calibration (archive loggers --help)\n"
    "  archive audit   list the audit trail (--serial S: one logger's; --format csv)\n"
    "  archive alarms  the alarms, acknowledged or not (--unacknowledged;\n"
    "                  --serial S; --format csv); archive acknowledge ID --comment\n"
    "                  TEXT acknowledges one (archive alarms --help)\n"
    "  archive verify FILE.csv\n"
    "                  say whether FILE.csv is byte for byte an export of tempovik\n"
    "  archive init-server [--workstation-role NAME]\n"
    "                  run once by the owner of the PostgreSQL archive: make its\n"
    "                  tables, and let the role NAME only add and read evidence,\n"
    "                  withdraw and purge through the server's own functions\n"
    "\n"
    "Defaults for the port, stop bits and date order come from the window's\n"
    "settings file; this program never writes it. Exit statuses: see tempovik-cli(1).";

// Keeps the options as named members, so that the parser is asked by object and not by a repeated
// string. An option with a value name as its last part, such as "port", takes a value; the others
// are flags. A new option also has to go into addOptions in Main, and from there into `values` or
// the lists in Watch, or it is accepted without effect.
struct Options {
  // A short name stands before the long one. Watch relies on this: it takes names().back() for its
  // messages and for the arguments it passes on.
  QCommandLineOption port{{"p", "port"},
                          "COM1 to COM4 (the devices the settings file names), or a device "
                          "such as /dev/ttyUSB0. Default: the settings' port.",
                          "port"};
  QCommandLineOption stop_bits{"stop-bits", "Stop bits of the line: 1 or 2.", "bits"};
  QCommandLineOption date_order{"date-order", "Order of day and month in dates: DDMM or MMDD.",
                                "order"};
  QCommandLineOption output{{"o", "output"},
                            "Write the record lines to <file>, which is replaced in one step; "
                            "- for standard output (the default).",
                            "file"};
  QCommandLineOption format{"format",
                            "Format of the records: text, as the window saves them (the "
                            "default); csv (commas, decimal points); csv-semicolon (semicolons, "
                            "decimal commas).",
                            "format"};
  QCommandLineOption serial{"serial", "archive: only the read-outs of the logger <serial>.",
                            "serial"};
  QCommandLineOption history{"history", "archive: every record of the --serial logger, each once."};
  QCommandLineOption reason{"reason", "archive purge: why the read-out is erased.", "text"};
  QCommandLineOption workstation_role{
      "workstation-role",
      "archive init-server: the role that the workstations log in as members of (default "
      "tempovik_workstation).",
      "name"};
  QCommandLineOption with_verdicts{"with-verdicts",
                                   "CSV: a last column naming the rules of the logger's limit "
                                   "profile that each record is beyond."};
  QCommandLineOption check_limits{"check-limits",
                                  "Check the records against their logger's limit profile: the "
                                  "verdict of each rule after the summary, and exit status 2 "
                                  "for an alarm."};
  QCommandLineOption udev_rule{"udev-rule",
                               "ports: print a udev rule for the USB serial adapter <device> "
                               "(COM1 to COM4 or a device, as --port) instead of the list.",
                               "device"};
  QCommandLineOption archive{"archive",
                             "Keep the read-out in the archive that the settings file names "
                             "(the default)."};
  QCommandLineOption no_archive{"no-archive", "Do not keep the read-out in the archive."};
  QCommandLineOption yes{{"y", "yes"}, "Clear the memory without asking."};
  QCommandLineOption quiet{{"q", "quiet"}, "Print nothing on standard error but problems."};
  QCommandLineOption verbose{"verbose",
                             "Print each step, and the progress also when standard error is "
                             "not a terminal."};
  QCommandLineOption fast{"fast",
                          "Take each reply as soon as its line end has arrived, not at the "
                          "next poll: a read-out about twice as fast (the window's \"Fast "
                          "read-out\")."};
  QCommandLineOption output_template{
      "output-template",
      "read: write the records to a file named from <template> once the read-out is over: "
      "{serial}, {date}, {time} and {readout} (its number in the archive) are replaced; a "
      "name that is taken gets -2, -3 ...",
      "template"};
  QCommandLineOption device{"device",
                            "watch: a device to watch, by its name in /dev/serial/by-id or its "
                            "USB adapter's VID:PID (0403:6001); may be given more than once.",
                            "device"};
  QCommandLineOption by_id_folder{"by-id-folder",
                                  "watch: the folder that stands for /dev/serial/by-id, for "
                                  "tests and containers (also $TEMPOVIK_BY_ID_FOLDER).",
                                  "folder"};
  QCommandLineOption timeout{{"t", "timeout"},
                             "Give up when nothing comes from the logger for <seconds> "
                             "(default 10).",
                             "seconds"};
};

// The status is worked out from a RunResult with no signal and no records, so a usage error goes
// through the same mapping as the end of a read-out. The program name is printed with %s from
// data(), so it has to end in a null character.
int UsageFailure(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kCliProgramName.data(), message.c_str(),
               kCliProgramName.data());
  return ExitCode(RunResult{.end = RunEnd::UsageError, .signal_number = 0, .records = 0});
}

// Sorts the options into three groups: those refused, those that watch uses itself, and those
// copied into read_options for each read-out. The settings are still needed afterwards, so they go
// on to RunWatch beside the request.
int Watch(const QCommandLineParser& parser, const Options& options, IniSettingsFile& settings) {
  // The word watch is itself the first positional argument, so a count of 1 is right and `watch
  // ttyUSB0`, with 2, is refused.
  if (parser.positionalArguments().size() > 1) return UsageFailure("watch takes no arguments");
  // The first of these that is set, in the order of this list, is the one the message names. It is
  // named by its long form, so `-p COM1` is refused as --port.
  for (const QCommandLineOption* refused :
       {&options.port, &options.output, &options.output_template, &options.serial, &options.history,
        &options.udev_rule, &options.yes, &options.format}) {
    if (parser.isSet(*refused)) {
      return UsageFailure("watch takes no --" + refused->names().back().toStdString() +
                          ": its devices, folder, template and format are in the settings");
    }
  }
  WatchRequest request;
  // values() gives every occurrence where value() would give only the last, so `--device A
  // --device B` watches both.
  for (const QString& device : parser.values(options.device)) {
    request.devices.push_back(device.toStdString());
  }
  // The option comes before the environment variable, and that before the system's folder. The
  // fallback applies only when the variable is not set at all: one set to nothing gives an empty
  // folder name.
  request.by_id_folder =
      parser.isSet(options.by_id_folder)
          ? parser.value(options.by_id_folder).toStdString()
          : qEnvironmentVariable("TEMPOVIK_BY_ID_FOLDER", "/dev/serial/by-id").toStdString();
  // Each read-out is `tempovik-cli read` with the options that shape a read-out.
  for (const QCommandLineOption* passed :
       {&options.stop_bits, &options.date_order, &options.timeout}) {
    if (parser.isSet(*passed)) {
      // Name and value are two entries of the list, as two words on a command line would be: `-t
      // 30` becomes --timeout and 30.
      request.read_options << QStringLiteral("--") + passed->names().back()
                           << parser.value(*passed);
    }
  }
  // Flags have no value, so the name alone is passed on, and one that was not given leaves the
  // read-out to its own default.
  for (const QCommandLineOption* passed :
       {&options.archive, &options.no_archive, &options.quiet, &options.verbose, &options.fast}) {
    if (parser.isSet(*passed))
      request.read_options << QStringLiteral("--") + passed->names().back();
  }
  // Adds the flag from the saved settings only when the loop above has not added it already, so
  // --fast is passed at most once.
  if (!parser.isSet(options.fast) && ReadSavedSettings(settings).fast_readout) {
    request.read_options << QStringLiteral("--fast");
  }
  // Keeping the read-outs is the default here as well, so only --no-archive turns it off.
  request.archive = !parser.isSet(options.no_archive);
  request.quiet = parser.isSet(options.quiet);
  return RunWatch(request, settings);
}

// Recognises the command in stages, from the most particular to the most general. A check moved up
// or down can take a command away from its own stage, or let it run into a refusal meant for
// others, so a new command needs its place chosen with the returns above and below it in mind.
int Main() {
  IniSettingsFile settings(IniSettingsFile::DefaultPath());
  if (AsksForLoggers(QCoreApplication::arguments())) {
    return RunLoggersCommand(QCoreApplication::arguments(), settings);
  }
  // The alarm commands have options such as --comment and --unacknowledged that the parser below
  // does not know and would fail on, so they have to branch off before it.
  if (AsksForAlarms(QCoreApplication::arguments())) {
    return RunAlarmsCommand(QCoreApplication::arguments(), settings);
  }
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  // An option object only describes the option. What the user gave stays in the parser, which is
  // why this can be const and is handed to Watch together with the parser.
  const Options options;
  parser.addOptions({options.port,
                     options.stop_bits,
                     options.date_order,
                     options.output,
                     options.format,
                     options.with_verdicts,
                     options.check_limits,
                     options.serial,
                     options.history,
                     options.reason,
                     options.udev_rule,
                     options.archive,
                     options.no_archive,
                     options.yes,
                     options.quiet,
                     options.verbose,
                     options.fast,
                     options.timeout,
                     options.output_template,
                     options.device,
                     options.by_id_folder,
                     options.workstation_role});
  parser.addPositionalArgument("command",
                               "read, set-clock, clear-memory, recover-memory, ports, archive or "
                               "watch.");

  // Parses without acting on anything, so the message and the exit status of a mistake stay with
  // UsageFailure; QCommandLineParser::process would end the program by itself.
  if (!parser.parse(QCoreApplication::arguments())) {
    return UsageFailure(parser.errorText().toStdString());
  }
  // parse() leaves help and version to the caller. Both come before the command is looked at, so
  // they work without one, and help wins when both are given. An unknown option beside --help has
  // already failed above.
  if (parser.isSet(help)) {
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", kCliProgramName.data(),
                QCoreApplication::applicationVersion().toUtf8().constData());
    return 0;
  }

  const QStringList positional = parser.positionalArguments();
  // The test for an empty list has to come first, because front() needs an element. watch leaves
  // here, before the refusal of --device and --by-id-folder that follows.
  if (!positional.isEmpty() && positional.front() == QLatin1String("watch")) {
    return Watch(parser, options, settings);
  }
  // watch has returned by now, so either option here belongs to a command that would ignore it.
  if (parser.isSet(options.device) || parser.isSet(options.by_id_folder)) {
    return UsageFailure("--device and --by-id-folder are for watch");
  }
  const std::string output_template = parser.value(options.output_template).toStdString();
  // Asks whether the option was given and not whether its text is empty, so that
  // `--output-template ""` is put to the check as well. A faulty template is refused here, before
  // the logger has been read, and not when the file is due to be named.
  if (parser.isSet(options.output_template)) {
    if (parser.isSet(options.output)) return UsageFailure("--output-template replaces --output");
    if (const auto problem = OutputTemplateProblem(output_template)) return UsageFailure(*problem);
  }

  // Carries the parsed options to the interpreters, which see these values and not the parser.
  // Options with a value go through ValueOf, which keeps one that was not given apart from one
  // that was; flags become plain booleans. --output-template, --device and --by-id-folder are
  // missing here because the code above has dealt with them.
  CommandLineValues values;
  for (const QString& argument : parser.positionalArguments()) {
    values.positional.push_back(argument.toStdString());
  }
  values.port = ValueOf(parser, options.port);
  values.stop_bits = ValueOf(parser, options.stop_bits);
  values.date_order = ValueOf(parser, options.date_order);
  values.output = ValueOf(parser, options.output);
  values.timeout = ValueOf(parser, options.timeout);
  values.format = ValueOf(parser, options.format);
  values.serial = ValueOf(parser, options.serial);
  values.history = parser.isSet(options.history);
  values.with_verdicts = parser.isSet(options.with_verdicts);
  values.check_limits = parser.isSet(options.check_limits);
  values.udev_rule = ValueOf(parser, options.udev_rule);
  values.quiet = parser.isSet(options.quiet);
  values.verbose = parser.isSet(options.verbose);
  values.yes = parser.isSet(options.yes);
  values.archive = parser.isSet(options.archive);
  values.no_archive = parser.isSet(options.no_archive);
  values.fast = parser.isSet(options.fast);
  values.reason = ValueOf(parser, options.reason);
  values.workstation_role = ValueOf(parser, options.workstation_role);

  // Has to stand before the refusal of --workstation-role after it, since this is the one command
  // that takes that option.
  if (IsServerSetupCommand(values)) {
    const auto setup = InterpretServerSetupCommand(values);
    if (const auto* error = std::get_if<UsageError>(&setup)) return UsageFailure(error->message);
    return RunArchiveInitServer(std::get<ServerSetupRequest>(setup), settings);
  }
  if (values.workstation_role) return UsageFailure("--workstation-role is for archive init-server");
  const SavedLineSettings saved = ReadSavedLineSettings(settings);
  // Tested before InterpretCommandLine, so verifying seals and purging get their own request type.
  // `archive verify FILE.csv` is a different command and is carried out further down, through
  // ArchiveVerb::VerifyExport.
  if (IsEvidenceCommand(values)) {
    const auto evidence = InterpretEvidenceCommand(values);
    if (const auto* error = std::get_if<UsageError>(&evidence)) return UsageFailure(error->message);
    const auto& request = std::get<EvidenceRequest>(evidence);
    // A choice between two: whatever is not Verify goes to the purge, which erases a read-out for
    // good. Another action added to EvidenceRequest needs a branch of its own here first.
    return request.action == EvidenceRequest::Action::Verify ? RunArchiveVerify(request, settings)
                                                             : RunArchivePurge(request, settings);
  }
  // Input and messages are tested apart, because a shell can redirect one and leave the other:
  // with `2>log` typed at a terminal, messages is false while input is still true. The answers
  // matter for a command that asks first, such as clear-memory, and for showing progress.
  const auto interpreted = InterpretCommandLine(
      values, saved,
      Terminals{.input = ::isatty(STDIN_FILENO) == 1, .messages = ::isatty(STDERR_FILENO) == 1});
  if (const auto* error = std::get_if<UsageError>(&interpreted)) {
    return UsageFailure(error->message);
  }
  // Refers into `interpreted` and copies nothing, so that variable has to live until the chosen
  // command has returned.
  const auto& request = std::get<CliRequest>(interpreted);
  // One subcommand with two outputs: --udev-rule replaces the list with the rule. The list gets
  // the saved devices, so that it can show what COM1 to COM4 stand for.
  if (request.subcommand == Subcommand::Ports) {
    return request.udev_rule ? PrintUdevRule(request) : ListPorts(request, saved.devices);
  }
  if (request.subcommand == Subcommand::Archive) {
    // The audit verbs return from inside the switch, while Readouts breaks out to
    // RunArchiveCommand. A verb added without a case would end there too.
    switch (request.archive_verb) {
      case ArchiveVerb::Audit:
        return RunArchiveAudit(request, settings);
      case ArchiveVerb::VerifyExport:
        return RunVerifyExport(request, settings);
      case ArchiveVerb::Readouts:
        break;
    }
    return RunArchiveCommand(request, settings);
  }
  // An empty template means from here on that none was given. The check waits until now because
  // the subcommand is known only once the command line has been interpreted.
  if (!output_template.empty() && !ReadsRecords(request.subcommand)) {
    return UsageFailure("--output-template is for the commands that read records");
  }
  return RunLoggerCommand(request, settings, output_template);
}

}  // namespace
}  // namespace tempovik

// The application object comes first and outlives Main, because QCoreApplication::arguments()
// needs it. No event loop is started here; the status Main returns is the program's own.
int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tempovik-cli"));
  // QStringLiteral accepts only a string literal, so the build has to define TEMPOVIK_VERSION with
  // its quotes. Main prints this value for --version.
  QCoreApplication::setApplicationVersion(QStringLiteral(TEMPOVIK_VERSION));
  // A reader that went away (`| head`) shows as a failed write, not as a killed process.
  std::signal(SIGPIPE, SIG_IGN);
  return tempovik::Main();
}
