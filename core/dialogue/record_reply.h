// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/date_time.h"

namespace tempovik {

// Order of day and month in the dates the notepad and the clock label show.
enum class DateOrder { DDMM, MMDD };

// What one record reply says, read without side effects.
struct RecordReplyReading {
  // The first word is "No": the logger has no more records; nothing else below is set.
  bool end_of_records = false;
  // The notepad line: time, date in the date order shown, temperature and, at times, the
  // fourth field, separated by TAB; at most 255 characters.
  std::string line;
  // The fifth character of the temperature word: "C", "F", anything else, or empty.
  std::string unit;
  // The year word is a number: only then is the line shown.
  bool year_converted = false;
  // The unit is "C" or "F": the record is whole and the next one can be asked for.
  bool complete = false;

  // The record's words, for the read-out events.
  std::string time_word;
  std::string day_word;
  std::string month_word;
  std::string year_word;
  std::string temperature_text;  // as on the line, sign kept
  std::string fourth_field;      // as on the line; empty when the line has none
  std::optional<LocalDateTime> timestamp;
  std::optional<double> temperature;
};

// Reads a record reply: `text` is the reply so far (pieces of a record cut by the link are
// joined before), at most 255 characters. The logger sends the day first and the month
// second; `order` decides only how the date is shown.
RecordReplyReading ReadRecordReply(std::string_view text, DateOrder order);

// The words of one record as the logger sent them, the temperature as shown (sign kept).
struct RecordLineWords {
  std::string_view time;
  std::string_view day;
  std::string_view month;
  std::string_view year;
  std::string_view temperature_text;
  std::string_view fourth_field;  // empty when the record has none
};

// The record's notepad line: time, date in `order`, temperature and the fourth field when
// there is one, separated by TAB; at most 255 characters. The read-out and the archive's
// read-outs opened again both make their lines here.
std::string RecordLine(DateOrder order, const RecordLineWords& words);

// The date as the notepad and the clock label show it: "21/03/2004" or "03/21/2004".
std::string FormatDate(DateOrder order, std::string_view day, std::string_view month,
                       std::int64_t year);

// The words of a date and time as the logger sends them: the day first, the month second.
struct DateTimeWords {
  std::string_view time;  // "14:05"
  std::string_view day;
  std::string_view month;
  std::string_view year;  // two digits
};

// The moment that the words name, by the logger's own two-digit year rule; nullopt when a
// word is not a number or no such moment exists.
std::optional<LocalDateTime> NamedMoment(const DateTimeWords& words);

}  // namespace tempovik
