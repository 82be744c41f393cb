// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/dialogue/readout_data.h"

namespace tempovik {

// The letter of the last command sent to the logger, which decides how the next received
// chunk is read. `None` before the first command.
enum class Command {
  None,
  C,  // clear the memory
  E,  // sets and stations
  F,  // set stations and sets
  M,  // recover the memory (Tempovik Plus)
  N,  // serial number
  O,  // one record
  S,  // set the clock
  T,  // the clock
  V,  // version and memory size
  X,  // no command: the operator stopped the read-out
};

// How the operator gives the number of stations: older loggers take 1 to 8 from a list,
// newer ones up to four digits.
enum class StationEntry { List, Digits };

// What the dialogue tells its listener, one event per thing that happened, in the order it
// happened. Texts are the logger's bytes (Latin-1) unless said otherwise. `of_readout` marks
// a finding that belongs to the read-out in progress, or to the header (version, sets and
// stations) that follows a complete one; the same reply outside a read-out is shown but is
// no part of any read-out.

// A command that needs an answer has gone out; nothing has come back yet.
struct AwaitingReply {
  Command command = Command::None;
};

// "&Read/Start": the last read-out's notepad lines and header go, the choices close.
struct ReadoutRequested {};

struct ReadoutStarted {
  ReadoutStart start;
};

struct SerialNumberRead {
  std::string serial_number;
  bool of_readout = false;
};

struct LoggerClockRead {
  LoggerClockReading clock;
  bool of_readout = false;
};

// A chunk received during a read-out, before it is read; every chunk of the read-out in
// order, so that its records can be read again from them.
struct ReplyReceived {
  RawReply reply;
};

// A record reply whose year word is no number: the record is not shown yet.
struct SearchingForRecord {
  std::string unit;  // the fifth character of the temperature word, or empty
};

// The first piece of a record that reads as one: its line, and the count with it.
struct RecordShown {
  std::string line;
  std::string unit;
  std::int32_t records_found = 0;
};

// A later piece of the same record corrected its line: `shown_line` is the one shown so
// far. Each record keeps one line and one count.
struct RecordCorrected {
  std::string shown_line;
  std::string line;
  std::string unit;
  std::int32_t records_found = 0;
};

// A record of the read-out as it stays: once it is whole, or at the read-out's end as far
// as it came. Each record shown in a read-out is final exactly once.
struct RecordFinal {
  RecordRead record;
};

// The logger said it has no more records.
struct RecordsEnded {
  std::int32_t records_found = 0;
};

// `records_read` counts the records of this read-out that were shown.
struct ReadoutEnded {
  ReadoutEnd how = ReadoutEnd::Complete;
  std::int32_t records_read = 0;
};

struct VersionRead {
  std::string version;
  std::string memory_size;
  std::int32_t firmware_level = 0;
  bool of_readout = false;
};

// The sets-and-stations word as received ("a2:16"), the counts read from it, and what the
// Set buttons allow: the set choice is on or off; the station choice is turned on, or left
// as it was.
struct SetsAndStationsRead {
  std::string shown;
  std::int32_t sets = 0;
  std::int32_t stations = 0;
  bool alphabetic_sets = false;
  bool sets_changeable = false;
  bool stations_changeable = false;
  bool of_readout = false;
};

// The operator may now give the number of stations; `station_count` is the current one.
struct StationChoiceOffered {
  StationEntry entry = StationEntry::List;
  std::int32_t station_count = 0;
};

// The operator gave the number of stations, which the logger is about to be asked for.
struct StationCountChosen {
  StationEntry entry = StationEntry::List;
  std::int32_t station_count = 0;
};

// The operator may now choose the number and type of sets; the current type is preselected.
struct SetChoiceOffered {
  bool alphabetic_sets = false;
};

struct SetCountChosen {
  std::int32_t sets = 0;
  bool alphabetic_sets = false;
};

// A clock prompt was answered: `field` is the prompt's word ("hours"), `answer` the bytes
// sent (two digits and CR).
struct ClockFieldAnswered {
  std::string field;
  std::string answer;
};

// The logger said that its time and date are stored.
struct ClockStored {};

// The station setting has ended; the new configuration is being read back.
struct StationsStored {};

using DialogueEvent =
    std::variant<AwaitingReply, ReadoutRequested, ReadoutStarted, SerialNumberRead, LoggerClockRead,
                 SearchingForRecord, RecordShown, RecordCorrected, RecordFinal, RecordsEnded,
                 ReadoutEnded, VersionRead, SetsAndStationsRead, StationChoiceOffered,
                 StationCountChosen, SetChoiceOffered, SetCountChosen, ClockFieldAnswered,
                 ClockStored, StationsStored, ReplyReceived>;

// Who hears the dialogue: the window, the command line, the archive, the read-out's views.
class DialogueListener {
 public:
  virtual ~DialogueListener() = default;
  virtual void OnEvent(const DialogueEvent& event) = 0;
};

// Hands every event to each listener in the order they were added, the whole event to all
// of them before the next: so whoever must act first on a record (the archive) is added
// first.
class DialogueFanOut : public DialogueListener {
 public:
  // `listener` must outlive the fan-out.
  void Add(DialogueListener& listener) { listeners_.push_back(&listener); }

  void OnEvent(const DialogueEvent& event) override {
    for (DialogueListener* listener : listeners_) listener->OnEvent(event);
  }

 private:
  std::vector<DialogueListener*> listeners_;
};

// What the dialogue asks the operator before it goes on. The question is modal: chunks
// that arrive while it is open are handled at once.
class OperatorQuestions {
 public:
  virtual ~OperatorQuestions() = default;
  // True when the logger's memory may be cleared.
  virtual bool ConfirmClearMemory() = 0;
};

// Visits an event with a set of lambdas, one per kind it handles.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace tempovik
