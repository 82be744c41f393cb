// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPlainTextEdit>
#include <QString>
#include <vector>

namespace tempovik {

// The notepad `Memo1`: word-wrapped plain text whose lines are separated by CR LF. Line
// count and line i see display rows: a line that wraps counts as several. The rules hold
// for text the operator typed as for text the program added.
class Notepad : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit Notepad(QWidget* parent);

  // Appends `line` and a line break; when the last row holds text without a line break, a
  // line break goes first.
  void AppendLine(const QString& line);
  // When the last line (the one before the final line break) is `old_line`, it becomes
  // `new_line`. True when it replaced.
  bool ReplaceLastLine(const QString& old_line, const QString& new_line);
  // Display rows, less one when the last row is empty.
  int LineCount() const;
  // Display row `index` without its line break; empty past the last row.
  QString Line(int index) const;
  // The text as held, lines separated by CR LF.
  QString WholeText() const;

  QColor FontColor() const;
  void SetFontAndColor(const QFont& font, const QColor& color);

 signals:
  // A press of the left mouse button in the text, which also starts a selection.
  void Clicked();

 protected:
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ForgetRowsFrom(int position);
  // Brings the row counts up to date for every block; each block is laid out once until
  // it or the width or font changes.
  void CountRows() const;
  qreal LineWidth() const;
  int TotalRows() const;

  bool end_scroll_pending_ = false;
  // Rows through block i, for the blocks counted so far.
  mutable std::vector<int> rows_through_block_;
  // Where the text after the counted blocks starts.
  mutable int counted_end_ = 0;
  mutable qreal counted_width_ = -1;
  mutable QFont counted_font_;
  mutable qreal counted_tab_stop_ = -1;
};

}  // namespace tempovik
