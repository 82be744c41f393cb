// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dialogue/date_time.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace tempovik {
namespace {

// Converts a wall-clock reading to and from a count of seconds, and to and from ISO text. Both
// number conversions pass through a whole-day count relative to 1970-01-01, with the time of day
// added or split off separately. Parsing moves one cursor through the text, field by field, and
// returns a result only once the assembled time has passed the validity check. The functions share
// no state.
constexpr std::int64_t kSecondsPerDay = 86'400;

bool IsLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1..12 because it indexes the table, which is why IsValid tests the month before
// it asks for the day limit.
int DaysInMonth(std::int64_t year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[static_cast<std::size_t>(month - 1)];
}

// Days from 1970-01-01 to the given date (Howard Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // January and February count as the end of the previous year, so a leap day falls last and
  // shifts no later month.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are moved down first: year -1 gives era -1
  // and year_of_era 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // With March as month 0, the fraction gives the days before the month: April 155 / 5 = 31, May
  // 308 / 5 = 61.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 400 years hold 146,097 days. For 2000-03-01, era 5 and day_of_era 0 give 730,485 - 719,468 =
  // 11,017.
  return era * 146'097 + day_of_era - 719'468;
}

// The reverse of DaysFromCivil (Howard Hinnant's civil_from_days).
LocalDateTime CivilFromDays(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const std::int64_t day_of_era = days - era * 146'097;
  // Leap days are taken out before dividing by 365: day_of_era 1460, a leap day, gives 1459 / 365
  // = 3 rather than 4.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  LocalDateTime civil;
  civil.day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  civil.month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  civil.year = static_cast<int>(year_of_era + era * 400 + (civil.month <= 2 ? 1 : 0));
  return civil;
}

// Reads exactly `width` decimal digits at `at`; advances past them.
std::optional<int> Digits(std::string_view text, std::size_t& at, std::size_t width) {
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  const char* first = text.data() + at;
  const auto [end, error] = std::from_chars(first, first + width, value);
  // Conversion stops at the first character that is no digit, so "1x" ends early and is refused
  // with `at` unmoved.
  if (error != std::errc() || end != first + width) return std::nullopt;
  at += width;
  return value;
}

bool Expect(std::string_view text, std::size_t& at, char wanted) {
  if (at >= text.size() || text[at] != wanted) return false;
  ++at;
  return true;
}

}  // namespace

bool IsValid(const LocalDateTime& time) {
  if (time.month < 1 || time.month > 12) return false;
  if (time.day < 1 || time.day > DaysInMonth(time.year, time.month)) return false;
  return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 &&
         time.second >= 0 && time.second <= 59;
}

std::int64_t SecondsSinceEpoch(const LocalDateTime& time) {
  return DaysFromCivil(time.year, time.month, time.day) * kSecondsPerDay +
         static_cast<std::int64_t>(time.hour) * 3600 + static_cast<std::int64_t>(time.minute) * 60 +
         time.second;
}

LocalDateTime FromSecondsSinceEpoch(std::int64_t seconds) {
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t within_day = seconds % kSecondsPerDay;
  // The remainder of a negative count is negative, so a day is borrowed: -1 becomes day -1 and
  // second 86,399, which is 1969-12-31 23:59:59.
  if (within_day < 0) {
    within_day += kSecondsPerDay;
    --days;
  }
  LocalDateTime time = CivilFromDays(days);
  time.hour = static_cast<int>(within_day / 3600);
  time.minute = static_cast<int>(within_day % 3600 / 60);
  time.second = static_cast<int>(within_day % 60);
  return time;
}

std::string ToIsoMinutes(const LocalDateTime& time) {
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d", time.year,
                                   time.month, time.day, time.hour, time.minute);
  return std::string(text.data(), static_cast<std::size_t>(length));
}

std::string ToIsoSeconds(const LocalDateTime& time) {
  std::array<char, 8> seconds{};
  std::snprintf(seconds.data(), seconds.size(), ":%02d", time.second);
  return ToIsoMinutes(time) + seconds.data();
}

std::optional<LocalDateTime> FromIso(std::string_view text) {
  std::size_t at = 0;
  LocalDateTime time;
  const auto year = Digits(text, at, 4);
  if (!year || !Expect(text, at, '-')) return std::nullopt;
  const auto month = Digits(text, at, 2);
  if (!month || !Expect(text, at, '-')) return std::nullopt;
  const auto day = Digits(text, at, 2);
  if (!day || !Expect(text, at, 'T')) return std::nullopt;
  const auto hour = Digits(text, at, 2);
  if (!hour || !Expect(text, at, ':')) return std::nullopt;
  const auto minute = Digits(text, at, 2);
  if (!minute) return std::nullopt;
  time = LocalDateTime{*year, *month, *day, *hour, *minute, 0};
  // Seconds are optional and stay 0 when absent, but once anything follows the minutes it must be
  // exactly a colon and two digits.
  if (at < text.size()) {
    if (!Expect(text, at, ':')) return std::nullopt;
    const auto second = Digits(text, at, 2);
    if (!second || at != text.size()) return std::nullopt;
    time.second = *second;
  }
  // The steps above check only the layout, so "2023-02-29T10:00" gets this far and is refused
  // here.
  if (!IsValid(time)) return std::nullopt;
  return time;
}

}  // namespace tempovik
