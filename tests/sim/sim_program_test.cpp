// SPDX-License-Identifier: GPL-3.0-or-later
// tempovik-sim as a program: its fault options change the bytes on the terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <ctime>
#include <string>

#include "tests/support/simulator_process.h"

namespace tempovik {
namespace {

using testing::SimulatorProcess;

// Opens the simulator's terminal raw, sends `commands` and gathers what comes back until
// `expected_size` bytes came or two seconds passed, and then what follows within 100 ms, so
// that extra bytes show too.
std::string Exchange(const std::string& device, const std::string& commands,
                     std::size_t expected_size) {
  // O_NOCTTY keeps the simulator's terminal from becoming the controlling terminal of the test
  // process.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  // The error text is returned as if it were the reply, so the caller's comparison fails and shows
  // the reason.
  if (fd < 0) return "cannot open " + device;
  // Raw mode turns off echo, line buffering and the translation of line ends, so the bytes arrive
  // exactly as the simulator wrote them.
  termios settings{};
  ::tcgetattr(fd, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(fd, TCSANOW, &settings);
  std::string got;
  if (::write(fd, commands.data(), commands.size()) == static_cast<ssize_t>(commands.size())) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd, POLLIN, 0};
      // A quiet 100 ms ends the exchange only once enough bytes have come; before that the wait
      // goes on to the deadline. With an expected size of 0 the first quiet spell is enough.
      if (::poll(&ready, 1, 100) <= 0) {
        if (got.size() >= expected_size) break;
        continue;
      }
      char buffer[512];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      // Appending by count keeps zero bytes, which the raw case below sends.
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return got;
}

TEST(SimProgramTest, FaultOptionsShapeTheReplies) {
  const std::string clock = "09:41 15/06/04\r\n";
  const std::string first_record = "14:05 21/03/04 18.0C\r\n";
  // The commands "#27NTO" bring three replies: serial number, clock, record. The first number in
  // an option picks the reply, so "2:120" makes the clock reply 120 bytes long: 15 for time, date
  // and space, 103 fillers and 2 for the line end. "3:9" keeps the 9 bytes "14:05 21/" of the
  // record. In the raw case the literal is split so that the 7 does not join the octal escape
  // before it, and the length 7 is given because the text holds a zero byte.
  const struct {
    const char* name;
    QStringList options;
    std::string expected;
  } cases[] = {
      {"plain", {}, "417\r\n" + clock + first_record},
      {"raw bytes instead of the serial number",
       {"--raw", R"(1:41\x007\xe9\r\n)"},
       std::string("41\0"
                   "7\xe9\r\n",
                   7) +
           clock + first_record},
      {"over-long clock reply",
       {"--long", "2:120"},
       "417\r\n09:41 15/06/04 " + std::string(103, 'x') + "\r\n" + first_record},
      {"record cut with the rest dropped", {"--cut", "3:9"}, "417\r\n" + clock + "14:05 21/"},
      {"off: nothing heard, nothing answered", {"--off-for", "3600"}, ""},
      {"record cut with the rest late",
       {"--cut", "3:9:100", "--delay", "10"},
       "417\r\n" + clock + first_record},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts its own simulator, as the options are fixed at its start. The set clock
    // makes the second reply predictable.
    SimulatorProcess simulator(QStringList{"--no-pacing", "--clock", "2004-06-15 09:41"} +
                               c.options);
    // A failed assertion leaves the whole test, so the remaining cases do not run either.
    ASSERT_FALSE(simulator.DevicePath().empty());
    EXPECT_EQ(Exchange(simulator.DevicePath(), "#27NTO", c.expected.size()), c.expected);
  }
}

// Without --clock the logger's clock is this computer's, so that a demonstration shows no
// clock difference.
TEST(SimProgramTest, ClockStartsAtTheComputersLocalTime) {
  // Formats the time just as the logger replies, line end included, so the strings compare
  // directly and the size gives the expected byte count.
  const auto local_minute = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%H:%M %d/%m/%y\r\n", &local);
    return std::string(text);
  };
  SimulatorProcess simulator({"--no-pacing"});
  ASSERT_FALSE(simulator.DevicePath().empty());
  const std::string before = local_minute();
  const std::string clock = Exchange(simulator.DevicePath(), "T", before.size());
  // The minute may change during the exchange, so the time is taken on both sides of it and either
  // one is accepted.
  const std::string after = local_minute();
  EXPECT_TRUE(clock == before || clock == after) << clock << " is not " << before;
}

TEST(SimProgramTest, LinkPointsAtTheDeviceUntilTheSimulatorStops) {
  QTemporaryDir directory;
  const std::string link = directory.filePath("com1").toStdString();
  {
    SimulatorProcess simulator({"--no-pacing", "--link", QString::fromStdString(link)});
    ASSERT_FALSE(simulator.DevicePath().empty());
    // readlink adds no terminating zero; the zeroed buffer and the one byte held back supply it.
    char target[256] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), simulator.DevicePath());
    EXPECT_EQ(Exchange(link, "N", 5), "417\r\n");
  }
  // The simulator ended with the inner scope, while the directory still exists, so the path
  // failing to resolve is due to the simulator's stop.
  EXPECT_NE(::access(link.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace tempovik
