// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/dialogue/date_time.h"

namespace tempovik {

// The facts of one read-out, as the dialogue reports them and the archive keeps them.

// What made the logger give out its records.
enum class ReadoutTrigger {
  ReadStart,      // "&Read/Start"
  ClearMemory,    // the read-back that follows "&Clear Memory"
  RecoverMemory,  // "&Read/Start" after "&Recover memory"
};

// How a read-out ended.
enum class ReadoutEnd {
  Complete,        // the logger said it had no more records
  Stopped,         // the operator stopped it (a click in the notepad)
  Restarted,       // another read-out, a clock or station setting took the line
  ConnectionLost,  // the serial device failed
  ProgramClosed,   // the program ended before the logger had finished
};

struct ReadoutStart {
  ReadoutTrigger trigger = ReadoutTrigger::ReadStart;
  ComputerTime at;
  std::string device_path;  // the serial device, e.g. "/dev/ttyUSB0"
  // How the line was set, e.g. "1200 baud, 8 data bits, even parity, 2 stop bits, poll".
  std::string line_settings = {};
};

// A chunk of the logger's reply exactly as the line delivered it, and when: the original
// record that a read-out's records are read from.
struct RawReply {
  std::string bytes;
  std::int64_t ms_since_start = 0;  // since the read-out started, by the computer's clock
};

// The logger's clock as it answered, beside the computer's clock at that moment.
struct LoggerClockReading {
  std::string shown;                         // the text of the clock label
  std::optional<LocalDateTime> logger_time;  // when the words name a date and time that exist
  ComputerTime computer;
};

// One stored record of the logger. Texts are the logger's bytes (Latin-1).
struct RecordRead {
  std::string time_word;   // "14:05"
  std::string day_word;    // the logger sends the day first ...
  std::string month_word;  // ... and the month second, whatever the date order shown
  std::string year_word;   // two digits, "04"
  // The moment the words name; nullopt when that date or time does not exist.
  std::optional<LocalDateTime> timestamp;
  std::string temperature_text;       // as shown in the notepad, sign kept: "-05.2"
  std::optional<double> temperature;  // its value, when the text is a number
  std::string unit;                   // "C", "F", or empty when the logger sent neither
  std::string fourth_field;           // empty when the record has none
  std::string notepad_line;           // the line exactly as the notepad shows it
};

}  // namespace tempovik
