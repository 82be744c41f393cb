// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace tempovik {

// Milliseconds from any fixed start; never goes back.
using MonotonicClock = std::function<std::int64_t()>;

}  // namespace tempovik
