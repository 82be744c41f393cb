// SPDX-License-Identifier: GPL-3.0-or-later
// A logger's records checked against the rules of a limit profile. Each case is worked by
// hand: every reading stands for the time until the next one.
#include "core/records/rule_excursions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/records/merged_history.h"
#include "tests/core/records/archived_records.h"

namespace tempovik::testing {
namespace {

// The switch has no default, so compilers that check enum switches can warn when a new verdict is
// not handled. The return after it covers a value outside the enum.
const char* Name(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed:
      return "passed";
    case Verdict::Warning:
      return "warning";
    case Verdict::Alarm:
      return "alarm";
  }
  return "?";
}

// One line per excursion, then the rule's outcome, so that a failure reads as a diff:
// "08:10-08:30 20min, counted 0s, extreme 9, 2 records" and "counted 20min, alarm at 08:30".
std::vector<std::string> Describe(const RuleOutcome& outcome) {
  // ToIsoMinutes gives "2026-01-05T08:10"; the first 11 characters are the date and the "T", which
  // leaves "08:10". The date is lost, so cases have to stay within one day to read clearly.
  const auto time = [](const LocalDateTime& at) { return ToIsoMinutes(at).substr(11); };
  // std::to_string writes six decimals, so 8.1 is "8.100000" and is trimmed to "8.1". For 10 the
  // trimming stops at the point, giving "10." and then "10", so zeros before the point survive.
  // Rounding to six decimals also hides tiny differences left by converting between °C and °F.
  const auto number = [](double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  };
  std::vector<std::string> lines;
  for (const RuleExcursion& excursion : outcome.excursions) {
    // The duration is the whole excursion, while the counted time is what remains of it for the
    // rule once the delay is taken off. Showing both lets a case tell a wrong excursion from a
    // wrongly applied delay.
    lines.push_back(time(excursion.start) + "-" + time(excursion.end) + " " +
                    DurationText(excursion.duration_seconds) + ", counted " +
                    DurationText(excursion.counted_seconds) + ", extreme " +
                    number(excursion.extreme) + ", " + std::to_string(excursion.records) +
                    " records");
  }
  // Added even when there are no excursions, so a rule that nothing went beyond still gives one
  // line. The time is left out when the rule was not broken.
  lines.push_back("counted " + DurationText(outcome.counted_seconds) + ", " +
                  Name(outcome.verdict) +
                  (outcome.broken_at ? " at " + time(*outcome.broken_at) : std::string()));
  return lines;
}

// value() throws when the text does not parse, so a mistyped rule ends the test instead of
// checking something else.
LimitRule Rule(std::string_view text) { return ParseRule(text).value(); }

// Readings at the given minutes past 08:00 on one day, in this order; a minute before the
// one before is a clock set back.
std::vector<ArchivedRecord> Readings(const std::vector<std::pair<int, double>>& minutes_and_values,
                                     const std::string& unit = "C") {
  std::vector<ArchivedRecord> records;
  // Minutes are added to this as seconds, so a negative one works too: -30 gives 07:30. The order
  // given is kept, which the cases with a clock set back depend on.
  const std::int64_t eight = SecondsSinceEpoch(At("2026-01-05T08:00"));
  for (const auto& [minute, value] : minutes_and_values) {
    records.push_back(
        Reading(ToIsoMinutes(FromSecondsSinceEpoch(eight + minute * 60)), value, unit));
  }
  return records;
}

// Readings every 10 minutes from 08:00.
std::vector<ArchivedRecord> EveryTenMinutes(const std::vector<double>& values,
                                            const std::string& unit = "C") {
  std::vector<std::pair<int, double>> timed;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The position sets the time: the value at index 3 is read at 08:30.
    timed.emplace_back(static_cast<int>(i) * 10, values[i]);
  }
  return Readings(timed, unit);
}

// The records are checked in the order they are stored here. The expected lines are those of
// Describe, so the last one is the rule's outcome and the ones before it are the excursions.
struct RuleCase {
  const char* name;
  const char* rule;
  std::vector<ArchivedRecord> records;
  std::vector<std::string> expected;
};

// When a rule breaks depends on its kind. An instant rule breaks at the first reading beyond, or
// once the delay has passed. A consecutive rule needs delay and duration within one excursion:
// from 08:00, 10 min of delay and 20 min of duration end at 08:30. A cumulative rule adds up
// excursions: 20 min from the first and 10 min of the second, which starts at 08:30, reach 30 min
// at 08:40, although the total goes on to 40 min.
TEST(RuleExcursionsTest, EachRuleGivesItsExcursionsAndVerdict) {
  // The counted time in the last line also depends on the kind: for a consecutive rule it is the
  // longest single excursion, for a cumulative one the sum. With a clock set back, excursions of
  // 30 and 20 min therefore give 30 min and pass a limit of 40, but add up to 50 min and break a
  // limit of 50 exactly at its end, 07:50. That time is earlier than the first excursion because
  // times are the logger's own.
  const std::vector<RuleCase> cases = {
      {"a reading exactly at the threshold is within it",
       "alarm above 8 C instant",
       EveryTenMinutes({7.9, 8.0, 8.0, 7.0}),
       {"counted 0s, passed"}},
      {"a reading just beyond breaks an instant rule at once",
       "alarm above 8 C instant",
       EveryTenMinutes({8.0, 8.1, 8.0}),
       {"08:10-08:20 10min, counted 10min, extreme 8.1, 1 records",
        "counted 10min, alarm at 08:10"}},
      {"below a threshold: the lowest reading is the extreme",
       "warning below 2 C instant",
       EveryTenMinutes({3.0, 1.5, 0.5, 1.0, 2.0}),
       {"08:10-08:40 30min, counted 30min, extreme 0.5, 3 records",
        "counted 30min, warning at 08:10"}},
      {"an excursion that lasts exactly the delay breaks an instant rule",
       "alarm above 8 C instant delay 20min",
       EveryTenMinutes({5.0, 9.0, 9.0, 5.0}),
       {"08:10-08:30 20min, counted 0s, extreme 9, 2 records", "counted 0s, alarm at 08:30"}},
      {"one shorter than the delay does not",
       "alarm above 8 C instant delay 20min",
       EveryTenMinutes({5.0, 9.0, 5.0, 9.0, 5.0}),
       {"08:10-08:20 10min, counted 0s, extreme 9, 1 records",
        "08:30-08:40 10min, counted 0s, extreme 9, 1 records", "counted 0s, passed"}},
      {"a consecutive rule waits for its delay and then its duration",
       "alarm above 8 C consecutive 20min delay 10min",
       EveryTenMinutes({9.0, 9.0, 9.5, 5.0}),
       {"08:00-08:30 30min, counted 20min, extreme 9.5, 3 records",
        "counted 20min, alarm at 08:30"}},
      {"two excursions split by one reading inside are not one long enough",
       "alarm above 8 C consecutive 30min",
       EveryTenMinutes({9.0, 9.0, 7.0, 9.0, 9.0, 5.0}),
       {"08:00-08:20 20min, counted 20min, extreme 9, 2 records",
        "08:30-08:50 20min, counted 20min, extreme 9, 2 records", "counted 20min, passed"}},
      {"but they add up for a cumulative rule, broken part way through the second",
       "alarm above 8 C cumulative 30min",
       EveryTenMinutes({9.0, 9.0, 7.0, 9.0, 9.0, 5.0}),
       {"08:00-08:20 20min, counted 20min, extreme 9, 2 records",
        "08:30-08:50 20min, counted 20min, extreme 9, 2 records", "counted 40min, alarm at 08:40"}},
      {"each excursion's delay is taken off before adding up",
       "alarm above 8 C cumulative 30min delay 10min",
       EveryTenMinutes({9.0, 9.0, 7.0, 9.0, 9.0, 5.0}),
       {"08:00-08:20 20min, counted 10min, extreme 9, 2 records",
        "08:30-08:50 20min, counted 10min, extreme 9, 2 records", "counted 20min, passed"}},
      // The usual interval is 10 minutes; 08:10 to 09:00 is a gap, so 08:10 stands for 10
      // minutes, not 50, and the excursion ends there.
      {"a gap is not time beyond and ends the excursion",
       "alarm above 8 C consecutive 30min",
       Readings({{0, 9.0}, {10, 9.0}, {60, 9.0}, {70, 9.0}, {80, 5.0}}),
       {"08:00-08:20 20min, counted 20min, extreme 9, 2 records",
        "09:00-09:20 20min, counted 20min, extreme 9, 2 records", "counted 20min, passed"}},
      {"time either side of a gap still adds up",
       "alarm above 8 C cumulative 40min",
       Readings({{0, 9.0}, {10, 9.0}, {60, 9.0}, {70, 9.0}, {80, 5.0}}),
       {"08:00-08:20 20min, counted 20min, extreme 9, 2 records",
        "09:00-09:20 20min, counted 20min, extreme 9, 2 records", "counted 40min, alarm at 09:20"}},
      {"a last reading beyond stands for one usual interval",
       "alarm above 8 C consecutive 20min",
       EveryTenMinutes({5.0, 9.0, 9.0}),
       {"08:10-08:30 20min, counted 20min, extreme 9, 2 records", "counted 20min, alarm at 08:30"}},
      // 46.4 °F is 8 °C, at the threshold; 48.2 °F is 9 °C.
      {"records in F against a rule in C",
       "alarm above 8 C consecutive 20min",
       EveryTenMinutes({46.4, 47.0, 48.2, 46.4}, "F"),
       {"08:10-08:30 20min, counted 20min, extreme 9, 2 records", "counted 20min, alarm at 08:30"}},
      // 35.6 °F is 2 °C; 1.5 °C is 34.7 °F.
      {"records in C against a rule in F",
       "alarm below 35.6 F instant",
       EveryTenMinutes({2.0, 1.5, 2.0}),
       {"08:10-08:20 10min, counted 10min, extreme 34.7, 1 records",
        "counted 10min, alarm at 08:10"}},
      {"a single record beyond breaks an instant rule, for no known time",
       "alarm above 8 C instant",
       EveryTenMinutes({9.0}),
       {"08:00-08:00 0s, counted 0s, extreme 9, 1 records", "counted 0s, alarm at 08:00"}},
      {"but not a consecutive one",
       "alarm above 8 C consecutive 10min",
       EveryTenMinutes({9.0}),
       {"08:00-08:00 0s, counted 0s, extreme 9, 1 records", "counted 0s, passed"}},
      // Stored in this order: the logger's clock was set back from 08:20 to 07:30. The
      // reading before stands for one usual interval, and the excursion ends there.
      {"a clock set back ends the excursion and never gives negative time",
       "alarm above 8 C consecutive 40min",
       Readings({{0, 9.0}, {10, 9.0}, {20, 9.0}, {-30, 9.0}, {-20, 9.0}, {-10, 5.0}}),
       {"08:00-08:30 30min, counted 30min, extreme 9, 3 records",
        "07:30-07:50 20min, counted 20min, extreme 9, 2 records", "counted 30min, passed"}},
      {"times on both sides of a clock set back add up",
       "alarm above 8 C cumulative 50min",
       Readings({{0, 9.0}, {10, 9.0}, {20, 9.0}, {-30, 9.0}, {-20, 9.0}, {-10, 5.0}}),
       {"08:00-08:30 30min, counted 30min, extreme 9, 3 records",
        "07:30-07:50 20min, counted 20min, extreme 9, 2 records", "counted 50min, alarm at 07:50"}},
      // 08:10 stands for 20 minutes, 08:30 for 5: the time, not the count, decides.
      {"uneven intervals are weighed by time",
       "alarm above 8 C cumulative 25min",
       Readings({{0, 5.0}, {10, 9.0}, {30, 5.0}, {35, 9.0}, {40, 5.0}, {50, 5.0}}),
       {"08:10-08:30 20min, counted 20min, extreme 9, 1 records",
        "08:35-08:40 5min, counted 5min, extreme 9, 1 records", "counted 25min, alarm at 08:40"}},
  };
  for (const RuleCase& test : cases) {
    // Each profile holds just one rule, so its outcome is the front one below.
    const ProfileOutcome outcome = CheckProfile(test.records, {"test", {Rule(test.rule)}});
    // Calling front() on an empty vector is undefined, so a wrong number of outcomes has to stop
    // the test first.
    ASSERT_EQ(outcome.rules.size(), 1u) << test.name;
    EXPECT_EQ(Describe(outcome.rules.front()), test.expected) << test.name;
  }
}

TEST(RuleExcursionsTest, CumulativeTimeAddsUpAcrossReadOutsOfTheMergedHistory) {
  // Every 30 minutes; above 30 °C at 08:30 and at 10:00, each for 30 minutes. The first
  // read-out got the records up to 09:00, the second all of them again and three more.
  const auto readout = [](std::int64_t utc_ms, std::vector<ArchivedRecord> records) {
    // The records are the lambda's own copy, so each read-out is stamped without touching another.
    for (ArchivedRecord& record : records) record.readout_utc_ms = utc_ms;
    return records;
  };
  // The minutes 30 and 120 are 08:30 and 10:00. Each is followed by a reading of 25 half an hour
  // later, which closes its excursion.
  const std::vector<std::pair<int, double>> all = {{0, 25.0},  {30, 31.0},  {60, 25.0},
                                                   {90, 25.0}, {120, 32.0}, {150, 25.0}};
  // The iterator pair copies the first three readings, up to 09:00.
  const std::vector<ArchivedRecord> first = readout(1000, Readings({all.begin(), all.begin() + 3}));
  std::vector<ArchivedRecord> both = readout(2000, Readings(all));
  // The older read-out goes after the newer one, so the list holds 08:00 to 09:00 twice and its
  // times run backwards in the middle. Merging has to put this right, or the 08:30 excursion would
  // be counted from both copies.
  both.insert(both.end(), first.begin(), first.end());

  const LimitProfile profile{"test", {Rule("alarm above 30 C cumulative 1h")}};
  // The first read-out has only half of the hour that the rule allows, so it passes on its own.
  EXPECT_EQ(Describe(CheckProfile(first, profile).rules.front()),
            (std::vector<std::string>{"08:30-09:00 30min, counted 30min, extreme 31, 1 records",
                                      "counted 30min, passed"}));
  // After merging, six records remain: 30 min from 08:30 and 30 min from 10:00 make exactly one
  // hour at 10:30. Reaching the limit is enough to break the rule.
  EXPECT_EQ(Describe(CheckProfile(MergeReadouts(both), profile).rules.front()),
            (std::vector<std::string>{"08:30-09:00 30min, counted 30min, extreme 31, 1 records",
                                      "10:00-10:30 30min, counted 30min, extreme 32, 1 records",
                                      "counted 1h, alarm at 10:30"}));
}

TEST(RuleExcursionsTest, ProfileVerdictIsTheMostSevereOfItsRules) {
  // The readings of 7.5 break only the warning, and 8.5 at 08:30 breaks the instant alarm too. It
  // holds for 10 minutes, far less than the hour that the long alarm needs.
  const std::vector<ArchivedRecord> records = EveryTenMinutes({5.0, 7.5, 7.5, 8.5, 5.0});
  const LimitRule warning = Rule("warning above 7 C instant");
  const LimitRule alarm = Rule("alarm above 8 C instant");
  const LimitRule passed = Rule("alarm below 2 C instant");
  const LimitRule long_alarm = Rule("alarm above 8 C consecutive 1h");
  struct VerdictCase {
    std::vector<LimitRule> rules;
    Verdict verdict;
  };
  // In the second case an alarm rule that is not broken must not raise the verdict above the
  // warning. In the third the alarm stands first, so taking the verdict of the last rule would
  // fail. A profile without rules passes.
  const std::vector<VerdictCase> cases = {
      {{passed}, Verdict::Passed},
      {{warning, passed, long_alarm}, Verdict::Warning},
      {{alarm, warning}, Verdict::Alarm},
      {{}, Verdict::Passed},
  };
  for (const VerdictCase& test : cases) {
    const ProfileOutcome outcome = CheckProfile(records, {"test", test.rules});
    // The std::string on one side makes this a comparison of text; two char pointers would be
    // compared by address.
    EXPECT_EQ(Name(outcome.verdict), std::string(Name(test.verdict))) << test.rules.size();
    EXPECT_EQ(outcome.rules.size(), test.rules.size());
  }
}

TEST(RuleExcursionsTest, RecordsThatCannotBeCheckedAreLeftOutAndCounted) {
  std::vector<ArchivedRecord> records = EveryTenMinutes({9.0, 9.0, 9.0, 9.0, 9.0, 9.0});
  // Each of the four changed records is unfit in one way only, so it adds to a single counter: 2
  // without a usable unit, 1 without a timestamp and 1 without a temperature, next to the 2
  // checked. An unknown unit such as "K" counts like a missing one.
  records[1].unit = "";
  records[2].unit = "K";
  records[3].timestamp.reset();
  records[4].temperature.reset();
  const ProfileOutcome outcome =
      CheckProfile(records, {"test", {Rule("alarm above 8 C consecutive 50min")}});
  EXPECT_EQ(outcome.records_checked, 2);
  EXPECT_EQ(outcome.without_unit, 2);
  EXPECT_EQ(outcome.without_timestamp, 1);
  EXPECT_EQ(outcome.without_temperature, 1);
  // 08:00 and 08:50 are 50 minutes apart, the only spacing and so the usual interval.
  EXPECT_EQ(outcome.interval_seconds, 3000);
  // The reading at 08:50 is the last and stands for one usual interval of 50 minutes, so the
  // excursion runs to 09:40. The rule is already broken at 08:50, when the first 50 minutes are
  // full.
  EXPECT_EQ(Describe(outcome.rules.front()),
            (std::vector<std::string>{"08:00-09:40 100min, counted 100min, extreme 9, 2 records",
                                      "counted 100min, alarm at 08:50"}));

  // With no records there is nothing beyond a limit, so the verdict is a pass, and no spacing to
  // take an interval from.
  const ProfileOutcome none = CheckProfile({}, PresetProfiles().front());
  EXPECT_EQ(none.records_checked, 0);
  EXPECT_EQ(none.verdict, Verdict::Passed);
  EXPECT_FALSE(none.interval_seconds.has_value());
}

TEST(RuleExcursionsTest, WhoShippingPresetOverAJourney) {
  // Hourly: two hours at 46 °C, then 31 °C for eight more, then an hour at -1 °C.
  std::vector<double> values = {20.0, 46.0, 46.0};
  // The index is the hour after 08:00: 46 °C at 09:00 and 10:00, 31 °C from 11:00 to 18:00 and -1
  // °C at 19:00. The closing 20 °C at 20:00 ends the cold excursion after a real hour instead of
  // an assumed interval.
  values.insert(values.end(), 8, 31.0);
  values.push_back(-1.0);
  values.push_back(20.0);
  std::vector<std::pair<int, double>> hourly;
  for (std::size_t i = 0; i < values.size(); ++i) {
    hourly.emplace_back(static_cast<int>(i) * 60, values[i]);
  }
  const ProfileOutcome outcome = CheckProfile(Readings(hourly), *FindPreset("WHO E006/TR07"));
  // The outcomes are read by position below, so the number of rules has to be right first.
  ASSERT_EQ(outcome.rules.size(), 3u);
  // Only the two readings of 46 °C are beyond this rule. It breaks after the first hour, at 10:00,
  // while the excursion is described to its end at 11:00.
  EXPECT_EQ(Describe(outcome.rules[0]),
            (std::vector<std::string>{"09:00-11:00 2h, counted 2h, extreme 46, 2 records",
                                      "counted 2h, alarm at 10:00"}));
  // Above 30 °C from 09:00 to 19:00: ten hours, reached at its end.
  EXPECT_EQ(Describe(outcome.rules[1]),
            (std::vector<std::string>{"09:00-19:00 10h, counted 10h, extreme 46, 10 records",
                                      "counted 10h, alarm at 19:00"}));
  // The one cold reading holds for an hour, and the rule breaks just as that hour is full.
  EXPECT_EQ(Describe(outcome.rules[2]),
            (std::vector<std::string>{"19:00-20:00 1h, counted 1h, extreme -1, 1 records",
                                      "counted 1h, alarm at 20:00"}));
  EXPECT_EQ(outcome.verdict, Verdict::Alarm);
}

}  // namespace
}  // namespace tempovik::testing
