// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/printing/print_layout.h"

#include <algorithm>
#include <utility>

namespace tempovik {

namespace {

constexpr char kTab = '\t';
constexpr char kLineFeed = '\n';
constexpr char kFormFeed = '\f';
constexpr char kCarriageReturn = '\r';
constexpr int kCharsPerTabStop = 8;
constexpr int kRowGap = 2;  // pixels added below the text of every printed line

}  // namespace

PrintOutput::PrintOutput(std::unique_ptr<PrintCanvas> canvas)
    : canvas_(std::move(canvas)),
      page_width_(canvas_->PageWidth()),
      page_height_(canvas_->PageHeight()) {
  buffer_.reserve(kBufferSize);
}

PrintOutput::~PrintOutput() {
  if (!open_) {
    return;
  }
  try {
    canvas_->EndJob();
  } catch (const PrintFailure&) {
    // The failure that left the job open is the one reported.
  }
}

void PrintOutput::SelectFont(const PrintFont& font) { canvas_->SelectFont(font); }

void PrintOutput::Write(std::string_view text) {
  while (!text.empty()) {
    const std::size_t taken = std::min(kBufferSize - buffer_.size(), text.size());
    buffer_.append(text.substr(0, taken));
    text.remove_prefix(taken);
    if (buffer_.size() == kBufferSize) {
      Flush();
    }
  }
}

void PrintOutput::WriteLine(std::string_view line) {
  Write(line);
  Write("\r\n");
  Flush();
}

void PrintOutput::Close() {
  Flush();
  open_ = false;
  canvas_->EndJob();
}

void PrintOutput::Flush() {
  LayOut(buffer_);
  buffer_.clear();
}

void PrintOutput::LayOut(std::string_view piece) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (c != kTab && c != kLineFeed && c != kFormFeed && c != kCarriageReturn) {
      continue;
    }
    PrintRun(piece.substr(run_start, i - run_start));
    run_start = i + 1;
    if (c == kTab) {
      Tab();
    } else if (c == kLineFeed) {
      NewLine();
    } else if (c == kFormFeed) {
      NewPage();
    }
  }
  PrintRun(piece.substr(run_start));
}

void PrintOutput::PrintRun(std::string_view run) {
  while (!run.empty()) {
    std::size_t length = run.size();
    TextExtent extent = canvas_->MeasureText(run);
    while (length > 0 && x_ + extent.width > page_width_) {
      --length;
      extent = canvas_->MeasureText(run.substr(0, length));
    }
    if (length == 0 && x_ == 0) {
      // Not even one character fits on an empty line: starting new lines would never end,
      // so the character is drawn clipped on a line of its own.
      length = 1;
      extent = canvas_->MeasureText(run.substr(0, length));
    }
    if (row_height_ < extent.height) {
      row_height_ = extent.height + kRowGap;
    }
    if (length > 0) {
      canvas_->DrawText(x_, y_, run.substr(0, length));
    }
    if (length == run.size()) {
      x_ += extent.width;
      return;
    }
    NewLine();
    run.remove_prefix(length);
  }
}

void PrintOutput::Tab() {
  // A zero average width would make every stop the same; one pixel keeps the rule defined.
  const int stop = std::max(kCharsPerTabStop * canvas_->AverageCharWidth(), 1);
  x_ = x_ + stop - ((x_ + stop + 1) % stop) + 1;
  if (x_ > page_width_) {
    NewLine();
  }
}

void PrintOutput::NewLine() {
  x_ = 0;
  y_ += row_height_ > 0 ? row_height_ : canvas_->CharHeight();
  if (y_ > page_height_ - 2 * row_height_) {
    NewPage();
  }
  row_height_ = 0;
}

void PrintOutput::NewPage() {
  x_ = 0;
  y_ = 0;
  canvas_->NewPage();
}

}  // namespace tempovik
