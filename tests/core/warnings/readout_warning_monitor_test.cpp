// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/warnings/readout_warning_monitor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/warnings/warning_archive.h"
#include "tests/support/archive_fakes.h"
#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

constexpr LocalDateTime kComputerTime{2026, 5, 4, 10, 30, 0};
// The same moment as kComputerTime read as UTC. The two must change together, since ReadOut sends
// both as one computer time and the drift test counts its earlier reading back from this one.
constexpr std::int64_t kComputerUtcMs = 1'777'890'600'000;

// Keeps a copy of every report in the order heard, so an empty list means that the monitor never
// called its listener.
class RecordingWarnings : public WarningListener {
 public:
  void OnReadoutWarnings(const ReadoutWarnings& warnings) override { heard.push_back(warnings); }
  std::vector<ReadoutWarnings> heard;
};

// Gives the same readings whichever logger is asked for, so a test that cares must check asked_for
// to see that the right serial number was used.
class FixedClockHistory : public ClockReadingHistory {
 public:
  Result<std::vector<ClockReading>> EarlierClockReadings(std::string_view serial_number,
                                                         std::optional<ReadoutId>) override {
    asked_for = serial_number;
    return readings;
  }
  std::vector<ClockReading> readings;
  std::string asked_for;
};

// The defaults describe a read-out with nothing to warn of: 10 of 500 records, a clock that is
// right, a serial number answered and a complete end. A test changes just the field it is about.
struct ReadoutPlan {
  int records = 10;
  std::string memory_size = "500";
  std::int64_t clock_offset_seconds = 0;
  ReadoutEnd how = ReadoutEnd::Complete;
  bool serial_answered = true;
  std::vector<RecordRead> record_list;  // instead of `records` generated ones
};

// Plays a read-out to a monitor as events and collects what it reports. The monitor holds a
// pointer to history and a lambda that captures this, so a bench must stay where it was built and
// not be copied or moved.
struct MonitorBench {
  MonitorBench() { monitor.Add(listener); }

  // Sends the events in a fixed order: start, serial number, clock, records, end, then version and
  // sets. The monitor gathers facts along the way, and the tests look at the listener after the
  // last event.
  void ReadOut(const ReadoutPlan& plan) {
    ReadoutStart start;
    start.at = {kComputerTime, kComputerUtcMs};
    start.device_path = "/dev/ttyUSB0";
    monitor.OnEvent(ReadoutStarted{start});
    // A logger that never answered gives neither serial number nor clock, which is how the monitor
    // can tell silence from an interruption.
    if (plan.serial_answered) {
      monitor.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
      LoggerClockReading clock;
      clock.computer = start.at;
      // A positive offset puts the logger ahead of the computer, a negative one behind it.
      clock.logger_time =
          FromSecondsSinceEpoch(SecondsSinceEpoch(kComputerTime) + plan.clock_offset_seconds);
      monitor.OnEvent(LoggerClockRead{.clock = clock, .of_readout = true});
    }
    // Records are generated only for a logger that answered. A silent one with no list of its own
    // sends none, and its end event then reports 0 records.
    const std::vector<RecordRead> records =
        plan.record_list.empty() && plan.serial_answered
            ? testing::GeneratedRecords(plan.records, {2026, 5, 1, 8, 0, 0})
            : plan.record_list;
    for (const RecordRead& record : records) monitor.OnEvent(RecordFinal{record});
    monitor.OnEvent(
        ReadoutEnded{.how = plan.how, .records_read = static_cast<std::int32_t>(records.size())});
    // The memory size comes after the end, and only for a complete read-out, so one cut short has
    // to be judged without it.
    if (plan.how != ReadoutEnd::Complete) return;
    monitor.OnEvent(
        VersionRead{.version = "E12:05", .memory_size = plan.memory_size, .of_readout = true});
    monitor.OnEvent(SetsAndStationsRead{.shown = "a2:16", .of_readout = true});
  }

  // Joins the warnings of all reports in the order heard. It does not show how many reports there
  // were, so tests that care also check the size of heard.
  std::vector<WarningKind> Kinds() const {
    std::vector<WarningKind> kinds;
    for (const ReadoutWarnings& heard : listener.heard) {
      for (const ReadoutWarning& warning : heard.warnings) kinds.push_back(warning.kind);
    }
    return kinds;
  }

  FixedClockHistory history;
  std::optional<LimitProfile> profile;
  RecordingWarnings listener;
  // Declared last because members are built in order of declaration: history, profile and listener
  // exist before the monitor and outlive it. The profile is looked up when the monitor asks, so a
  // test may set it after the bench is built.
  ReadoutWarningMonitor monitor{
      WarningThresholds{},
      WarningMonitorParts{.clock_history = &history,
                          .profile_of = [this](std::string_view) { return profile; },
                          .archived_readout = [] { return std::optional<ReadoutId>(42); },
                          .logger_name_of =
                              [](std::string_view serial_number) {
                                return serial_number == "417" ? std::string("Fridge 2")
                                                              : std::string();
                              }}};
};

TEST(ReadoutWarningMonitorTest, AQuietReadoutWarnsNobody) {
  MonitorBench bench;
  bench.ReadOut({});
  EXPECT_TRUE(bench.listener.heard.empty());
}

// Tries both sides of the default limits of 80 % and 95 %. Of 500 records, 399 are 79.8 % and stay
// quiet, 400 are exactly 80 % and warn; 474 are 94.8 %, 475 are exactly 95 % and get the stronger
// kind in place of the first. A memory size that is no number gives no share to judge, so no
// warning.
TEST(ReadoutWarningMonitorTest, MemoryWarnsFromEachThresholdOnce) {
  struct Case {
    std::int64_t held;
    std::string memory_size;
    std::optional<WarningKind> expected;
  };
  const WarningThresholds thresholds;
  for (const Case& c : std::vector<Case>{
           {399, "500", std::nullopt},
           {400, "500", WarningKind::MemoryFilling},
           {410, "500", WarningKind::MemoryFilling},
           {474, "500", WarningKind::MemoryFilling},
           {475, "500", WarningKind::MemoryNearlyFull},
           {500, "500", WarningKind::MemoryNearlyFull},
           {410, "", std::nullopt},
           {410, "E", std::nullopt},
       }) {
    const auto warning = MemoryWarning(c.held, c.memory_size, thresholds);
    // An assertion rather than an expectation, because the next step reads both optionals and must
    // not run when just one of them is set.
    ASSERT_EQ(warning.has_value(), c.expected.has_value()) << c.held << " of " << c.memory_size;
    if (warning) {
      EXPECT_EQ(warning->kind, *c.expected) << c.held;
    }
  }
  EXPECT_EQ(MemoryWarning(410, "500", thresholds)->message,
            "Memory 82 % full (410 of 500 records): clear it soon.");
}

// The number 42 comes from the bench's archived_readout and the name from its logger_name_of, so
// this follows both from the monitor's parts into the report and on into the printed line.
TEST(ReadoutWarningMonitorTest, AComplete410Of500ReadoutWarnsOfMemoryWithItsArchivedNumber) {
  MonitorBench bench;
  ReadoutPlan plan;
  plan.records = 410;
  bench.ReadOut(plan);
  ASSERT_EQ(bench.listener.heard.size(), 1U);
  const ReadoutWarnings& heard = bench.listener.heard.front();
  EXPECT_EQ(heard.serial_number, "417");
  EXPECT_EQ(heard.readout_id, 42);
  EXPECT_EQ(bench.Kinds(), std::vector{WarningKind::MemoryFilling});
  EXPECT_EQ(heard.logger_name, "Fridge 2");
  EXPECT_EQ(WarningLine(heard, heard.warnings.front()),
            "Logger 417 (Fridge 2): Memory 82 % full (410 of 500 records): clear it soon. "
            "(read-out 42)");
}

// The journal's line names a logger however it is known; what the logger or the lab wrote
// never breaks the line or reaches the terminal as a control.
TEST(ReadoutWarningMonitorTest, TheLoggerIsCalledByItsSerialNumberAndNameAsPlainText) {
  // Without a serial number the device path stands in and the name is dropped. Each control
  // character becomes one question mark: ESC, CR and LF, and also U+009B, which takes two bytes in
  // UTF-8 but gives a single mark. The two bytes of the u with diaeresis pass unchanged. The
  // serial number's literal is split because the 7 would otherwise be read as part of the hex
  // escape.
  const struct {
    std::string serial_number;
    std::string name;
    std::string expected;
  } cases[] = {
      {"", "Fridge 2", "Logger on /dev/ttyUSB0"},
      {"417", "", "Logger 417"},
      {"417", "K\xc3\xbchlraum 2", "Logger 417 (K\xc3\xbchlraum 2)"},
      {"41\x1b"
       "7",
       "Fridge\r\n2\xc2\x9b", "Logger 41?7 (Fridge??2?)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoggerCalled(c.serial_number, c.name, "/dev/ttyUSB0"), c.expected) << c.expected;
  }
}

// The limit of 120 s is inclusive and applies to the size of the offset, whichever its sign. The
// history is empty here, so no drift warning can join in.
TEST(ReadoutWarningMonitorTest, ClockOffsetWarnsFromTheSettingOnEitherSide) {
  for (const auto& [offset, warns] : std::vector<std::pair<std::int64_t, bool>>{
           {119, false}, {120, true}, {-119, false}, {-425, true}}) {
    MonitorBench bench;
    ReadoutPlan plan;
    plan.clock_offset_seconds = offset;
    bench.ReadOut(plan);
    EXPECT_EQ(bench.Kinds(),
              warns ? std::vector{WarningKind::ClockOffset} : std::vector<WarningKind>{})
        << offset;
  }
  // 425 s are 7 min 5 s. The sign is spoken as "behind" and not printed.
  EXPECT_EQ(ClockOffsetWarning(-425, {})->message,
            "Clock 7 min 5 s behind this computer (warning from 2 min): set the logger's clock.");
}

TEST(ReadoutWarningMonitorTest, DriftComesFromTheEarlierReadingOfThisLogger) {
  MonitorBench bench;
  // A day ago the clock was right; now it is 60 s ahead: about 694 ppm, well beyond 50.
  bench.history.readings = {{.computer_utc_ms = kComputerUtcMs - 86'400'000, .offset_seconds = 0}};
  ReadoutPlan plan;
  // 60 s is below the 120 s limit for an offset, so the drift is the only warning expected. It is
  // 60 s in 86,400 s, or 694 ppm, and the margin of 12 ppm is one second in the same day.
  plan.clock_offset_seconds = 60;
  bench.ReadOut(plan);
  EXPECT_EQ(bench.history.asked_for, "417");
  EXPECT_EQ(bench.Kinds(), std::vector{WarningKind::ClockDrift});
  EXPECT_EQ(bench.listener.heard.front().warnings.front().message,
            "Clock drifts 694 ppm (± 12) since the read-out before (warning from 50 ppm): its "
            "clock may need a service.");
}

TEST(ReadoutWarningMonitorTest, DriftWithinItsRoundingNeverWarns) {
  // One second in ten minutes is 1667 ppm, but whole-second offsets cannot tell it from 0.
  const std::vector<ClockReading> readings = {{.computer_utc_ms = 0, .offset_seconds = 0},
                                              {.computer_utc_ms = 600'000, .offset_seconds = 1}};
  // One second of rounding over 600 s is 1667 ppm, as large as the drift itself, so nothing is
  // proved even though the figure is far above the limit of 50 ppm.
  EXPECT_FALSE(ClockDriftWarning(readings, {}));
}

// The same lost connection gives two different kinds, depending on whether a serial number came
// first. The warning is heard at the end event, without a call to Finish.
TEST(ReadoutWarningMonitorTest, AReadoutCutShortSaysWhetherTheLoggerEverAnswered) {
  struct Case {
    ReadoutEnd how;
    bool serial_answered;
    WarningKind expected;
    std::string message;
  };
  // The third case sends no records, and its message names the device path because there is no
  // serial number to name.
  for (const Case& c : std::vector<Case>{
           {ReadoutEnd::ConnectionLost, true, WarningKind::ReadoutInterrupted,
            "Read-out interrupted (the connection was lost) after 10 records; those read are "
            "kept. Read it out again."},
           {ReadoutEnd::Stopped, true, WarningKind::ReadoutInterrupted,
            "Read-out interrupted (stopped) after 10 records; those read are kept. Read it out "
            "again."},
           {ReadoutEnd::ConnectionLost, false, WarningKind::LoggerSilent,
            "No answer from the logger on /dev/ttyUSB0: is it on and connected?"},
       }) {
    MonitorBench bench;
    ReadoutPlan plan;
    plan.how = c.how;
    plan.serial_answered = c.serial_answered;
    bench.ReadOut(plan);
    ASSERT_EQ(bench.Kinds(), std::vector{c.expected}) << c.message;
    EXPECT_EQ(bench.listener.heard.front().warnings.front().message, c.message);
  }
}

// Sends the events by hand because ReadOut would add the version and sets after a complete end.
// Without them the monitor holds its judgement back until Finish is called.
TEST(ReadoutWarningMonitorTest, ACompleteReadoutWhoseHeaderNeverCameIsJudgedAtTheEnd) {
  MonitorBench bench;
  bench.monitor.OnEvent(ReadoutStarted{});
  bench.monitor.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
  LoggerClockReading clock;
  clock.computer = {kComputerTime, kComputerUtcMs};
  clock.logger_time = FromSecondsSinceEpoch(SecondsSinceEpoch(kComputerTime) + 3600);
  bench.monitor.OnEvent(LoggerClockRead{.clock = clock, .of_readout = true});
  bench.monitor.OnEvent(ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 0});
  // The clock is an hour off and already known, yet nothing is said while the header may still
  // come.
  EXPECT_TRUE(bench.listener.heard.empty());
  bench.monitor.Finish();
  EXPECT_EQ(bench.Kinds(), std::vector{WarningKind::ClockOffset});
  // A second Finish has no read-out left to judge, so the same warnings are not given twice.
  bench.monitor.Finish();
  EXPECT_EQ(bench.listener.heard.size(), 1U);
}

// The profile lists the warning rule first, yet the alarm must lead the report: the order follows
// severity, not the profile.
TEST(ReadoutWarningMonitorTest, RecordsBeyondTheLoggersProfileGiveTheAlarmBeforeTheWarning) {
  MonitorBench bench;
  bench.profile = LimitProfile{.name = "Fridge A",
                               .rules = {ParseRule("warning above 7 C instant").value(),
                                         ParseRule("alarm above 8 C consecutive 30min").value()}};
  using testing::MakeRecord;
  ReadoutPlan plan;
  // The records stand 15 minutes apart. Those of 08:15 and 08:30 are above 8 C, so the 30 minutes
  // are full at 08:45, and the alarm carries that time although the record of 08:45 itself reads
  // 5.0.
  plan.record_list = {
      MakeRecord({2026, 5, 1, 8, 0, 0}, "05.0"), MakeRecord({2026, 5, 1, 8, 15, 0}, "09.0"),
      MakeRecord({2026, 5, 1, 8, 30, 0}, "09.5"), MakeRecord({2026, 5, 1, 8, 45, 0}, "05.0")};
  bench.ReadOut(plan);
  ASSERT_EQ(bench.Kinds(), (std::vector{WarningKind::LimitAlarm, WarningKind::LimitWarning}));
  EXPECT_EQ(bench.listener.heard.front().warnings.front().message,
            "Alarm of limit profile Fridge A: alarm above 8 C consecutive 30min, first broken at "
            "2026-05-01 08:45.");
}

TEST(ReadoutWarningMonitorTest, WarningSettingsReadTheirDefaultsAndRefuseNonsense) {
  testing::MemorySettingsFile file;
  // Nothing has been written yet, so every setting has to come from its default.
  EXPECT_EQ(ReadWarningSettings(file), WarningSettings{});
  WarningSettings chosen;
  chosen.thresholds = {.memory_filling_percent = 70,
                       .memory_nearly_full_percent = 90,
                       .clock_offset_seconds = 60,
                       .clock_drift_ppm = 20.5};
  chosen.hook = {.program = "/usr/bin/logger", .arguments = {"-t", "tempovik"}};
  WriteWarningSettings(file, chosen);
  // Commit gives an error or nothing, so false means that the settings were kept.
  ASSERT_FALSE(file.Commit());
  EXPECT_EQ(ReadWarningSettings(file), chosen);

  // Two arguments were stored before. Writing a shorter list must also remove the second, or
  // "tempovik" would come back after "one".
  chosen.hook.arguments = {"one"};
  WriteWarningSettings(file, chosen);
  ASSERT_FALSE(file.Commit());
  EXPECT_EQ(ReadWarningSettings(file).hook.arguments, std::vector<std::string>{"one"});

  // The file held 70 before this loop, so reading 80 shows that a refused value falls back to the
  // default and not to the last good one. The values 0 and 101 lie just outside the range of a
  // usable percentage.
  for (const char* nonsense : {"", "abc", "0", "-5", "101", "80%"}) {
    file.WriteString(kWarningsSection, "MemoryFilling", nonsense);
    ASSERT_FALSE(file.Commit());
    EXPECT_EQ(ReadWarningSettings(file).thresholds.memory_filling_percent, 80.0) << nonsense;
  }
}

// The kinds are listed by hand, so a new one is not checked until it is added here. A text that is
// not a whole kind name, such as "memory", gives nothing.
TEST(ReadoutWarningMonitorTest, KindNamesGoBothWays) {
  for (const WarningKind kind :
       {WarningKind::MemoryFilling, WarningKind::MemoryNearlyFull, WarningKind::ClockOffset,
        WarningKind::ClockDrift, WarningKind::ReadoutInterrupted, WarningKind::LoggerSilent,
        WarningKind::LimitWarning, WarningKind::LimitAlarm,
        WarningKind::CalibrationDueWithinThreeMonths, WarningKind::CalibrationDueWithinOneMonth,
        WarningKind::CalibrationOverdue}) {
    EXPECT_EQ(WarningKindNamed(WarningKindName(kind)), kind);
  }
  EXPECT_FALSE(WarningKindNamed("memory"));
}

}  // namespace
}  // namespace tempovik
