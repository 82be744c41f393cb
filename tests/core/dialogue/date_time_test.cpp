// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dialogue/date_time.h"

#include <gtest/gtest.h>

#include <string>

namespace tempovik {
namespace {

// Checks the calendar arithmetic behind LocalDateTime: which values are real dates, how they
// convert to seconds since 1970 and back, and how they are written and read as ISO text. The
// conversions are tested as round trips, so an error in one direction shows unless the other makes
// the same one. Fixed values pin down each direction of the text form and the count of seconds.
TEST(DateTimeTest, ValidityFollowsTheCalendar) {
  struct Case {
    LocalDateTime time;
    bool valid;
  };
  const Case cases[] = {
      {{2004, 2, 29, 0, 0, 0}, true},   // leap year
      {{1900, 2, 29, 0, 0, 0}, false},  // century, not a leap year
      {{2000, 2, 29, 0, 0, 0}, true},   // every 400 years
      {{2003, 2, 29, 0, 0, 0}, false},    {{2004, 4, 31, 0, 0, 0}, false},
      {{2004, 12, 31, 23, 59, 59}, true}, {{2004, 13, 1, 0, 0, 0}, false},
      {{2004, 0, 1, 0, 0, 0}, false},     {{2004, 1, 0, 0, 0, 0}, false},
      {{2004, 1, 1, 24, 0, 0}, false},    {{2004, 1, 1, 0, 60, 0}, false},
      {{2004, 1, 1, 0, 0, -1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValid(c.time), c.valid) << ToIsoSeconds(c.time);
  }
}

TEST(DateTimeTest, SecondsCountAcrossMonthsYearsAndTheEpoch) {
  EXPECT_EQ(SecondsSinceEpoch({1970, 1, 1, 0, 0, 0}), 0);
  EXPECT_EQ(SecondsSinceEpoch({2004, 3, 21, 14, 5, 0}), 1'079'877'900);  // date -u -d
  EXPECT_EQ(SecondsSinceEpoch({1969, 12, 31, 23, 59, 59}), -1);
  // 2004 is a leap year, so 29 February lies between and the difference is two days.
  EXPECT_EQ(SecondsSinceEpoch({2004, 3, 1, 0, 0, 0}) - SecondsSinceEpoch({2004, 2, 28, 0, 0, 0}),
            2 * 86'400);
  // The time before 1970 has a negative count: -1 must give 23:59:59 of the day before, which
  // division rounding toward zero would miss.
  for (const LocalDateTime time :
       {LocalDateTime{1969, 12, 31, 23, 59, 59}, LocalDateTime{2000, 2, 29, 12, 30, 1},
        LocalDateTime{2079, 12, 31, 23, 59, 0}, LocalDateTime{1980, 1, 1, 0, 0, 0}}) {
    EXPECT_EQ(FromSecondsSinceEpoch(SecondsSinceEpoch(time)), time) << ToIsoSeconds(time);
  }
}

TEST(DateTimeTest, IsoTextRoundTripsAndRejectsAnythingElse) {
  EXPECT_EQ(ToIsoMinutes({2004, 3, 21, 14, 5, 9}), "2004-03-21T14:05");
  EXPECT_EQ(ToIsoSeconds({2004, 3, 21, 14, 5, 9}), "2004-03-21T14:05:09");
  EXPECT_EQ(FromIso("2004-03-21T14:05"), (LocalDateTime{2004, 3, 21, 14, 5, 0}));
  EXPECT_EQ(FromIso("2004-03-21T14:05:09"), (LocalDateTime{2004, 3, 21, 14, 5, 9}));
  // The shape has to fit to the last character, so a colon with no seconds or a trailing "Z" is
  // refused. "2004-02-30T14:05" has the right shape but names no real day.
  for (const char* bad :
       {"", "2004-03-21", "2004-03-21 14:05", "2004-02-30T14:05",
        "2004-03-21T14:05:", "2004-03-21T14:05:09Z", "204-03-21T14:05", "2004-03-21T1a:05"}) {
    EXPECT_FALSE(FromIso(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace tempovik
