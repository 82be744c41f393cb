// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli_program.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/cli/command_plumbing.h"
#include "app/cli/record_outputs.h"
#include "app/cli/templated_output.h"
#include "app/cli/terminal_console.h"
#include "app/cli/watch_program.h"
#include "core/archive/archive_browsing.h"
#include "core/archive/archive_settings.h"
#include "core/archive/history_before_readout.h"
#include "core/archive/kept_record_gate.h"
#include "core/archive/readout_archiver.h"
#include "core/audit/audit_notes.h"
#include "core/audit/audit_recorder.h"
#include "core/cli/command_run.h"
#include "core/cli/console_text.h"
#include "core/cli/limit_check.h"
#include "core/cli/readout_listing.h"
#include "core/cli/serial_port_table.h"
#include "core/cli/terminal_output.h"
#include "core/cli/udev_rule.h"
#include "core/dialogue/dialogue.h"
#include "core/records/current_readout.h"
#include "core/records/limit_profile_settings.h"
#include "core/startup/port_choice.h"
#include "core/warnings/readout_warning_monitor.h"
#include "core/warnings/warning_archive.h"
#include "qt/archive_opening.h"
#include "qt/comm_port_driver.h"
#include "qt/computer_clock.h"
#include "qt/serial_device_facts.h"
#include "qt/serial_port_listing.h"
#include "qt/signal_pipe.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"
#include "qt/sql_logger_names.h"
#include "qt/sql_logger_registry.h"
#include "qt/warning_notifier.h"

namespace tempovik {
namespace {

// Often enough that the time-out ends within a quarter second of its time and the
// progress line's clock never skips a second.
constexpr int kTickMs = 250;

void WriteToStandardError(const std::string& text) {
  const std::string line = text + "\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

bool StandardOutputIsATerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// What archiving tells: kept to be said after the summary, so that the summary stays the
// first line a script reads.
class CollectedNotices : public ArchiveNotices {
 public:
  void ArchivingFailed(std::string_view message) override { failure = message; }
  void LoggerClockOff(std::string_view message) override { clock_off = message; }

  std::string failure;
  std::string clock_off;
};

// Hands the warnings on, but for a logger's silence when the try is to be repeated.
class NotifiedUnlessRetried : public WarningListener {
 public:
  NotifiedUnlessRetried(WarningListener& next, bool retried) : next_(next), retried_(retried) {}
  void OnReadoutWarnings(const ReadoutWarnings& warnings) override {
    if (!retried_) return next_.OnReadoutWarnings(warnings);
    ReadoutWarnings told = warnings;
    std::erase_if(told.warnings,
                  [](const ReadoutWarning& w) { return w.kind == WarningKind::LoggerSilent; });
    if (!told.warnings.empty()) next_.OnReadoutWarnings(told);
  }

 private:
  WarningListener& next_;
  bool retried_;
};

CsvConvention ConventionOf(RecordFormat format) {
  return format == RecordFormat::CsvSemicolon ? CsvConvention::SemicolonAndDecimalComma
                                              : CsvConvention::CommaAndDecimalPoint;
}

// Each logger's profile from the settings; a profile assigned but unusable is said once
// on standard error, and the logger is checked against nothing.
class SettingsProfiles {
 public:
  explicit SettingsProfiles(SettingsFile& settings) : settings_(settings) {}

  ProfileOfLogger Lookup() {
    return [this](std::string_view serial_number) {
      LoggerProfile loaded = LoadLoggerProfile(settings_, serial_number);
      if (!loaded.problems.empty() && said_.insert(std::string(serial_number)).second) {
        for (const std::string& problem : loaded.problems) WriteProblem(problem);
      }
      return loaded.profile;
    };
  }

 private:
  SettingsFile& settings_;
  std::set<std::string> said_;
};

// Says the limit check after the summary, and returns the end it gives a run that was
// otherwise done.
RunEnd SayLimitCheck(std::span<const ArchivedRecord> records, SettingsProfiles& profiles) {
  const LimitCheckOutcome outcome = CheckLimits(records, profiles.Lookup());
  for (const std::string& line : outcome.lines) WriteToStandardError(PrintableText(line));
  return outcome.end;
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

int RunLoggerCommand(const CliRequest& request, SettingsFile& settings,
                     const std::string& output_template) {
  QEventLoop loop;
  // The handlers are in place from here on, so that a signal while the port opens stops
  // the run cleanly once the loop runs, instead of killing the process.
  CommandRun* running = nullptr;
  // While the archive is being opened, what ends the run waits behind what the dialogue has
  // told meanwhile, so that the run hears every record read before it ends.
  bool archive_pending = false;
  std::vector<std::function<void()>> after_archive_settles;
  const auto after_held_events = [&](std::function<void()> step) {
    if (archive_pending) {
      after_archive_settles.push_back(std::move(step));
    } else {
      step();
    }
  };
  SignalPipe stop_signals({SIGINT, SIGTERM}, [&](int signal_number) {
    after_held_events([&, signal_number] {
      if (running == nullptr) return;
      running->Interrupt(signal_number);
      if (running->Finished() && !archive_pending) loop.quit();
    });
  });
  TerminalConsole console(stop_signals);

  // The file's name waits for the read-out's facts; its number is the archive's.
  const ReadoutArchiver* archived = nullptr;
  std::unique_ptr<TemplatedOutput> templated;
  QString provisional;
  if (!output_template.empty()) {
    templated = std::make_unique<TemplatedOutput>(output_template, [&archived] {
      return archived != nullptr ? archived->ArchivedReadout() : std::nullopt;
    });
    auto path = templated->ProvisionalPath();
    if (!path.ok()) {
      WriteProblem(path.error());
      return ExitCode(RunResult{.end = RunEnd::OutputFailed, .signal_number = 0, .records = 0});
    }
    provisional = path.value();
  }

  std::unique_ptr<RecordSink> output;
  TextSink* output_bytes = nullptr;
  if (templated) {
    auto file = std::make_unique<FileRecordSink>(provisional);
    if (!file->Open()) {
      WriteProblem("cannot create " + file->Name() + ": " + file->FailureReason());
      return ExitCode(RunResult{.end = RunEnd::OutputFailed, .signal_number = 0, .records = 0});
    }
    output_bytes = file.get();
    output = std::move(file);
  } else if (request.output == "-") {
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
  SettingsProfiles profiles(settings);
  std::unique_ptr<CsvRecordSink> csv;
  if (request.format != RecordFormat::Text) {
    csv = std::make_unique<CsvRecordSink>(
        lines, *output_bytes, ConventionOf(request.format),
        request.with_verdicts ? profiles.Lookup() : ProfileOfLogger{});
  }
  RecordSink& records = csv ? static_cast<RecordSink&>(*csv) : lines;

  // Only what reads records has a read-out to archive; setting the clock goes into the
  // audit trail. It is opened aside, so that the dialogue with the logger starts at once;
  // what the dialogue tells waits in the gate below until the archive is open or has been
  // given up.
  std::optional<ArchiveSettings> archive_settings;
  std::unique_ptr<SqlArchive> archive;
  std::string archive_problem;
  const bool reads_records = ReadsRecords(request.subcommand);
  const auto go_on_without_archive = [&](std::string problem) {
    archive_problem = std::move(problem);
    WriteProblem(archive_problem);
    WriteToStandardError(reads_records ? "The read-out goes on without the archive."
                                       : "The clock is set without an audit entry.");
  };
  if (request.archive && (reads_records || request.subcommand == Subcommand::SetClock)) {
    auto where = ReadArchiveSettings(settings, SqlArchive::DefaultFile());
    if (where.ok()) {
      archive_settings = where.value();
    } else {
      go_on_without_archive(where.error());
    }
  }
  CollectedNotices notices;
  ReadoutArchiver archiver(nullptr, notices, [] { return ReadComputerClock().utc_ms; });
  archived = &archiver;
  std::unique_ptr<ArchivedReadoutHistory> archived_history;
  HistoryBeforeReadout history;
  std::unique_ptr<SqlAuditTrail> audit_trail;
  AuditRecorder audit_recorder(nullptr, nullptr, notices);

  TCommPortDriver driver;
  driver.SetDevicePaths(
      {request.device_path, request.device_path, request.device_path, request.device_path});
  QElapsedTimer clock;
  clock.start();
  CommandRun run(request, CommandRunParts{.driver = driver,
                                          .console = console,
                                          .records = records,
                                          .clock = [&clock] { return clock.elapsed(); },
                                          .history = archive_settings ? &history : nullptr,
                                          .terminal_columns = TerminalConsole::Columns(),
                                          .archived_whole =
                                              [&archive, &notices] {
                                                return archive != nullptr &&
                                                       notices.failure.empty();
                                              }});
  Dialogue dialogue(driver, run, ReadComputerClock);
  // The history ahead of the archive, so that the estimate asks for the logger's last
  // read-out before this one is under its name; then the archive and the warnings, which are
  // kept with the read-out; and only what the archive has kept reaches the CSV rows and the
  // run, which hands over the lines.
  DialogueFanOut outputs;
  if (csv) outputs.Add(*csv);
  outputs.Add(run);
  if (templated) outputs.Add(*templated);
  CurrentReadout checked;
  if (request.check_limits) outputs.Add(checked);
  const WarningSettings warning_settings = ReadWarningSettings(settings);
  ArchivedClockReadings clock_history(nullptr);
  ReadoutWarningMonitor warnings(
      warning_settings.thresholds,
      WarningMonitorParts{.clock_history = &clock_history,
                          .profile_of =
                              [&settings](std::string_view serial_number) {
                                return LoadLoggerProfile(settings, serial_number).profile;
                              },
                          .archived_readout = [&archiver] { return archiver.ArchivedReadout(); },
                          .logger_name_of =
                              [&archive](std::string_view serial_number) {
                                // A name that cannot be read leaves the serial number alone
                                // to name the logger; the warning still goes out.
                                if (archive == nullptr) return std::string();
                                auto named = ArchivedLoggerName(*archive, serial_number);
                                return named.ok() ? named.value() : std::string();
                              }});
  WarningArchiver kept_warnings(nullptr, notices);
  // Said after the summary, which stays the first line a script reads.
  std::vector<std::string> journal;
  WarningNotifier notifier(warning_settings.hook, QDBusConnection::sessionBus(),
                           [&journal](const std::string& line) { journal.push_back(line); });
  warnings.Add(kept_warnings);
  // watch tries a logger that is not on yet again: only its last try tells a person that
  // the logger is silent, not every one of them.
  NotifiedUnlessRetried notified(notifier, qEnvironmentVariableIsSet(kRetriedVariable));
  warnings.Add(notified);
  DialogueFanOut archive_side;
  archive_side.Add(history);
  archive_side.Add(archiver);
  archive_side.Add(audit_recorder);
  if (reads_records) archive_side.Add(warnings);
  KeptRecordGate kept_first(archive_side, outputs);
  kept_first.HoldRecordsWhile(archiver);
  dialogue.Listen(kept_first);
  PortChoice port_choice(run, driver);
  run.Attach(dialogue, port_choice);
  running = &run;

  // A run that ends while the archive is being opened waits for it, so that what was read
  // is archived and printed.
  const auto quit_when_finished = [&] {
    if (run.Finished() && !archive_pending) loop.quit();
  };
  std::unique_ptr<ArchiveOpening> opening;
  if (archive_settings) {
    archive_pending = true;
    kept_first.AwaitArchive();
    opening = std::make_unique<ArchiveOpening>(
        *archive_settings, [&](Result<std::unique_ptr<SqlArchive>> opened) {
          if (opened.ok()) {
            archive = std::move(opened).value();
            archived_history = std::make_unique<ArchivedReadoutHistory>(*archive);
            history.UseArchived(archived_history.get());
            archiver.UseStore(archive.get());
            clock_history.UseArchive(archive.get());
            kept_warnings.UseStore(archive.get());
            audit_trail = std::make_unique<SqlAuditTrail>(*archive);
            audit_recorder.UseArchive(audit_trail.get(), archive.get());
          } else {
            go_on_without_archive(opened.error());
          }
          archive_pending = false;
          kept_first.ArchiveSettled();
          for (const auto& step : after_archive_settles) step();
          after_archive_settles.clear();
          quit_when_finished();
        });
  }
  driver.OnReceiveData = [&](const char* data, std::int32_t size) {
    run.Comm1Rx(data, size);
    quit_when_finished();
  };
  driver.OnConnectionLost = [&](std::string_view reason) {
    after_held_events([&, lost = std::string(reason)] {
      run.ConnectionLost(lost);
      quit_when_finished();
    });
  };
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
    run.Tick();
    quit_when_finished();
  });

  run.Start();
  if (!run.Finished() || archive_pending) {
    tick.start(kTickMs);
    loop.exec();
  }
  running = nullptr;
  warnings.Finish();
  // A notification or hook still under way is given a moment, not the run's exit status.
  constexpr int kNotifierGraceMs = 5000;
  notifier.WaitUntilDone(kNotifierGraceMs);
  // --quiet leaves the warnings to the desktop and the hook, as it leaves the clock notice.
  if (request.verbosity != Verbosity::Quiet) {
    for (const std::string& line : journal) WriteProblem(line);
  }

  RunResult result = run.Result();
  // The file the records went to, under its final name; "-" for standard output.
  std::string written = request.output;
  if (templated && QFile::exists(provisional)) {
    const auto named = templated->Name(provisional);
    if (!named.ok()) {
      WriteProblem(named.error());
      if (result.end == RunEnd::Done) result.end = RunEnd::OutputFailed;
    } else {
      written = named.value();
      if (request.verbosity != Verbosity::Quiet) {
        WriteToStandardError("Records written to " + PrintableText(named.value()));
      }
    }
  }
  if (audit_trail && written != "-" && KeepsOutput(result) && result.end != RunEnd::OutputFailed) {
    AuditExport(*audit_trail, audit_recorder.SerialNumber(), written,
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
  // An interrupted or failed read-out is checked all the same: its records may already
  // show an alarm, though its own failure decides the exit status.
  if (request.check_limits && ReadsRecords(request.subcommand)) {
    const RunEnd checked_end = SayLimitCheck(checked.Records().records, profiles);
    if (result.end == RunEnd::Done) result.end = checked_end;
  }
  return ExitCode(result);
}

int RunArchiveCommand(const CliRequest& request, SettingsFile& settings) {
  auto opened = OpenArchive(settings, false);
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  SqlArchive& archive = *opened.value();
  SettingsProfiles profiles(settings);
  const ProfileOfLogger verdicts = request.with_verdicts ? profiles.Lookup() : ProfileOfLogger{};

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
  std::vector<ReadoutSummary> chosen;  // the read-outs exported, for the limit check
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
      // The corrected column beside the stored one, as the window's export gives it.
      SqlLoggerRegistry registry(archive);
      exported =
          ExportHistoryCsv(archive, request.serial_number, ConventionOf(request.format), csv_bytes,
                           verdicts, CalibrationOffsetOf(registry, request.serial_number));
    } else {
      auto listed = archive.ListReadouts({});
      if (!listed.ok()) {
        WriteProblem(listed.error());
        return Exit(RunEnd::ArchiveUnreadable);
      }
      for (const std::int64_t id : request.readouts) {
        const auto known = std::find_if(listed.value().begin(), listed.value().end(),
                                        [id](const ReadoutSummary& r) { return r.id == id; });
        if (known == listed.value().end()) {
          WriteProblem("the archive holds no read-out " + std::to_string(id));
          return Exit(RunEnd::UsageError);
        }
        chosen.push_back(*known);
      }
      exported = ExportReadoutsCsv(archive, request.readouts, ConventionOf(request.format),
                                   csv_bytes, verdicts);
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
    auto writable = OpenArchive(settings, true);
    if (!writable.ok()) {
      WriteProblem(request.output +
                   " is written but not recorded in the audit trail: " + writable.error());
    } else {
      SqlAuditTrail trail(*writable.value());
      AuditExport(trail, exported_serial, request.output, std::nullopt);
    }
  }
  if (request.check_limits && exports) {
    // The records again, now whole in memory: a cumulative rule needs them all.
    auto records = request.history ? LoggerHistorySet(archive, request.serial_number)
                                   : RecordsOfReadouts(archive, chosen);
    if (!records.ok()) {
      WriteProblem(records.error());
      return Exit(RunEnd::ArchiveUnreadable);
    }
    return Exit(SayLimitCheck(records.value().records, profiles));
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
