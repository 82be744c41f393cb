// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/notepad.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace tempovik {
namespace {

// Drives a real notepad widget and checks its text, its count of displayed rows, its scrolling and
// its click signal. Two measures are kept apart: the whole text has one "\r\n" per appended line,
// while the row count follows the wrapping on screen. That count depends on the width, so the
// fixture fixes the size and waits for the window before a test body runs. Every test gets a fresh
// notepad.
class NotepadTest : public ::testing::Test {
 protected:
  NotepadTest() : notepad(nullptr) {
    notepad.resize(300, 200);
    notepad.show();
    // A constructor cannot hold a fatal ASSERT, so if the window never shows, this is reported and
    // the test body still runs.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&notepad));
  }

  // Text that takes several rows at the notepad's width.
  static QString WideLine() { return QStringLiteral("14:05 21/03/2004 21.5C ").repeated(12); }

  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < notepad.LineCount(); ++i) rows << notepad.Line(i);
    return rows;
  }

  Notepad notepad;
};

TEST_F(NotepadTest, AppendedLinesEndWithLineBreaks) {
  // A QTextDocument has one block even when empty, and that block must not count as a row.
  EXPECT_EQ(notepad.LineCount(), 0);
  notepad.AppendLine(QStringLiteral("x"));
  EXPECT_EQ(notepad.WholeText(), QStringLiteral("x\r\n"));
  // The break after "x" opens an empty last block, which is not counted either.
  EXPECT_EQ(notepad.LineCount(), 1);
  notepad.AppendLine(QStringLiteral("14:05\t21/03/2004\t21.5"));
  EXPECT_EQ(notepad.WholeText(), QStringLiteral("x\r\n14:05\t21/03/2004\t21.5\r\n"));
  EXPECT_EQ(Rows(), (QStringList{"x", "14:05\t21/03/2004\t21.5"}));
}

TEST_F(NotepadTest, TypedTextWithoutLineBreakGetsOneBeforeTheNextLine) {
  notepad.AppendLine(QStringLiteral("x"));
  notepad.setFocus();
  // Keys go in at the widget's cursor, so it has to stand after the last break for "y" to begin a
  // new line.
  notepad.moveCursor(QTextCursor::End);
  QTest::keyClicks(&notepad, QStringLiteral("y"));
  EXPECT_EQ(notepad.WholeText(), QStringLiteral("x\r\ny"));
  EXPECT_EQ(notepad.LineCount(), 2);

  notepad.AppendLine(QStringLiteral("z"));
  EXPECT_EQ(notepad.WholeText(), QStringLiteral("x\r\ny\r\nz\r\n"));
  EXPECT_EQ(notepad.LineCount(), 3);
}

TEST_F(NotepadTest, RowsPastTheLastAreEmpty) {
  notepad.AppendLine(QStringLiteral("a"));
  notepad.AppendLine(QStringLiteral("b"));
  // Two lines take indexes 0 and 1, so 2 is the first one past the end.
  for (const int index : {-1, 2, 3, 1000}) EXPECT_EQ(notepad.Line(index), QString()) << index;
}

TEST_F(NotepadTest, WrappedLineCountsAsItsRowsButStaysOneLineInTheText) {
  notepad.AppendLine(QStringLiteral("first"));
  notepad.AppendLine(WideLine());
  notepad.AppendLine(QStringLiteral("last"));

  const QTextBlock wide = notepad.document()->findBlockByNumber(1);
  const int wide_rows = wide.layout()->lineCount();  // as the notepad itself shows it
  // If the text fitted on one row, the checks below would pass without testing any wrapping.
  ASSERT_GT(wide_rows, 1);
  EXPECT_EQ(notepad.LineCount(), wide_rows + 2);
  const QStringList rows = Rows();
  EXPECT_EQ(rows.first(), QStringLiteral("first"));
  // Joined without a separator, the rows must give back the spaces where the line was wrapped.
  EXPECT_EQ(rows.mid(1, wide_rows).join(QString()), WideLine());
  EXPECT_EQ(rows.last(), QStringLiteral("last"));
  EXPECT_EQ(notepad.WholeText(), "first\r\n" + WideLine() + "\r\nlast\r\n");
}

TEST_F(NotepadTest, RowsAreCountedAgainAfterWidthFontAndEditChanges) {
  notepad.AppendLine(QStringLiteral("a"));
  notepad.AppendLine(WideLine());
  const int narrow = notepad.LineCount();

  notepad.resize(900, 200);
  QCoreApplication::processEvents();
  const int wide = notepad.LineCount();
  EXPECT_LT(wide, narrow);

  QFont larger = notepad.font();
  larger.setPointSizeF(larger.pointSizeF() * 2);
  notepad.setFont(larger);
  // No events are processed after setFont, so the count has to be right at once.
  EXPECT_GT(notepad.LineCount(), wide);

  notepad.setFont(QFont());
  const int before_edit = notepad.LineCount();
  // This edit goes straight into the document, past AppendLine, and turns the short first line
  // into a wrapped one.
  QTextCursor first_line(notepad.document()->firstBlock());
  first_line.insertText(WideLine());
  EXPECT_GT(notepad.LineCount(), before_edit);

  notepad.clear();
  EXPECT_EQ(notepad.LineCount(), 0);
  notepad.AppendLine(QStringLiteral("after clearing"));
  EXPECT_EQ(notepad.LineCount(), 1);
  EXPECT_EQ(notepad.Line(0), QStringLiteral("after clearing"));
}

TEST_F(NotepadTest, LastLineIsReplacedOnlyWhenItMatches) {
  struct Case {
    const char* name;
    QString typed_after;
    QString old_line;
    bool replaced;
    QString text_after;
  };
  // "14:0" is a prefix of "14:05 part", so it shows that the whole line is compared. Once "y" is
  // typed, "14:05 part" is no longer last.
  const Case cases[] = {
      {"matching last line", {}, "14:05 part", true, "first\r\n14:05 whole\r\n"},
      {"other last line", {}, "14:0", false, "first\r\n14:05 part\r\n"},
      {"typed text after it", "y", "14:05 part", false, "first\r\n14:05 part\r\ny"},
  };
  for (const Case& c : cases) {
    notepad.clear();
    notepad.AppendLine(QStringLiteral("first"));
    notepad.AppendLine(QStringLiteral("14:05 part"));
    if (!c.typed_after.isEmpty()) {
      QTextCursor end(notepad.document());
      end.movePosition(QTextCursor::End);
      end.insertText(c.typed_after);
    }
    EXPECT_EQ(notepad.ReplaceLastLine(c.old_line, QStringLiteral("14:05 whole")), c.replaced)
        << c.name;
    EXPECT_EQ(notepad.WholeText(), c.text_after) << c.name;
  }
}

TEST_F(NotepadTest, ViewFollowsNewLinesUnlessScrolledBack) {
  QScrollBar& rows = *notepad.verticalScrollBar();
  for (int i = 0; i < 100; ++i) notepad.AppendLine(QString::number(i));
  QCoreApplication::processEvents();
  // With nothing to scroll, value and maximum would both be 0 and the next check would prove
  // nothing.
  ASSERT_GT(rows.maximum(), 0);
  EXPECT_EQ(rows.value(), rows.maximum());

  rows.setValue(0);
  notepad.AppendLine(QStringLiteral("while reading back"));
  QCoreApplication::processEvents();
  EXPECT_EQ(rows.value(), 0);
}

TEST_F(NotepadTest, LeftButtonPressInTheTextIsAClick) {
  notepad.AppendLine(QStringLiteral("x"));
  QSignalSpy clicks(&notepad, &Notepad::Clicked);
  QTest::mouseClick(notepad.viewport(), Qt::RightButton);
  EXPECT_EQ(clicks.count(), 0);
  QTest::mouseClick(notepad.viewport(), Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  // Dragging to select starts with a press too.
  QTest::mousePress(notepad.viewport(), Qt::LeftButton, {}, QPoint(2, 5));
  QTest::mouseMove(notepad.viewport(), QPoint(40, 5));
  QTest::mouseRelease(notepad.viewport(), Qt::LeftButton, {}, QPoint(40, 5));
  // The drag adds one click for its press and none for the move or release: 1 + 1 = 2.
  EXPECT_EQ(clicks.count(), 2);
}

}  // namespace
}  // namespace tempovik
