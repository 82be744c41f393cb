// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dialogue/record_reply.h"

#include <charconv>
#include <system_error>

#include "core/dialogue/reply_tokenizer.h"

namespace tempovik {
namespace {

// Reads a logger's record reply word by word and turns it into both a notepad line and separate
// typed fields. ReadRecordReply drives the work: NextWord moves one shared view through the reply,
// so the order of its calls decides which word becomes which field. RecordLine and FormatDate then
// build the shown text, while NamedMoment and NumberValue give values that stay empty when the
// words do not parse. Nothing is kept between calls.
constexpr std::size_t kMaxText = 255;
// A record reply longer than this may carry a fourth field.
constexpr std::size_t kPlainRecordLength = 22;
constexpr std::size_t kTemperatureDigits = 4;

// The next word of a reply: advances `rest` past it.
std::string_view NextWord(std::string_view& rest) {
  const SplitWord split = SplitFirstWord(rest);
  rest = split.rest;
  return split.word;
}

// One or two decimal digits and nothing else.
std::optional<int> SmallNumber(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use and reports no error, so only the end
  // comparison turns down a word such as "1x".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A decimal number, optionally negative: digits and a point, nothing else (so no "inf").
std::optional<double> NumberValue(std::string_view text) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.2.3" passes the character check, but from_chars stops at the second point, so the end
  // comparison rejects it.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string FormatDate(DateOrder order, std::string_view day, std::string_view month,
                       std::int64_t year) {
  const std::string_view shown_first = order == DateOrder::DDMM ? day : month;
  const std::string_view shown_second = order == DateOrder::DDMM ? month : day;
  std::string date;
  date.append(shown_first).append("/").append(shown_second).append("/");
  date.append(std::to_string(year));
  return date;
}

std::string RecordLine(DateOrder order, const RecordLineWords& words) {
  std::string line(words.time);
  // The conversion's ok flag is not looked at here: an empty year word counts as 0 and shows as
  // 2000, so callers must check the year themselves.
  line.append("\t").append(
      FormatDate(order, words.day, words.month, FullYear(TextToInteger(words.year).value)));
  line.append("\t").append(words.temperature_text);
  if (!words.fourth_field.empty()) line.append("\t").append(words.fourth_field);
  if (line.size() > kMaxText) line.resize(kMaxText);
  return line;
}

std::optional<LocalDateTime> NamedMoment(const DateTimeWords& words) {
  const std::string_view time = words.time;
  const std::size_t colon = time.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto hour = SmallNumber(time.substr(0, colon));
  const auto minute = SmallNumber(time.substr(colon + 1));
  const auto day_number = SmallNumber(words.day);
  const auto month_number = SmallNumber(words.month);
  const auto year_number = SmallNumber(words.year);
  if (!hour || !minute || !day_number || !month_number || !year_number) return std::nullopt;
  // The words carry no seconds, so these are 0. A year word "99" becomes 1999 before the date is
  // checked.
  const LocalDateTime moment{
      static_cast<int>(FullYear(*year_number)), *month_number, *day_number, *hour, *minute, 0};
  if (!IsValid(moment)) return std::nullopt;
  return moment;
}

RecordReplyReading ReadRecordReply(std::string_view text, DateOrder order) {
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);
  // The length includes separators and line ends, so passing it is only a hint; the words after
  // the temperature may still be empty.
  const bool may_have_fourth_field = text.size() > kPlainRecordLength;

  RecordReplyReading reading;
  std::string_view rest = text;
  const std::string_view time = NextWord(rest);
  if (time == "No") {
    reading.end_of_records = true;
    return reading;
  }
  // When a reply is cut short, NextWord goes on returning empty words, so missing fields come out
  // empty instead of failing.
  const std::string_view day = NextWord(rest);
  const std::string_view month = NextWord(rest);
  const std::string_view year = NextWord(rest);
  // The hyphen separates words, but one standing right before the temperature is its sign.
  const std::string_view before_temperature = rest;
  const std::string_view temperature_word = NextWord(rest);
  // With " -05.2C" and CR LF left, 9 characters, the word takes 5 and 2 remain after it, so it
  // starts at index 2 and the hyphen is at index 1.
  const std::size_t temperature_at =
      before_temperature.size() - rest.size() - temperature_word.size();
  const bool below_zero = !temperature_word.empty() && temperature_at > 0 &&
                          before_temperature[temperature_at - 1] == '-';
  std::string_view extra;
  std::string_view extra_follower;
  if (may_have_fourth_field) {
    extra = NextWord(rest);
    extra_follower = NextWord(rest);
  }

  const IntegerConversion year_value = TextToInteger(year);
  reading.year_converted = year_value.ok;
  // "05.2C" gives "C"; "05.2" gives an empty unit, which leaves the record incomplete.
  reading.unit = std::string(temperature_word.size() > kTemperatureDigits
                                 ? temperature_word.substr(kTemperatureDigits, 1)
                                 : std::string_view());
  reading.complete = reading.unit == "F" || reading.unit == "C";

  if (below_zero) reading.temperature_text.push_back('-');
  reading.temperature_text.append(temperature_word.substr(0, kTemperatureDigits));
  // The fourth field is shown only when another word follows it.
  if (may_have_fourth_field && !extra_follower.empty()) reading.fourth_field = extra;

  reading.line = RecordLine(order, {.time = time,
                                    .day = day,
                                    .month = month,
                                    .year = year,
                                    .temperature_text = reading.temperature_text,
                                    .fourth_field = reading.fourth_field});

  reading.time_word = time;
  reading.day_word = day;
  reading.month_word = month;
  reading.year_word = year;
  // Takes day and month as the logger sent them, so the display order cannot change the timestamp.
  reading.timestamp = NamedMoment({.time = time, .day = day, .month = month, .year = year});
  // Parsed from the text with its sign put back, so "-05.2" gives -5.2.
  reading.temperature = NumberValue(reading.temperature_text);
  return reading;
}

}  // namespace tempovik
