// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dialogue/reply_tokenizer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tempovik {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(ReplyDelimitersTest, HoldExactlyTheNineSeparators) {
  // A std::string made from a literal leaves out the closing NUL, so code 0 is expected to be no
  // separator.
  const std::string separators = "\n\r !\",-/;";
  // Runs through all 256 byte values, because 8-bit characters, negative where char is signed,
  // must be told apart correctly too.
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    EXPECT_EQ(IsReplyDelimiter(c), separators.find(c) != std::string::npos) << "code " << code;
  }
}

// Separators after the first word character stay, as the space and line end in "x y\r\n" do.
TEST(StripLeadingDelimitersTest, RemovesOnlyTheLeadingRun) {
  struct Case {
    std::string text, stripped;
  };
  const std::vector<Case> cases = {
      {"", ""},       {"\r\n", ""},       {" ,;-/!\"x y\r\n", "x y\r\n"},
      {"abc", "abc"}, {"\tabc", "\tabc"},  // TAB is a word character
  };
  for (const Case& c : cases) EXPECT_EQ(StripLeadingDelimiters(c.text), c.stripped) << c.text;
}

// Skips leading separators, then takes characters up to the next one. That separator stays at the
// head of the rest: "  ab,cd" gives "ab" and ",cd", and the next split skips the comma.
TEST(SplitFirstWordTest, WorkedExamples) {
  struct Case {
    std::string text, word, rest;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {" \r\n", "", ""},
      {"a3:25", "a3:25", ""},
      {"12:45 OK\r\n", "12:45", " OK\r\n"},
      {"  ab,cd", "ab", ",cd"},
      {"x-y/z", "x", "-y/z"},
      {"stations:", "stations:", ""},
      {"12\t34", "12\t34", ""},
      {"a.b?c(d)", "a.b?c(d)", ""},
      {"x\"y", "x", "\"y"},
      {"x!y", "x", "!y"},
      {"x;y", "x", ";y"},
      {"\xe9t\xe9 ok", "\xe9t\xe9", " ok"},  // 8-bit characters belong to words
  };
  for (const Case& c : cases) {
    const SplitWord split = SplitFirstWord(c.text);
    EXPECT_EQ(split.word, c.word) << c.text;
    EXPECT_EQ(split.rest, c.rest) << c.text;
  }
}

TEST(SplitFirstWordTest, WalkingAReplyYieldsEachWordThenEmptyForever) {
  std::string_view rest = " Number stations\r\n";
  std::vector<std::string> words;
  // Goes two rounds beyond the two words: the third uses up the "\r\n" and the fourth splits an
  // empty text, so asking for a word too many does no harm.
  for (int i = 0; i < 4; ++i) {
    const SplitWord split = SplitFirstWord(rest);
    words.emplace_back(split.word);
    rest = split.rest;
  }
  EXPECT_EQ(words, (std::vector<std::string>{"Number", "stations", "", ""}));
  EXPECT_TRUE(rest.empty());
}

// Digits before the first colon make the first number, digits after it the second. Other
// characters are skipped, later colons too, so "1:2:3" gives 1 and 23. A side without digits is 0.
TEST(ParseNumberPairTest, WorkedExamples) {
  struct Case {
    std::string word;
    std::int32_t first, second;
  };
  const std::vector<Case> cases = {
      {"12:45", 12, 45},   {"a3:25", 3, 25}, {"25", 25, 0}, {":7", 0, 7}, {"1:2:3", 1, 23},
      {"1a2:3b4", 12, 34}, {"007:00", 7, 0}, {"abc", 0, 0}, {"", 0, 0},   {"2147483647:1", kMax, 1},
  };
  for (const Case& c : cases) {
    const NumberPair pair = ParseNumberPair(c.word);
    EXPECT_EQ(pair.first, c.first) << c.word;
    EXPECT_EQ(pair.second, c.second) << c.word;
  }
}

// The second number is one above the largest 32-bit value and is held at that limit instead of
// wrapping.
TEST(ParseNumberPairTest, DigitRunsBeyondTheIntegerRangeSaturate) {
  const NumberPair pair = ParseNumberPair("99999999999999999999:2147483648");
  EXPECT_EQ(pair.first, kMax);
  EXPECT_EQ(pair.second, kMax);
}

// On failure the value is what was read up to the bad character, so "12a" gives 12, and a number
// out of range gives the nearer limit. A "$" starts hexadecimal digits: "$1F" is 31.
TEST(TextToIntegerTest, ConvertsOrReportsWhereItStopped) {
  struct Case {
    std::string text;
    std::int32_t value;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"04", 4, true},
      {"  79", 79, true},
      {"+12", 12, true},
      {"-12", -12, true},
      {"$1F", 31, true},
      {"$7FFFFFFF", kMax, true},
      {"2147483647", kMax, true},
      {"-2147483648", kMin, true},
      {"", 0, false},
      {"0A", 0, false},
      {"12a", 12, false},
      {"-3x", -3, false},
      {"$1G", 1, false},
      {"$", 0, false},
      {"+", 0, false},
      {"1 2", 1, false},
      {"2147483648", kMax, false},  // out of range: saturates
      {"-2147483649", kMin, false},
      {"99999999999999999999", kMax, false},
  };
  for (const Case& c : cases) {
    const IntegerConversion converted = TextToInteger(c.text);
    EXPECT_EQ(converted.value, c.value) << c.text;
    EXPECT_EQ(converted.ok, c.ok) << c.text;
  }
}

// Years below 80 gain 2000, the others 1900, with no check that there are two digits; hence 2004
// becomes 3904.
TEST(FullYearTest, TwoDigitYearsMapAroundEighty) {
  struct Case {
    std::int32_t year;
    // 64 bits wide, because kMax plus 1900 does not fit in 32.
    std::int64_t full;
  };
  const std::vector<Case> cases = {{0, 2000},
                                   {4, 2004},
                                   {79, 2079},
                                   {80, 1980},
                                   {99, 1999},
                                   {2004, 3904},
                                   {kMax, std::int64_t{kMax} + 1900},
                                   {kMin, std::int64_t{kMin} + 2000}};
  for (const Case& c : cases) EXPECT_EQ(FullYear(c.year), c.full) << c.year;
}

}  // namespace
}  // namespace tempovik
