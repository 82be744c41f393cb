// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace tempovik {

// The nine characters that separate the words of a logger reply: LF, CR, space, '!',
// '"', ',', '-', '/' and ';'. TAB, ':' and '.' are word characters.
inline constexpr std::string_view ReplyDelimiters{"\n\r !\",-/;", 9};

bool IsReplyDelimiter(char c);

// `text` without its leading run of reply delimiters.
std::string_view StripLeadingDelimiters(std::string_view text);

struct SplitWord {
  std::string_view word;  // empty when the text holds no more words
  std::string_view rest;  // starts with the delimiter that ended the word
};

// Cuts the first word off `text`. Both results are views into `text`.
SplitWord SplitFirstWord(std::string_view text);

struct NumberPair {
  std::int32_t first = 0;
  std::int32_t second = 0;
};

// Reads the digits before the first colon as the first number and the digits after it as
// the second, skipping every other character. Values past INT32_MAX saturate.
NumberPair ParseNumberPair(std::string_view word);

struct IntegerConversion {
  std::int32_t value = 0;  // on failure, the value of the digits read before the fault
  bool ok = false;
};

// Text to integer: leading blanks, an optional sign, then decimal digits or '$' and
// hexadecimal digits. Fails on an empty text, any other character, or a value outside
// the 32-bit signed range (the value then saturates).
IntegerConversion TextToInteger(std::string_view text);

// The logger's two-digit year: below 80 is 2000 onwards, 80 and above is 1900 onwards.
std::int64_t FullYear(std::int32_t two_digit_year);

}  // namespace tempovik
