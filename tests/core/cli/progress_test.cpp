// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/progress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "core/cli/console_text.h"

namespace tempovik {
namespace {

// Covers the text a terminal shows during a read-out: clock-like durations, the progress line with
// its rate and estimate, escaped logger bytes, and the progress line rewritten in place.
// ProgressText combines the records, elapsed time and optional expected count of a
// ReadoutProgress. PrintableText and EscapedText turn control characters into visible codes.
// TerminalLines remembers the progress text on screen, so its calls are checked as one sequence in
// which each result depends on those before it.
ReadoutProgress Progress(std::string serial_number, std::int32_t records, std::int64_t elapsed_ms,
                         std::optional<std::int32_t> expected_records = std::nullopt) {
  return ReadoutProgress{.serial_number = std::move(serial_number),
                         .records = records,
                         .elapsed_ms = elapsed_ms,
                         .expected_records = expected_records};
}

// Parts of a second are dropped, so 59'999 ms is still "0:59". Hours appear only once there are
// any: 3'723 s is 1 h, 2 min and 3 s. A negative duration counts as zero.
TEST(ProgressTest, DurationsReadAsAClock) {
  const struct {
    std::int64_t ms;
    const char* shown;
  } cases[] = {
      {0, "0:00"},          {999, "0:00"},          {7'000, "0:07"},
      {59'999, "0:59"},     {60'000, "1:00"},       {754'000, "12:34"},
      {3'599'000, "59:59"}, {3'723'000, "1:02:03"}, {-5, "0:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockDuration(c.ms), c.shown) << c.ms;
}

// The rate appears with the first record: 1 record in 1'350 ms is 0.74 a second, shown as 0.7. The
// estimate also needs an expected count. It reaches 0:00 when that count is met and disappears
// when it is passed, as the earlier count then says nothing about what is left.
TEST(ProgressTest, LineShowsRecordsTimeRateAndAnHonestEstimate) {
  const struct {
    const char* name;
    ReadoutProgress progress;
    const char* shown;
  } cases[] = {
      {"before the serial number", Progress("", 0, 1'200), "Waiting for the logger, 0:01"},
      {"no record yet", Progress("417", 0, 900), "Logger 417: 0 records, 0:00"},
      {"one record", Progress("417", 1, 1'350), "Logger 417: 1 record, 0:01, 0.7 records/s"},
      // A record every 450 ms: 20 records in 9 s, 2.2 a second.
      {"no earlier read-out known", Progress("417", 20, 9'000),
       "Logger 417: 20 records, 0:09, 2.2 records/s"},
      // 662 records still expected at 20 records in 9 s: 297.9 s, shown rounded up.
      {"the last read-out gave 682", Progress("417", 20, 9'000, 682),
       "Logger 417: 20 records, 0:09, 2.2 records/s, about 4:58 left"},
      {"all expected records read", Progress("417", 682, 306'900, 682),
       "Logger 417: 682 records, 5:06, 2.2 records/s, about 0:00 left"},
      {"more than the last read-out gave", Progress("417", 700, 315'000, 682),
       "Logger 417: 700 records, 5:15, 2.2 records/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProgressText(c.progress), c.shown);
  }
}

TEST(ProgressTest, TimeLeftNeedsARateAndRecordsStillExpected) {
  EXPECT_FALSE(TimeLeftMs(Progress("417", 0, 2'000, 10)));
  // 5 records in 2'000 ms make 400 ms each, and 5 more are expected: 2'000 ms. With no record yet
  // there is no pace to work from, so the result above is empty.
  EXPECT_EQ(TimeLeftMs(Progress("417", 5, 2'000, 10)), 2'000);
}

TEST(ConsoleTextTest, LoggerBytesCannotSteerTheTerminal) {
  // Some literals are split because a hex escape takes in every hex digit that follows it: "\x7f"
  // directly before "1" would be read as a single, longer code.
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "417", "417"},
      {"a clock caption's TAB", "09:41\t15/06/2004", "09:41 15/06/2004"},
      {"a prompt answer's CR", "hours set to 06\r", "hours set to 06"},
      {"an escape sequence", "41\x1b[2J7", "41\\x1b[2J7"},
      {"DEL and BEL",
       "4\x7f"
       "1\a7",
       "4\\x7f1\\x077"},
      {"C1 controls as UTF-8",
       "41\xc2\x9b"
       "2J",
       "41\\x9b2J"},
      {"Latin-1 letters as UTF-8 stay",
       "\xc2\xb0"
       "C \xc3\xa9t\xc3\xa9",
       "\xc2\xb0"
       "C \xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A TAB becomes a blank and the CR at the end goes away; other controls become codes. The two
    // UTF-8 bytes of a C1 control give one code, \x9b, while the degree sign and accented letters
    // pass unchanged.
    EXPECT_EQ(PrintableText(c.text), c.shown);
  }
}

TEST(ConsoleTextTest, EscapedTextShowsEachControlCharacterAsItsCode) {
  // ESC, TAB, CR and CSI (0x9B, a C1 control) around a backslash and a Latin-1 letter.
  const std::string latin1 = "4\x1b[2J\t1\r\x9b\\\xb0";
  // The same characters as above; in UTF-8 the CSI and the degree sign each take a lead byte 0xC2.
  const std::string utf8 = "4\x1b[2J\t1\r\xc2\x9b\\\xc2\xb0";
  const struct {
    const char* name;
    // A reference, so latin1 and utf8 must outlive the table.
    const std::string& text;
    TextEncoding encoding;
    Escaping escaping;
    std::string shown;
  } cases[] = {
      {"for a terminal", latin1, TextEncoding::Latin1, Escaping::ControlCharacters,
       "4\\x1b[2J\\t1\\r\\x9b\\\\\xb0"},
      {"for a terminal, in UTF-8", utf8, TextEncoding::Utf8, Escaping::ControlCharacters,
       "4\\x1b[2J\\t1\\r\\x9b\\\\\xc2\xb0"},
      {"TAB-separated for a terminal", latin1, TextEncoding::Latin1,
       Escaping::ControlCharactersButTab, "4\\x1b[2J\t1\\r\\x9b\\\\\xb0"},
      {"a field of a row", latin1, TextEncoding::Latin1, Escaping::TabAndLineBreaks,
       "4\x1b[2J\\t1\\r\x9b\\\\\xb0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The backslash is doubled in all of these modes, so a literal one cannot be mistaken for the
    // start of an escape. Encoding matters for 0x9B: a lone byte in Latin-1, the pair C2 9B in
    // UTF-8, and \x9b in the output of both.
    EXPECT_EQ(EscapedText(c.text, c.encoding, c.escaping), c.shown);
  }
}

TEST(ConsoleTextTest, ProgressLineIsRewrittenInPlaceAndMessagesGoAboveIt) {
  TerminalLines terminal(20);
  EXPECT_EQ(terminal.PrintLine("Port open"), "Port open\n");
  EXPECT_EQ(terminal.ShowProgress("12 records"), "\r12 records");
  // A shorter line blanks what is left of the longer one and returns to its own end.
  EXPECT_EQ(terminal.ShowProgress("9 rec"), "\r9 rec     \b\b\b\b\b");
  // The progress line is 5 columns wide: it is blanked, the message takes its place, and the
  // progress is drawn again below it.
  EXPECT_EQ(terminal.PrintLine("Logger clock"), "\r     \rLogger clock\n9 rec");
  // Cut to one column less than the terminal, so that it never wraps.
  EXPECT_EQ(terminal.ShowProgress("\xc2\xb0"
                                  "123456789012345678901"),
            "\r\xc2\xb0"
            "123456789012345678");
  // 19 blanks, not 20: the degree sign is two bytes but one column, and 18 digits follow it.
  // Counting bytes would blank too much.
  EXPECT_EQ(terminal.EndProgress(), "\r" + std::string(19, ' ') + "\r");
  // EndProgress forgot the progress text, so nothing is blanked or redrawn.
  EXPECT_EQ(terminal.PrintLine("Done"), "Done\n");
}

}  // namespace
}  // namespace tempovik
