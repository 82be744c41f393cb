// SPDX-License-Identifier: GPL-3.0-or-later
// The logger dialogue.
//
// Theory of operation. The logger answers one command at a time. `CurrentCommand` holds
// the letter of the last command sent, and every chunk the serial link delivers is read
// as the reply to that command; the handling of each reply sends the next command itself.
// A read-out is the chain
//
//   "#27" "N" --serial number--> "T" --clock--> "O" --record--> "O" ... --"No ..."--> "V"
//   --version and memory size--> "E" --sets and stations--> (end; stays in "E")
//
// Routing of a chunk by `CurrentCommand` (the switch in Comm1Rx):
//
//   E  sets-and-stations reply: counts, what the Set buttons allow; nothing sent
//   F  station-setting reply: answers "Sets"/"stations" prompts; "E" when finished
//   V  version reply: FirmwareLevel; sends "E"
//   N  serial-number reply: sends "T"
//   S  clock-setting reply: answers the field prompts with two digits and CR
//   T  clock reply: sends "O"
//   O  record reply: one line per record; "O" again, or "V" after "No"
//   None, X (after a stop), M, C: the chunk is dropped
//
// Nothing times out and nothing is repeated: a silent logger leaves the dialogue in the
// state of the unanswered command until the operator starts again.
//
// Every step is told to the listener as an event (dialogue_events.h): what was read, what
// the operator may do next, and the read-out's start, each record once it is final, and its
// end, complete or not. The events name no window: the window's presenter turns them into
// captions, the command line into its output, the archive into rows. A record becomes final,
// and a read-out ends, only after the next command has gone out, so that no listener (the
// archive writes to disk) keeps the logger waiting.

#include "core/dialogue/dialogue.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "core/dialogue/reply_tokenizer.h"

namespace tempovik {

namespace {

constexpr std::size_t kMaxChunkBytes = 90;
constexpr std::size_t kMaxText = 255;

// The next word of a reply: advances `rest` past it.
std::string_view NextWord(std::string_view& rest) {
  const SplitWord split = SplitFirstWord(rest);
  rest = split.rest;
  return split.word;
}

std::string TwoDigits(int value) {
  std::array<char, 3> digits{};
  const int within_century = ((value % 100) + 100) % 100;
  std::snprintf(digits.data(), digits.size(), "%02d", within_century);
  return std::string(digits.data(), 2);
}

}  // namespace

std::string_view Letter(Command command) {
  switch (command) {
    case Command::None:
      return "";
    case Command::C:
      return "C";
    case Command::E:
      return "E";
    case Command::F:
      return "F";
    case Command::M:
      return "M";
    case Command::N:
      return "N";
    case Command::O:
      return "O";
    case Command::S:
      return "S";
    case Command::T:
      return "T";
    case Command::V:
      return "V";
    case Command::X:
      return "X";
  }
  return "";
}

Dialogue::Dialogue(SerialLine& line, OperatorQuestions& questions, ClockReading clock)
    : line_(line), questions_(questions), clock_(std::move(clock)) {}

void Dialogue::Tell(const DialogueEvent& event) {
  if (listener_ != nullptr) listener_->OnEvent(event);
}

void Dialogue::Comm1Rx(const char* data, std::int32_t size) {
  const std::size_t length =
      (data == nullptr || size <= 0) ? 0 : std::min(static_cast<std::size_t>(size), kMaxChunkBytes);
  // The bytes kept are the bytes read: a chunk is read up to its first kMaxChunkBytes, so that
  // reading the kept chunks again gives the same records, and nothing past them is touched.
  if (readout_in_progress_ && length > 0) {
    Tell(ReplyReceived{RawReply{.bytes = std::string(data, length),
                                .ms_since_start = clock_().utc_ms - readout_started_utc_ms_}});
  }
  std::string_view chunk(data, length);
  chunk = chunk.substr(0, chunk.find('\0'));

  switch (current_command_) {
    case Command::E:
      SetsAndStationsReply(chunk);
      break;
    case Command::F:
      StationSettingReply(chunk);
      break;
    case Command::V:
      VersionReply(chunk);
      break;
    case Command::N:
      SerialNumberReply(chunk);
      break;
    case Command::S:
      ClockSettingReply(chunk);
      break;
    case Command::T:
      ClockReply(chunk);
      break;
    case Command::O:
      RecordReply(chunk);
      break;
    case Command::None:
    case Command::X:
    case Command::M:
    case Command::C:
      break;
  }
}

// ---- Operator actions -------------------------------------------------------------------

void Dialogue::Getdata() {
  Tell(ReadoutRequested{});
  PromptSernum();
}

void Dialogue::Clearmemory1Click() {
  // The question is modal: replies that arrive meanwhile are handled at once.
  if (!questions_.ConfirmClearMemory()) return;
  SendCommand(Command::C);
  PromptSernum();
}

void Dialogue::Recovermemory1Click() { SendCommand(Command::M); }

void Dialogue::Stoprecords() {
  current_command_ = Command::X;
  reading_readout_header_ = false;
  FinishReadout(ReadoutEnd::Stopped);
}

void Dialogue::EndReadout(ReadoutEnd how) { FinishReadout(how); }

// ---- Command senders --------------------------------------------------------------------

void Dialogue::PromptSernum() {
  FinishReadout(ReadoutEnd::Restarted);
  const Command before = current_command_;
  // After "M" the logger is waiting to give out its samples again; the escape would undo it.
  if (before != Command::M) Send("#27");
  Tell(AwaitingReply{Command::N});
  current_command_ = Command::N;
  record_count_ = 0;
  StartReadout(before == Command::M   ? ReadoutTrigger::RecoverMemory
               : before == Command::C ? ReadoutTrigger::ClearMemory
                                      : ReadoutTrigger::ReadStart);
  Send("N");
}

void Dialogue::PromptTime() { SendCommand(Command::T); }

void Dialogue::PromptRecord() {
  SendCommand(Command::O);
  pending_record_text_.clear();
  provisional_line_.reset();
  provisional_record_.reset();
}

void Dialogue::PromptVersion() { SendCommand(Command::V); }

void Dialogue::PromptStations() { SendCommand(Command::E); }

void Dialogue::Send(std::string_view command) { line_.SendText(command); }

// The command becomes current before it goes out: its reply may arrive during the send.
// A command outside the read-out's chain takes the line from a read-out in progress.
void Dialogue::SendCommand(Command command) {
  const bool in_readout_chain = command == Command::N || command == Command::T ||
                                command == Command::O || command == Command::V ||
                                command == Command::E;
  if (!in_readout_chain) {
    reading_readout_header_ = false;
    FinishReadout(ReadoutEnd::Restarted);
  }
  current_command_ = command;
  Send(Letter(command));
}

// ---- Read-out events --------------------------------------------------------------------

void Dialogue::StartReadout(ReadoutTrigger trigger) {
  reading_readout_header_ = false;
  // A record left over from before the start (the line failed mid-record) is not this
  // read-out's.
  provisional_record_.reset();
  readout_in_progress_ = true;
  const ComputerTime now = clock_();
  readout_started_utc_ms_ = now.utc_ms;
  Tell(ReadoutStarted{ReadoutStart{.trigger = trigger,
                                   .at = now,
                                   .device_path = line_.DevicePath(),
                                   .line_settings = line_.LineSettings()}});
}

void Dialogue::ReportRecord(const RecordReplyReading& reading) {
  if (!readout_in_progress_) return;
  Tell(RecordFinal{RecordRead{
      .time_word = reading.time_word,
      .day_word = reading.day_word,
      .month_word = reading.month_word,
      .year_word = reading.year_word,
      .timestamp = reading.timestamp,
      .temperature_text = reading.temperature_text,
      .temperature = reading.temperature,
      .unit = reading.unit,
      .fourth_field = reading.fourth_field,
      .notepad_line = reading.line,
  }});
}

// A record shown in the notepad but never completed is reported as it stands, so that the
// events hold every line the notepad got.
void Dialogue::FinishReadout(ReadoutEnd how) {
  if (!readout_in_progress_) return;
  if (provisional_record_) ReportRecord(*provisional_record_);
  provisional_record_.reset();
  Tell(ReadoutEnded{.how = how, .records_read = record_count_});
  readout_in_progress_ = false;
  reading_readout_header_ = how == ReadoutEnd::Complete;
}

// ---- Read-out replies -------------------------------------------------------------------

void Dialogue::SerialNumberReply(std::string_view text) {
  const std::string_view serial_number = SplitFirstWord(text).word;
  Tell(SerialNumberRead{.serial_number = std::string(serial_number),
                        .of_readout = readout_in_progress_});
  PromptTime();
}

void Dialogue::ClockReply(std::string_view text) {
  std::string_view rest = text;
  const std::string_view time = NextWord(rest);
  const std::string_view day = NextWord(rest);
  const std::string_view month = NextWord(rest);
  const std::string_view year = NextWord(rest);
  // A year that does not convert is shown as far as it was read (an empty one as 2000).
  const std::int64_t full_year = FullYear(TextToInteger(year).value);

  std::string shown(time);
  shown.append("\t").append(FormatDate(date_mode_, day, month, full_year));
  Tell(LoggerClockRead{
      .clock = LoggerClockReading{.shown = shown,
                                  .logger_time = NamedMoment(
                                      {.time = time, .day = day, .month = month, .year = year}),
                                  .computer = clock_()},
      .of_readout = readout_in_progress_});
  PromptRecord();
}

void Dialogue::RecordReply(std::string_view chunk) {
  std::string joined = pending_record_text_;
  joined.append(chunk);
  if (joined.size() > kMaxText) joined.resize(kMaxText);

  const RecordReplyReading reading = ReadRecordReply(joined, date_mode_);
  if (reading.end_of_records) {
    Tell(RecordsEnded{record_count_});
    // The logger is asked first: whoever listens to the read-out must never keep it waiting.
    PromptVersion();
    FinishReadout(ReadoutEnd::Complete);
    return;
  }

  if (reading.year_converted) {
    ShowRecordLine(reading);
  } else {
    Tell(SearchingForRecord{reading.unit});
  }

  if (reading.complete) {
    // A record whose last piece spoiled its year still has the line its first piece gave.
    const std::optional<RecordReplyReading> whole =
        reading.year_converted ? std::optional(reading) : provisional_record_;
    // The next record is asked for first, so that archiving this one never delays it.
    PromptRecord();
    if (whole) ReportRecord(*whole);
  } else {
    pending_record_text_ = std::move(joined);
    if (reading.year_converted) provisional_record_ = reading;
  }
}

// A record may arrive in pieces. Its first piece that reads as a record is shown (and
// counted) at once; the pieces after it only correct that line, so that each record gives
// one line and one count.
void Dialogue::ShowRecordLine(const RecordReplyReading& reading) {
  if (!provisional_line_) {
    ++record_count_;
    Tell(RecordShown{.line = reading.line, .unit = reading.unit, .records_found = record_count_});
  } else {
    Tell(RecordCorrected{.shown_line = *provisional_line_,
                         .line = reading.line,
                         .unit = reading.unit,
                         .records_found = record_count_});
  }
  provisional_line_ = reading.line;
}

void Dialogue::VersionReply(std::string_view text) {
  std::string_view rest = text;
  const std::string_view version = NextWord(rest);
  const std::string_view capacity = NextWord(rest);
  firmware_level_ = ParseNumberPair(version).first;
  // Loggers whose version word starts with "D" only know two feature levels.
  if (!version.empty() && version.front() == 'D') firmware_level_ = firmware_level_ < 7 ? 0 : 6;
  Tell(VersionRead{.version = std::string(version),
                   .memory_size = std::string(capacity),
                   .firmware_level = firmware_level_,
                   .of_readout = reading_readout_header_});
  PromptStations();
}

// ---- Sets and stations ------------------------------------------------------------------

void Dialogue::SetsAndStationsReply(std::string_view text) {
  const std::string_view word = SplitFirstWord(text).word;
  const NumberPair counts = ParseNumberPair(word);
  set_count_ = counts.first;
  station_count_ = counts.second;
  alpha_sets_ = false;
  bool sets_changeable = false;
  if (firmware_level_ >= 7) {
    alpha_sets_ = !word.empty() && word.front() == 'a';
    // A thousand stations or more leave no room for sets.
    sets_changeable = station_count_ <= 999;
  } else {
    // Older loggers answer with the station count alone.
    station_count_ = set_count_;
    set_count_ = 0;
  }
  Tell(SetsAndStationsRead{.shown = std::string(word),
                           .sets = set_count_,
                           .stations = station_count_,
                           .alphabetic_sets = alpha_sets_,
                           .sets_changeable = sets_changeable,
                           .stations_changeable = firmware_level_ > 0,
                           .of_readout = reading_readout_header_});
  reading_readout_header_ = false;
}

void Dialogue::StationSettingReply(std::string_view text) {
  const SplitWord first = SplitFirstWord(text);
  bool finished = first.word == "stored";
  if (first.word == "Sets") {
    if (alpha_sets_) Send("a");
    const std::string answer = std::to_string(set_count_) + "\r";
    line_.SendBytes(answer.data(), static_cast<std::int32_t>(answer.size()));
  } else if (SplitFirstWord(first.rest).word == "stations") {
    const std::string answer = std::to_string(station_count_) + "\r";
    line_.SendBytes(answer.data(), static_cast<std::int32_t>(answer.size()));
    if (firmware_level_ <= 6) finished = true;
  }
  if (finished) {
    PromptStations();
    Tell(StationsStored{});
  }
}

void Dialogue::StartStationSetting() { SendCommand(Command::F); }

void Dialogue::StationButtonClick() {
  Tell(StationChoiceOffered{
      .entry = firmware_level_ <= 6 ? StationEntry::List : StationEntry::Digits,
      .station_count = station_count_});
}

void Dialogue::StationCountPicked(int item_index) {
  if (item_index < 0) return;  // nothing picked
  Tell(AwaitingReply{Command::F});
  station_count_ = item_index + 1;
  Tell(StationCountChosen{.entry = StationEntry::List, .station_count = station_count_});
  StartStationSetting();
}

void Dialogue::StationEditExit(std::string_view cells) {
  std::size_t i = cells.find_first_not_of(' ');
  std::int64_t number = 0;
  for (; i < cells.size() && cells[i] >= '0' && cells[i] <= '9'; ++i) {
    number = std::min<std::int64_t>(number * 10 + (cells[i] - '0'), 9999);
  }
  station_count_ = static_cast<std::int32_t>(number);
  Tell(StationCountChosen{.entry = StationEntry::Digits, .station_count = station_count_});
  if (station_count_ > 999) set_count_ = 0;  // a thousand stations or more leave no sets
  StartStationSetting();
}

void Dialogue::SetButtonClick() { Tell(SetChoiceOffered{alpha_sets_}); }

void Dialogue::SetCountPicked(int item_index, bool alphabetic) {
  if (item_index < 0) return;  // nothing picked
  Tell(AwaitingReply{Command::F});
  set_count_ = item_index;
  alpha_sets_ = alphabetic && set_count_ >= 1;
  Tell(SetCountChosen{.sets = set_count_, .alphabetic_sets = alpha_sets_});
  StartStationSetting();
}

// ---- Clock setting ----------------------------------------------------------------------

void Dialogue::SettimebuttonClick() {
  const LocalDateTime now = clock_().local;
  clock_answers_ = ClockAnswers{.day = TwoDigits(now.day),
                                .month = TwoDigits(now.month),
                                .year = TwoDigits(now.year),
                                .hour = TwoDigits(now.hour),
                                .minute = TwoDigits(now.minute)};
  SendCommand(Command::S);
  Tell(AwaitingReply{Command::S});
}

void Dialogue::ClockSettingReply(std::string_view text) {
  const SplitWord first = SplitFirstWord(text);
  if (first.word == "time") {
    Tell(ClockStored{});
    return;
  }
  const std::string_view field = SplitFirstWord(first.rest).word;
  const std::pair<std::string_view, const std::string*> answers[] = {
      {"hours", &clock_answers_.hour}, {"minutes", &clock_answers_.minute},
      {"date", &clock_answers_.day},   {"month", &clock_answers_.month},
      {"year", &clock_answers_.year},
  };
  const auto match = std::find_if(std::begin(answers), std::end(answers),
                                  [field](const auto& entry) { return entry.first == field; });
  // A prompt that names no field of the clock is left unanswered: echoing the logger's own
  // text back as an answer could set a wrong value.
  if (match == std::end(answers)) return;
  const std::string answer = *match->second + "\r";
  Tell(ClockFieldAnswered{.field = std::string(field), .answer = answer});
  line_.SendBytes(answer.data(), static_cast<std::int32_t>(answer.size()));
}

}  // namespace tempovik
