// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dialogue/reply_framing.h"

#include <algorithm>
#include <cmath>

namespace tempovik {

// Decides how many received bytes to hand over now, and how long a silence must last before an
// unfinished line goes too.
std::size_t HandOverLength(std::string_view received, std::size_t capacity) {
  if (received.size() >= capacity) return received.size();
  const std::size_t last_line_end = received.rfind('\n');
  return last_line_end == std::string_view::npos ? 0 : last_line_end + 1;
}

int QuietTimeMs(int baud, double bits_per_character) {
  const double character_ms = 1000.0 * bits_per_character / static_cast<double>(baud);
  // At 9600 baud and 12 bits per character, five characters take 6.25 ms, rounded up to 7, so the
  // 20 ms minimum applies.
  return std::max(kMinimumQuietMs, static_cast<int>(std::ceil(kQuietCharacters * character_ms)));
}

}  // namespace tempovik
