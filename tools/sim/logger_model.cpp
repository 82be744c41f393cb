// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sim/logger_model.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tempovik::sim {

namespace {

constexpr int kMaxStations = 9999;
constexpr std::string_view kClockFields[] = {"hours", "minutes", "date", "month", "year"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the digits in `text`, others skipped, capped at `limit`.
int DigitsValue(std::string_view text, int limit) {
  long value = 0;
  for (char c : text) {
    if (!IsDigit(c)) continue;
    // The cap is applied after each digit, so the value cannot overflow however many digits come:
    // with a limit of 9999, "12345" runs 1, 12, 123, 1234 and then stops at 9999. Text without
    // digits gives 0.
    value = std::min<long>(value * 10 + (c - '0'), limit);
  }
  return static_cast<int>(value);
}

std::string TwoDigits(int value) {
  char text[8];
  // Only the last two digits count, so the year 2004 comes out as "04".
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

LoggerTime LoggerTime::PlusMinutes(std::int64_t minutes) const {
  using namespace std::chrono;
  // The conversion to sys_days carries a day past the month's end into the next month: 30 February
  // 2004 becomes 1 March. Calls with 0 minutes use just that. The month must be 1 to 12.
  const sys_days date =
      year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                     std::chrono::day{static_cast<unsigned>(day)}};
  const auto moment = date + std::chrono::hours{hour} + std::chrono::minutes{minute} +
                      std::chrono::minutes{minutes};
  // floor rounds down before 1970 too, where truncation would give a negative time of day.
  const auto midnight = floor<days>(moment);
  const year_month_day new_date{midnight};
  const hh_mm_ss time_of_day{moment - midnight};
  return LoggerTime{static_cast<int>(new_date.year()),
                    static_cast<int>(static_cast<unsigned>(new_date.month())),
                    static_cast<int>(static_cast<unsigned>(new_date.day())),
                    static_cast<int>(time_of_day.hours().count()),
                    static_cast<int>(time_of_day.minutes().count())};
}

std::string FormatLoggerTime(const LoggerTime& time) {
  return TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + " " + TwoDigits(time.day) + "/" +
         TwoDigits(time.month) + "/" + TwoDigits(time.year);
}

std::vector<std::string> GenerateRecords(int count, const LoggerTime& first, int interval_minutes,
                                         TemperatureUnit unit) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    // Tenths of a degree, kept within 10.0 to 99.9 so that the value is four characters.
    const bool celsius = unit == TemperatureUnit::Celsius;
    // The tenths step by 3.7 degrees and wrap within 18.0 to 29.9 C or 64.0 to 83.9 F: Celsius
    // records start 18.0, 21.7, 25.4, 29.1, 20.8.
    const int tenths = celsius ? 180 + (i * 37) % 120 : 640 + (i * 37) % 200;
    const std::string temperature =
        std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (celsius ? "C" : "F");
    // The index is widened before it is multiplied, since a million records a million minutes
    // apart would not fit an int.
    records.push_back(
        FormatLoggerTime(first.PlusMinutes(static_cast<std::int64_t>(i) * interval_minutes)) + " " +
        temperature);
  }
  return records;
}

int FirmwareLevelOf(std::string_view version) {
  // Without a colon, find gives npos and the whole word is read. Letters are skipped, so "E12:05"
  // gives 12, and "D7:01" gives 7, which the next line turns into 6.
  const int level = DigitsValue(version.substr(0, version.find(':')), 1'000'000);
  if (!version.empty() && version.front() == 'D') return level < 7 ? 0 : 6;
  return level;
}

LoggerModel::LoggerModel(LoggerConfig config, Clock::time_point now)
    : config_(std::move(config)), clock_set_at_(now) {}

LoggerTime LoggerModel::ClockAt(Clock::time_point now) const {
  // Whole minutes since the clock was set; 119 seconds count as one. The stored clock is not
  // advanced, so repeated calls do not add up rounding.
  const auto elapsed = std::chrono::floor<std::chrono::minutes>(now - clock_set_at_);
  return config_.clock.PlusMinutes(elapsed.count());
}

// The mode and the partial answer outlive the call, so a command or an answer split over several
// calls is read as if it had come in one piece.
std::vector<Reply> LoggerModel::Receive(std::string_view bytes, Clock::time_point now) {
  std::vector<Reply> replies;
  for (char byte : bytes) {
    switch (mode_) {
      case Mode::Commands:
        Command(byte, now, replies);
        break;
      case Mode::WakeUp:
        // The digits after "#" are swallowed here, however many; the first other byte ends the
        // wake-up and is itself a command.
        if (IsDigit(byte)) break;
        mode_ = Mode::Commands;
        Command(byte, now, replies);
        break;
      case Mode::SetsAnswer:
      case Mode::StationsAnswer:
      case Mode::ClockAnswer:
        if (byte == '\r') {
          Answer(now, replies);
        } else if (IsDigit(byte) || (byte == 'a' && mode_ == Mode::SetsAnswer)) {
          answer_ += byte;
        } else if (byte != '\n') {
          // Not an answer: the tool has moved on to a command.
          mode_ = Mode::Commands;
          // The mode has to be back at Commands before the call below, which may itself start a
          // dialogue. A half-finished clock entry is lost, while a set count already answered
          // stays stored.
          answer_.clear();
          Command(byte, now, replies);
        }
        break;
    }
  }
  return replies;
}

void LoggerModel::Command(char command, Clock::time_point now, std::vector<Reply>& replies) {
  switch (command) {
    case '#':
      mode_ = Mode::WakeUp;
      next_record_ = 0;
      break;
    case 'N':
      Say(config_.serial_number, replies);
      break;
    case 'T':
      Say(FormatLoggerTime(ClockAt(now)), replies);
      break;
    case 'O':
      // At the end the index stays put, so each further "O" gets "No records" again.
      if (next_record_ < config_.records.size()) {
        Say(config_.records[next_record_++], replies, true);
      } else {
        Say("No records", replies);
      }
      break;
    case 'V':
      Say(config_.version + " " + config_.memory_size, replies);
      break;
    case 'E':
      if (FirmwareLevelOf(config_.version) >= 7) {
        std::string sets_and_stations = config_.alpha_sets ? "a" : "";
        sets_and_stations += std::to_string(config_.set_count);
        sets_and_stations += ':';
        sets_and_stations += std::to_string(config_.station_count);
        Say(sets_and_stations, replies);
      } else {
        Say(std::to_string(config_.station_count), replies);
      }
      break;
    case 'F':
      answer_.clear();
      if (FirmwareLevelOf(config_.version) >= 7) {
        mode_ = Mode::SetsAnswer;
        Say("Sets 0-9, a for alphabetic", replies);
      } else {
        mode_ = Mode::StationsAnswer;
        Say("Enter stations per set", replies);
      }
      break;
    case 'S':
      answer_.clear();
      mode_ = Mode::ClockAnswer;
      clock_field_ = 0;
      // Starting from the running clock gives each field a value to fall back on.
      clock_entry_ = ClockAt(now);
      PromptClockField(replies);
      break;
    case 'C':
      config_.records.clear();
      next_record_ = 0;
      break;
    case 'M':
      next_record_ = 0;
      break;
    default:
      break;
  }
}

void LoggerModel::Answer(Clock::time_point now, std::vector<Reply>& replies) {
  // Taking the answer out empties answer_ for the next prompt of the dialogue.
  const std::string answer = std::exchange(answer_, {});
  switch (mode_) {
    case Mode::SetsAnswer:
      config_.set_count = DigitsValue(answer, 9);
      // "a5" gives five alphabetic sets; "a0" and a lone "a" give no sets, and the flag stays off.
      config_.alpha_sets = !answer.empty() && answer.front() == 'a' && config_.set_count > 0;
      mode_ = Mode::StationsAnswer;
      Say("Enter stations per set", replies);
      break;
    case Mode::StationsAnswer:
      config_.station_count = DigitsValue(answer, kMaxStations);
      mode_ = Mode::Commands;
      // A logger below level 7 closes silently: the tool asks for "E" at once.
      if (FirmwareLevelOf(config_.version) >= 7) Say("stored OK", replies);
      break;
    case Mode::ClockAnswer: {
      // An empty answer reads as 0: it sets the hour or minute to 0 but leaves the day and month,
      // which start at 1, unchanged.
      const int value = DigitsValue(answer, 99);
      // A value out of range keeps the field as it was.
      switch (clock_field_) {
        case 0:
          if (value <= 23) clock_entry_.hour = value;
          break;
        case 1:
          if (value <= 59) clock_entry_.minute = value;
          break;
        case 2:
          if (value >= 1 && value <= 31) clock_entry_.day = value;
          break;
        case 3:
          if (value >= 1 && value <= 12) clock_entry_.month = value;
          break;
        default:
          // Two digits turn at 80: 79 means 2079 and 80 means 1980.
          clock_entry_.year = value < 80 ? 2000 + value : 1900 + value;
          break;
      }
      if (++clock_field_ < std::size(kClockFields)) {
        PromptClockField(replies);
        break;
      }
      // The entry takes effect only now, after the fifth field. Adding no minutes turns 31 April
      // into 1 May, and the clock counts on from this moment.
      config_.clock = clock_entry_.PlusMinutes(0);
      clock_set_at_ = now;
      mode_ = Mode::Commands;
      Say("time and date stored", replies);
      break;
    }
    case Mode::Commands:
    case Mode::WakeUp:
      break;
  }
}

void LoggerModel::PromptClockField(std::vector<Reply>& replies) {
  Say("Enter " + std::string(kClockFields[clock_field_]), replies);
}

void LoggerModel::Say(std::string text, std::vector<Reply>& replies, bool is_record) {
  replies.push_back(Reply{std::move(text) + "\r\n", is_record});
}

}  // namespace tempovik::sim
