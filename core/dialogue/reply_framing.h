// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace tempovik {

// The rules by which fast read-out (`ReplyFraming::LineEnd`) cuts the received bytes into
// chunks. Every reply of the logger ends with CR LF, so a chunk that ends at an LF holds
// whole replies; bytes without one are handed over once the line has gone quiet.

// How many of the first bytes of `received` (the bytes not yet handed over) go to the
// dialogue at once: up to and including the last LF, or all of them once they fill the
// receive buffer of `capacity` bytes; 0 while they wait for their line end or for quiet.
// Complete lines go together, so that bytes arriving with a reply are read with it, as one
// poll would read them, and never as the answer to the command the reply causes.
std::size_t HandOverLength(std::string_view received, std::size_t capacity);

// How long the line must stay quiet before bytes without a line end are handed over:
// `kQuietCharacters` character times at `baud` with `bits_per_character` (start, data,
// parity and stop bits), and never less than `kMinimumQuietMs`, because a USB adapter
// passes on what it received only every few milliseconds (16 ms by default for FTDI's).
// 50 ms for the logger's 1200 baud 8E2.
inline constexpr int kQuietCharacters = 5;
inline constexpr int kMinimumQuietMs = 20;
int QuietTimeMs(int baud, double bits_per_character);

}  // namespace tempovik
