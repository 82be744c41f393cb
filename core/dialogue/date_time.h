// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace tempovik {

// A date and time on a wall clock, with no time zone: the computer's local clock, or the
// logger's own clock and the timestamps of its records.
struct LocalDateTime {
  int year = 2000;  // full year, e.g. 2026
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int second = 0;   // 0..59

  friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

// One reading of the computer's clock: its local wall-clock time and the same instant as
// UTC milliseconds since 1970.
struct ComputerTime {
  LocalDateTime local;
  std::int64_t utc_ms = 0;
};

// True when the date exists in the proleptic Gregorian calendar and the time of day is
// within 00:00:00..23:59:59.
bool IsValid(const LocalDateTime& time);

// Seconds from 1970-01-01 00:00:00 on the same wall clock; differences between two of them
// count the seconds between the two readings. `time` must be valid.
std::int64_t SecondsSinceEpoch(const LocalDateTime& time);
LocalDateTime FromSecondsSinceEpoch(std::int64_t seconds);

// "2004-03-21T14:05", or with seconds "2004-03-21T14:05:09".
std::string ToIsoMinutes(const LocalDateTime& time);
std::string ToIsoSeconds(const LocalDateTime& time);

// The reverse of either form above; nullopt for any other text or a time that is not valid.
std::optional<LocalDateTime> FromIso(std::string_view text);

}  // namespace tempovik
