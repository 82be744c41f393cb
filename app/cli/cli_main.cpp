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

#include "app/cli/archive_audit_commands.h"
#include "app/cli/cli_program.h"
#include "core/cli/command_line.h"
#include "core/cli/run_result.h"
#include "core/cli/saved_line_settings.h"
#include "qt/ini_settings_file.h"

namespace tempovik {
namespace {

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
    "  archive audit   list the audit trail (--serial S: one logger's; --format csv)\n"
    "  archive verify FILE.csv\n"
    "                  say whether FILE.csv is byte for byte an export of tempovik\n"
    "\n"
    "Defaults for the port, stop bits and date order come from the window's\n"
    "settings file; this program never writes it. Exit statuses: see tempovik-cli(1).";

struct Options {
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
  QCommandLineOption timeout{{"t", "timeout"},
                             "Give up when nothing comes from the logger for <seconds> "
                             "(default 10).",
                             "seconds"};
};

std::optional<std::string> ValueOf(const QCommandLineParser& parser,
                                   const QCommandLineOption& option) {
  if (!parser.isSet(option)) return std::nullopt;
  return parser.value(option).toStdString();
}

int UsageFailure(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kCliProgramName.data(), message.c_str(),
               kCliProgramName.data());
  return ExitCode(RunResult{.end = RunEnd::UsageError, .signal_number = 0, .records = 0});
}

int Main() {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const Options options;
  parser.addOptions({options.port, options.stop_bits, options.date_order, options.output,
                     options.format, options.serial, options.history, options.udev_rule,
                     options.archive, options.no_archive, options.yes, options.quiet,
                     options.verbose, options.fast, options.timeout});
  parser.addPositionalArgument("command",
                               "read, set-clock, clear-memory, recover-memory, ports or archive.");

  if (!parser.parse(QCoreApplication::arguments())) {
    return UsageFailure(parser.errorText().toStdString());
  }
  if (parser.isSet(help)) {
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", kCliProgramName.data(),
                QCoreApplication::applicationVersion().toUtf8().constData());
    return 0;
  }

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
  values.udev_rule = ValueOf(parser, options.udev_rule);
  values.quiet = parser.isSet(options.quiet);
  values.verbose = parser.isSet(options.verbose);
  values.yes = parser.isSet(options.yes);
  values.archive = parser.isSet(options.archive);
  values.no_archive = parser.isSet(options.no_archive);
  values.fast = parser.isSet(options.fast);

  IniSettingsFile settings(IniSettingsFile::DefaultPath());
  const SavedLineSettings saved = ReadSavedLineSettings(settings);
  const auto interpreted = InterpretCommandLine(
      values, saved,
      Terminals{.input = ::isatty(STDIN_FILENO) == 1, .messages = ::isatty(STDERR_FILENO) == 1});
  if (const auto* error = std::get_if<UsageError>(&interpreted)) {
    return UsageFailure(error->message);
  }
  const auto& request = std::get<CliRequest>(interpreted);
  if (request.subcommand == Subcommand::Ports) {
    return request.udev_rule ? PrintUdevRule(request) : ListPorts(request, saved.devices);
  }
  if (request.subcommand == Subcommand::Archive) {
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
  return RunLoggerCommand(request, settings);
}

}  // namespace
}  // namespace tempovik

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tempovik-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TEMPOVIK_VERSION));
  // A reader that went away (`| head`) shows as a failed write, not as a killed process.
  std::signal(SIGPIPE, SIG_IGN);
  return tempovik::Main();
}
