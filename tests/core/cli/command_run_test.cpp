// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/command_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/dialogue/dialogue.h"
#include "core/startup/port_choice.h"
#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::Log;
using ::testing::Not;

// The replies of a logger with records in memory, as the serial link delivers them.
constexpr const char* kSerialNumber = "417\r\n";
// The logger sends years with two digits; the verbose output shows this clock as 15/06/2004.
constexpr const char* kClock = "09:41 15/06/04\r\n";
// In the output this becomes "14:05\t21/03/2004\t21.5": tabs between the fields, a four-digit year
// and no unit letter.
constexpr const char* kFirstRecord = "14:05 21/03/04 21.5C\r\n";
constexpr const char* kSecondRecord = "14:35 21/03/04 22.0C\r\n";
// Answers a request for a record once there are none left, and moves the dialogue on from "O" to
// "V".
constexpr const char* kNoMore = "No records\r\n";
constexpr const char* kVersion = "E12:05 500\r\n";
constexpr const char* kSetsAndStations = "3:25\r\n";

// The device path, the port's shown name and the output name differ on purpose, so that an
// expected message shows which of the three it was built from.
CliRequest RequestFor(Subcommand subcommand) {
  CliRequest request;
  request.subcommand = subcommand;
  request.device_path = "/dev/ttyS1";
  request.port_name = "COM2 (/dev/ttyS1)";
  request.output = "records.txt";
  return request;
}

// A run on the recording fakes: the dialogue's events pass the recording listener on their
// way to the run, the run answers the dialogue's questions and hears the port choice, and
// the clock moves only when a test advances it.
class CommandRunTest : public ::testing::Test {
 protected:
  // Builds a fresh run, dialogue and port choice for each call, so a table test can call it once
  // per case. The fakes, the log and now_ms are not reset here; a case that needs them empty
  // clears them itself. The run comes first because the other two are given a reference to it.
  void Begin(const CliRequest& request) {
    // The clock and the archive answer are passed as lambdas that read the fixture's fields when
    // called, so a change to now_ms after Begin still reaches the run.
    run.emplace(request, CommandRunParts{.driver = driver,
                                         .console = console,
                                         .records = sink,
                                         .clock = [this] { return now_ms; },
                                         .history = &history,
                                         .terminal_columns = 80,
                                         .archived_whole = [this] { return archived_whole; }});
    // A fixed computer time, 14 December 2026 at 06:30, from which the set-clock tests get their
    // answers 06, 30, 14, 12 and 26.
    dialogue.emplace(line, *run, [] {
      return ComputerTime{.local = {2026, 12, 14, 6, 30, 0}, .utc_ms = 0};
    });
    listener.also = &*run;
    dialogue->Listen(listener);
    port_choice.emplace(*run, driver);
    run->Attach(*dialogue, *port_choice);
    // Start comes last because it can already end the run: with a port that does not open,
    // Finished() is true as soon as Begin returns.
    run->Start();
  }

  // Hands the run one chunk as a single poll would. A chunk need not be a whole line, which lets a
  // test cut a record in two.
  void Receive(std::string_view chunk) {
    run->Comm1Rx(chunk.data(), static_cast<std::int32_t>(chunk.size()));
  }
  // Each string is a delivery of its own, not one joined text, so three replies count as three
  // polls with data.
  void Receive(std::initializer_list<const char*> chunks) {
    for (const char* chunk : chunks) Receive(chunk);
  }

  // Moves the clock and then ticks once, however long the step. Assigning now_ms directly lets
  // time pass without a tick, so the run sees the new time only with the next chunk.
  void Advance(std::int64_t ms) {
    now_ms += ms;
    run->Tick();
  }

  // Turns the run's result into the number the process would exit with.
  int ExitStatus() const { return ExitCode(run->Result()); }

  Log log;
  testing::RecordingLine line{log};
  testing::FakePortDriver driver{log};
  testing::RecordingConsole console{log};
  testing::RecordingSink sink{log};
  testing::RecordingListener listener{log};
  // Holds the number of records of the last read-out by serial number, the basis for the estimate
  // of the time left.
  testing::MemoryReadoutHistory history;
  // Whether the archive holds every record read; clear-memory clears only then.
  bool archived_whole = true;
  std::int64_t now_ms = 0;
  // Optional, because these can only be built once a test has its request. They are declared after
  // the fakes they use and so are destroyed before them.
  std::optional<CommandRun> run;
  std::optional<Dialogue> dialogue;
  std::optional<PortChoice> port_choice;
};

// Follows one read-out from the first chunk to the summary and checks the order of its effects
// through the shared log.
TEST_F(CommandRunTest, ReadOutWritesEachLineOnceWholeAndEndsAfterTheLoggersHeader) {
  Begin(RequestFor(Subcommand::Read));
  Receive({kSerialNumber, kClock});
  // A record cut by a poll: its line shows at once and is corrected by the rest.
  Receive("14:05 21/03/04 21");
  // "21" could pass for a whole temperature, but without its line end the record is not complete
  // and must not reach the output.
  EXPECT_THAT(sink.lines, IsEmpty());
  Receive(".5C\r\n");
  // Whole now: it goes out at once, not only when the next one comes.
  EXPECT_THAT(sink.lines, ElementsAre("14:05\t21/03/2004\t21.5"));
  Receive({kSecondRecord, kNoMore, kVersion});
  // The "E" request is still unanswered here; the run ends only with the sets and stations.
  EXPECT_FALSE(run->Finished());
  // 4,600 ms show as 0:04 in the summary, since part seconds are dropped.
  now_ms = 4'600;
  Receive(kSetsAndStations);

  ASSERT_TRUE(run->Finished());
  EXPECT_EQ(ExitStatus(), 0);
  // "#27N" goes out at the start; the serial number brings "T" and the clock the first "O". Each
  // record brings another "O", so two records make three, then "No records" brings "V" and the
  // version "E".
  EXPECT_EQ(line.SentText(), "#27NTOOOVE");
  EXPECT_THAT(sink.lines, ElementsAre("14:05\t21/03/2004\t21.5", "14:35\t21/03/2004\t22.0"));
  EXPECT_THAT(log, Contains("output \"14:05\\t21/03/2004\\t21.5\""));
  // The cut reading must not have been written even for a moment, which the final list of lines
  // alone would not show.
  EXPECT_THAT(log, Not(Contains("output \"14:05\\t21/03/2004\\t21\"")));
  // The port is closed before the output is put in place, and then the summary shows.
  EXPECT_THAT(
      std::vector<std::string>(log.end() - 3, log.end()),
      ElementsAre("close COM2", "output kept", "stderr \"Logger 417: 2 records read in 0:04\\n\""));
}

// Plays each subcommand from start to end and compares everything sent to the logger. In the
// set-clock case "S" opens the exchange, each of the five prompts gets two digits and a carriage
// return, and the sixth reply ends the run.
TEST_F(CommandRunTest, EachSubcommandSendsWhatTheWindowSends) {
  // A logger without records: the first "O" is answered by "No records", so a single "O" is sent.
  const std::vector<const char*> empty_readout = {kSerialNumber, kClock, kNoMore, kVersion,
                                                  kSetsAndStations};
  struct {
    const char* name;
    Subcommand subcommand;
    std::vector<const char*> replies;
    const char* sent;
    const char* summary;
  } cases[] = {
      {"read", Subcommand::Read, empty_readout, "#27NTOVE", "Logger 417: 0 records read in 0:00"},
      // After "M" the logger waits to give out its records again; the wake-up would undo it.
      {"recover-memory", Subcommand::RecoverMemory, empty_readout, "MNTOVE",
       "Logger 417: 0 records read"},
      {"clear-memory", Subcommand::ClearMemory, empty_readout, "#27NTOVEC#27NTOVE",
       "Logger 417: memory cleared, 0 records read"},
      {"set-clock",
       Subcommand::SetClock,
       {"Enter hours\r\n", "Enter minutes\r\n", "Enter date\r\n", "Enter month\r\n",
        "Enter year\r\n", "time and date stored\r\n"},
       "S06\r30\r14\r12\r26\r",
       "Time and date stored in Tempovik OK"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    line.sent.clear();
    console.written.clear();
    // Cleared only after a whole read-out, which is archived first.
    if (c.subcommand == Subcommand::ClearMemory) {
      // Gives clear-memory ten replies: five for the read-out before "C" and five for the one
      // after it, hence "#27NTOVE", "C" and "#27NTOVE" again.
      c.replies.insert(c.replies.begin(), empty_readout.begin(), empty_readout.end());
    }
    CliRequest request = RequestFor(c.subcommand);
    // With this set, clear-memory sends "C" without putting its question on the terminal.
    request.assume_yes = true;
    Begin(request);
    for (const char* reply : c.replies) {
      // Checked before every reply, so a run that ends early fails here, such as a clear-memory
      // that stops after its first read-out.
      EXPECT_FALSE(run->Finished());
      Receive(reply);
    }
    ASSERT_TRUE(run->Finished());
    EXPECT_EQ(ExitStatus(), 0);
    EXPECT_EQ(line.SentText(), c.sent);
    EXPECT_THAT(console.written, HasSubstr(c.summary));
    EXPECT_THAT(log, Contains("close COM2"));
  }
}

// Compares the whole console text, so an answer shown twice or out of order fails the test.
TEST_F(CommandRunTest, VerboseSetClockShowsEachAnswerOnce) {
  CliRequest request = RequestFor(Subcommand::SetClock);
  request.verbosity = Verbosity::Verbose;
  Begin(request);
  Receive({"Enter hours\r\n", "Enter minutes\r\n", "Enter date\r\n", "Enter month\r\n",
           "Enter year\r\n", "time and date stored\r\n"});
  ASSERT_TRUE(run->Finished());
  EXPECT_EQ(console.written,
            "Port COM2 (/dev/ttyS1) open\nhours set to 06\nminutes set to 30\ndate set to 14\n"
            "month set to 12\nyear set to 26\nTime and date stored in Tempovik OK\n");
}

// Leaves assume_yes unset, so the question is put to the terminal. A yes, in either case and with
// a blank before it, sends "C" and starts the next read-out; "n", an empty line, the end of input
// and Ctrl-C send nothing more.
TEST_F(CommandRunTest, ClearMemoryAsksOnTheTerminalAndOnlyYesClears) {
  const struct {
    const char* name;
    std::vector<TerminalAnswer> answers;
    int exit_status;
    const char* sent;
    const char* said;
  } cases[] = {
      {"y", {{.line = "y"}}, 0, "C#27N", "Clear Tempovik Memory: Are You Sure? [y/N] "},
      {"Yes with a blank", {{.line = " Yes"}}, 0, "C#27N", "[y/N] "},
      {"n", {{.line = "n"}}, 1, "", "Memory not cleared."},
      {"an empty line", {{.line = ""}}, 1, "", "Memory not cleared."},
      {"the input ends", {}, 1, "", "Memory not cleared."},
      {"Ctrl-C", {{.line = std::nullopt, .signal_number = SIGINT}}, 130, "", "interrupted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    line.sent.clear();
    console.written.clear();
    // Set before the replies arrive, because the run asks and takes its answer within the Receive
    // that completes the read-out. An empty list stands for input that has ended.
    console.answers = c.answers;
    Begin(RequestFor(Subcommand::ClearMemory));
    // The question comes once the read-out before it is whole.
    EXPECT_THAT(console.written, Not(HasSubstr("[y/N]")));
    Receive({kSerialNumber, kClock, kNoMore, kVersion, kSetsAndStations});
    EXPECT_EQ(line.SentText(), std::string("#27NTOVE") + c.sent);
    EXPECT_THAT(console.written, HasSubstr(c.said));
    // After a yes the run is still waiting for the second read-out, which gets no replies here, so
    // only the refusals have an end to check. Ctrl-C gives 130, which is 128 plus signal number 2.
    if (c.exit_status != 0) {
      ASSERT_TRUE(run->Finished());
      EXPECT_EQ(ExitStatus(), c.exit_status);
      EXPECT_THAT(log, Contains("output discarded"));
    }
  }
}

// Even with assume_yes, two conditions must hold before "C" is sent: the read-out reached the
// logger's end of records, and the archive holds every record read. Each case breaks just one of
// them.
TEST_F(CommandRunTest, ClearMemoryRefusesWithoutAWholeReadOutInTheArchive) {
  const struct {
    const char* name;
    bool archived_whole;
    std::vector<const char*> replies;
    bool silent;
    const char* problem;
  } cases[] = {
      {"the archive lacks a record",
       false,
       {kSerialNumber, kClock, kFirstRecord, kNoMore, kVersion, kSetsAndStations},
       false,
       "memory not cleared: the records read are not all in the archive"},
      {"the logger goes silent mid read-out",
       true,
       {kSerialNumber, kClock, kFirstRecord},
       true,
       "memory not cleared: the read-out before it did not reach the logger's end of records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    line.sent.clear();
    console.written.clear();
    archived_whole = c.archived_whole;
    CliRequest request = RequestFor(Subcommand::ClearMemory);
    request.assume_yes = true;
    Begin(request);
    for (const char* reply : c.replies) Receive(reply);
    // Ten seconds without data is the limit that RequestFor leaves in place; reaching it ends the
    // read-out after its first record.
    if (c.silent) Advance(10'000);
    ASSERT_TRUE(run->Finished());
    EXPECT_EQ(ExitStatus(), 5);
    // Looks for the letter alone, as no other command in this exchange contains a "C".
    EXPECT_THAT(line.SentText(), Not(HasSubstr("C")));
    EXPECT_THAT(console.written, HasSubstr(c.problem));
    // The record read is kept in the output all the same.
    EXPECT_THAT(sink.lines, ElementsAre("14:05\t21/03/2004\t21.5"));
    // The sink is shared by the cases, so the first case's record would otherwise count as a
    // second line in the next.
    sink.lines.clear();
  }
}

// Four ways to lose a read-out after two whole records. Silence and a lost device are reported to
// the listener as ConnectionLost, signals as ProgramClosed; in each case the records so far are
// kept. The signal cases exit with 128 plus the signal number: 130 for SIGINT (2) and 143 for
// SIGTERM (15).
TEST_F(CommandRunTest, ReadOutCutShortEndsInterruptedKeepsItsRecordsAndSaysHowMany) {
  const struct {
    const char* name;
    std::function<void()> cut;
    int exit_status;
    const char* readout_end;
    const char* problem;
  } cases[] = {
      {"the logger goes silent",
       [this] {
         // One millisecond short of the limit must not end the run; the next one, at exactly
         // 10,000 ms, must.
         Advance(9'999);
         EXPECT_FALSE(run->Finished());
         Advance(1);
       },
       69, "ended ConnectionLost 2",
       "No Reply from Tempovik ! Nothing came from COM2 (/dev/ttyS1) for 10 s"},
      {"the device goes away", [this] { run->ConnectionLost("device no longer available"); }, 74,
       "ended ConnectionLost 2", "connection to the logger lost (device no longer available)"},
      {"Ctrl-C", [this] { run->Interrupt(SIGINT); }, 130, "ended ProgramClosed 2", "interrupted"},
      {"SIGTERM", [this] { run->Interrupt(SIGTERM); }, 143, "ended ProgramClosed 2", "terminated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    line.sent.clear();
    sink.lines.clear();
    console.written.clear();
    Begin(RequestFor(Subcommand::Read));
    Receive({kSerialNumber, kClock, kFirstRecord, kSecondRecord});
    c.cut();

    ASSERT_TRUE(run->Finished());
    EXPECT_EQ(ExitStatus(), c.exit_status);
    EXPECT_EQ(run->Result().records, 2);
    EXPECT_THAT(log, Contains(c.readout_end));
    EXPECT_THAT(sink.lines, ElementsAre("14:05\t21/03/2004\t21.5", "14:35\t21/03/2004\t22.0"));
    // The last entry is the message on stderr, which differs by case and is checked below, so any
    // text passes here.
    EXPECT_THAT(std::vector<std::string>(log.end() - 3, log.end()),
                ElementsAre("close COM2", "output kept", ::testing::_));
    EXPECT_THAT(console.written, AllOf(HasSubstr("tempovik-cli: " + std::string(c.problem)),
                                       HasSubstr("\n2 records read, kept in records.txt\n")));
    // Nothing more goes to the logger, and a late reply changes nothing.
    EXPECT_EQ(line.SentText(), "#27NTOOO");
    // In a running read-out this reply would bring "V"; the unchanged text shows that the ended
    // run no longer answers.
    Receive(kNoMore);
    EXPECT_EQ(line.SentText(), "#27NTOOO");
  }
}

// Silence from the start leaves no record to keep, so the output is discarded, where the same
// timeout after two records keeps it. The exit status is 69 either way.
TEST_F(CommandRunTest, SilentLoggerLeavesAnExistingOutputAlone) {
  Begin(RequestFor(Subcommand::Read));
  Advance(10'000);
  ASSERT_TRUE(run->Finished());
  EXPECT_EQ(ExitStatus(), 69);
  EXPECT_THAT(log, Contains("output discarded"));
  EXPECT_THAT(console.written, HasSubstr("\n0 records read\n"));
}

TEST_F(CommandRunTest, OutputThatCannotBeWrittenStopsTheReadOut) {
  // The first record is written and the second fails.
  sink.failing_line = 2;
  Begin(RequestFor(Subcommand::Read));
  Receive({kSerialNumber, kClock, kFirstRecord, kSecondRecord});

  ASSERT_TRUE(run->Finished());
  EXPECT_EQ(ExitStatus(), 73);
  // There is no "V": the run stops at the failed write instead of reading on to the end of the
  // records.
  EXPECT_EQ(line.SentText(), "#27NTOOO");
  EXPECT_THAT(log, Contains("ended ProgramClosed 2"));
  // What was written would be a file cut short; the old one is kept instead.
  EXPECT_THAT(log, Contains("output discarded"));
  // The count is of records received, so it includes the second one, whose line could not be
  // written.
  EXPECT_THAT(console.written,
              HasSubstr("tempovik-cli: cannot write records.txt: No space left on device\n"
                        "2 records read\n"));
}

// Here every line is written and the logger's header is complete; the failure comes only when the
// output is put in place. The run must still report 73, not success.
TEST_F(CommandRunTest, OutputThatCannotBePutInPlaceFailsAFinishedReadOut) {
  sink.finish_fails = true;
  Begin(RequestFor(Subcommand::Read));
  Receive({kSerialNumber, kClock, kFirstRecord, kNoMore, kVersion, kSetsAndStations});
  ASSERT_TRUE(run->Finished());
  EXPECT_EQ(ExitStatus(), 73);
  EXPECT_THAT(console.written, HasSubstr("cannot write records.txt: No space left on device"));
}

// The kind of error chooses the exit status, and the driver's text is shown as the reason. Only
// PermissionDenied adds advice on the group. In the last case the escape and bell characters come
// out as the visible text \x1b and \x07.
TEST_F(CommandRunTest, PortThatDoesNotOpenGivesTheWindowsReasonAndItsOwnStatus) {
  const struct {
    PortOpenError kind;
    std::string error;
    int exit_status;
    std::string shown;  // after "Unable to connect to specified Port !"
  } cases[] = {
      {PortOpenError::NoSuchDevice, "/dev/ttyS1: No such file or directory", 66,
       "/dev/ttyS1: No such file or directory\n"},
      {PortOpenError::Busy, "/dev/ttyS1: Device or resource busy (in use by another program)", 75,
       "/dev/ttyS1: Device or resource busy (in use by another program)\n"},
      {PortOpenError::PermissionDenied, "/dev/ttyS1: Permission denied", 77,
       "/dev/ttyS1: Permission denied\n\nYour user account needs to be a member of the group "
       "\"dialout\" that owns the serial device, for example with: sudo usermod -aG dialout "
       "$USER\nThen log out and log in again.\n"},
      {PortOpenError::Other, "/dev/ttyS1: Input/output error", 71,
       "/dev/ttyS1: Input/output error\n"},
      // A path from the settings file reaches the terminal only as plain text.
      {PortOpenError::NoSuchDevice, "/dev/tty\x1b]0;owned\a: No such file or directory", 66,
       "/dev/tty\\x1b]0;owned\\x07: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    log.clear();
    console.written.clear();
    // With no working port left, the driver fails to open with the error and kind set below.
    driver.working_ports.clear();
    driver.open_error = c.error;
    driver.open_error_kind = c.kind;
    CliRequest request = RequestFor(Subcommand::Read);
    // The reason must appear even when quiet, and the exact comparison shows that nothing else
    // does.
    request.verbosity = Verbosity::Quiet;
    Begin(request);

    ASSERT_TRUE(run->Finished());
    EXPECT_EQ(ExitStatus(), c.exit_status);
    EXPECT_EQ(console.written, "tempovik-cli: Unable to connect to specified Port !\n" + c.shown);
    EXPECT_THAT(line.sent, IsEmpty());
    EXPECT_THAT(log, Contains("output discarded"));
  }
}

// The rate is records over elapsed time, and the estimate divides the records still expected by
// it. With 4 last time, 1 record after 2 s gives 0.5 records/s and 3 / 0.5 = 6 s left. At 2.45 s,
// 2 records give about 0.82 records/s and 2.45 s left, shown as 0:03.
TEST_F(CommandRunTest, TerminalShowsOneUpdatingLineWithAnEstimateFromTheLastReadOut) {
  history.last_record_counts["417"] = 4;
  CliRequest request = RequestFor(Subcommand::Read);
  request.progress_line = true;
  Begin(request);
  now_ms = 1'000;
  Receive({kSerialNumber, kClock});
  now_ms = 2'000;
  Receive(kFirstRecord);
  now_ms = 2'450;
  Receive(kSecondRecord);
  Advance(100);  // within the same second: nothing to redraw

  // Each update goes back to the line's start with "\r" and writes over the old text. The second
  // text has 27 characters against 28 before it, so a space wipes the leftover one and "\b" steps
  // back.
  EXPECT_EQ(console.written,
            "\rWaiting for the logger, 0:00"
            "\rLogger 417: 0 records, 0:01 \b"
            "\rLogger 417: 1 record, 0:02, 0.5 records/s, about 0:06 left"
            "\rLogger 417: 2 records, 0:02, 0.8 records/s, about 0:03 left");
  console.written.clear();
  Receive({kNoMore, kVersion, kSetsAndStations});
  // The last progress line is 59 characters long; as many spaces wipe it before the summary takes
  // its place.
  EXPECT_EQ(console.written,
            "\r" + std::string(59, ' ') + "\r" + "Logger 417: 2 records read in 0:02\n");
}

// Without a progress line, verbose output gets a plain line at 10 s rather than one each second.
// Quiet shows nothing at all for a run that succeeds.
TEST_F(CommandRunTest, WithoutATerminalNothingShowsUntilTheEndUnlessVerbose) {
  const struct {
    Verbosity verbosity;
    const char* after_twelve_seconds;
    const char* at_the_end;
  } cases[] = {
      {Verbosity::Quiet, "", ""},
      {Verbosity::Normal, "", "Logger 417: 1 record read in 0:12\n"},
      {Verbosity::Verbose,
       "Port COM2 (/dev/ttyS1) open\nSerial number 417\nLogger clock 09:41 15/06/2004\n"
       "Logger 417: 1 record, 0:10, 0.1 records/s\n",
       "Logger 417: 1 record read in 0:12\n"
       "Version E12:05, memory size 500, sets and stations 3:25\n"
       "6 polls with data in 12000 ms\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.verbosity));
    console.written.clear();
    // Begin leaves the clock where the previous case stopped it, so it is set back by hand.
    now_ms = 0;
    CliRequest request = RequestFor(Subcommand::Read);
    request.verbosity = c.verbosity;
    // The twelve silent seconds below would exceed the usual ten-second limit and end the run.
    request.timeout_ms = 60'000;
    Begin(request);
    Receive({kSerialNumber, kClock, kFirstRecord});
    for (int second = 0; second < 12; ++second) Advance(1'000);
    EXPECT_EQ(console.written, c.after_twelve_seconds);
    console.written.clear();
    // Three more chunks after the first three make the "6 polls with data" of the verbose summary.
    Receive({kNoMore, kVersion, kSetsAndStations});
    EXPECT_EQ(console.written, c.at_the_end);
  }
}

}  // namespace
}  // namespace tempovik
