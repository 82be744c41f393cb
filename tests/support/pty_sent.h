// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>
#include <chrono>
#include <cstddef>
#include <string>

#include "tests/support/pty_pair.h"

namespace tempovik::testing {

// What the driver sent on `pty`, once `count` bytes have come or `wait_ms` passed. The event
// loop runs meanwhile: the driver writes from it.
inline std::string SentOn(const PtyPair& pty, std::size_t count, int wait_ms = 3000) {
  std::string sent;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        sent += pty.Read(count - sent.size(), std::chrono::milliseconds(10));
        return sent.size() >= count;
      },
      wait_ms));
  return sent;
}

}  // namespace tempovik::testing
