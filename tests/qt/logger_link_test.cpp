// SPDX-License-Identifier: GPL-3.0-or-later
// The whole link on a real pseudo-terminal: the dialogue, the port choice, the Qt driver
// and the window's presenter against tempovik-sim.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "core/dialogue/dialogue.h"
#include "core/startup/port_choice.h"
#include "qt/comm_port_driver.h"
#include "qt/widgets/kvtint.h"
#include "qt/widgets/window_presenter.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/simulator_process.h"
#include "tools/sim/logger_model.h"

namespace tempovik {
namespace {

using ::testing::Each;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::SimulatorProcess;
using ::testing::SizeIs;

constexpr int kReadOutWaitMs = 15000;

// How the tool's driver frames the replies. By default a fast poll: most tests here are not
// about pacing, and run the simulator without it.
struct Framing {
  std::uint16_t polling_delay_ms = 50;
  ReplyFraming framing = ReplyFraming::PollInterval;
};

// The real poll, for a logger at the real line rate.
constexpr Framing kRealPoll{.polling_delay_ms = 450, .framing = ReplyFraming::PollInterval};
constexpr Framing kFastReadout{.polling_delay_ms = 450, .framing = ReplyFraming::LineEnd};

// The tool as the window wires it, keeping every chunk the driver hands over and logging
// every event the dialogue tells.
struct Tool {
  explicit Tool(const std::string& device_path, Framing framing = {}) {
    driver.SetDevicePaths({device_path, "/dev/tempovik-missing-2", "/dev/tempovik-missing-3",
                           "/dev/tempovik-missing-4"});
    driver.SetComPortPollingDelay(framing.polling_delay_ms);
    driver.SetFraming(framing.framing);
    driver.OnReceiveData = [this](const char* data, std::int32_t size) {
      chunks.emplace_back(data, static_cast<std::size_t>(size));
      dialogue.Comm1Rx(data, size);
    };
    driver.OnConnectionLost = [this](std::string_view reason) { choice.ConnectionLost(reason); };
    events.Add(presenter);
    events.Add(listener);
    dialogue.Listen(events);
    choice.ChoosePort(TComPortNumber::pnCOM1);
  }

  std::string Caption(Label label) { return window.Caption(label); }

  bool WaitForCaption(Label label, const std::string& text) {
    return QTest::qWaitFor([&] { return Caption(label) == text; }, kReadOutWaitMs);
  }

  // The notepad's lines, without their line breaks.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string text = window.Memo1Text();
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find("\r\n", start), text.size());
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  std::vector<std::string> chunks;
  testing::Log log;
  Tkvtint window{"/"};
  WindowPresenter presenter{window};
  testing::RecordingListener listener{log};
  DialogueFanOut events;
  TCommPortDriver driver;
  PortChoice choice{presenter, driver};
  Dialogue dialogue{driver, presenter, [] {
                      return ComputerTime{.local = {2026, 12, 14, 6, 30, 0}, .utc_ms = 0};
                    }};
};

// The notepad lines the simulator's default records must give with the date order DDMM:
// "14:05 21/03/04 21.5C" becomes 14:05, TAB, 21/03/2004, TAB, 21.5.
std::vector<std::string> ExpectedLines(int count) {
  std::vector<std::string> lines;
  for (const auto& record : sim::GenerateRecords(count, sim::LoggerTime{2004, 3, 21, 14, 5}, 30,
                                                 sim::TemperatureUnit::Celsius)) {
    lines.push_back(record.substr(0, 5) + "\t" + record.substr(6, 6) + "20" + record.substr(12, 2) +
                    "\t" + record.substr(15, 4));
  }
  return lines;
}

std::string ReadOutCommands(int records) {
  return "#27NT" + std::string(static_cast<std::size_t>(records) + 1, 'O') + "VE";
}

std::string Joined(const std::vector<std::string>& parts) {
  return std::accumulate(parts.begin(), parts.end(), std::string());
}

TEST(LoggerLinkTest, ReadOutOf25RecordsGivesEveryLineAndExactlyTheChainsCommands) {
  const struct {
    const char* name;
    QStringList faults;
  } cases[] = {
      {"whole replies", {}},
      // Reply 5 is the third record; its first 9 bytes end before the year word, and the
      // rest comes several ticks later.
      {"a record cut before its year", {"--cut", "5:9:200"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatorProcess simulator(
        QStringList{"--no-pacing", "--records", "25", "--clock", "2004-06-15 09:41"} + c.faults);
    ASSERT_FALSE(simulator.DevicePath().empty());
    Tool tool(simulator.DevicePath());
    ASSERT_TRUE(tool.driver.IsPortOpen()) << tool.driver.LastOpenError();

    tool.dialogue.Getdata();
    ASSERT_TRUE(tool.WaitForCaption(Label::StationsLabel, "3:25"));

    EXPECT_THAT(tool.Lines(), ElementsAreArray(ExpectedLines(25)));
    EXPECT_EQ(tool.Caption(Label::SerialLabel), "417");
    EXPECT_EQ(tool.Caption(Label::TimeDateLabel), "09:41\t15/06/2004");
    EXPECT_EQ(tool.Caption(Label::VersionLabel), "E12:05");
    EXPECT_EQ(tool.Caption(Label::CapacityLabel), "500");
    EXPECT_EQ(tool.Caption(Label::Label1), "25 Records Found");
    EXPECT_EQ(simulator.Received(), ReadOutCommands(25));
  }
}

// A line takes whatever its last user left: a read-out killed with SIGKILL, which restores
// nothing, or stty. Either way the next read-out opens the line and reads every record.
TEST(LoggerLinkTest, ReadOutOpensTheLineWhateverItsLastUserLeft) {
  const struct {
    const char* name;
    std::function<void(SimulatorProcess&, const std::string&)> leave;
  } cases[] = {
      {"a read-out killed with SIGKILL",
       [](SimulatorProcess& simulator, const std::string& device) {
         QTemporaryDir home;
         QProcess cli;
         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
         environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
         environment.insert("XDG_DATA_HOME", home.filePath("data"));
         cli.setProcessEnvironment(environment);
         cli.start(TEMPOVIK_CLI_PATH, {"read", "--port", QString::fromStdString(device),
                                       "--no-archive", "-o", home.filePath("records.txt")});
         ASSERT_TRUE(cli.waitForStarted());
         ASSERT_TRUE(QTest::qWaitFor(
             [&] { return simulator.Received().find('O') != std::string::npos; }, kReadOutWaitMs));
         cli.kill();
         ASSERT_TRUE(cli.waitForFinished());
       }},
      {"stty 9600 cstopb clocal ignpar",
       [](SimulatorProcess&, const std::string& device) {
         ASSERT_EQ(QProcess::execute("stty", {"-F", QString::fromStdString(device), "9600",
                                              "cstopb", "clocal", "ignpar"}),
                   0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatorProcess simulator({"--no-pacing", "--records", "25"});
    ASSERT_FALSE(simulator.DevicePath().empty());
    ASSERT_NO_FATAL_FAILURE(c.leave(simulator, simulator.DevicePath()));
    const std::string before = simulator.Received();

    Tool tool(simulator.DevicePath());
    ASSERT_TRUE(tool.driver.IsPortOpen()) << tool.driver.LastOpenError();
    tool.dialogue.Getdata();
    ASSERT_TRUE(tool.WaitForCaption(Label::StationsLabel, "3:25"));
    EXPECT_THAT(tool.Lines(), ElementsAreArray(ExpectedLines(25)));
    EXPECT_EQ(tool.Caption(Label::Label1), "25 Records Found");
    EXPECT_EQ(simulator.Received().substr(before.size()), ReadOutCommands(25));
  }
}

TEST(LoggerLinkTest, VanishingLoggerLeavesTheLinesAndAnIdleToolThatSaysSo) {
  SimulatorProcess simulator({"--no-pacing", "--records", "25", "--vanish-after", "10"});
  Tool tool(simulator.DevicePath());
  ASSERT_TRUE(tool.driver.IsPortOpen());

  tool.dialogue.Getdata();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tool.driver.IsPortOpen(); }, kReadOutWaitMs));

  const auto expected = ExpectedLines(10);
  EXPECT_THAT(tool.Lines(), ElementsAreArray(expected));
  EXPECT_THAT(tool.Caption(Label::Label1), HasSubstr("Connection to Tempovik lost"));
  EXPECT_FALSE(tool.window.IsEnabled(Control::ReadButton));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !simulator.Running(); }, 2000));

  // Idle: nothing more is sent or shown.
  const auto log_size = tool.log.size();
  QTest::qWait(300);
  EXPECT_EQ(tool.log.size(), log_size);
  EXPECT_EQ(tool.driver.SendBytes("O", 1), 0);
}

TEST(LoggerLinkTest, ClockAndSetsAreChangedThroughTheLoggersPrompts) {
  SimulatorProcess simulator({"--no-pacing", "--records", "0"});
  Tool tool(simulator.DevicePath());
  tool.dialogue.Getdata();
  ASSERT_TRUE(tool.WaitForCaption(Label::StationsLabel, "3:25"));
  EXPECT_EQ(tool.Caption(Label::Label1), "Tempovik memory is empty !");

  tool.dialogue.SettimebuttonClick();
  ASSERT_TRUE(tool.WaitForCaption(Label::Label1, "Time and date stored in Tempovik OK"));

  tool.dialogue.SetCountPicked(4, true);
  ASSERT_TRUE(tool.WaitForCaption(Label::StationsLabel, "a4:25"));
  EXPECT_EQ(tool.Caption(Label::Label1), "Number of stations has been set");

  // The logger's clock now runs from the computer's reading.
  tool.dialogue.Getdata();
  ASSERT_TRUE(tool.WaitForCaption(Label::StationsLabel, "a4:25"));
  EXPECT_EQ(tool.Caption(Label::TimeDateLabel), "06:30\t14/12/2026");

  EXPECT_EQ(simulator.Received(),
            ReadOutCommands(0) + "S06\\r30\\r14\\r12\\r26\\rFa4\\r25\\rE" + ReadOutCommands(0));
}

// The real poll against a logger at the real line rate, the port opened afresh for each
// read-out so that "&Read/Start" falls at every phase of the poll in turn. A poll that ran
// on regardless of the commands cut the first reply of a click made shortly before it.
TEST(LoggerLinkTest, NoReplyIsCutWhereverTheClickFallsInThePoll) {
  SimulatorProcess simulator({"--records", "0"});
  Tool tool(simulator.DevicePath(), kRealPoll);
  for (int phase_ms = 0; phase_ms < kRealPoll.polling_delay_ms; phase_ms += 45) {
    SCOPED_TRACE(phase_ms);
    tool.driver.ClosePort();
    for (Label label : {Label::Label1, Label::SerialLabel, Label::StationsLabel}) {
      tool.window.SetCaption(label, "");
    }
    tool.choice.ConnectPort();
    ASSERT_TRUE(tool.driver.IsPortOpen()) << tool.driver.LastOpenError();
    QTimer::singleShot(phase_ms, Qt::PreciseTimer, [&] { tool.dialogue.Getdata(); });
    ASSERT_TRUE(tool.WaitForCaption(Label::StationsLabel, "3:25"));
    EXPECT_EQ(tool.Caption(Label::SerialLabel), "417");
    EXPECT_EQ(tool.Caption(Label::Label1), "Tempovik memory is empty !");
  }
  // Every reply the logger wrote reached the dialogue whole, as a chunk of its own (once the
  // simulator has logged the last one, which it does after its last byte).
  EXPECT_TRUE(QTest::qWaitFor([&] { return Joined(simulator.Sent()) == Joined(tool.chunks); },
                              kReadOutWaitMs));
  EXPECT_EQ(tool.chunks, simulator.Sent());
}

// ---- Fast read-out against the poll -----------------------------------------------------

// How a case's exchange ends.
enum class LinkEnd {
  Complete,  // the read-out reads the sets and stations
  Stalled,   // the logger falls silent part-way through a reply
  Vanished,  // the device goes away
};

struct LoggerCase {
  const char* name;  // the case's stable test name
  QStringList faults;
  LinkEnd end;
  int replies_sent;  // the logger's writes until it stalls
};

void PrintTo(const LoggerCase& logger_case, std::ostream* out) { *out << logger_case.name; }
std::string CaseName(const ::testing::TestParamInfo<LoggerCase>& param) { return param.param.name; }

// What one read-out left behind.
struct Exchange {
  std::vector<std::string> lines;
  std::string received_by_logger;
  std::vector<std::string> chunks;
  std::vector<std::string> sent_by_logger;
};

class FastReadoutTest : public ::testing::TestWithParam<LoggerCase> {
 protected:
  // A read-out of three records at the real line rate, framed as `framing` says.
  static Exchange ReadOut(Framing framing) {
    const LoggerCase& logger = GetParam();
    SimulatorProcess simulator(QStringList{"--records", "3"} + logger.faults);
    Tool tool(simulator.DevicePath(), framing);
    EXPECT_TRUE(tool.driver.IsPortOpen()) << tool.driver.LastOpenError();
    tool.dialogue.Getdata();
    bool ended = false;
    switch (logger.end) {
      case LinkEnd::Complete:
        // The simulator logs a reply once its last byte has gone out, which may be after the
        // tool has handled it: its log is compared once it holds every byte the tool got.
        ended = tool.WaitForCaption(Label::StationsLabel, "3:25") &&
                QTest::qWaitFor([&] { return Joined(simulator.Sent()) == Joined(tool.chunks); },
                                kReadOutWaitMs);
        break;
      case LinkEnd::Stalled:
        // Every byte the logger wrote has been handed over, and each chunk is handled in
        // full, sends included, before the next.
        ended = QTest::qWaitFor(
            [&] {
              const auto sent = simulator.Sent();
              return static_cast<int>(sent.size()) == logger.replies_sent &&
                     Joined(tool.chunks) == Joined(sent);
            },
            kReadOutWaitMs);
        break;
      case LinkEnd::Vanished:
        ended = QTest::qWaitFor([&] { return !tool.driver.IsPortOpen(); }, kReadOutWaitMs);
        break;
    }
    EXPECT_TRUE(ended) << tool.Caption(Label::Label1);
    return {tool.Lines(), simulator.Received(), tool.chunks, simulator.Sent()};
  }
};

TEST_P(FastReadoutTest, GivesTheSameLinesAndSendsTheSameBytesAsThePoll) {
  const Exchange polled = ReadOut(kRealPoll);
  const Exchange fast = ReadOut(kFastReadout);

  EXPECT_EQ(fast.lines, polled.lines);
  EXPECT_EQ(fast.received_by_logger, polled.received_by_logger);
  // Neither cuts a write of the logger nor joins two: a reply that stops part-way arrives in
  // the pieces the logger wrote, for the dialogue to join.
  EXPECT_EQ(polled.chunks, polled.sent_by_logger);
  EXPECT_EQ(fast.chunks, fast.sent_by_logger);
  if (GetParam().end == LinkEnd::Complete) {
    EXPECT_THAT(fast.lines, ElementsAreArray(ExpectedLines(3)));
    EXPECT_EQ(fast.received_by_logger, ReadOutCommands(3));
  }
}

// Replies are counted from 1: the serial number, the clock, the three records, "No records",
// the version, the sets and stations.
INSTANTIATE_TEST_SUITE_P(
    Loggers, FastReadoutTest,
    ::testing::Values(
        LoggerCase{"AtTheLineRate", {}, LinkEnd::Complete, 0},
        // Each reply still ends within the poll interval of its command.
        LoggerCase{"Slow", {"--delay", "150"}, LinkEnd::Complete, 0},
        // The third record stops after its date's day for longer than a poll interval.
        LoggerCase{"PausingInAReply", {"--cut", "5:9:600"}, LinkEnd::Complete, 0},
        LoggerCase{"CuttingAReplyOff", {"--cut", "5:9"}, LinkEnd::Stalled, 5},
        LoggerCase{"LastReplyWithoutLineEnd", {"--raw", "8:3:25"}, LinkEnd::Complete, 0},
        LoggerCase{"Vanishing", {"--vanish-after", "2"}, LinkEnd::Vanished, 0}),
    CaseName);

// A logger that sends on and on: each framing hands it over in chunks of at most the receive
// buffer, and loses nothing.
TEST(LoggerLinkTest, EndlessReplyComesInChunksOfAtMostTheReceiveBuffer) {
  for (const Framing framing : {kRealPoll, kFastReadout}) {
    SCOPED_TRACE(framing.framing == ReplyFraming::LineEnd ? "fast read-out" : "poll");
    SimulatorProcess simulator({"--no-pacing", "--long", "2:5000"});
    Tool tool(simulator.DevicePath(), framing);
    tool.dialogue.Getdata();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const auto sent = simulator.Sent();
          return sent.size() >= 2 && Joined(tool.chunks).size() >= sent[0].size() + sent[1].size();
        },
        kReadOutWaitMs));
    const auto sent = simulator.Sent();
    EXPECT_EQ(Joined(tool.chunks).substr(0, sent[0].size() + sent[1].size()), sent[0] + sent[1]);
    EXPECT_THAT(tool.chunks, Each(SizeIs(::testing::Le(tool.driver.ComPortInBufSize()))));
    EXPECT_EQ(tool.Caption(Label::SerialLabel), "417");
  }
}

}  // namespace
}  // namespace tempovik
