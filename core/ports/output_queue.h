// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace tempovik {

// The part of an open serial device that sending needs: a bounded queue of bytes waiting
// to go out, and a blocking wait for some of them to leave. The Qt driver adapts its port
// to it; tests use a scripted fake, so that the time-out path runs without a stuck device.
class OutputQueue {
 public:
  enum class WaitResult { Progress, TimedOut, Failed };

  virtual ~OutputQueue() = default;

  // Bytes still waiting to leave.
  virtual std::int64_t Pending() const = 0;
  // Appends up to `count` bytes; returns how many were taken, 0 or less when the device
  // takes none.
  virtual std::int64_t Enqueue(const char* data, std::int64_t count) = 0;
  // Blocks until some pending bytes have gone out, at most `timeout_ms`.
  virtual WaitResult WaitForBytesWritten(int timeout_ms) = 0;
  // Drops what still waits, so that a send given up on never goes out later.
  virtual void DiscardPending() = 0;
};

// Milliseconds from any fixed start; never goes back.
using MonotonicClock = std::function<std::int64_t()>;

}  // namespace tempovik
