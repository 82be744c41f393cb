// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/calendar_date.h"

#include <charconv>
#include <cstdio>

#include "core/dialogue/date_time.h"

namespace tempovik {
namespace {

// Handles calendar dates as text, as day differences and as month steps. Validity checks and day
// counts turn a date into a LocalDateTime at midnight and leave the calendar rules to the
// date_time helpers, while AddMonths uses the month table here.
constexpr std::int64_t kSecondsPerDay = 86'400;

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  // The month must be 1 to 12, as it indexes the table directly.
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<int> Digits(std::string_view text) {
  int value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is no digit, so "1a" fails on `stop`; it would
  // accept a minus, hence the separate test.
  if (error != std::errc() || stop != end || text.empty() || text.front() == '-') {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string ToIsoDate(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<CalendarDate> DateFromIso(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = Digits(text.substr(0, 4));
  const auto month = Digits(text.substr(5, 2));
  const auto day = Digits(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  const CalendarDate date{*year, *month, *day};
  // Three well-formed numbers can still name no day, such as 2026-02-30.
  if (!IsValid(LocalDateTime{date.year, date.month, date.day, 0, 0, 0})) return std::nullopt;
  return date;
}

std::int64_t DaysBetween(const CalendarDate& from, const CalendarDate& to) {
  const auto seconds = [](const CalendarDate& date) {
    return SecondsSinceEpoch(LocalDateTime{date.year, date.month, date.day, 0, 0, 0});
  };
  return (seconds(to) - seconds(from)) / kSecondsPerDay;
}

CalendarDate AddMonths(const CalendarDate& date, int months) {
  // Counts months from year zero: 2026-01-31 plus 1 gives 24313, which is year 2026, remainder 1,
  // so February, and the day drops to 28.
  const int from_year_zero = date.year * 12 + (date.month - 1) + months;
  CalendarDate moved;
  moved.year = from_year_zero / 12;
  moved.month = from_year_zero % 12 + 1;
  const int last_day = DaysInMonth(moved.year, moved.month);
  moved.day = date.day > last_day ? last_day : date.day;
  return moved;
}

}  // namespace tempovik
