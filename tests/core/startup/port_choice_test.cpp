// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/port_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using ::testing::ElementsAre;
using testing::FakePortDriver;
using ::testing::HasSubstr;
using testing::RecordingWindow;

// Runs the port choice against a fake window and a fake driver that write to one shared log, so a
// test can check the order of calls across both. Most tests connect first, clear the log and then
// compare what a single action adds to it. Emptying the fake driver's working ports makes the next
// open fail. GoogleTest builds a new fixture for each test, so no port or log entry carries over.
class PortChoiceTest : public ::testing::Test {
 protected:
  // Must stay first: members are built in the order of declaration, and the window and driver take
  // the log when they are built.
  testing::Log log;
  RecordingWindow window{log};
  FakePortDriver driver{log};
  PortChoice choice{window, driver};
};

TEST_F(PortChoiceTest, OpenPortIsToldToTheWindow) {
  choice.ConnectPort();
  EXPECT_THAT(log, ElementsAre("open COM2", "port opened"));
}

TEST_F(PortChoiceTest, FailedOpenTellsTheSystemsReason) {
  driver.working_ports.clear();
  driver.open_error = "No such file or directory";
  driver.open_error_kind = PortOpenError::NoSuchDevice;
  choice.ConnectPort();
  EXPECT_THAT(log, ElementsAre("open COM2 fails", "port not opened \"No such file or directory\""));
  EXPECT_FALSE(driver.IsPortOpen());
}

// A permission hint follows the reason only for PermissionDenied. When the device's group is
// unknown, as in the last case, the hint falls back to dialout.
TEST_F(PortChoiceTest, OnlyPermissionDeniedNamesTheGroupToJoin) {
  struct Case {
    PortOpenError kind;
    std::string group;
    std::string expected_group;  // empty: no hint expected
  };
  const Case cases[] = {
      {PortOpenError::NoSuchDevice, "dialout", ""},
      {PortOpenError::Busy, "dialout", ""},
      {PortOpenError::Other, "dialout", ""},
      {PortOpenError::PermissionDenied, "uucp", "uucp"},
      {PortOpenError::PermissionDenied, "", "dialout"},
  };
  for (const auto& c : cases) {
    log.clear();
    driver.working_ports.clear();
    driver.open_error = "the reason";
    driver.open_error_kind = c.kind;
    driver.device_group = c.group;
    choice.ConnectPort();
    // A failed open logs the attempt and then the message; the check also guards the access to
    // log[1].
    ASSERT_EQ(log.size(), 2u);
    const std::string& message = log[1];
    SCOPED_TRACE(message);
    // The closing quote is left out of the pattern because a hint may follow the reason inside the
    // same quotes.
    EXPECT_THAT(message, HasSubstr(" \"the reason"));
    if (c.expected_group.empty()) {
      EXPECT_THAT(message, ::testing::EndsWith(" \"the reason\""));
    } else {
      // The log quotes the whole message, so quotes within it appear with a backslash before them.
      EXPECT_THAT(message, HasSubstr("group \\\"" + c.expected_group + "\\\""));
      EXPECT_THAT(message, HasSubstr("usermod -aG " + c.expected_group));
      EXPECT_THAT(message, HasSubstr("log in again"));
    }
  }
}

TEST_F(PortChoiceTest, EachPortButtonClosesThePortBeforeChoosingItsDevice) {
  struct Case {
    std::function<void()> click;
    std::string expected_close, expected_open;
  };
  // The order of the rows matters: each one closes the port that the row before it opened, and the
  // first closes COM2, where the fixture starts. Moving a row means changing the expected closes.
  const std::vector<Case> buttons = {
      {[&] { choice.ChoosePort(TComPortNumber::pnCOM1); }, "close COM2", "open COM1"},
      {[&] { choice.ChoosePort(TComPortNumber::pnCOM2); }, "close COM1", "open COM2"},
      {[&] { choice.ChoosePort(TComPortNumber::pnCOM3); }, "close COM2", "open COM3"},
      {[&] { choice.ChoosePort(TComPortNumber::pnCOM4); }, "close COM3", "open COM4"},
  };
  for (const auto& [click, expected_close, expected_open] : buttons) {
    choice.ConnectPort();
    log.clear();
    click();
    // The driver ignores a port change while open: opening the chosen port proves the
    // close came first.
    EXPECT_THAT(log, ElementsAre(expected_close, expected_open, "port opened"));
  }
}

TEST_F(PortChoiceTest, FailingPortChoiceLeavesNoPortOpen) {
  choice.ConnectPort();
  // Emptied only after connecting, so that the first open works and the one after the choice
  // fails.
  driver.working_ports.clear();
  log.clear();
  choice.ChoosePort(TComPortNumber::pnCOM4);
  EXPECT_FALSE(driver.IsPortOpen());
  // The chosen number is kept although its port did not open.
  EXPECT_EQ(driver.ComPort(), TComPortNumber::pnCOM4);
  EXPECT_THAT(log, ElementsAre("close COM2", "open COM4 fails",
                               "port not opened \"No such file or directory\""));
}

TEST_F(PortChoiceTest, StopBitItemsReopenThePortAndThenMoveTheCheck) {
  choice.ConnectPort();
  log.clear();
  choice.N1stopbit1Click();
  // The stop bits are set between close and open, and the menu check moves last, after the result
  // of the open has been told.
  EXPECT_THAT(log, ElementsAre("close COM2", "stop bits 1", "open COM2", "port opened",
                               "check N1stopbit1", "uncheck N2stopbits1"));
  EXPECT_EQ(driver.ComPortStopBits(), TComPortStopBits::sb1BITS);

  // The item already checked still closes and opens the port again.
  log.clear();
  choice.N1stopbit1Click();
  EXPECT_THAT(log, ::testing::Contains("close COM2"));

  log.clear();
  // Going to the other item undoes both checks, so exactly one of the two stays marked.
  choice.N2stopbits1Click();
  EXPECT_THAT(log, ElementsAre("close COM2", "stop bits 2", "open COM2", "port opened",
                               "uncheck N1stopbit1", "check N2stopbits1"));
  EXPECT_EQ(driver.ComPortStopBits(), TComPortStopBits::sb2BITS);
}

TEST_F(PortChoiceTest, StopBitCheckMovesEvenWhenThePortDoesNotOpen) {
  // The port was not opened before the click, so the log has no close entry.
  driver.working_ports.clear();
  choice.N1stopbit1Click();
  EXPECT_THAT(log, ElementsAre("stop bits 1", "open COM2 fails",
                               "port not opened \"No such file or directory\"", "check N1stopbit1",
                               "uncheck N2stopbits1"));
}

TEST_F(PortChoiceTest, LostConnectionClosesPortKeepsNotepadAndTellsOperator) {
  choice.ConnectPort();
  // Put in before the log is cleared, so that the later check can show that losing the port does
  // not touch the text.
  window.SetLines({"14:05\t21/03/2004\t21.5"});
  log.clear();

  choice.ConnectionLost("Input/output error");

  EXPECT_FALSE(driver.IsPortOpen());
  // The port is closed before the operator is told, and no attempt to open it again follows.
  EXPECT_THAT(log, ElementsAre("close COM2", "port lost \"Input/output error\""));
  EXPECT_THAT(window.Lines(), ElementsAre("14:05\t21/03/2004\t21.5"));

  // Choosing a port connects again as usual.
  log.clear();
  choice.ChoosePort(TComPortNumber::pnCOM1);
  EXPECT_TRUE(driver.IsPortOpen());
  // The lost port is already closed, so choosing another one logs no second close.
  EXPECT_THAT(log, ElementsAre("open COM1", "port opened"));
}

TEST_F(PortChoiceTest, SendThatTimedOutSaysSoOnTheStatusLineAndKeepsThePort) {
  choice.ConnectPort();
  log.clear();
  choice.SendTimedOut(1, 3);
  // A timeout is only reported: no close appears, unlike after a lost connection.
  EXPECT_THAT(log, ElementsAre("send timed out 1 of 3"));
  EXPECT_TRUE(driver.IsPortOpen());
}

}  // namespace
}  // namespace tempovik
