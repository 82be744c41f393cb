// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/cli/command_line.h"
#include "core/cli/console_text.h"
#include "core/cli/run_result.h"
#include "core/cli/silence_timeout.h"
#include "core/dialogue/dialogue_events.h"
#include "core/ports/console.h"
#include "core/ports/monotonic_clock.h"
#include "core/ports/port_choice_window.h"
#include "core/ports/port_driver.h"
#include "core/ports/readout_history.h"
#include "core/ports/record_sink.h"

namespace tempovik {

class Dialogue;
class PortChoice;

// What a run of the command-line program works through; it owns none of it.
struct CommandRunParts {
  PortDriver& driver;
  Console& console;
  RecordSink& records;
  MonotonicClock clock;
  // Earlier read-outs, for an estimate of the time left; null when none are kept.
  ReadoutHistory* history = nullptr;
  // The width of the terminal that shows the progress line.
  std::size_t terminal_columns = 80;
  // clear-memory: whether every record of the read-out before clearing is in the archive;
  // none when nothing is archived, and then nothing is cleared.
  std::function<bool()> archived_whole;
};

// One subcommand of the command-line program, from opening the port to the summary on
// standard error. It listens to the dialogue: what the logger said becomes messages and the
// progress line, and each record's line goes to the output once the record is final. The
// Clear Memory confirmation is a question on the terminal, and the port choice's failure a
// problem to report.
//
// A subcommand is done when
//   read, clear-memory, recover-memory: the read-out ended complete and the logger then
//     answered the version and the sets-and-stations commands, as in the window;
//   set-clock: the logger said that the time and date are stored.
// It fails when the port does not open, nothing comes from the logger for the time-out,
// the device fails, the output cannot be written, or a signal stops it. A read-out in
// progress then ends as interrupted, the port is closed and the records so far are kept.
class CommandRun : public DialogueListener, public OperatorQuestions, public PortChoiceWindow {
 public:
  CommandRun(CliRequest request, CommandRunParts parts);

  // The core objects this run drives, made with it as their listener, questions and window.
  void Attach(Dialogue& dialogue, PortChoice& port_choice);

  // Opens the port and starts the exchange.
  void Start();
  // Bytes from the serial link, one chunk per poll.
  void Comm1Rx(const char* data, std::int32_t size);
  // A few times a second: the time-out and the progress line.
  void Tick();
  // The device failed; the driver has closed the port.
  void ConnectionLost(std::string_view reason);
  // A signal that stops the program (SIGINT, SIGTERM).
  void Interrupt(int signal_number);

  bool Finished() const { return result_.has_value(); }
  // How the run ended; valid once finished.
  const RunResult& Result() const { return *result_; }

  // DialogueListener.
  void OnEvent(const DialogueEvent& event) override;

  // OperatorQuestions: asked on the terminal unless --yes answered it.
  bool ConfirmClearMemory() override;

  // PortChoiceWindow: only a port that does not open matters here.
  void PortOpened() override {}
  void PortNotOpened(std::string_view reason) override;
  void SendTimedOut(std::int32_t, std::int32_t) override {}
  void PortLost(std::string_view) override {}
  void SetMenuChecked(MenuItem, bool) override {}

 private:
  struct Ending {
    RunEnd end;
    std::string problem;  // empty when done
    int signal_number = 0;
  };

  std::int64_t Now() const { return clock_(); }
  bool Verbose() const { return request_.verbosity == Verbosity::Verbose; }
  bool Quiet() const { return request_.verbosity == Verbosity::Quiet; }

  void StartExchange();
  // clear-memory: the read-out before it ended with the logger's end of records; clears when
  // the archive holds it whole, and refuses otherwise.
  void ClearIfArchived();
  // Calls into the dialogue; an end met meanwhile waits until the call has returned.
  template <typename Call>
  void InDialogue(Call call);
  void EndWith(RunEnd end, std::string problem = {}, int signal_number = 0);
  void FinishIfEnded();
  void Finish(const Ending& ending);

  void On(const SerialNumberRead& event);
  void On(const LoggerClockRead& event);
  void On(const RecordFinal& event);
  void On(const ReadoutEnded& event);
  void On(const VersionRead& event);
  void On(const SetsAndStationsRead& event);
  void On(const ClockFieldAnswered& event);
  void On(const ClockStored& event);

  void WriteLine(const std::string& line);
  void ShowProgress();
  void PrintLine(std::string_view text);
  void PrintProblem(std::string_view problem);
  std::string Summary(const RunResult& result) const;
  std::string RecordsRead(std::int32_t records) const;

  CliRequest request_;
  PortDriver& driver_;
  Console& console_;
  RecordSink& records_;
  MonotonicClock clock_;
  ReadoutHistory* history_;
  Dialogue* dialogue_ = nullptr;
  PortChoice* port_choice_ = nullptr;

  TerminalLines terminal_;
  SilenceTimeout silence_;
  std::optional<std::int64_t> exchange_started_ms_;
  std::int64_t next_plain_progress_ms_ = 0;
  std::string shown_progress_;
  int dialogue_depth_ = 0;
  std::function<bool()> archived_whole_;
  // clear-memory: reading out before clearing, and the read-out ready to be followed by it.
  bool reading_before_clear_ = false;
  bool clear_due_ = false;

  std::string port_failure_;   // why the port did not open
  std::string serial_number_;  // printable UTF-8
  std::string logger_clock_;
  std::string version_;
  std::string memory_size_;
  std::string sets_and_stations_;
  std::optional<std::int32_t> expected_records_;
  bool readout_complete_ = false;
  std::int32_t polls_with_data_ = 0;

  std::int32_t lines_read_ = 0;
  std::optional<std::string> output_failure_;

  std::optional<Ending> ending_;
  std::optional<RunResult> result_;
};

}  // namespace tempovik
