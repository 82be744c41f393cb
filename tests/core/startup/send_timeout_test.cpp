// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/send_timeout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace tempovik {
namespace {

using ::testing::ElementsAre;

// One turn of the device while a send waits: `bytes_out` bytes leave after `elapsed_ms`.
struct Turn {
  // May exceed what is waiting; the queue then sends only what it has.
  std::int64_t bytes_out;
  std::int64_t elapsed_ms;
  OutputQueue::WaitResult result = OutputQueue::WaitResult::Progress;
};

// A device driven by a script of turns and a clock of its own. When the script runs out
// the device is stuck: every wait times out after the whole time it was given.
class ScriptedQueue : public OutputQueue {
 public:
  explicit ScriptedQueue(std::deque<Turn> turns) : turns_(std::move(turns)) {}

  std::int64_t Pending() const override { return static_cast<std::int64_t>(pending_.size()); }
  std::int64_t Enqueue(const char* data, std::int64_t count) override {
    // Refused before anything is recorded, so enqueued_sizes lists accepted writes only.
    if (refuse_writes) return -1;
    enqueued_sizes.push_back(count);
    pending_.append(data, static_cast<std::size_t>(count));
    return count;
  }
  WaitResult WaitForBytesWritten(int timeout_ms) override {
    waits_given_ms.push_back(timeout_ms);
    if (turns_.empty()) {
      // The clock has to move by the whole wait, or the sender would see no time pass and never
      // reach its timeout.
      now_ms += timeout_ms;
      return WaitResult::TimedOut;
    }
    const Turn turn = turns_.front();
    turns_.pop_front();
    now_ms += turn.elapsed_ms;
    const auto out =
        std::min<std::size_t>(static_cast<std::size_t>(turn.bytes_out), pending_.size());
    // Copied before the erase, which removes the same bytes from the queue.
    sent += pending_.substr(0, out);
    pending_.erase(0, out);
    return turn.result;
  }
  void DiscardPending() override {
    // Kept apart from sent, so a test can tell dropped bytes from those that left.
    discarded += pending_;
    pending_.clear();
  }

  // The sender reads its time from now_ms, which moves only during waits, so the tests take no
  // real time. The default queue size is larger than any text sent here, so the bytes go in as one
  // write unless a test passes less.
  std::int32_t Send(std::string_view bytes, std::int64_t queue_size = 2048) {
    return SendWithTimeout(*this, bytes.data(), static_cast<std::int32_t>(bytes.size()),
                           {.queue_size = queue_size, .timeout_ms = 4000},
                           [this] { return now_ms; });
  }

  bool refuse_writes = false;
  std::int64_t now_ms = 0;
  std::string sent;
  std::string discarded;
  std::vector<std::int64_t> enqueued_sizes;
  std::vector<int> waits_given_ms;

 private:
  std::deque<Turn> turns_;
  std::string pending_;
};

TEST(SendWithTimeoutTest, SendReturnsCountOnceEveryByteHasGone) {
  ScriptedQueue queue({{2, 5}, {1, 5}});
  EXPECT_EQ(queue.Send("#27"), 3);
  EXPECT_EQ(queue.sent, "#27");
  EXPECT_EQ(queue.discarded, "");
}

TEST(SendWithTimeoutTest, NothingToSendWritesNothing) {
  ScriptedQueue queue({});
  EXPECT_EQ(queue.Send(""), 0);
  EXPECT_TRUE(queue.enqueued_sizes.empty());
  EXPECT_TRUE(queue.waits_given_ms.empty());
}

TEST(SendWithTimeoutTest, NeverKeepsMoreThanTheQueueSizeWaiting) {
  // Three bytes fill the queue, two leave and one remains, so there is room for exactly the last
  // two.
  ScriptedQueue queue({{2, 1}, {2, 1}, {3, 1}, {3, 1}});
  EXPECT_EQ(queue.Send("1500\r", 3), 5);
  EXPECT_EQ(queue.sent, "1500\r");
  EXPECT_THAT(queue.enqueued_sizes, ElementsAre(3, 2));
}

TEST(SendWithTimeoutTest, StuckDeviceGivesUpAfterTimeoutWithNegatedCountAndDropsTheRest) {
  ScriptedQueue queue({{3, 100}});
  // Three of the five bytes left before the device stuck, hence -3, and the other two are
  // discarded.
  EXPECT_EQ(queue.Send("1500\r"), -3);
  EXPECT_EQ(queue.sent, "150");
  EXPECT_EQ(queue.discarded, "0\r");
  // It waited, rather than polled, for the whole time left after the last progress.
  EXPECT_THAT(queue.waits_given_ms, ElementsAre(4000, 4000));
  // 100 ms for the turn that made progress, then one full timeout of 4000.
  EXPECT_EQ(queue.now_ms, 4100);
}

TEST(SendWithTimeoutTest, EachByteThatGoesRestartsTheTimeout) {
  // The send takes 9000 ms in all, but no byte waits longer than 3000, so the limit of 4000 is not
  // reached.
  ScriptedQueue queue({{1, 3000}, {1, 3000}, {1, 3000}});
  EXPECT_EQ(queue.Send("25\r"), 3);
  EXPECT_EQ(queue.now_ms, 9000);
}

TEST(SendWithTimeoutTest, SlowTurnsWithoutProgressShareOneTimeout) {
  ScriptedQueue queue({{0, 1500}, {0, 1500}});
  // No byte left, so the negated count is 0, the same result as for an empty send.
  EXPECT_EQ(queue.Send("S"), 0);
  // Each wait gets only what is left: 4000, then 4000 - 1500 = 2500, then 1000.
  EXPECT_THAT(queue.waits_given_ms, ElementsAre(4000, 2500, 1000));
  EXPECT_EQ(queue.now_ms, 4000);
}

TEST(SendWithTimeoutTest, FailingDeviceGivesUpAtOnce) {
  const struct {
    const char* name;
    std::deque<Turn> turns;
    bool refuse_writes;
    // The count of bytes gone, negated: one byte left before the write error, none when the device
    // refuses them.
    std::int32_t expected;
  } cases[] = {
      {"write error during the wait",
       {{1, 10}, {0, 0, OutputQueue::WaitResult::Failed}},
       false,
       -1},
      {"device refuses the bytes", {}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedQueue queue(c.turns);
    queue.refuse_writes = c.refuse_writes;
    EXPECT_EQ(queue.Send("abc"), c.expected);
    // The clock stays below the timeout, which shows that a failure is not waited out.
    EXPECT_LT(queue.now_ms, 4000);
  }
}

}  // namespace
}  // namespace tempovik
