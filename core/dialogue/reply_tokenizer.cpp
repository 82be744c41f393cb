// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dialogue/reply_tokenizer.h"

#include <limits>

namespace tempovik {

namespace {

// Cuts reply text into words and turns words into numbers. Words are views, so the text must
// outlive them, and the rest left by one split is the input of the next. The two number readers
// treat stray characters differently: ParseNumberPair skips them, while TextToInteger stops there
// and reports failure.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal value of the digits of `text`, others skipped, saturating at INT32_MAX.
std::int32_t CollectDigits(std::string_view text) {
  std::int64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) continue;
    value = value * 10 + (c - '0');
    // Returning here keeps the value within 32 bits before each step, so the 64-bit multiplication
    // cannot overflow.
    if (value > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

bool IsReplyDelimiter(char c) { return ReplyDelimiters.find(c) != std::string_view::npos; }

std::string_view StripLeadingDelimiters(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsReplyDelimiter(text[start])) ++start;
  return text.substr(start);
}

SplitWord SplitFirstWord(std::string_view text) {
  const std::string_view stripped = StripLeadingDelimiters(text);
  std::size_t end = 0;
  while (end < stripped.size() && !IsReplyDelimiter(stripped[end])) ++end;
  return {stripped.substr(0, end), stripped.substr(end)};
}

NumberPair ParseNumberPair(std::string_view word) {
  const std::size_t colon = word.find(':');
  if (colon == std::string_view::npos) return {CollectDigits(word), 0};
  // "a2:16" gives 2 and 16. A further colon is skipped like any other non-digit.
  return {CollectDigits(word.substr(0, colon)), CollectDigits(word.substr(colon + 1))};
}

IntegerConversion TextToInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }

  // Accumulate the magnitude with room for INT32_MIN, and stop at the first digit that
  // would leave the 32-bit range: the value read so far then stands, saturated.
  const std::int64_t limit = negative ? -kInt32Min : kInt32Max;
  std::int64_t magnitude = 0;
  bool any_digit = false;
  bool ok = true;
  for (; i < text.size(); ++i) {
    const int digit = base == 16 ? HexDigitValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) {
      ok = false;
      break;
    }
    const std::int64_t next = magnitude * base + digit;
    if (next > limit) {
      // "2147483648" ends here as 2147483647 with ok false, while "-2147483648" still fits its
      // larger limit.
      magnitude = limit;
      ok = false;
      break;
    }
    magnitude = next;
    any_digit = true;
  }
  // Catches "", "-" and "$", where the loop never runs and ok would otherwise stay true.
  if (!any_digit) ok = false;
  const std::int64_t value = negative ? -magnitude : magnitude;
  return {static_cast<std::int32_t>(value), ok};
}

// 79 gives 2079 and 80 gives 1980. The sum is 64-bit because a saturated INT32_MAX plus 1900 would
// overflow 32 bits.
std::int64_t FullYear(std::int32_t two_digit_year) {
  return static_cast<std::int64_t>(two_digit_year) + (two_digit_year < 80 ? 2000 : 1900);
}

}  // namespace tempovik
