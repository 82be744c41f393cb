// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dialogue/reply_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace tempovik {
namespace {

// Hands over everything through the last line end and keeps the rest: of "417\r\n09:4" 5 bytes go
// and 4 wait. At capacity all of it goes, since a full buffer has no room for the line end to
// arrive.
TEST(ReplyFramingTest, CompleteLinesGoAtOnceTheRestWaitsUntilTheBufferIsFull) {
  const struct {
    const char* name;
    std::string received;
    std::size_t capacity;
    std::size_t expected;
  } cases[] = {
      {"nothing", "", 16, 0},
      {"a reply without its line end yet", "09:41 15/06", 16, 0},
      {"a CR is no line end", "417\r", 16, 0},
      {"a whole reply", "417\r\n", 16, 5},
      {"a reply and the start of more", "417\r\n09:4", 16, 5},
      {"two replies go together", "417\r\n3:25\r\n", 16, 11},
      {"a full buffer without a line end", std::string(16, 'x'), 16, 16},
      {"a full buffer goes whole, line end or not", "417\r\n" + std::string(11, 'x'), 16, 16},
      {"one byte short of full", std::string(15, 'x'), 16, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HandOverLength(c.received, c.capacity), c.expected) << c.name;
  }
}

// The time for five characters of the given bits, rounded up: 5 * 10 * 1000 / 300 is 166.7, so
// 167. Results under 20 ms are raised to 20.
TEST(ReplyFramingTest, QuietTimeIsFiveCharacterTimesButNotBelowAnAdaptersLatency) {
  EXPECT_EQ(QuietTimeMs(1200, 12), 50);    // the logger's line, 8E2
  EXPECT_EQ(QuietTimeMs(1200, 11), 46);    // 8E1: 45.8 ms, rounded up
  EXPECT_EQ(QuietTimeMs(300, 10), 167);    // 8N1
  EXPECT_EQ(QuietTimeMs(115200, 10), 20);  // 0.4 ms would not outlast a USB adapter's wait
}

}  // namespace
}  // namespace tempovik
