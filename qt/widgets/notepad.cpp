// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/notepad.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstddef>

namespace tempovik {
namespace {

// Extends a plain text editor so that its text can be counted and read by display row, as wrapped
// on screen. Each block is laid out a second time with the document's font, options and width, and
// a running total of rows through each block is kept. An edit cuts the totals back to the blocks
// before it, and the next LineCount or Line counts on from there. A new width, font or tab stop is
// noticed at that same moment and discards all totals.
constexpr auto kLineBreak = QLatin1StringView("\r\n");

// The distance is in pixels, so it has to be worked out again whenever the font changes;
// changeEvent does that.
qreal TabStopDistanceFor(const QFont& font) { return 8 * QFontMetricsF(font).averageCharWidth(); }

// Lays out `block` the way the notepad's own document layout does.
void LayOut(QTextLayout& layout, const QTextBlock& block, const QTextDocument& document,
            qreal line_width) {
  layout.setText(block.text());
  layout.setFont(document.defaultFont());
  layout.setTextOption(document.defaultTextOption());
  layout.beginLayout();
  // An empty block still yields one line, so it counts as one row.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(line_width);
  }
  layout.endLayout();
}

}  // namespace

Notepad::Notepad(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // A bar that is always there keeps the wrapping width the same when the text outgrows the view.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabStopDistance(TabStopDistanceFor(font()));

  // The selection stays as visible when another control has the focus.
  QPalette colours = palette();
  for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  }
  setPalette(colours);

  connect(document(), &QTextDocument::contentsChange, this,
          [this](int position, int /*removed*/, int /*added*/) { ForgetRowsFrom(position); });
}

void Notepad::AppendLine(const QString& line) {
  // Has to be read before the insertion, which can raise the maximum.
  const bool showing_the_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
  // Added lines are not the operator's edits to undo; keeping them would also grow the undo
  // history with every record of a long read-out.
  document()->setUndoRedoEnabled(false);
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // Each append leaves an empty last block for the next one to fill. Only text left in that block,
  // such as typed text, needs a break first.
  if (!cursor.block().text().isEmpty()) cursor.insertBlock();
  cursor.insertText(line);
  cursor.insertBlock();
  document()->setUndoRedoEnabled(true);
  // A read-out stays in view unless the operator has scrolled back to read. Lines that
  // arrive together scroll the view once, when the window next handles its events.
  if (showing_the_end && !end_scroll_pending_) {
    end_scroll_pending_ = true;
    QTimer::singleShot(0, this, [this] {
      end_scroll_pending_ = false;
      verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
  }
}

bool Notepad::ReplaceLastLine(const QString& old_line, const QString& new_line) {
  // These are whole blocks, not display rows, so a last line that wraps is still compared and
  // replaced in full.
  const QTextBlock last = document()->lastBlock();
  const QTextBlock previous = last.previous();
  if (!last.text().isEmpty() || !previous.isValid() || previous.text() != old_line) return false;
  QTextCursor cursor(previous);
  // The selection stops before the block's separator, so the empty last block stays in place.
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(new_line);
  return true;
}

int Notepad::LineCount() const {
  CountRows();
  const int rows = TotalRows();
  // A text of "A" and a line break has two blocks of one row each and counts as 1; an empty
  // document counts as 0.
  return document()->lastBlock().text().isEmpty() ? rows - 1 : rows;
}

QString Notepad::Line(int index) const {
  if (index < 0) return {};
  CountRows();
  const auto found =
      std::upper_bound(rows_through_block_.begin(), rows_through_block_.end(), index);
  if (found == rows_through_block_.end()) return {};
  const auto block_number = static_cast<int>(found - rows_through_block_.begin());
  const int first_row = found == rows_through_block_.begin() ? 0 : *(found - 1);
  const QTextBlock block = document()->findBlockByNumber(block_number);
  QTextLayout layout;
  LayOut(layout, block, *document(), LineWidth());
  const QTextLine row = layout.lineAt(index - first_row);
  if (!row.isValid()) return {};
  return block.text().mid(row.textStart(), row.textLength());
}

QString Notepad::WholeText() const {
  QString text;
  // characterCount already includes one separator per block; the block count adds room for the
  // second character of each CR LF.
  text.reserve(document()->characterCount() + document()->blockCount());
  for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
    if (block != document()->firstBlock()) text += kLineBreak;
    text += block.text();
  }
  return text;
}

QColor Notepad::FontColor() const { return palette().color(QPalette::Active, QPalette::Text); }

void Notepad::SetFontAndColor(const QFont& new_font, const QColor& color) {
  QPalette colours = palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    colours.setColor(group, QPalette::Text, color);
  }
  setPalette(colours);
  setFont(new_font);
}

bool Notepad::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // Sent before the base class handles the press, so slots run before the text cursor moves.
    emit Clicked();
  }
  return QPlainTextEdit::viewportEvent(event);
}

void Notepad::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) setTabStopDistance(TabStopDistanceFor(font()));
  QPlainTextEdit::changeEvent(event);
}

// A block's rows depend on its own text alone, so totals before the changed block stay valid. A
// change in block 3, counted from 0, keeps the totals of blocks 0 to 2 and moves the counted end
// to the start of block 3.
void Notepad::ForgetRowsFrom(int position) {
  // Text added after the counted blocks changes no count.
  if (position >= counted_end_) return;
  const QTextBlock first_changed = document()->findBlock(position);
  const auto kept = static_cast<std::size_t>(first_changed.blockNumber());
  if (rows_through_block_.size() > kept) rows_through_block_.resize(kept);
  counted_end_ = first_changed.position();
}

qreal Notepad::LineWidth() const {
  // The notepad's document layout wraps at the viewport's width less the margins.
  const qreal width = viewport()->width() > 0 ? viewport()->width() : INT_MAX;
  return width - 2 * document()->documentMargin();
}

void Notepad::CountRows() const {
  const qreal width = LineWidth();
  const QFont& font = document()->defaultFont();
  const qreal tab_stop = document()->defaultTextOption().tabStopDistance();
  // The widths start at -1, which makes the first call take this branch.
  if (width != counted_width_ || font != counted_font_ || tab_stop != counted_tab_stop_) {
    rows_through_block_.clear();
    counted_width_ = width;
    counted_font_ = font;
    counted_tab_stop_ = tab_stop;
  }
  // The number of totals kept is also the number of the first block not yet counted; when all are
  // counted the block is invalid and the loop does nothing.
  QTextBlock block = document()->findBlockByNumber(static_cast<int>(rows_through_block_.size()));
  QTextLayout layout;
  for (; block.isValid(); block = block.next()) {
    LayOut(layout, block, *document(), width);
    // Blocks of 2, 1 and 3 rows store 2, 3 and 6.
    rows_through_block_.push_back(TotalRows() + layout.lineCount());
  }
  counted_end_ = document()->characterCount();
}

int Notepad::TotalRows() const {
  return rows_through_block_.empty() ? 0 : rows_through_block_.back();
}

}  // namespace tempovik
