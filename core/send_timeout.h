#pragma once

#include <cstdint>

#include "core/ports/output_queue.h"

namespace tempovik {

// Writes `count` bytes through `queue`, keeping at most `queue_size` bytes waiting, and
// blocks until all of them have left. Gives up when nothing has left for `timeout_ms`, or
// at once when the device fails; it then discards what still waits and returns the number
// of bytes that had left, negated. Returns `count` on success and 0 for `count` <= 0.
std::int32_t SendWithTimeout(OutputQueue& queue, const char* data, std::int32_t count,
                             std::int64_t queue_size, int timeout_ms, const MonotonicClock& clock);

}  // namespace tempovik
