// The whole link on a real pseudo-terminal: the dialogue, the port choice and the Qt driver
// against tempovik-sim.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "core/dialogue.h"
#include "core/port_choice.h"
#include "qt/comm_port_driver.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/simulator_process.h"
#include "tools/sim/logger_model.h"

namespace tempovik {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::SimulatorProcess;

constexpr int kReadOutWaitMs = 15000;

// The tool as the window wires it, with a fast poll: these tests are not about pacing.
struct Tool {
  explicit Tool(const std::string& device_path) {
    driver.SetDevicePaths({device_path, "/dev/tempovik-missing-2", "/dev/tempovik-missing-3",
                           "/dev/tempovik-missing-4"});
    driver.SetComPortPollingDelay(50);
    driver.OnReceiveData = [this](const char* data, std::int32_t size) {
      dialogue.Comm1Rx(data, size);
    };
    driver.OnConnectionLost = [this](std::string_view reason) { choice.ConnectionLost(reason); };
    choice.Com1RadioButtonClick();
  }

  std::string Caption(Label label) { return window.captions[label]; }

  bool WaitForCaption(Label label, const std::string& text) {
    return QTest::qWaitFor([&] { return Caption(label) == text; }, kReadOutWaitMs);
  }

  testing::Log log;
  testing::RecordingWindow window{log};
  TCommPortDriver driver;
  PortChoice choice{window, driver};
  Dialogue dialogue{window, driver, [] {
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
    SimulatorProcess simulator(QStringList{"--no-pacing", "--records", "25"} + c.faults);
    ASSERT_FALSE(simulator.DevicePath().empty());
    Tool tool(simulator.DevicePath());
    ASSERT_TRUE(tool.driver.IsPortOpen()) << tool.driver.LastOpenError();

    tool.dialogue.Getdata();
    ASSERT_TRUE(tool.WaitForCaption(Label::StationsLabel, "3:25"));

    EXPECT_THAT(tool.window.Lines(), ElementsAreArray(ExpectedLines(25)));
    EXPECT_EQ(tool.Caption(Label::SerialLabel), "417");
    EXPECT_EQ(tool.Caption(Label::TimeDateLabel), "09:41\t15/06/2004");
    EXPECT_EQ(tool.Caption(Label::VersionLabel), "E12:05");
    EXPECT_EQ(tool.Caption(Label::CapacityLabel), "500");
    EXPECT_EQ(tool.Caption(Label::Label1), "25 Records Found");
    EXPECT_EQ(simulator.Received(), ReadOutCommands(25));
  }
}

TEST(LoggerLinkTest, VanishingLoggerLeavesTheLinesAndAnIdleToolThatSaysSo) {
  SimulatorProcess simulator({"--no-pacing", "--records", "25", "--vanish-after", "10"});
  Tool tool(simulator.DevicePath());
  ASSERT_TRUE(tool.driver.IsPortOpen());

  tool.dialogue.Getdata();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tool.driver.IsPortOpen(); }, kReadOutWaitMs));

  const auto expected = ExpectedLines(10);
  EXPECT_THAT(tool.window.Lines(), ElementsAreArray(expected));
  EXPECT_THAT(tool.Caption(Label::Label1), HasSubstr("Connection to Tempovik lost"));
  EXPECT_FALSE(tool.window.enabled[Control::ReadButton]);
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

  tool.window.SetChecked(RadioButton::alphaButton, true);
  tool.window.item_index[ListBox::SetListBox] = 4;
  tool.dialogue.SetListBoxClick();
  ASSERT_TRUE(tool.WaitForCaption(Label::StationsLabel, "a4:25"));
  EXPECT_EQ(tool.Caption(Label::Label1), "Number of stations has been set");

  // The logger's clock now runs from the computer's reading.
  tool.dialogue.Getdata();
  ASSERT_TRUE(tool.WaitForCaption(Label::StationsLabel, "a4:25"));
  EXPECT_EQ(tool.Caption(Label::TimeDateLabel), "06:30\t14/12/2026");

  EXPECT_EQ(simulator.Received(),
            ReadOutCommands(0) + "S06\\r30\\r14\\r12\\r26\\rFa4\\r25\\rE" + ReadOutCommands(0));
}

}  // namespace
}  // namespace tempovik
