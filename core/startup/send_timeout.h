// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "core/ports/output_queue.h"

namespace tempovik {

// The bounds of one send, named so that the two numbers cannot change places unseen.
struct SendLimits {
  std::int64_t queue_size = 0;  // the most bytes kept waiting at a time
  int timeout_ms = 0;           // how long nothing may leave before the send gives up
};

// Writes `count` bytes through `queue`, keeping at most `limits.queue_size` bytes waiting,
// and blocks until all of them have left. Gives up when nothing has left for
// `limits.timeout_ms`, or at once when the device fails; it then discards what still waits
// and returns the number of bytes that had left, negated. Returns `count` on success and 0
// for `count` <= 0.
std::int32_t SendWithTimeout(OutputQueue& queue, const char* data, std::int32_t count,
                             const SendLimits& limits, const MonotonicClock& clock);

}  // namespace tempovik
