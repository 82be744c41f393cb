// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/comm_port_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "core/startup/port_choice.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pty_sent.h"
#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::PtyPair;
using testing::RecordingWindow;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr int kWaitMs = 3000;

// A driver on COM1 whose device is the slave side of a fresh pty, recording its chunks.
class CommPortDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    driver.SetDevicePaths({pty.SlavePath(), "/dev/tempovik-missing-2", "/dev/tempovik-missing-3",
                           "/dev/tempovik-missing-4"});
    driver.SetComPort(TComPortNumber::pnCOM1);
    driver.SetComPortPollingDelay(50);
    driver.OnReceiveData = [this](const char* data, std::int32_t size) {
      chunks.emplace_back(data, static_cast<std::size_t>(size));
    };
  }

  bool WaitForChunks(std::size_t count) {
    return QTest::qWaitFor([&] { return chunks.size() >= count; }, kWaitMs);
  }

  std::string Sent(std::size_t count) const { return testing::SentOn(pty, count, kWaitMs); }

  std::string Received() const {
    std::string all;
    for (const auto& chunk : chunks) all += chunk;
    return all;
  }

  PtyPair pty;
  TCommPortDriver driver;
  std::vector<std::string> chunks;
};

TEST_F(CommPortDriverTest, OpenSetsTheDeviceTo1200Baud8DataBitsAndChosenStopBits) {
  ASSERT_TRUE(driver.OpenPort());
  termios settings = pty.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B1200));
  EXPECT_EQ(cfgetispeed(&settings), static_cast<speed_t>(B1200));
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(settings.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0u);

  // One stop bit is applied at once while open.
  driver.SetComPortStopBits(TComPortStopBits::sb1BITS);
  settings = pty.SlaveSettings();
  EXPECT_EQ(settings.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(driver.Port().stopBits(), QSerialPort::OneStop);
}

// What the device's last user left in its settings, as the held side of the pty sets them:
// the open takes the line whatever they are, and leaves none of what it does not want. A pty
// keeps no parity, so the open that asks for it must not depend on its other settings
// changing: the C library then fails the settings call with EINVAL.
TEST_F(CommPortDriverTest, OpenTakesTheLineWhateverItsLastUserLeftInIt) {
  termios left_by_the_driver{};
  ASSERT_TRUE(driver.OpenPort());
  left_by_the_driver = pty.SlaveSettings();
  driver.ClosePort();

  const auto cooked = [] {
    termios settings{};
    settings.c_iflag = ICRNL | IXON | IXOFF | IGNPAR | INPCK | ISTRIP | PARMRK | IMAXBEL;
    settings.c_oflag = OPOST | ONLCR;
    settings.c_cflag = CS7 | CREAD | PARENB | PARODD | CRTSCTS | CLOCAL;
    settings.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    settings.c_cc[VMIN] = 1;
    cfsetspeed(&settings, B9600);
    return settings;
  }();
  const auto stty_preset = [] {
    termios settings{};
    cfmakeraw(&settings);
    settings.c_cflag |= CSTOPB | CLOCAL | CREAD;
    settings.c_iflag |= IGNPAR;
    cfsetspeed(&settings, B9600);
    return settings;
  }();
  const struct {
    const char* name;
    termios left;
  } cases[] = {
      {"as a driver killed while open left it", left_by_the_driver},
      {"stty 9600 cstopb clocal ignpar", stty_preset},
      {"a terminal's cooked mode with flow control", cooked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pty.SetSlaveSettings(c.left);
    ASSERT_TRUE(driver.OpenPort()) << driver.LastOpenError();
    const termios settings = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B1200));
    EXPECT_EQ(settings.c_cflag & (CSIZE | CREAD | CRTSCTS | CSTOPB),
              static_cast<tcflag_t>(CS8 | CREAD | CSTOPB));
    // Nothing of the input's processing but IGNPAR, which QSerialPort sets with the parity:
    // a byte that arrives garbled is dropped rather than turned into a NUL, at which the
    // dialogue would cut the reply.
    EXPECT_EQ(settings.c_iflag, static_cast<tcflag_t>(IGNPAR));
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(settings.c_cc[VMIN], 0);
    EXPECT_TRUE(driver.SendText("T"));
    EXPECT_EQ(Sent(1), "T");
    driver.ClosePort();
  }
}

// A pty carries whole bytes only and refuses 7 data bits, as an adapter refuses a setting
// it cannot do: the open fails with the setting and the system's reason, and nothing
// stays open on the wrong line.
TEST_F(CommPortDriverTest, RefusedLineSettingFailsTheOpenWithTheSetting) {
  driver.SetComPortDataBits(TComPortDataBits::db7BITS);
  EXPECT_FALSE(driver.OpenPort());
  EXPECT_FALSE(driver.IsPortOpen());
  EXPECT_EQ(driver.LastOpenErrorKind(), PortOpenError::Other);
  EXPECT_THAT(driver.LastOpenError(),
              StartsWith(pty.SlavePath() + ": the device refused 7 data bits ("));

  driver.SetComPortDataBits(TComPortDataBits::db8BITS);
  EXPECT_TRUE(driver.OpenPort());
  EXPECT_EQ(driver.LastOpenError(), "");
}

TEST_F(CommPortDriverTest, SettingRefusedWhileOpenClosesThePortAndReportsIt) {
  std::vector<std::string> reasons;
  driver.OnConnectionLost = [&](std::string_view reason) { reasons.emplace_back(reason); };
  ASSERT_TRUE(driver.OpenPort());
  driver.SetComPortDataBits(TComPortDataBits::db7BITS);
  EXPECT_FALSE(driver.IsPortOpen());
  EXPECT_THAT(reasons, ElementsAre(StartsWith("the device refused 7 data bits (")));
}

TEST_F(CommPortDriverTest, OpenDiscardsWhatWaitedButReopeningAnOpenPortDoesNot) {
  pty.Write("stale");
  ASSERT_TRUE(driver.OpenPort());
  pty.Write("fresh");
  ASSERT_TRUE(driver.OpenPort());
  ASSERT_TRUE(WaitForChunks(1));
  EXPECT_EQ(Received(), "fresh");
}

TEST_F(CommPortDriverTest, EachTickDeliversWhatArrivedSinceTheLastOneAsOneChunk) {
  driver.SetComPortPollingDelay(300);
  ASSERT_TRUE(driver.OpenPort());
  pty.Write("09:41 ");
  pty.Write("15/06/04\r\n");
  ASSERT_TRUE(WaitForChunks(1));
  EXPECT_THAT(chunks, ElementsAre("09:41 15/06/04\r\n"));

  // Ticks that find nothing call no handler.
  QTest::qWait(700);
  EXPECT_THAT(chunks, SizeIs(1));

  pty.Write("No records\r\n");
  ASSERT_TRUE(WaitForChunks(2));
  EXPECT_THAT(chunks, ElementsAre("09:41 15/06/04\r\n", "No records\r\n"));
}

TEST_F(CommPortDriverTest, NewPollingDelayRestartsTheTimerWhileOpen) {
  driver.SetComPortPollingDelay(30000);
  ASSERT_TRUE(driver.OpenPort());
  driver.SetComPortPollingDelay(50);
  pty.Write("417\r\n");
  ASSERT_TRUE(WaitForChunks(1));
  EXPECT_THAT(chunks, ElementsAre("417\r\n"));
}

TEST_F(CommPortDriverTest, MoreThanTheBufferArrivesInSeveralChunksOfAtMostItsSize) {
  for (const ReplyFraming framing : {ReplyFraming::PollInterval, ReplyFraming::LineEnd}) {
    SCOPED_TRACE(framing == ReplyFraming::LineEnd ? "line end" : "poll interval");
    driver.ClosePort();
    chunks.clear();
    driver.SetFraming(framing);
    driver.SetComPortInBufSize(16);
    ASSERT_TRUE(driver.OpenPort());
    const std::string burst = std::string(40, 'x') + "\r\n";
    pty.Write(burst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received().size() >= burst.size(); }, kWaitMs));
    EXPECT_EQ(Received(), burst);
    EXPECT_GE(chunks.size(), 3u);
    for (const auto& chunk : chunks) EXPECT_LE(chunk.size(), 16u);

    // While open the size stays.
    driver.SetComPortInBufSize(4);
    EXPECT_EQ(driver.ComPortInBufSize(), 16);
  }
}

// Fast read-out, with a poll too slow to ever come: a reply goes as soon as its line end
// has arrived, bytes without one once the line is quiet.
TEST_F(CommPortDriverTest, LineEndFramingHandsOverRepliesAtTheirLineEndAndTheRestWhenQuiet) {
  driver.SetComPortPollingDelay(30000);
  driver.SetFraming(ReplyFraming::LineEnd);
  ASSERT_TRUE(driver.OpenPort());
  EXPECT_EQ(driver.QuietTimeMs(), 50);

  pty.Write("417\r\n");
  ASSERT_TRUE(WaitForChunks(1));
  // Both writes are in before the driver looks: the lines go together, the rest waits.
  pty.Write("09:41 ");
  pty.Write("15/06/04\r\n3:2");
  ASSERT_TRUE(WaitForChunks(3));
  pty.Write("5");
  ASSERT_TRUE(WaitForChunks(4));
  EXPECT_THAT(chunks, ElementsAre("417\r\n", "09:41 15/06/04\r\n", "3:2", "5"));
}

TEST_F(CommPortDriverTest, FramingChangedWhileOpenLosesNothingThatWaited) {
  driver.SetComPortPollingDelay(30000);
  ASSERT_TRUE(driver.OpenPort());
  pty.Write("417\r\n");
  // Let the port read the bytes in; no poll comes to hand them over.
  QTest::qWait(100);
  EXPECT_THAT(chunks, SizeIs(0));
  driver.SetFraming(ReplyFraming::LineEnd);
  ASSERT_TRUE(WaitForChunks(1));

  driver.SetComPortPollingDelay(50);  // kept for the poll; nothing polls now
  pty.Write("3:2");
  driver.SetFraming(ReplyFraming::PollInterval);
  ASSERT_TRUE(WaitForChunks(2));
  EXPECT_THAT(chunks, ElementsAre("417\r\n", "3:2"));
}

TEST_F(CommPortDriverTest, SendsReachTheDeviceOnlyWhileOpen) {
  EXPECT_EQ(driver.SendBytes("N", 1), 0);
  EXPECT_FALSE(driver.SendText("N"));
  EXPECT_TRUE(driver.SendText(""));

  ASSERT_TRUE(driver.OpenPort());
  EXPECT_TRUE(driver.SendText("#27"));
  EXPECT_EQ(driver.SendBytes("25\r", 3), 3);
  EXPECT_TRUE(driver.SendText(""));
  EXPECT_EQ(Sent(6), "#2725\r");
}

// Nothing reads the pty's other side, so its buffers fill and the bytes stop going out. The
// send itself returns at once; the time-out comes from the event loop, once.
TEST_F(CommPortDriverTest, SendThatStopsGoingOutTimesOutAndIsReportedOnce) {
  struct TimedOut {
    std::int32_t sent;
    std::int32_t count;
  };
  std::vector<TimedOut> timeouts;
  QEventLoop loop;
  driver.OnSendTimedOut = [&](std::int32_t sent, std::int32_t count) {
    timeouts.push_back({sent, count});
    loop.quit();
  };
  std::vector<std::string> reasons;
  driver.OnConnectionLost = [&](std::string_view reason) { reasons.emplace_back(reason); };
  driver.SetOutputTimeout(200);
  ASSERT_TRUE(driver.OpenPort());

  const std::string flood(1 << 20, 'x');
  EXPECT_EQ(driver.SendBytes(flood.data(), static_cast<std::int32_t>(flood.size())),
            static_cast<std::int32_t>(flood.size()));
  QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_THAT(timeouts, SizeIs(1));
  EXPECT_GT(timeouts[0].sent, 0);
  EXPECT_LT(timeouts[0].sent, timeouts[0].count);
  EXPECT_EQ(timeouts[0].count, static_cast<std::int32_t>(flood.size()));
  EXPECT_TRUE(driver.IsPortOpen());
  EXPECT_THAT(reasons, SizeIs(0));

  // What waited was dropped: once the line is read, the next command comes after at most
  // the bytes that had gone, and nothing follows it.
  EXPECT_TRUE(driver.SendText("T"));
  std::string line;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        line += pty.Read(1 << 16, std::chrono::milliseconds(10));
        return !line.empty() && line.back() == 'T';
      },
      kWaitMs));
  EXPECT_LE(line.size(), static_cast<std::size_t>(timeouts[0].sent) + 1);
  EXPECT_EQ(pty.Read(1, std::chrono::milliseconds(100)), "");
  QTest::qWait(300);
  EXPECT_THAT(timeouts, SizeIs(1));
}

// A send from the window never waits for the line: at 1200 baud "#27" takes 30 ms, and the
// window goes on at once.
TEST_F(CommPortDriverTest, SendReturnsBeforeTheBytesHaveGoneAndTheyGoInOrder) {
  ASSERT_TRUE(driver.OpenPort());
  EXPECT_EQ(driver.SendBytes("#27", 3), 3);
  EXPECT_EQ(driver.Port().bytesToWrite(), 3);
  EXPECT_TRUE(driver.SendText("N"));
  EXPECT_EQ(Sent(4), "#27N");
}

TEST_F(CommPortDriverTest, PortChangeWaitsUntilThePortIsClosed) {
  ASSERT_TRUE(driver.OpenPort());
  driver.SetComPort(TComPortNumber::pnCOM3);
  EXPECT_EQ(driver.ComPort(), TComPortNumber::pnCOM1);
  driver.ClosePort();
  EXPECT_FALSE(driver.IsPortOpen());
  driver.SetComPort(TComPortNumber::pnCOM3);
  EXPECT_EQ(driver.ComPort(), TComPortNumber::pnCOM3);
  EXPECT_EQ(driver.DevicePath(), "/dev/tempovik-missing-3");
}

// Both failures take the window's "Unable to connect" path with the system's reason.
TEST_F(CommPortDriverTest, BusyOrMissingDeviceFailsThroughConnectPort) {
  ASSERT_TRUE(driver.OpenPort());
  TCommPortDriver second;
  second.SetDevicePaths(driver.DevicePaths());

  const struct {
    TComPortNumber port;
    PortOpenError kind;
    const char* reason;
  } cases[] = {
      {TComPortNumber::pnCOM1, PortOpenError::Busy, "busy"},
      {TComPortNumber::pnCOM2, PortOpenError::NoSuchDevice, "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    RecordingWindow window(log);
    PortChoice choice(window, second);
    second.SetComPort(c.port);
    choice.ConnectPort();
    EXPECT_FALSE(second.IsPortOpen());
    EXPECT_EQ(second.LastOpenErrorKind(), c.kind);
    ASSERT_THAT(log, SizeIs(1));
    EXPECT_THAT(log[0], HasSubstr("port not opened \""));
    EXPECT_THAT(log[0], HasSubstr(second.DevicePath()));
    EXPECT_THAT(log[0], HasSubstr(c.reason));
  }
  // The first driver's port still works.
  EXPECT_TRUE(driver.SendText("T"));
  EXPECT_EQ(Sent(1), "T");
}

TEST_F(CommPortDriverTest, VanishedDeviceClosesThePortAndReportsOnce) {
  std::vector<std::string> reasons;
  driver.OnConnectionLost = [&](std::string_view reason) { reasons.emplace_back(reason); };
  ASSERT_TRUE(driver.OpenPort());
  pty.Hangup();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reasons.empty(); }, kWaitMs));
  EXPECT_FALSE(driver.IsPortOpen());
  QTest::qWait(200);
  EXPECT_THAT(reasons, ElementsAre("device no longer available"));
  EXPECT_EQ(driver.SendBytes("N", 1), 0);
}

TEST_F(CommPortDriverTest, DeviceFailingUnderAWriteIsReportedOnceWithThePortClosed) {
  std::vector<std::string> reasons;
  bool open_when_reported = true;
  driver.OnConnectionLost = [&](std::string_view reason) {
    reasons.emplace_back(reason);
    open_when_reported = driver.IsPortOpen();
  };
  ASSERT_TRUE(driver.OpenPort());
  pty.Hangup();
  driver.SendBytes("#27", 3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reasons.empty(); }, kWaitMs));
  QTest::qWait(200);
  EXPECT_THAT(reasons, SizeIs(1));
  EXPECT_FALSE(open_when_reported);
  EXPECT_FALSE(driver.IsPortOpen());
}

}  // namespace
}  // namespace tempovik
