#include "app/cli/cli_program.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <string>

#include "app/cli/record_outputs.h"
#include "app/cli/signal_pipe.h"
#include "app/cli/terminal_console.h"
#include "core/cli/command_run.h"
#include "core/cli/serial_port_table.h"
#include "core/dialogue.h"
#include "core/port_choice.h"
#include "qt/comm_port_driver.h"
#include "qt/computer_clock.h"
#include "qt/serial_port_listing.h"

namespace tempovik {
namespace {

// Often enough that the time-out ends within a quarter second of its time and the
// progress line's clock never skips a second.
constexpr int kTickMs = 250;

void WriteToStandardError(const std::string& text) {
  const std::string line = text + "\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

int RunLoggerCommand(const CliRequest& request) {
  QEventLoop loop;
  // The handlers are in place from here on, so that a signal while the port opens stops
  // the run cleanly once the loop runs, instead of killing the process.
  CommandRun* running = nullptr;
  SignalPipe stop_signals([&](int signal_number) {
    if (running == nullptr) return;
    running->Interrupt(signal_number);
    if (running->Finished()) loop.quit();
  });
  TerminalConsole console(stop_signals);

  std::unique_ptr<RecordSink> records;
  if (request.output == "-") {
    records = std::make_unique<StandardOutputSink>();
  } else {
    auto file = std::make_unique<FileRecordSink>(QString::fromStdString(request.output));
    if (!file->Open()) {
      WriteToStandardError(std::string(kCliProgramName) + ": cannot create " + file->Name() + ": " +
                           file->FailureReason());
      return ExitCode(RunResult{.end = RunEnd::OutputFailed, .signal_number = 0, .records = 0});
    }
    records = std::move(file);
  }

  TCommPortDriver driver;
  driver.SetDevicePaths(
      {request.device_path, request.device_path, request.device_path, request.device_path});
  QElapsedTimer clock;
  clock.start();
  CommandRun run(request, CommandRunParts{.driver = driver,
                                          .console = console,
                                          .records = *records,
                                          .clock = [&clock] { return clock.elapsed(); },
                                          .history = nullptr,
                                          .terminal_columns = TerminalConsole::Columns()});
  Dialogue dialogue(run, driver, ReadComputerClock);
  dialogue.ObserveReadouts(run);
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
  return ExitCode(run.Result());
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
  std::string_view rest = table;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written <= 0)
      return ExitCode(RunResult{.end = RunEnd::OutputFailed, .signal_number = 0, .records = 0});
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace tempovik
