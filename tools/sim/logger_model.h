// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tempovik::sim {

// A date and time to the minute, as the logger keeps its clock and stamps its records.
struct LoggerTime {
  int year = 2004;  // full year
  int month = 6;
  int day = 15;
  int hour = 9;
  int minute = 41;

  LoggerTime PlusMinutes(std::int64_t minutes) const;
  friend bool operator==(const LoggerTime&, const LoggerTime&) = default;
};

// What the logger holds. Record replies are kept as the text of one reply line without its
// CR LF, so that a file of them can bring any text, well-formed or not.
struct LoggerConfig {
  std::string serial_number = "417";
  LoggerTime clock;
  std::string version = "E12:05";
  std::string memory_size = "500";
  int set_count = 3;
  int station_count = 25;
  bool alpha_sets = false;
  std::vector<std::string> records;
};

enum class TemperatureUnit { Celsius, Fahrenheit };

// `count` record replies, `interval_minutes` apart from `first`, with temperatures that
// always take four characters ("21.5") followed by the unit letter.
std::vector<std::string> GenerateRecords(int count, const LoggerTime& first, int interval_minutes,
                                         TemperatureUnit unit);

// "HH:MM DD/MM/YY", the logger's way of writing a time and date.
std::string FormatLoggerTime(const LoggerTime& time);

// The level the version word gives: the digits before its first colon; for a word that
// begins with "D", 0 below 7 and 6 from 7 on.
int FirmwareLevelOf(std::string_view version);

// One line the logger sends, CR LF included.
struct Reply {
  std::string bytes;
  bool is_record = false;  // a stored record, not the "No records" line
};

// The logger's side of the conversation, with no I/O: received bytes go in, reply lines
// come out. The caller passes the time so that the clock runs without a real one.
//
// Commands are single letters; "#27" wakes the logger and rewinds its records. "F" and "S"
// start prompt dialogues whose answers end with CR; any other byte in an answer ends the
// dialogue and is read as a command.
class LoggerModel {
 public:
  using Clock = std::chrono::steady_clock;

  LoggerModel(LoggerConfig config, Clock::time_point now);

  std::vector<Reply> Receive(std::string_view bytes, Clock::time_point now);

  const LoggerConfig& Config() const { return config_; }
  LoggerTime ClockAt(Clock::time_point now) const;
  std::size_t NextRecord() const { return next_record_; }

 private:
  enum class Mode { Commands, WakeUp, SetsAnswer, StationsAnswer, ClockAnswer };

  void Command(char command, Clock::time_point now, std::vector<Reply>& replies);
  void Answer(Clock::time_point now, std::vector<Reply>& replies);
  void Say(std::string text, std::vector<Reply>& replies, bool is_record = false);
  void PromptClockField(std::vector<Reply>& replies);

  LoggerConfig config_;
  Clock::time_point clock_set_at_;
  Mode mode_ = Mode::Commands;
  std::size_t next_record_ = 0;
  std::string answer_;
  std::size_t clock_field_ = 0;
  LoggerTime clock_entry_;
};

}  // namespace tempovik::sim
