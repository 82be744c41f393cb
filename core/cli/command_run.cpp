// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/command_run.h"

#include <algorithm>
#include <csignal>
#include <utility>
#include <variant>

#include "core/cli/progress.h"
#include "core/dialogue/dialogue.h"
#include "core/dialogue/text.h"
#include "core/startup/port_choice.h"

namespace tempovik {
namespace {

// Without a terminal, --verbose shows where a read-out stands this often.
constexpr std::int64_t kPlainProgressIntervalMs = 10'000;

// The capital N marks the default: an empty answer declines.
constexpr std::string_view kConfirmationChoices = " [y/N] ";
// The command line's own words, the same as the window's for the same happenings, so that
// an operator who knows the window recognises them and scripts can rely on them.
constexpr std::string_view kClearMemoryQuestion = "Clear Tempovik Memory: Are You Sure?";
constexpr std::string_view kUnableToConnect = "Unable to connect to specified Port !";
// Tick adds the port's name and the seconds waited to this text.
constexpr std::string_view kNoReply = "No Reply from Tempovik !";
constexpr std::string_view kClockStored = "Time and date stored in Tempovik OK";

// Only the first character after leading blanks and tabs counts, so "yes" and " Y" both agree. An
// empty answer is a no.
bool IsYes(std::string_view answer) {
  while (!answer.empty() && (answer.front() == ' ' || answer.front() == '\t')) {
    answer.remove_prefix(1);
  }
  return answer.starts_with('y') || answer.starts_with('Y');
}

std::string SignalProblem(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "interrupted";
    case SIGTERM:
      return "terminated";
    default:
      return "stopped by signal " + std::to_string(signal_number);
  }
}

// A silent logger and a lost connection look the same to the dialogue. Every other end, a
// successful one included, is told to it as the program closing.
ReadoutEnd ReadoutEndFor(RunEnd end) {
  return end == RunEnd::LoggerSilent || end == RunEnd::ConnectionLost ? ReadoutEnd::ConnectionLost
                                                                      : ReadoutEnd::ProgramClosed;
}

}  // namespace

// The timeout is read from the member request_, since the parameter has been moved from. This
// needs request_ to be declared before silence_ in the class, because members are initialised in
// the order of their declaration.
CommandRun::CommandRun(CliRequest request, CommandRunParts parts)
    : request_(std::move(request)),
      driver_(parts.driver),
      console_(parts.console),
      records_(parts.records),
      clock_(std::move(parts.clock)),
      history_(parts.history),
      terminal_(parts.terminal_columns),
      silence_(request_.timeout_ms),
      archived_whole_(std::move(parts.archived_whole)) {}

// Must be called before Start, which uses both pointers without a check. Only pointers are kept,
// so both objects have to live until the run has finished.
void CommandRun::Attach(Dialogue& dialogue, PortChoice& port_choice) {
  dialogue_ = &dialogue;
  port_choice_ = &port_choice;
}

// ---- Entry points -----------------------------------------------------------------------

void CommandRun::Start() {
  // The line settings are handed to the driver before the port is opened with them.
  driver_.SetComPortStopBits(request_.stop_bits);
  driver_.SetFraming(request_.framing);
  port_choice_->ConnectPort();
  if (!driver_.IsPortOpen()) {
    // The text shown is the one that PortNotOpened put together; the open error's kind decides
    // only how the run ends.
    EndWith(PortOpenFailureEnd(driver_.LastOpenErrorKind()), port_failure_);
    FinishIfEnded();
    return;
  }
  if (Verbose()) PrintLine("Port " + PrintableText(request_.port_name) + " open");
  dialogue_->SetDateMode(request_.date_order);

  // An end met inside the dialogue's call is only noted. FinishIfEnded acts on it afterwards, when
  // the dialogue is no longer in the middle of its work.
  InDialogue([this] {
    switch (request_.subcommand) {
      case Subcommand::Read:
        StartExchange();
        dialogue_->Getdata();
        break;
      case Subcommand::RecoverMemory:
        StartExchange();
        // The recovery is asked for first, so that the read-out after it can include what was
        // recovered.
        dialogue_->Recovermemory1Click();
        dialogue_->Getdata();
        break;
      case Subcommand::ClearMemory:
        // The records are read out and archived first; the question comes once they are.
        StartExchange();
        reading_before_clear_ = true;
        dialogue_->Getdata();
        break;
      case Subcommand::SetClock:
        StartExchange();
        dialogue_->SettimebuttonClick();
        break;
      case Subcommand::Ports:
      case Subcommand::Archive:
        EndWith(RunEnd::UsageError, std::string(Name(request_.subcommand)) + " opens no port");
        break;
    }
  });
  FinishIfEnded();
}

// Data that arrives after the run has finished is dropped. Otherwise the silence watch hears of it
// first, then the dialogue handles it, and only then may a clear or the end of the run follow.
void CommandRun::Comm1Rx(const char* data, std::int32_t size) {
  if (Finished()) return;
  silence_.Heard(Now());
  ++polls_with_data_;
  InDialogue([&] { dialogue_->Comm1Rx(data, size); });
  // Out of the dialogue's own call: the clear starts a new exchange.
  if (clear_due_) ClearIfArchived();
  FinishIfEnded();
}

// Both flags are reset first. The clear is thus tried once, and a failure during it no longer
// counts as one of the read-out before it, which EndWith would report as memory not cleared. The
// sets and stations read after the clear can then end the run as done.
void CommandRun::ClearIfArchived() {
  clear_due_ = false;
  reading_before_clear_ = false;
  // With no way to ask whether the records are archived, the answer counts as no, and the memory
  // stays as it is.
  if (!archived_whole_ || !archived_whole_()) {
    EndWith(RunEnd::ClearRefused,
            "memory not cleared: the records read are not all in the archive");
    return;
  }
  InDialogue([this] { dialogue_->Clearmemory1Click(); });
}

void CommandRun::Tick() {
  if (Finished()) return;
  // The end of the read-out may have been held until the archive kept it, and heard after
  // the last reply: the clear then starts here.
  if (clear_due_) {
    ClearIfArchived();
    FinishIfEnded();
    if (Finished()) return;
  }
  // The message gives whole seconds, so a timeout of 10,000 ms reads as 10 s. While the logger is
  // not yet overdue, a tick only refreshes the progress.
  if (silence_.Expired(Now())) {
    EndWith(RunEnd::LoggerSilent, std::string(kNoReply) + " Nothing came from " +
                                      request_.port_name + " for " +
                                      std::to_string(silence_.TimeoutMs() / 1000) +
                                      " s; is the logger switched on and connected to this port?");
  } else {
    ShowProgress();
  }
  FinishIfEnded();
}

void CommandRun::ConnectionLost(std::string_view reason) {
  std::string problem = "connection to the logger lost";
  if (!reason.empty()) problem += " (" + std::string(reason) + ")";
  EndWith(RunEnd::ConnectionLost, problem);
  FinishIfEnded();
}

// If this comes during a dialogue call, the end is noted and the run finishes once that call has
// returned.
void CommandRun::Interrupt(int signal_number) {
  EndWith(RunEnd::Interrupted, SignalProblem(signal_number), signal_number);
  FinishIfEnded();
}

// ---- What the dialogue tells --------------------------------------------------------------

void CommandRun::OnEvent(const DialogueEvent& event) {
  // Each kind of event is listed by name, those that need no action too, so a new kind has to be
  // given its place here.
  std::visit(Overloaded{
                 [this](const SerialNumberRead& e) { On(e); },
                 [this](const LoggerClockRead& e) { On(e); },
                 [this](const RecordFinal& e) { On(e); },
                 [this](const ReadoutEnded& e) { On(e); },
                 [this](const VersionRead& e) { On(e); },
                 [this](const SetsAndStationsRead& e) { On(e); },
                 [this](const ClockFieldAnswered& e) { On(e); },
                 [this](const ClockStored& e) { On(e); },
                 // The window's cues for the operator, and the records as shown before they
                 // are final, say nothing here: the progress line counts final records.
                 [](const AwaitingReply&) {},
                 [](const ReadoutRequested&) {},
                 [](const ReadoutStarted&) {},
                 [](const SearchingForRecord&) {},
                 [](const RecordShown&) {},
                 [](const RecordCorrected&) {},
                 [](const RecordsEnded&) {},
                 [](const StationChoiceOffered&) {},
                 [](const StationCountChosen&) {},
                 [](const SetChoiceOffered&) {},
                 [](const SetCountChosen&) {},
                 [](const StationsStored&) {},
                 [](const ReplyReceived&) {},
             },
             event);
}

void CommandRun::On(const SerialNumberRead& event) {
  // The logger's text is converted from Latin-1 and made printable before it is stored, because it
  // goes to the console later.
  serial_number_ = PrintableText(Latin1ToUtf8(event.serial_number));
  if (Verbose()) PrintLine("Serial number " + serial_number_);
  ShowProgress();
  // The previous record count gives the progress an expected total. It is looked up with the
  // serial number as the logger sent it, not with the printable form.
  if (event.of_readout && history_ != nullptr) {
    expected_records_ = history_->LastRecordCount(event.serial_number);
  }
}

void CommandRun::On(const LoggerClockRead& event) {
  logger_clock_ = PrintableText(Latin1ToUtf8(event.clock.shown));
  if (Verbose()) PrintLine("Logger clock " + logger_clock_);
}

void CommandRun::On(const RecordFinal& event) {
  // The record is counted before it is written, so one whose write fails still counts as read.
  ++lines_read_;
  WriteLine(event.record.notepad_line);
  ShowProgress();
}

void CommandRun::On(const ReadoutEnded& event) {
  // Kept for the sets and stations that follow, which end the run only after a complete read-out.
  readout_complete_ = event.how == ReadoutEnd::Complete;
}

void CommandRun::On(const VersionRead& event) {
  version_ = PrintableText(Latin1ToUtf8(event.version));
  memory_size_ = PrintableText(Latin1ToUtf8(event.memory_size));
}

void CommandRun::On(const SetsAndStationsRead& event) {
  sets_and_stations_ = PrintableText(Latin1ToUtf8(event.shown));
  // The last step of a read-out. An incomplete one does not end the run here, so the silence
  // timeout or a lost connection can still decide it.
  if (event.of_readout && ReadsRecords(request_.subcommand) && readout_complete_) {
    if (reading_before_clear_) {
      // Only a flag is set, because this runs inside the dialogue's call; Comm1Rx or Tick starts
      // the clear once that call is over.
      clear_due_ = true;
    } else {
      EndWith(RunEnd::Done);
    }
  }
}

void CommandRun::On(const ClockFieldAnswered& event) {
  // The answer's CR is for the logger.
  const std::string_view digits = std::string_view(event.answer).substr(0, 2);
  if (Verbose() && exchange_started_ms_) {
    PrintLine(PrintableText(Latin1ToUtf8(event.field)) + " set to " + std::string(digits));
  }
}

// The summary says so.
void CommandRun::On(const ClockStored&) {
  // For the other subcommands a stored clock does not end the run.
  if (request_.subcommand == Subcommand::SetClock) EndWith(RunEnd::Done);
}

// Returns whether the memory may be cleared. On a yes the exchange is started anew, so the time a
// person took to answer counts neither as the logger's silence nor in the summary's duration.
bool CommandRun::ConfirmClearMemory() {
  if (request_.assume_yes) {
    StartExchange();
    return true;
  }
  console_.Write(std::string(kClearMemoryQuestion) + std::string(kConfirmationChoices));
  const TerminalAnswer answer = console_.ReadAnswer();
  // Without an answered line no Enter was typed, so the cursor still stands behind the question.
  if (!answer.line) console_.Write("\n");
  // The signal is looked at before the answer, so an interrupted question ends as interrupted and
  // not as declined.
  if (answer.signal_number != 0) {
    EndWith(RunEnd::Interrupted, SignalProblem(answer.signal_number), answer.signal_number);
    return false;
  }
  if (!answer.line || !IsYes(*answer.line)) {
    EndWith(RunEnd::Declined);
    return false;
  }
  StartExchange();
  return true;
}

// The reason names the device path, and for a refused permission the group to join.
void CommandRun::PortNotOpened(std::string_view reason) {
  // The text is only stored; Start passes it to EndWith when it finds the port closed.
  port_failure_ = kUnableToConnect;
  if (!reason.empty()) port_failure_.append("\n").append(reason);
}

// ---- Ending -------------------------------------------------------------------------------

void CommandRun::StartExchange() {
  // The silence watch, the plain progress and the elapsed time all start from this one moment.
  exchange_started_ms_ = Now();
  next_plain_progress_ms_ = *exchange_started_ms_ + kPlainProgressIntervalMs;
  silence_.Start(*exchange_started_ms_);
  ShowProgress();
}

// Counts the depth instead of setting a flag, so that when one such call leads to another, the
// inner one's return does not allow the run to finish too early.
template <typename Call>
void CommandRun::InDialogue(Call call) {
  ++dialogue_depth_;
  call();
  --dialogue_depth_;
}

// The first end met decides. A clear-memory whose read-out before clearing did not end with
// the logger's end of records ends with a status of its own: nothing was cleared.
void CommandRun::EndWith(RunEnd end, std::string problem, int signal_number) {
  if (ending_ || Finished()) return;
  // Only silence and a lost connection are changed this way; an interruption keeps its own end and
  // its signal number.
  if (reading_before_clear_ && (end == RunEnd::LoggerSilent || end == RunEnd::ConnectionLost)) {
    problem +=
        "\nmemory not cleared: the read-out before it did not reach the logger's end of "
        "records";
    end = RunEnd::ClearRefused;
  }
  ending_ = Ending{.end = end, .problem = std::move(problem), .signal_number = signal_number};
}

void CommandRun::FinishIfEnded() {
  // Waits for the outermost dialogue call to return; whoever made that call asks again afterwards.
  if (!ending_ || Finished() || dialogue_depth_ > 0) return;
  Finish(*ending_);
}

void CommandRun::Finish(const Ending& ending) {
  // The dialogue is told first, so a record it makes final now is still written and counted before
  // the output is closed. The raised depth keeps its events from starting a second Finish.
  InDialogue([&] { dialogue_->EndReadout(ReadoutEndFor(ending.end)); });
  driver_.ClosePort();

  RunResult result{
      .end = ending.end, .signal_number = ending.signal_number, .records = lines_read_};
  std::string problem = ending.problem;
  // A write can fail after the run was already noted as done, when EndWith ignores it, so the
  // failure is brought in here. An earlier end of another kind keeps its own message.
  if (output_failure_ && result.end == RunEnd::Done) {
    result.end = RunEnd::OutputFailed;
    problem = *output_failure_;
  }
  const bool keep = !output_failure_ && KeepsOutput(result);
  // Finish is called on the output in either case, since it stands first in the condition. Its
  // failure only matters when the records were meant to be kept.
  if (!records_.Finish(keep) && keep) {
    output_failure_ = "cannot write " + records_.Name() + ": " + records_.FailureReason();
    if (result.end == RunEnd::Done) result.end = RunEnd::OutputFailed;
    // A run that had already failed reports both problems, the first one in front.
    problem = problem.empty() ? *output_failure_ : problem + "; " + *output_failure_;
  }

  // The updating line is ended before the closing messages.
  if (request_.progress_line) console_.Write(terminal_.EndProgress());
  if (!problem.empty()) PrintProblem(problem);
  if (result.end == RunEnd::Declined && !Quiet()) PrintLine("Memory not cleared.");
  if (result.end == RunEnd::Done && !Quiet()) PrintLine(Summary(result));
  if (result.end == RunEnd::Done && Verbose() && ReadsRecords(request_.subcommand)) {
    PrintLine("Version " + version_ + ", memory size " + memory_size_ + ", sets and stations " +
              sets_and_stations_);
    PrintLine(std::to_string(polls_with_data_) + " polls with data in " +
              std::to_string(Now() - exchange_started_ms_.value_or(Now())) + " ms");
  }
  // Set last, once the port is closed, the output finished and the messages printed.
  result_ = result;
}

void CommandRun::WriteLine(const std::string& line) {
  // After the first failure nothing more is written, though later records are still counted.
  if (output_failure_) return;
  if (!records_.WriteLine(line)) {
    output_failure_ = "cannot write " + records_.Name() + ": " + records_.FailureReason();
    EndWith(RunEnd::OutputFailed, *output_failure_);
  }
}

// ---- Messages ---------------------------------------------------------------------------

void CommandRun::ShowProgress() {
  // Nothing is shown before an exchange starts, for subcommands that read no records, or after the
  // end.
  if (!exchange_started_ms_ || !ReadsRecords(request_.subcommand) || Finished()) return;
  const ReadoutProgress progress{.serial_number = serial_number_,
                                 .records = lines_read_,
                                 .elapsed_ms = Now() - *exchange_started_ms_,
                                 .expected_records = expected_records_};
  if (request_.progress_line) {
    const std::string text = ProgressText(progress);
    // The terminal is written to only when the text has changed, as this is called on every tick
    // and every record.
    if (text != shown_progress_) console_.Write(terminal_.ShowProgress(text));
    shown_progress_ = text;
  } else if (Verbose() && Now() >= next_plain_progress_ms_) {
    // The next time is reckoned from the last due time and not from now, so delays do not add up:
    // a line due at 10,000 ms but printed at 10,400 is followed by one due at 20,000.
    next_plain_progress_ms_ += kPlainProgressIntervalMs;
    PrintLine(ProgressText(progress));
  }
}

void CommandRun::PrintLine(std::string_view text) {
  // While a progress line is in use, other lines have to go through the terminal helper, which
  // knows what is on the screen.
  console_.Write(request_.progress_line ? terminal_.PrintLine(text) : std::string(text) + "\n");
}

// Problems show even with --quiet, each with the records read so far and where they are.
// They name paths from the command line and the settings file, so each of their lines is
// made printable.
void CommandRun::PrintProblem(std::string_view problem) {
  std::string text = std::string(kCliProgramName) + ": ";
  // The text is split at its line breaks before each part is made printable, so the breaks
  // themselves survive. The "<=" gives even an empty text one pass; for "a\nb" start goes from 0
  // to 2 to 4 and the loop ends.
  for (std::size_t start = 0; start <= problem.size();) {
    const std::size_t end = std::min(problem.find('\n', start), problem.size());
    if (start > 0) text += '\n';
    text += PrintableText(problem.substr(start, end - start));
    start = end + 1;
  }
  if (exchange_started_ms_ && ReadsRecords(request_.subcommand)) {
    text += "\n" + RecordsRead(lines_read_);
    // After an output failure the file is not named, since it may lack some of the records
    // counted.
    if (lines_read_ > 0 && !output_failure_) text += ", kept in " + records_.Name();
  }
  PrintLine(text);
}

std::string CommandRun::Summary(const RunResult& result) const {
  if (request_.subcommand == Subcommand::SetClock) return std::string(kClockStored);
  std::string summary = "Logger " + serial_number_ + ": ";
  if (request_.subcommand == Subcommand::ClearMemory) summary += "memory cleared, ";
  // Without a started exchange both times are now, which gives a duration of about zero.
  summary += RecordsRead(result.records) + " in " +
             ClockDuration(Now() - exchange_started_ms_.value_or(Now()));
  return summary;
}

// Only a count of one takes the singular: "1 record read", but "0 records read".
std::string CommandRun::RecordsRead(std::int32_t records) const {
  return std::to_string(records) + (records == 1 ? " record read" : " records read");
}

}  // namespace tempovik
