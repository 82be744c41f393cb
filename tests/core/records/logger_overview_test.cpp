// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/logger_overview.h"

#include <gtest/gtest.h>

#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

// Builds the facts known about a logger, has OverviewOf judge them at a given moment, and checks
// the calibration stage, marks, warnings and cell texts made from the result. The moment is always
// passed in, so the outcome does not depend on the day the tests run. At counts the local time as
// if it were UTC, which keeps differences between two moments free of time zones. The last tests
// cover the month arithmetic, the reading of dates and the setting for days without a readout.
ComputerTime At(const LocalDateTime& local) { return {local, SecondsSinceEpoch(local) * 1000}; }

// Sets a last readout as well, since a logger never read would need attention for that reason
// alone. The calibration is placed twelve months before the due date.
LoggerFacts DueOn(CalendarDate due) {
  LoggerFacts facts;
  facts.serial_number = "417";
  facts.name = "Fridge 2";
  facts.last_readout_utc_ms = At({2026, 5, 1, 8, 0, 0}).utc_ms;
  Calibration calibration;
  calibration.due = due;
  calibration.calibrated = AddMonths(due, -12);
  facts.calibration = calibration;
  return facts;
}

struct DueCase {
  LocalDateTime now;
  CalibrationDue stage;
  const char* due_text;
  const char* warning;  // empty: none
};

TEST(LoggerOverviewTest, CalibrationWarnsThreeMonthsAndOneMonthAheadAndOnTheDate) {
  const LoggerFacts facts = DueOn({2026, 8, 31});
  // Stages begin on calendar dates, not after a fixed number of days: three months before 31
  // August is 31 May, 92 days ahead, and one month before is 31 July, 31 days ahead. The time of
  // day does not count, so 23:59 on 30 May is still 93 days ahead and 23:00 on the due date is
  // still today.
  const DueCase cases[] = {
      {{2026, 5, 30, 23, 59, 0}, CalibrationDue::InOrder, "2026-08-31 (in 93 days)", ""},
      {{2026, 5, 31, 0, 0, 0},
       CalibrationDue::WithinThreeMonths,
       "2026-08-31 (in 92 days)",
       "Logger 417 (Fridge 2): calibration due on 2026-08-31, in 92 days."},
      {{2026, 7, 30, 12, 0, 0}, CalibrationDue::WithinThreeMonths, "2026-08-31 (in 32 days)", ""},
      {{2026, 7, 31, 0, 0, 0},
       CalibrationDue::WithinOneMonth,
       "2026-08-31 (in 31 days)",
       "Logger 417 (Fridge 2): calibration due on 2026-08-31, in 31 days."},
      {{2026, 8, 31, 23, 0, 0},
       CalibrationDue::Today,
       "2026-08-31 (today)",
       "Logger 417 (Fridge 2): calibration due today, 2026-08-31."},
      {{2026, 9, 1, 0, 0, 0},
       CalibrationDue::Overdue,
       "2026-08-31 (overdue by 1 day)",
       "Logger 417 (Fridge 2): calibration overdue since 2026-08-31."},
  };
  for (const DueCase& c : cases) {
    SCOPED_TRACE(ToIsoMinutes(c.now));
    // The long limit keeps the mark for a missing readout away. In September the readout of 1 May
    // is four months old and would otherwise hide what the calibration alone does.
    const LoggerOverview overview = OverviewOf(facts, At(c.now), {.not_read_after_days = 3650});
    EXPECT_EQ(overview.calibration_due, c.stage);
    EXPECT_EQ(CalibrationDueText(overview), c.due_text);
    if (*c.warning != '\0') {
      EXPECT_EQ(CalibrationWarning(overview), c.warning);
    }
    // Only an overdue calibration makes a logger need attention. The earlier stages, the due date
    // included, do not.
    EXPECT_EQ(overview.NeedsAttention(), c.stage == CalibrationDue::Overdue);
  }
}

TEST(LoggerOverviewTest, NotReadForLongerThanTheSettingIsMarked) {
  LoggerFacts facts;
  facts.serial_number = "9";
  facts.last_readout_utc_ms = At({2026, 5, 1, 8, 0, 0}).utc_ms;
  const LoggerOverviewSettings week{.not_read_after_days = 7};
  // Exactly seven days after the readout is still on time. The limit has to be exceeded, which one
  // minute more does in the next check.
  const LoggerOverview on_time = OverviewOf(facts, At({2026, 5, 8, 8, 0, 0}), week);
  EXPECT_FALSE(on_time.NeedsAttention());
  EXPECT_EQ(MarksText(on_time), "");
  const LoggerOverview late = OverviewOf(facts, At({2026, 5, 8, 8, 1, 0}), week);
  EXPECT_TRUE(late.NeedsAttention());
  EXPECT_EQ(MarksText(late), "not read for 7 days");
  // Only whole days are shown, so the extra minute does not appear.
  EXPECT_EQ(CellText(late, LoggerColumn::SinceLastReadout), "7 days");

  // With no readout there is no age to compare, so the mark has a wording of its own and does not
  // depend on the setting.
  facts.last_readout_utc_ms.reset();
  const LoggerOverview never = OverviewOf(facts, At({2026, 5, 8, 8, 0, 0}), week);
  EXPECT_TRUE(never.NeedsAttention());
  EXPECT_EQ(MarksText(never), "never read");
}

TEST(LoggerOverviewTest, ARetiredLoggerRaisesNoMarkAndNoWarning) {
  // The calibration is years overdue and the readout is removed below. Either would raise a mark
  // on a logger in use, so the test shows that being retired overrides both.
  LoggerFacts facts = DueOn({2020, 1, 1});
  facts.last_readout_utc_ms.reset();
  facts.retired_utc_ms = 1;
  const LoggerOverview overview = OverviewOf(facts, At({2026, 5, 1, 8, 0, 0}), {});
  EXPECT_FALSE(overview.NeedsAttention());
  EXPECT_FALSE(CalibrationWarning(overview));
  EXPECT_EQ(MarksText(overview), "retired");
}

TEST(LoggerOverviewTest, MemoryAndClockComeFromTheNewestReadouts) {
  LoggerFacts facts;
  facts.records_in_memory = 410;
  facts.memory_size = "500";
  constexpr std::int64_t kDayMs = 86'400'000;
  // Ten seconds gained in ten days are 10 / 864000, or 11.6 ppm. One second of rounding over the
  // same time is 1.2 ppm. The offset shown is the 13 of the newest reading, not the gain of 10.
  facts.clock_readings = {{.computer_utc_ms = 0, .offset_seconds = 3},
                          {.computer_utc_ms = 10 * kDayMs, .offset_seconds = 13}};
  const LoggerOverview overview = OverviewOf(facts, At({2026, 5, 1, 8, 0, 0}), {});
  EXPECT_EQ(CellText(overview, LoggerColumn::MemoryUsed), "82.0");
  EXPECT_EQ(CellText(overview, LoggerColumn::ClockOffset), "13");
  EXPECT_EQ(CellText(overview, LoggerColumn::ClockDrift), "11.6 ± 1.2");
}

TEST(CalendarDateTest, MonthsMoveToTheLastDayTheMonthHas) {
  // A day the target month lacks becomes that month's last day, so 31 March less one month is 28
  // February, or the 29th in a leap year as in the next line. Without this the warning stages
  // could start on dates that do not exist.
  EXPECT_EQ(AddMonths({2026, 3, 31}, -1), (CalendarDate{2026, 2, 28}));
  EXPECT_EQ(AddMonths({2024, 5, 31}, -3), (CalendarDate{2024, 2, 29}));
  EXPECT_EQ(AddMonths({2026, 1, 15}, -3), (CalendarDate{2025, 10, 15}));
  EXPECT_EQ(AddMonths({2026, 11, 30}, 3), (CalendarDate{2027, 2, 28}));
  // 2026 is no leap year, so the text has the right form but names no real day. The next one is
  // refused for its form, as the month needs two digits.
  EXPECT_EQ(DateFromIso("2026-02-29"), std::nullopt);
  EXPECT_EQ(DateFromIso("2026-2-01"), std::nullopt);
  EXPECT_EQ(DateFromIso("2026-02-01"), (CalendarDate{2026, 2, 1}));
}

TEST(LoggerOverviewSettingsTest, OnlyASensibleNumberOfDaysIsTaken) {
  // The whole text must be a number of days within range, so "7 days" is not read as 7. Anything
  // refused gives 30, the same as an empty entry.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"14", 14}, {"", 30}, {"0", 30}, {"-3", 30}, {"9999", 30}, {"7 days", 30},
  };
  for (const auto& [text, days] : cases) {
    SCOPED_TRACE(text);
    testing::MemorySettingsFile settings;
    settings.values["Loggers/NotReadAfterDays"] = text;
    EXPECT_EQ(ReadLoggerOverviewSettings(settings).not_read_after_days, days);
  }
}

}  // namespace
}  // namespace tempovik
