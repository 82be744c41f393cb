// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/send_timeout.h"

#include <algorithm>

namespace tempovik {

std::int32_t SendWithTimeout(OutputQueue& queue, const char* data, std::int32_t count,
                             const SendLimits& limits, const MonotonicClock& clock) {
  if (count <= 0) return 0;
  // Whatever an earlier send left behind was discarded, so every pending byte is ours.
  std::int64_t queued = 0;
  std::int64_t last_progress = clock();

  const auto give_up = [&] {
    const std::int64_t left = queued - queue.Pending();
    queue.DiscardPending();
    return -static_cast<std::int32_t>(left);
  };

  while (queued < count || queue.Pending() > 0) {
    if (queued < count) {
      const std::int64_t room = std::max<std::int64_t>(limits.queue_size, 1) - queue.Pending();
      if (room > 0) {
        // A device that takes nothing into an empty queue would never let us wait.
        const std::int64_t taken = queue.Enqueue(data + queued, std::min(room, count - queued));
        if (taken <= 0) return give_up();
        queued += taken;
      }
    }
    const std::int64_t pending = queue.Pending();
    if (pending == 0) continue;

    const std::int64_t waited = clock() - last_progress;
    if (waited >= limits.timeout_ms) return give_up();
    const auto result = queue.WaitForBytesWritten(static_cast<int>(limits.timeout_ms - waited));
    if (result == OutputQueue::WaitResult::Failed) return give_up();
    if (queue.Pending() < pending) last_progress = clock();
  }
  return count;
}

}  // namespace tempovik
