// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/ports/print_canvas.h"

namespace tempovik {

// The line-oriented printer output: rows of text go in, and are laid out on the canvas's
// pages top-down from the top-left corner. TAB goes to the next tab stop (every eight
// average character widths from the left edge), LF starts a new line, FF a new page, CR
// does nothing; a run of text too wide for the rest of the line is cut at the last
// character that fits and goes on at the left edge of the next line.
class PrintOutput {
 public:
  static constexpr std::size_t kBufferSize = 128;

  // Starts at the top-left corner of the job's first page.
  explicit PrintOutput(std::unique_ptr<PrintCanvas> canvas);
  // Ends a job that was not closed (after a failure), swallowing further failures.
  ~PrintOutput();
  PrintOutput(const PrintOutput&) = delete;
  PrintOutput& operator=(const PrintOutput&) = delete;

  void SelectFont(const PrintFont& font);
  // Writes the bytes of `text`; they are laid out whenever the buffer fills.
  void Write(std::string_view text);
  // Writes `line`, CR and LF, and lays out what the buffer holds.
  void WriteLine(std::string_view line);
  // Lays out what is left, ends the current page and the job.
  void Close();

 private:
  void Flush();
  void LayOut(std::string_view piece);
  void PrintRun(std::string_view run);
  void Tab();
  void NewLine();
  void NewPage();

  std::unique_ptr<PrintCanvas> canvas_;
  int page_width_;
  int page_height_;
  int x_ = 0;
  int y_ = 0;
  int row_height_ = 0;  // 0 while the line has no printed text
  std::string buffer_;
  bool open_ = true;
};

}  // namespace tempovik
