// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli_program.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/record_outputs.h"
#include "app/cli/terminal_console.h"
#include "core/archive/archive_browsing.h"
#include "core/archive/archive_settings.h"
#include "core/archive/readout_archiver.h"
#include "core/audit/audit_notes.h"
#include "core/audit/audit_recorder.h"
#include "core/cli/command_run.h"
#include "core/cli/console_text.h"
#include "core/cli/readout_listing.h"
#include "core/cli/serial_port_table.h"
#include "core/cli/terminal_output.h"
#include "core/cli/udev_rule.h"
#include "core/dialogue/dialogue.h"
#include "core/startup/port_choice.h"
#include "qt/comm_port_driver.h"
#include "qt/computer_clock.h"
#include "qt/serial_device_facts.h"
#include "qt/serial_port_listing.h"
#include "qt/signal_pipe.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"

namespace tempovik {
namespace {

// Often enough that the time-out ends within a quarter second of its time and the
// progress line's clock never skips a second.
constexpr int kTickMs = 250;

void WriteToStandardError(const std::string& text) {
  const std::string line = text + "\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

void WriteProblem(std::string_view problem) {
  WriteToStandardError(std::string(kCliProgramName) + ": " + PrintableText(problem));
}

bool StandardOutputIsATerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool WriteToStandardOutput(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int Exit(RunEnd end) { return ExitCode(RunResult{.end = end, .signal_number = 0, .records = 0}); }

enum class ArchiveUse { Writing, Reading };

// The archive that the settings name, for writing read-outs or for reading only; the error names it
// and says why it cannot be opened.
Result<std::unique_ptr<SqlArchive>> OpenArchive(SettingsFile& settings, ArchiveUse use) {
  auto where = ReadArchiveSettings(settings, SqlArchive::DefaultFile());
  if (!where.ok()) return Result<std::unique_ptr<SqlArchive>>::Failed(where.error());
  return use == ArchiveUse::Reading ? SqlArchive::OpenForReading(where.value())
                                    : SqlArchive::Open(where.value());
}

// What archiving tells: kept to be said after the summary, so that the summary stays the
// first line a script reads.
class CollectedNotices : public ArchiveNotices {
 public:
  void ArchivingFailed(std::string_view message) override { failure = message; }
  void LoggerClockOff(std::string_view message) override { clock_off = message; }

  std::string failure;
  std::string clock_off;
};

CsvConvention ConventionOf(RecordFormat format) {
  return format == RecordFormat::CsvSemicolon ? CsvConvention::SemicolonAndDecimalComma
                                              : CsvConvention::CommaAndDecimalPoint;
}

// Writes down in the audit trail that the file at `path` was written, with its SHA-256.
// A failure is said, and changes nothing of the file or the exit status.
void AuditExport(AuditTrail& trail, std::string_view serial_number, const std::string& path,
                 std::optional<std::size_t> records) {
  const QString file = QString::fromStdString(path);
  const Result<std::string> sha256 = FileSha256Hex(file);
  const Result<Done> written =
      sha256.ok() ? trail.Append(ExportWrittenNote(serial_number,
                                                   QFileInfo(file).absoluteFilePath().toStdString(),
                                                   sha256.value(), records))
                  : Result<Done>::Failed(sha256.error());
  if (!written.ok()) {
    WriteProblem(path + " is written but not recorded in the audit trail: " + written.error());
  }
}

// The serial number that the read-outs `ids` share; empty when they are of several loggers.
std::string CommonSerialNumberOf(const std::vector<ReadoutSummary>& readouts,
                                 const std::vector<std::int64_t>& ids) {
  std::optional<std::string> common;
  for (const ReadoutSummary& readout : readouts) {
    if (std::find(ids.begin(), ids.end(), readout.id) == ids.end()) continue;
    if (common && *common != readout.serial_number) return {};
    common = readout.serial_number;
  }
  return common.value_or("");
}

}  // namespace

int RunLoggerCommand(const CliRequest& request, SettingsFile& settings) {
  QEventLoop loop;
  // The handlers are in place from here on, so that a signal while the port opens stops
  // the run cleanly once the loop runs, instead of killing the process.
  CommandRun* running = nullptr;
  SignalPipe stop_signals({SIGINT, SIGTERM}, [&](int signal_number) {
    if (running == nullptr) return;
    running->Interrupt(signal_number);
    if (running->Finished()) loop.quit();
  });
  TerminalConsole console(stop_signals);

  std::unique_ptr<RecordSink> output;
  TextSink* output_bytes = nullptr;
  if (request.output == "-") {
    auto standard_output = std::make_unique<StandardOutputSink>();
    output_bytes = standard_output.get();
    output = std::move(standard_output);
  } else {
    auto file = std::make_unique<FileRecordSink>(QString::fromStdString(request.output));
    if (!file->Open()) {
      WriteToStandardError(std::string(kCliProgramName) + ": cannot create " + file->Name() + ": " +
                           file->FailureReason());
      return ExitCode(RunResult{.end = RunEnd::OutputFailed, .signal_number = 0, .records = 0});
    }
    output_bytes = file.get();
    output = std::move(file);
  }
  // The logger's bytes go to a terminal escaped, to a file or pipe as they are.
  std::unique_ptr<TerminalRecordSink> terminal_lines;
  std::unique_ptr<TerminalCsvSink> terminal_csv;
  if (request.output == "-" && StandardOutputIsATerminal()) {
    terminal_lines = std::make_unique<TerminalRecordSink>(*output);
    terminal_csv = std::make_unique<TerminalCsvSink>(*output_bytes);
    output_bytes = terminal_csv.get();
  }
  RecordSink& lines = terminal_lines ? static_cast<RecordSink&>(*terminal_lines) : *output;
  std::unique_ptr<CsvRecordSink> csv;
  if (request.format != RecordFormat::Text) {
    csv = std::make_unique<CsvRecordSink>(lines, *output_bytes, ConventionOf(request.format));
  }
  RecordSink& records = csv ? static_cast<RecordSink&>(*csv) : lines;

  // Only what reads records has a read-out to archive; setting the clock goes into the
  // audit trail.
  std::unique_ptr<SqlArchive> archive;
  std::string archive_problem;
  const bool reads_records = ReadsRecords(request.subcommand);
  if (request.archive && (reads_records || request.subcommand == Subcommand::SetClock)) {
    auto opened = OpenArchive(settings, ArchiveUse::Writing);
    if (opened.ok()) {
      archive = std::move(opened).value();
    } else {
      archive_problem = opened.error();
      WriteProblem(archive_problem);
      WriteToStandardError(reads_records ? "The read-out goes on without the archive."
                                         : "The clock is set without an audit entry.");
    }
  }
  CollectedNotices notices;
  ReadoutArchiver archiver(archive.get(), notices, [] { return ReadComputerClock().utc_ms; });
  std::unique_ptr<SqlAuditTrail> audit_trail;
  if (archive) audit_trail = std::make_unique<SqlAuditTrail>(*archive);
  AuditRecorder audit_recorder(audit_trail.get(), archive.get(), notices);
  std::unique_ptr<ArchivedReadoutHistory> history;
  if (archive) history = std::make_unique<ArchivedReadoutHistory>(*archive);

  TCommPortDriver driver;
  driver.SetDevicePaths(
      {request.device_path, request.device_path, request.device_path, request.device_path});
  QElapsedTimer clock;
  clock.start();
  CommandRun run(request, CommandRunParts{.driver = driver,
                                          .console = console,
                                          .records = records,
                                          .clock = [&clock] { return clock.elapsed(); },
                                          .history = history.get(),
                                          .terminal_columns = TerminalConsole::Columns(),
                                          .archived_whole =
                                              [&archive, &notices] {
                                                return archive != nullptr &&
                                                       notices.failure.empty();
                                              }});
  Dialogue dialogue(driver, run, ReadComputerClock);
  // The CSV rows before the run, which hands over the lines; the run before the archive, so
  // that the estimate asks for the logger's last read-out before this one is under its name.
  DialogueFanOut events;
  if (csv) events.Add(*csv);
  events.Add(run);
  events.Add(archiver);
  events.Add(audit_recorder);
  dialogue.Listen(events);
  PortChoice port_choice(run, driver);
  run.Attach(dialogue, port_choice);
  running = &run;

  const auto quit_when_finished = [&] {
    if (run.Finished()) loop.quit();
  };
  driver.OnReceiveData = [&](const char* data, std::int32_t size) {
    run.Comm1Rx(data, size);
    quit_when_finished();
  };
  driver.OnConnectionLost = [&](std::string_view reason) {
    run.ConnectionLost(reason);
    quit_when_finished();
  };
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
    run.Tick();
    quit_when_finished();
  });

  run.Start();
  if (!run.Finished()) {
    tick.start(kTickMs);
    loop.exec();
  }
  running = nullptr;

  RunResult result = run.Result();
  if (audit_trail && request.output != "-" && KeepsOutput(result) &&
      result.end != RunEnd::OutputFailed) {
    AuditExport(*audit_trail, audit_recorder.SerialNumber(), request.output,
                static_cast<std::size_t>(result.records));
  }
  const bool quiet = request.verbosity == Verbosity::Quiet;
  if (!notices.clock_off.empty() && !quiet) WriteToStandardError(notices.clock_off);
  const std::string& not_archived = archive ? notices.failure : archive_problem;
  if (!not_archived.empty() && ReadsRecords(request.subcommand) && request.archive &&
      result.records > 0) {
    if (archive) WriteProblem(not_archived);
    WriteToStandardError("The records read are in " + PrintableText(records.Name()) +
                         " but not all in the archive.");
    if (result.end == RunEnd::Done) result.end = RunEnd::ArchiveFailed;
  }
  return ExitCode(result);
}

int RunArchiveCommand(const CliRequest& request, SettingsFile& settings) {
  auto opened = OpenArchive(settings, ArchiveUse::Reading);
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  SqlArchive& archive = *opened.value();

  std::unique_ptr<TextSink> bytes;
  FileRecordSink* file = nullptr;
  if (request.output == "-") {
    bytes = std::make_unique<StandardOutputSink>();
  } else {
    auto made = std::make_unique<FileRecordSink>(QString::fromStdString(request.output));
    if (!made->Open()) {
      WriteProblem("cannot create " + made->Name() + ": " + made->FailureReason());
      return Exit(RunEnd::OutputFailed);
    }
    file = made.get();
    bytes = std::move(made);
  }
  const auto failed_output = [&] {
    if (file != nullptr) {
      WriteProblem("cannot write " + file->Name() + ": " + file->FailureReason());
      file->Finish(false);
    } else {
      WriteProblem("cannot write standard output");
    }
    return Exit(RunEnd::OutputFailed);
  };

  const bool terminal = file == nullptr && StandardOutputIsATerminal();
  std::unique_ptr<TerminalCsvSink> terminal_csv;
  if (terminal) terminal_csv = std::make_unique<TerminalCsvSink>(*bytes);
  TextSink& csv_bytes = terminal_csv ? static_cast<TextSink&>(*terminal_csv) : *bytes;

  const bool exports = request.history || !request.readouts.empty();
  // The logger the export is of, for its audit entry.
  std::string exported_serial = request.serial_number;
  if (!exports) {
    auto listed = archive.ListReadouts(ReadoutFilter{
        .serial_number = request.serial_number, .limit = std::nullopt, .include_withdrawn = false});
    if (!listed.ok()) {
      WriteProblem(listed.error());
      return Exit(RunEnd::ArchiveUnreadable);
    }
    std::string text = std::string(kReadoutListHeader) + "\n";
    const ListingOutput output = terminal ? ListingOutput::Terminal : ListingOutput::FileOrPipe;
    for (const ReadoutSummary& readout : listed.value()) {
      text += ReadoutListLine(readout, output) + "\n";
    }
    if (!bytes->Write(text)) return failed_output();
  } else {
    // Row by row from the archive into the output: years of records never wait in memory.
    Result<CsvExportEnd> exported = CsvExportEnd::Written;
    if (request.history) {
      exported =
          ExportHistoryCsv(archive, request.serial_number, ConventionOf(request.format), csv_bytes);
    } else {
      auto listed = archive.ListReadouts({});
      if (!listed.ok()) {
        WriteProblem(listed.error());
        return Exit(RunEnd::ArchiveUnreadable);
      }
      for (const std::int64_t id : request.readouts) {
        const bool known = std::any_of(listed.value().begin(), listed.value().end(),
                                       [id](const ReadoutSummary& r) { return r.id == id; });
        if (!known) {
          WriteProblem("the archive holds no read-out " + std::to_string(id));
          return Exit(RunEnd::UsageError);
        }
      }
      exported =
          ExportReadoutsCsv(archive, request.readouts, ConventionOf(request.format), csv_bytes);
      exported_serial = CommonSerialNumberOf(listed.value(), request.readouts);
    }
    if (!exported.ok()) {
      WriteProblem(exported.error());
      return Exit(RunEnd::ArchiveUnreadable);
    }
    if (exported.value() == CsvExportEnd::OutputRefused) return failed_output();
  }
  if (file != nullptr && !file->Finish(true)) return failed_output();
  if (file != nullptr && exports) {
    // Listing and exporting need no write access; the export's entry does.
    auto writable = OpenArchive(settings, ArchiveUse::Writing);
    if (!writable.ok()) {
      WriteProblem(request.output +
                   " is written but not recorded in the audit trail: " + writable.error());
    } else {
      SqlAuditTrail trail(*writable.value());
      AuditExport(trail, exported_serial, request.output, std::nullopt);
    }
  }
  return 0;
}

int ListPorts(const CliRequest& request, const PortDevicePaths& configured) {
  const auto ports = ListSerialPorts();
  if (ports.empty() && request.verbosity != Verbosity::Quiet) {
    WriteToStandardError("The system lists no serial ports.");
  }
  std::string table;
  for (const std::string& line : SerialPortTable(ports, ResolveDevices(configured))) {
    table += line + "\n";
  }
  return WriteToStandardOutput(table) ? 0 : Exit(RunEnd::OutputFailed);
}

int PrintUdevRule(const CliRequest& request) {
  const UdevRuleOutcome outcome =
      UdevRuleFor(request.port_name, UdevRuleDeviceAt(request.device_path));
  if (!WriteToStandardOutput(outcome.rule)) return Exit(RunEnd::OutputFailed);
  if (outcome.end != RunEnd::Done || request.verbosity != Verbosity::Quiet) {
    // A problem is said as the program's other problems are; the lines after it advise.
    bool problem = outcome.end != RunEnd::Done;
    std::string_view lines = outcome.message;
    while (!lines.empty()) {
      const std::size_t end = std::min(lines.find('\n'), lines.size());
      const std::string_view line = lines.substr(0, end);
      problem ? WriteProblem(line) : WriteToStandardError(PrintableText(line));
      problem = false;
      lines.remove_prefix(std::min(end + 1, lines.size()));
    }
  }
  return Exit(outcome.end);
}

}  // namespace tempovik
