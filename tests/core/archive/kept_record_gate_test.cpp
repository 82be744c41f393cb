// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/kept_record_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/readout_archiver.h"
#include "tests/support/archive_fakes.h"
#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using testing::Describe;
using testing::Log;

// The archiver on a recording store ahead of a recording face, both writing to one log: the
// store's lines say what was written (`record "..." at 1000000`), the face's what was
// handed on (Describe's lines).
struct GateBench {
  // Without a store the archiver starts with a null pointer, and a test can still hand it `store`
  // later through UseStore. The fixed clock is the source of "at 1000000" in the expected record
  // and end lines.
  explicit GateBench(bool with_store)
      : archiver(with_store ? &store : nullptr, notices, [] { return std::int64_t{1'000'000}; }) {
    gate.HoldRecordsWhile(archiver);
  }

  // Events go to the gate alone, so any store line in the log shows that the gate passed them on
  // to the archiver.
  void Tell(const std::vector<DialogueEvent>& events) {
    for (const DialogueEvent& event : events) gate.OnEvent(event);
  }

  // The order of these members matters: the log comes before the fakes that write to it, store and
  // notices before the archiver, and the archiver and face before the gate that is built from
  // them.
  Log log;
  testing::RecordingArchive store{log};
  testing::RecordingNotices notices{log};
  ReadoutArchiver archiver;
  testing::RecordingListener face{log};
  KeptRecordGate gate{archiver, face};
};

const std::vector<RecordRead> kRecords = testing::GeneratedRecords(2, {2026, 5, 1, 8, 0, 0});
const DialogueEvent kStarted = ReadoutStarted{ReadoutStart{.trigger = ReadoutTrigger::ReadStart,
                                                           .at = {{2026, 5, 4, 10, 0, 0}, 0},
                                                           .device_path = "/dev/ttyUSB0"}};
// The first record appears with a short line and no unit and is then corrected to its full line;
// the second is shown in full at once and needs no correction.
const DialogueEvent kFirstShown =
    RecordShown{.line = "08:00\t01/05", .unit = "", .records_found = 1};
const DialogueEvent kFirstCorrected = RecordCorrected{.shown_line = "08:00\t01/05",
                                                      .line = kRecords[0].notepad_line,
                                                      .unit = "C",
                                                      .records_found = 1};
const DialogueEvent kNextAsked = AwaitingReply{Command::O};
const DialogueEvent kFirstFinal = RecordFinal{kRecords[0]};
const DialogueEvent kSecondShown =
    RecordShown{.line = kRecords[1].notepad_line, .unit = "C", .records_found = 2};
const DialogueEvent kSecondFinal = RecordFinal{kRecords[1]};
const DialogueEvent kStopped = ReadoutEnded{.how = ReadoutEnd::Stopped, .records_read = 2};

// These lines are written out, not derived from kRecords, so they must change along with the
// generated records or the bench's clock.
const std::string kBegun = R"(begin read-start "/dev/ttyUSB0" at 0)";
const std::string kFirstKept = R"(record "08:00\t01/05/2026\t-10.0" at 1000000)";
const std::string kSecondKept = R"(record "08:15\t01/05/2026\t-06.3" at 1000000)";
const std::string kEndKept = "end stopped at 1000000";

TEST(KeptRecordGateTest, ARecordIsHandedOnOnlyAfterTheArchiveHasKeptIt) {
  GateBench bench(true);
  // The three events after kStarted wait until kFirstFinal lets the archiver write the record;
  // then they go on in their old order, followed by kFirstFinal itself. The second record repeats
  // this with its own events.
  bench.Tell({kStarted, kFirstShown, kFirstCorrected, kNextAsked, kFirstFinal, kSecondShown,
              kNextAsked, kSecondFinal, kStopped});
  EXPECT_EQ(bench.log, (Log{kBegun, Describe(kStarted), kFirstKept, Describe(kFirstShown),
                            Describe(kFirstCorrected), Describe(kNextAsked), Describe(kFirstFinal),
                            kSecondKept, Describe(kSecondShown), Describe(kNextAsked),
                            Describe(kSecondFinal), kEndKept, Describe(kStopped)}));
}

TEST(KeptRecordGateTest, ARecordNeverFinalWaitsForTheEndOfTheReadout) {
  GateBench bench(true);
  // With no RecordFinal there is no record line in the log. The end is written first, and only
  // then are the held events and kStopped handed on.
  bench.Tell({kStarted, kFirstShown, kNextAsked, kStopped});
  EXPECT_EQ(bench.log, (Log{kBegun, Describe(kStarted), kEndKept, Describe(kFirstShown),
                            Describe(kNextAsked), Describe(kStopped)}));
}

TEST(KeptRecordGateTest, WithoutAnArchiveNothingWaits) {
  GateBench bench(false);
  bench.Tell({kStarted, kFirstShown, kNextAsked, kFirstFinal, kSecondShown, kStopped});
  EXPECT_EQ(bench.log, (Log{Describe(kStarted), Describe(kFirstShown), Describe(kNextAsked),
                            Describe(kFirstFinal), Describe(kSecondShown), Describe(kStopped)}));
}

TEST(KeptRecordGateTest, OnceTheArchiveGivesUpWhatWaitedGoesOnAndNothingWaitsAnyMore) {
  GateBench bench(true);
  // The very first record write fails, so the shown record is already waiting when the archive
  // gives up.
  bench.store.FailFrom("record", 1, "disk full");
  bench.Tell({kStarted, kFirstShown, kNextAsked, kFirstFinal, kSecondShown, kNextAsked});
  // The failure notice comes before the events that waited. The second record then passes without
  // any further attempt to write.
  EXPECT_EQ(bench.log, (Log{kBegun, Describe(kStarted), kFirstKept + " FAILED",
                            R"(archive failed "Records are not being archived: disk full")",
                            Describe(kFirstShown), Describe(kNextAsked), Describe(kFirstFinal),
                            Describe(kSecondShown), Describe(kNextAsked)}));
}

TEST(KeptRecordGateTest, WhileTheArchiveIsOpenedEverythingWaitsThenGoesThroughItInOrder) {
  for (const bool opened : {true, false}) {
    SCOPED_TRACE(opened ? "opened" : "given up");
    GateBench bench(false);
    // Must come before the first event: from here on even kStarted is held, which is why the log
    // is still empty after five events.
    bench.gate.AwaitArchive();
    bench.Tell({kStarted, kFirstShown, kNextAsked, kFirstFinal, kSecondShown});
    EXPECT_EQ(bench.log, Log{});
    // The store has to be in place before ArchiveSettled, because the held events run through the
    // archiver at that point and the begin line is expected first.
    if (opened) bench.archiver.UseStore(&bench.store);
    bench.gate.ArchiveSettled();
    bench.Tell({kStopped});
    // kSecondShown is left out because its place differs: it has no RecordFinal, so with a store
    // it waits again until the end is kept.
    const Log handed_on = {Describe(kStarted), Describe(kFirstShown), Describe(kNextAsked),
                           Describe(kFirstFinal)};
    if (opened) {
      // Events that waited for the opening still obey the usual rule: kFirstKept precedes
      // handed_on[1], the first record shown.
      EXPECT_EQ(bench.log,
                (Log{kBegun, Describe(kStarted), kFirstKept, handed_on[1], handed_on[2],
                     handed_on[3], kEndKept, Describe(kSecondShown), Describe(kStopped)}));
    } else {
      EXPECT_EQ(bench.log, (Log{handed_on[0], handed_on[1], handed_on[2], handed_on[3],
                                Describe(kSecondShown), Describe(kStopped)}));
    }
  }
}

}  // namespace
}  // namespace tempovik
