// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tempovik {

// A day of the calendar, as calibration certificates give their dates.
struct CalendarDate {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31

  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// "2026-03-21" and back; none for any other text or a day that does not exist.
std::string ToIsoDate(const CalendarDate& date);
std::optional<CalendarDate> DateFromIso(std::string_view text);

// Days from `from` to `to`, negative when `to` comes first.
std::int64_t DaysBetween(const CalendarDate& from, const CalendarDate& to);

// The same day `months` later (earlier when negative); a day the month lacks becomes its
// last day, as 31 January plus one month is 28 or 29 February.
CalendarDate AddMonths(const CalendarDate& date, int months);

}  // namespace tempovik
