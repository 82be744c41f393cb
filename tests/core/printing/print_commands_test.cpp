// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/printing/print_commands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/print_fakes.h"

namespace tempovik {
namespace {

using testing::FakePrinter;
using testing::Log;
using testing::RecordingWindow;

const PrintFont kNotepadFont{"Courier", 10};

// Numbers the lines from zero, so that a printed cell shows which line it came from: 3 gives L0,
// L1, L2, and 0 gives an empty list.
std::vector<std::string> Lines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back(std::string("L").append(std::to_string(i)));
  }
  return lines;
}

// A page wide and tall enough that every row is one drawing on the first page.
class PrintCommandsTest : public ::testing::Test {
 protected:
  void Print(PrintColumns columns) {
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a value added to PrintColumns.
    switch (columns) {
      case PrintColumns::One:
        commands.Print1Click(kNotepadFont);
        break;
      case PrintColumns::Two:
        commands.Print2columns1Click(kNotepadFont);
        break;
      case PrintColumns::Three:
        commands.Print3columns1Click(kNotepadFont);
        break;
    }
  }

  // Members are built in the order of declaration: the log comes first because window and printer
  // write to it, and commands last because it needs both.
  Log log;
  RecordingWindow window{log};
  FakePrinter printer{log, 10000, 10000};
  PrintCommands commands{window, printer};
};

struct RowsCase {
  PrintColumns columns;
  int line_count;
  // The text of each printed row from the top down. The lines hold no tabs, so a row is one
  // drawing.
  std::vector<std::string> rows;
};

// Keeps the listed test names short and free of addresses.
void PrintTo(const RowsCase& c, std::ostream* out) {
  *out << static_cast<int>(c.columns) << " columns, " << c.line_count << " lines";
}

// The fixture already derives from Test, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class PrintRowsTest : public PrintCommandsTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(PrintRowsTest, PrintsRowsOfConsecutiveLines) {
  const RowsCase& c = GetParam();
  window.SetLines(Lines(c.line_count));
  Print(c.columns);

  Log expected{"print dialog", "start", "font Courier 10"};
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    // A row is 22 px high, so the third one is expected at y = 44; the page is far too tall for a
    // break to come between.
    expected.push_back("draw 0," + std::to_string(22 * r) + " '" + c.rows[r] + "'");
  }
  expected.push_back("end");
  EXPECT_EQ(log, expected);
}

// One line leaves cells empty in both wider layouts, five lines do so in the last row, and six
// fill the rows of two and of three exactly. Empty cells keep their separators: one line in three
// columns gives "  L0" followed by "  |  " twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRowsTest,
    ::testing::Values(
        RowsCase{PrintColumns::One, 1, {"            L0"}},
        RowsCase{PrintColumns::Two, 1, {"            L0  |  "}},
        RowsCase{PrintColumns::Three, 1, {"  L0  |    |  "}},
        RowsCase{PrintColumns::One,
                 5,
                 {"            L0", "            L1", "            L2", "            L3",
                  "            L4"}},
        RowsCase{PrintColumns::Two,
                 5,
                 {"            L0  |  L1", "            L2  |  L3", "            L4  |  "}},
        RowsCase{PrintColumns::Three, 5, {"  L0  |  L1  |  L2", "  L3  |  L4  |  "}},
        RowsCase{PrintColumns::One,
                 6,
                 {"            L0", "            L1", "            L2", "            L3",
                  "            L4", "            L5"}},
        RowsCase{PrintColumns::Two,
                 6,
                 {"            L0  |  L1", "            L2  |  L3", "            L4  |  L5"}},
        RowsCase{PrintColumns::Three, 6, {"  L0  |  L1  |  L2", "  L3  |  L4  |  L5"}}),
    [](const ::testing::TestParamInfo<RowsCase>& param) {
      // GoogleTest accepts only letters, digits and underscores here and needs unique names, which
      // the pair of column value and line count provides.
      return std::to_string(static_cast<int>(param.param.columns)) + "Columns" +
             std::to_string(param.param.line_count) + "Lines";
    });

TEST_F(PrintCommandsTest, EmptyNotepadShowsNothingToPrintWithoutDialog) {
  for (PrintColumns columns : {PrintColumns::One, PrintColumns::Two, PrintColumns::Three}) {
    log.clear();
    Print(columns);
    // No "print dialog" entry: the notepad is checked before the user is asked anything.
    EXPECT_EQ(log, (Log{"information \"Nothing to print !\""}));
  }
}

TEST_F(PrintCommandsTest, CancelledDialogPrintsNothing) {
  window.SetLines(Lines(2));
  printer.confirm_dialogs = false;
  commands.Print1Click(kNotepadFont);
  EXPECT_EQ(log, (Log{"print dialog"}));
}

TEST_F(PrintCommandsTest, LinesAddedWhileDialogIsOpenArePrinted) {
  window.SetLines(Lines(1));
  // The line is added after the click but before the job starts, so it is printed only if the
  // notepad is read once the dialog has closed.
  printer.during_print_dialog = [&] { window.memo += "late\r\n"; };
  commands.Print1Click(kNotepadFont);
  EXPECT_EQ(log, (Log{"print dialog", "start", "font Courier 10", "draw 0,0 '            L0'",
                      "draw 0,22 '            late'", "end"}));
}

TEST_F(PrintCommandsTest, NotepadEmptiedWhilePrintingLeavesBlanksAndSeparators) {
  window.SetLines(Lines(6));
  // The canvas exists only once the job has started, so the hook is the way to reach it.
  printer.prepare_canvas = [&](testing::FakeCanvas& canvas) {
    canvas.on_draw = [&] { window.memo.clear(); };
  };
  commands.Print2columns1Click(kNotepadFont);
  // The first row was put together before its drawing emptied the notepad. The number of rows
  // still follows from the six lines counted earlier, so two rows of blank cells come after it.
  EXPECT_EQ(log,
            (Log{"print dialog", "start", "font Courier 10", "draw 0,0 '            L0  |  L1'",
                 "draw 0,22 '              |  '", "draw 0,44 '              |  '", "end"}));
}

TEST_F(PrintCommandsTest, WrappedNotepadLineFillsSeveralCells) {
  window.wrap_width = 4;
  window.SetLines({"12:00\t21.5", "x"});  // shown as "12:0", "0\t21", ".5", "x"
  commands.Print3columns1Click(kNotepadFont);
  // Cells are filled from display rows, not from whole lines. The tab inside the second cell
  // splits the drawing: "  12:0  |  0" is 12 characters and ends at 120 px, so the rest starts at
  // the next stop, 160.
  EXPECT_EQ(log, (Log{"print dialog", "start", "font Courier 10", "draw 0,0 '  12:0  |  0'",
                      "draw 160,0 '21  |  .5'", "draw 0,22 '  x  |    |  '", "end"}));
}

TEST_F(PrintCommandsTest, RecordLineTabsFollowTwelveBlanks) {
  window.SetLines({"12:00\t01/02/2004\t21.5"});
  commands.Print1Click(kNotepadFont);
  // Twelve blanks and "12:00" end at 170 px, so the date starts at the stop at 240; it ends at
  // 340, and the temperature starts at 400.
  EXPECT_EQ(log, (Log{"print dialog", "start", "font Courier 10", "draw 0,0 '            12:00'",
                      "draw 240,0 '01/02/2004'", "draw 400,0 '21.5'", "end"}));
}

TEST_F(PrintCommandsTest, PrinterThatCannotStartShowsErrorWithFullStop) {
  window.SetLines(Lines(1));
  printer.fail_to_start = true;
  commands.Print1Click(kNotepadFont);
  EXPECT_EQ(log, (Log{"print dialog", "error \"Printer is offline.\""}));
  EXPECT_FALSE(commands.IsPrinting());
}

TEST_F(PrintCommandsTest, FailureWhilePrintingEndsJobBeforeErrorBox) {
  // The fixture's page never breaks with so few lines, so a page 100 px high is used, where the
  // break falls after the third row. Both printers share the log, which shows "end" ahead of the
  // error box.
  FakePrinter small_printer{log, 1000, 100};
  PrintCommands small_commands{window, small_printer};
  small_printer.prepare_canvas = [](testing::FakeCanvas& canvas) { canvas.failing_page_break = 1; };
  window.SetLines(Lines(5));
  small_commands.Print1Click(kNotepadFont);
  EXPECT_EQ(log, (Log{"print dialog", "start", "font Courier 10", "draw 0,0 '            L0'",
                      "draw 0,22 '            L1'", "draw 0,44 '            L2'", "end",
                      "error \"Paper jam.\""}));
  EXPECT_FALSE(small_commands.IsPrinting());
}

TEST_F(PrintCommandsTest, DialogConfirmedWhilePrintingReportsPrintingInProgress) {
  window.SetLines(Lines(2));
  bool nested_done = false;
  printer.prepare_canvas = [&](testing::FakeCanvas& canvas) {
    canvas.on_draw = [&] {
      // The hook runs again for the second row; without this flag the dialogs would open once
      // more. It is set before the nested calls, so that they cannot re-enter this block either.
      if (nested_done) {
        return;
      }
      nested_done = true;
      EXPECT_TRUE(commands.IsPrinting());
      commands.PrinterSetup1Click();
      commands.Print3columns1Click(kNotepadFont);
    };
  };
  commands.Print1Click(kNotepadFont);
  // Both dialogs still open during a printout, and the refusal comes only after they are
  // confirmed. The outer job then goes on and prints both of its rows.
  EXPECT_EQ(log, (Log{"print dialog", "start", "font Courier 10", "setup dialog",
                      "error \"Printing in progress.\"", "print dialog",
                      "error \"Printing in progress.\"", "draw 0,0 '            L0'",
                      "draw 0,22 '            L1'", "end"}));
  EXPECT_FALSE(commands.IsPrinting());
}

TEST_F(PrintCommandsTest, PrinterSetupOnlyShowsDialog) {
  // While nothing is printing, confirming and cancelling leave the same single entry.
  for (bool confirmed : {true, false}) {
    log.clear();
    printer.confirm_dialogs = confirmed;
    commands.PrinterSetup1Click();
    EXPECT_EQ(log, (Log{"setup dialog"}));
  }
}

}  // namespace
}  // namespace tempovik
