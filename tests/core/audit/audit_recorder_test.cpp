// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audit/audit_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/audit/audit_chain.h"

namespace tempovik {
namespace {

// A trail that keeps one line per entry: "<action> <serial>: <details>".
class RecordingTrail : public AuditTrail {
 public:
  // A refused note leaves no line behind, so lines holds just what was accepted.
  Result<Done> Append(const AuditNote& note) override {
    if (refuse) return Result<Done>::Failed("the archive is locked");
    // Without a serial number the key is followed by a space and the colon, as in "readout-started
    // : ...".
    lines.push_back(std::string(AuditActionKey(note.action)) + " " + note.serial_number + ": " +
                    note.details);
    return Done{};
  }
  // The two reading methods are there because the interface asks for them; the tests look at lines
  // instead.
  Result<std::vector<AuditEntry>> List(const AuditFilter&) override {
    return std::vector<AuditEntry>{};
  }
  Result<std::vector<AuditChainBreak>> VerifyChain() override {
    return std::vector<AuditChainBreak>{};
  }

  std::vector<std::string> lines;
  // Can be switched while a recorder is using the trail, which lets a test make it fail and then
  // work again.
  bool refuse = false;
};

class RecordingNotices : public ArchiveNotices {
 public:
  // Makes a string of its own from the view, as the text behind the view need not outlast the
  // call.
  void ArchivingFailed(std::string_view message) override { said.emplace_back(message); }
  void LoggerClockOff(std::string_view) override {}
  std::vector<std::string> said;
};

// The trigger is the part that varies; the fixed time and device reappear word for word in the
// expected "readout-started" entries.
ReadoutStart Start(ReadoutTrigger trigger) {
  ReadoutStart start;
  start.trigger = trigger;
  start.at = {{2026, 5, 4, 10, 0, 0}, 1'777'888'000'000};
  start.device_path = "/dev/ttyUSB0";
  return start;
}

LoggerClockReading Clock(std::string shown) {
  LoggerClockReading clock;
  clock.shown = std::move(shown);
  // Five seconds later than the time in Start, so an entry that cites when the clock was read
  // (10:00:05) cannot be confused with the start of the read-out (10:00:00).
  clock.computer = {{2026, 5, 4, 10, 0, 5}, 1'777'888'005'000};
  return clock;
}

// One row of the table: the events in the order they are sent and the full list of entries they
// must leave. The name becomes part of a test name, so it may hold only letters, digits and
// underscores.
struct Scenario {
  const char* name;
  std::vector<DialogueEvent> events;
  std::vector<std::string> entries;
};

class AuditRecorderTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(AuditRecorderTest, WritesOneEntryPerActionWithTheLoggerItConcerns) {
  RecordingTrail trail;
  RecordingNotices notices;
  // The null second argument leaves the recorder without an archive, which is why the
  // cleared-memory entry says there is none to tell what was kept.
  AuditRecorder recorder(&trail, nullptr, notices);
  for (const DialogueEvent& event : GetParam().events) recorder.OnEvent(event);
  // Compares the whole list, so an extra entry or a changed order fails as well.
  EXPECT_EQ(trail.lines, GetParam().entries);
  EXPECT_TRUE(notices.said.empty());
}

// The start entry waits for the serial number, which arrives after ReadoutStarted; if the read-out
// ends first, it is written with the serial empty. After a clear or a recovery, that action's
// entry comes before the start entry. A clock entry gathers the answers until ClockStored and
// drops their carriage returns: "10\r" becomes "hours 10". A stations entry waits for the
// configuration read back after StationsStored, as only that gives the "after" value: a2:16, then
// a2:8.
const Scenario kScenarios[] = {
    {"CompleteReadout",
     {ReadoutStarted{Start(ReadoutTrigger::ReadStart)},
      SerialNumberRead{.serial_number = "417", .of_readout = true},
      LoggerClockRead{.clock = Clock("09:53 04/05/26"), .of_readout = true},
      RecordsEnded{.records_found = 3},
      ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 3}},
     {"readout-started 417: read-start on /dev/ttyUSB0 at 2026-05-04T10:00:00 local time",
      "readout-completed 417: 3 records"}},
    {"InterruptedBeforeTheSerialNumber",
     {ReadoutStarted{Start(ReadoutTrigger::ReadStart)},
      ReadoutEnded{.how = ReadoutEnd::ConnectionLost, .records_read = 0}},
     {"readout-started : read-start on /dev/ttyUSB0 at 2026-05-04T10:00:00 local time",
      "readout-interrupted : 0 records, ended connection-lost"}},
    {"ClearedThenReadBack",
     {ReadoutStarted{Start(ReadoutTrigger::ClearMemory)},
      SerialNumberRead{.serial_number = "417", .of_readout = true},
      ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 0}},
     {"memory-cleared 417: no archive to say what was kept",
      "readout-started 417: clear-memory on /dev/ttyUSB0 at 2026-05-04T10:00:00 local time",
      "readout-completed 417: 0 records"}},
    {"Recovered",
     {ReadoutStarted{Start(ReadoutTrigger::RecoverMemory)},
      SerialNumberRead{.serial_number = "417", .of_readout = true}},
     {"memory-recovered 417: the logger gives out its records again",
      "readout-started 417: recover-memory on /dev/ttyUSB0 at 2026-05-04T10:00:00 local time"}},
    {"ClockSetAfterAReadout",
     {SerialNumberRead{.serial_number = "417", .of_readout = true},
      LoggerClockRead{.clock = Clock("09:53 04/05/26"), .of_readout = true},
      AwaitingReply{Command::S}, ClockFieldAnswered{.field = "hours", .answer = "10\r"},
      ClockFieldAnswered{.field = "minutes", .answer = "00\r"}, ClockStored{}},
     {"clock-set 417: logger clock before: 09:53 04/05/26 (read at 2026-05-04T10:00:05 local "
      "time); sent: hours 10, minutes 00"}},
    {"ClockSetOfALoggerNotReadYet",
     {AwaitingReply{Command::S}, ClockFieldAnswered{.field = "hours", .answer = "10\r"},
      ClockStored{}},
     {"clock-set : logger clock before: unknown; sent: hours 10"}},
    {"StationsChanged",
     {SerialNumberRead{.serial_number = "417", .of_readout = true},
      SetsAndStationsRead{.shown = "a2:16", .sets = 2, .stations = 16, .of_readout = true},
      StationCountChosen{.entry = StationEntry::Digits, .station_count = 8}, StationsStored{},
      SetsAndStationsRead{.shown = "a2:8", .sets = 2, .stations = 8}},
     {"stations-changed 417: before a2:16, after a2:8 (asked: stations 8)"}},
};

// Names each test after its scenario instead of its index, so a failure shows which row it was.
INSTANTIATE_TEST_SUITE_P(Scenarios, AuditRecorderTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& scenario) { return std::string(scenario.param.name); });

TEST(AuditRecorderFailureTest, AFailingTrailIsSaidOnceUntilItWorksAgain) {
  RecordingTrail trail;
  RecordingNotices notices;
  AuditRecorder recorder(&trail, nullptr, notices);
  trail.refuse = true;
  recorder.OnEvent(ReadoutStarted{Start(ReadoutTrigger::ReadStart)});
  recorder.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
  // By now two entries have been refused, the start at the serial number and the completion here,
  // yet only one notice is expected.
  recorder.OnEvent(ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 0});
  // Stops the test when the count is wrong, since the next line reads the first element.
  ASSERT_EQ(notices.said.size(), 1u);
  EXPECT_EQ(notices.said[0], "The audit trail is not being written: the archive is locked");
  trail.refuse = false;
  recorder.OnEvent(ReadoutStarted{Start(ReadoutTrigger::ReadStart)});
  recorder.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
  // The one line is the start entry of the second read-out: entries refused earlier are not
  // written afterwards.
  EXPECT_EQ(trail.lines.size(), 1u);
}

// A chain of four entries under a stand-in for SHA-256: the rules of the chain do not depend
// on which hash it is.
std::vector<AuditEntry> Chain(const Sha256Hex& hash) {
  std::vector<AuditEntry> entries;
  for (int n = 1; n <= 4; ++n) {
    AuditEntry entry;
    entry.sequence = n;
    entry.at_utc_ms = 1000 * n;
    entry.details = "entry " + std::to_string(n);
    // Links the entry to the one before it; the first has none, so its link stays empty.
    entry.previous_hash = entries.empty() ? "" : entries.back().hash;
    // Comes after the fields above, because the hash is taken over the entry as filled in so far.
    entry.hash = hash(AuditCanonicalForm(entry));
    entries.push_back(entry);
  }
  return entries;
}

TEST(AuditChainTest, NamesEachEntryWhereTheChainDoesNotHold) {
  // std::hash need only give equal results within one run of the program, which is enough here:
  // the chain is built and checked with the same function.
  const Sha256Hex hash = [](std::string_view bytes) {
    return std::to_string(std::hash<std::string_view>{}(bytes));
  };
  struct Case {
    const char* name;
    void (*tamper)(std::vector<AuditEntry>&);
    std::vector<std::string> breaks;
  };
  // A gap in the sequence is reported at the entry after it, as one break: with 2 and 3 gone,
  // entry 4 names both. Changed details with the old hash left in place break only that entry,
  // since the next one still links to the hash it knew.
  const Case cases[] = {
      {"whole", [](std::vector<AuditEntry>&) {}, {}},
      {"first deleted", [](auto& e) { e.erase(e.begin()); }, {"2 entry 1 before it is missing"}},
      {"two deleted",
       [](auto& e) { e.erase(e.begin() + 1, e.begin() + 3); },
       {"4 entries 2 to 3 before it are missing"}},
      {"changed",
       [](auto& e) { e[2].details = "entry 9"; },
       {"3 was changed after it was written"}},
      {"replaced whole, renumbered, rehashed",
       [](auto& e) {
         // Both the details and the hash change, which gives two breaks: the new hash does not fit
         // entry 2, and entry 3 still holds the old one as its previous hash.
         e[1].details = "other";
         e[1].hash = "forged";
       },
       {"2 was changed after it was written",
        "3 does not follow entry 2: an entry was replaced "
        "or put in between"}},
  };
  for (const Case& c : cases) {
    std::vector<AuditEntry> entries = Chain(hash);
    c.tamper(entries);
    std::vector<std::string> found;
    for (const AuditChainBreak& at : FindAuditChainBreaks(entries, hash)) {
      found.push_back(std::to_string(at.sequence) + " " + at.what);
    }
    EXPECT_EQ(found, c.breaks) << c.name;
  }
}

TEST(AuditChainTest, ATextCannotPassForTheNextField) {
  AuditEntry one;
  // The user text contains a line break and something shaped like a host field, 4 being the length
  // of "lab1". If the form did not mark where a text ends, both entries could give the same form
  // and therefore the same hash.
  one.user = "tech\nhost=4:lab1";
  AuditEntry other;
  other.user = "tech";
  other.host = "lab1";
  EXPECT_NE(AuditCanonicalForm(one), AuditCanonicalForm(other));
}

}  // namespace
}  // namespace tempovik
