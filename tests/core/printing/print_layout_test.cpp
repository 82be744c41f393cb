// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/printing/print_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/print_fakes.h"

namespace tempovik {
namespace {

using testing::FakeCanvas;
using testing::Log;

// Every character is 10 px wide and 20 px high, so a line with text is 22 px high and a
// tab stop lies every 80 px.
struct LayoutCase {
  // Also serves as the test name, so it may hold only letters, digits and underscores and must be
  // unique in the suite.
  std::string name;
  // At 10 px a character, a width of 100 holds ten. In "abcdefg\thijkl" the tab leads from 70 to
  // 80, so only "hi" still fits and "jkl" moves to the next line.
  int page_width;
  // A page is broken once the next line would start below the height less two line heights. With
  // 100 the limit is 56, so a top of 44 stays on the page; with 30 it is negative, and each line
  // is followed by a break.
  int page_height;
  // Rows may contain control characters: a line feed starts a new line at the left edge, a form
  // feed starts a new page, and a carriage return moves nothing, so "X" follows "cd" at x = 20.
  std::vector<std::string> lines;
  Log expected;
};

// Keeps the listed test names short and free of addresses.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// Repeats 0 to 9 by position, so a slice of a long row can be written down by its offset:
// Digits(3, 128) gives "890", the same characters that Digits(300) has from position 128.
std::string Digits(std::size_t count, std::size_t first = 0) {
  std::string text;
  for (std::size_t i = first; i < first + count; ++i) {
    text += static_cast<char>('0' + i % 10);
  }
  return text;
}

// The log is declared before the output because the canvas writes to it, and Close runs before the
// return so that the result includes "end".
Log LayOutLines(int page_width, int page_height, const std::vector<std::string>& lines) {
  Log log;
  PrintOutput output(std::make_unique<FakeCanvas>(log, page_width, page_height));
  for (const std::string& line : lines) {
    output.WriteLine(line);
  }
  output.Close();
  return log;
}

class PrintLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintLayoutTest, DrawsAndBreaksPagesAsExpected) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(LayOutLines(c.page_width, c.page_height, c.lines), c.expected);
}

// Long rows reach the layout in pieces of at most 128 characters, so 300 digits arrive as 128, 128
// and 44. A piece continues where the last one stopped: on a page 1000 px wide the first fills a
// line with 100 and leaves 28 on the next, so the second starts at x = 280 and has room for 72.
// Lines without text advance by 20 px instead of 22, which puts "x" at y = 40 after two of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintLayoutTest,
    ::testing::Values(
        LayoutCase{"RecordLineTabsGoToStopsFromLeftEdge",
                   1000,
                   1000,
                   {"            12:00\t01/02/2004\t21.5"},
                   {"draw 0,0 '            12:00'", "draw 240,0 '01/02/2004'", "draw 400,0 '21.5'",
                    "end"}},
        LayoutCase{"RowWiderThanPageIsCutAtCharacter",
                   100,
                   1000,
                   {"abcdefghijklmno", "next"},
                   {"draw 0,0 'abcdefghij'", "draw 0,22 'klmno'", "draw 0,44 'next'", "end"}},
        LayoutCase{"RunAfterTabIsCutAtLastCharacterThatFits",
                   100,
                   1000,
                   {"abcdefg\thijkl"},
                   {"draw 0,0 'abcdefg'", "draw 80,0 'hi'", "draw 0,22 'jkl'", "end"}},
        LayoutCase{"TabPastPageEdgeStartsNewLine",
                   100,
                   1000,
                   {"abcdefghi\tj"},
                   {"draw 0,0 'abcdefghi'", "draw 0,22 'j'", "end"}},
        LayoutCase{"LineWithoutTextAdvancesByCharHeight",
                   1000,
                   1000,
                   {"", "\t", "x"},
                   {"draw 0,40 'x'", "end"}},
        LayoutCase{"LineFeedFormFeedAndCarriageReturnInsideRow",
                   1000,
                   1000,
                   {"ab\ncd\rX\fY", "Z"},
                   {"draw 0,0 'ab'", "draw 0,22 'cd'", "draw 20,22 'X'", "page", "draw 0,0 'Y'",
                    "draw 0,22 'Z'", "end"}},
        LayoutCase{"RowsStayOnPageWhileTopIsWithinLimit",
                   1000,
                   100,
                   {"a", "b"},
                   {"draw 0,0 'a'", "draw 0,22 'b'", "end"}},
        // H - 2h = 56: the line ending at 66 breaks the page, and no row follows.
        LayoutCase{"LastRowBelowLimitLeavesEmptyLastPage",
                   1000,
                   100,
                   {"a", "b", "c"},
                   {"draw 0,0 'a'", "draw 0,22 'b'", "draw 0,44 'c'", "page", "end"}},
        LayoutCase{
            "RowAfterPageBreakStartsAtTop",
            1000,
            100,
            {"a", "b", "c", "d"},
            {"draw 0,0 'a'", "draw 0,22 'b'", "draw 0,44 'c'", "page", "draw 0,0 'd'", "end"}},
        LayoutCase{"LongRowReachesLayoutInBufferSizedPieces",
                   5000,
                   1000,
                   {Digits(300)},
                   {"draw 0,0 '" + Digits(128) + "'", "draw 1280,0 '" + Digits(128, 128) + "'",
                    "draw 2560,0 '" + Digits(44, 256) + "'", "end"}},
        LayoutCase{"LongRowPiecesContinueAcrossCutLines",
                   1000,
                   1000,
                   {Digits(300)},
                   {"draw 0,0 '" + Digits(100) + "'", "draw 0,22 '" + Digits(28, 100) + "'",
                    "draw 280,22 '" + Digits(72, 128) + "'", "draw 0,44 '" + Digits(56, 200) + "'",
                    "draw 560,44 '" + Digits(44, 256) + "'", "end"}},
        // Not even one character fits: each is drawn once, clipped, on a line of its own.
        LayoutCase{"CharacterWiderThanPageIsDrawnOnOwnLine",
                   5,
                   1000,
                   {"ab", "c"},
                   {"draw 0,0 'a'", "draw 0,22 'b'", "draw 0,44 'c'", "end"}},
        LayoutCase{"FontTallerThanPageGivesPagePerLine",
                   5,
                   30,
                   {"ab"},
                   {"draw 0,0 'a'", "page", "draw 0,0 'b'", "page", "end"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return param.param.name; });

TEST(PrintOutputTest, CloseLaysOutTextWithoutLineEnd) {
  Log log;
  PrintOutput output(std::make_unique<FakeCanvas>(log, 1000, 1000));
  // No line end follows, so the text must be drawn by the time Close has finished, and ahead of
  // "end".
  output.Write("abc");
  output.Close();
  EXPECT_EQ(log, (Log{"draw 0,0 'abc'", "end"}));
}

TEST(PrintOutputTest, ZeroAverageWidthStillAdvancesAtTab) {
  class NoAverageWidthCanvas : public FakeCanvas {
   public:
    using FakeCanvas::FakeCanvas;
    // Tab stops normally lie eight average widths apart, which would be 0 here. The tab must still
    // move to the right: "a" ends at 10 and "b" starts at 12.
    int AverageCharWidth() const override { return 0; }
  };
  Log log;
  PrintOutput output(std::make_unique<NoAverageWidthCanvas>(log, 1000, 1000));
  output.WriteLine("a\tb");
  output.Close();
  EXPECT_EQ(log, (Log{"draw 0,0 'a'", "draw 12,0 'b'", "end"}));
}

TEST(PrintOutputTest, FailedPageBreakStillEndsJob) {
  Log log;
  {
    auto canvas = std::make_unique<FakeCanvas>(log, 1000, 100);
    // Set before the canvas is moved into the output, because the pointer is null afterwards.
    canvas->failing_page_break = 1;
    PrintOutput output(std::move(canvas));
    // The third row triggers the failing break, so the exception leaves the loop before "d" is
    // written.
    EXPECT_THROW(
        {
          for (const char* line : {"a", "b", "c", "d"}) {
            output.WriteLine(line);
          }
        },
        PrintFailure);
  }
  // Close is never called, and the inner scope has destroyed the output by now, so "end" must come
  // from the failure or the destructor. The failed break itself leaves no "page" entry.
  EXPECT_EQ(log, (Log{"draw 0,0 'a'", "draw 0,22 'b'", "draw 0,44 'c'", "end"}));
}

}  // namespace
}  // namespace tempovik
