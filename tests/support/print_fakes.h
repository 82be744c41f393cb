// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ports/printer.h"
#include "core/printing/print_layout.h"
#include "tests/support/recording_fakes.h"

namespace tempovik::testing {

// Fixed metrics: every character 10 px wide, 20 px high.
class FakeCanvas : public PrintCanvas {
 public:
  static constexpr int kCharWidth = 10;
  static constexpr int kCharHeight = 20;

  // The log is held by reference, so it must outlive the canvas. FakePrinter hands over its own
  // log, which keeps dialog, job and drawing entries in one sequence.
  FakeCanvas(Log& log, int page_width, int page_height)
      : log_(log), page_width_(page_width), page_height_(page_height) {}

  // Runs before each drawing, as the window's waiting events would during a printout.
  std::function<void()> on_draw;
  // The page break that throws PrintFailure (1 = the first), 0 for none.
  int failing_page_break = 0;

  int PageWidth() const override { return page_width_; }
  int PageHeight() const override { return page_height_; }
  // Selecting a font leaves a log entry but does not change the metrics: a 20-point font still
  // measures 10 by 20 px per character.
  void SelectFont(const PrintFont& font) override {
    std::ostringstream text;
    text << "font " << font.face << " " << font.point_size;
    log_.push_back(text.str());
  }
  int CharHeight() const override { return kCharHeight; }
  int AverageCharWidth() const override { return kCharWidth; }
  // Width counts bytes, not characters: "abc" is 30 px wide, and a letter that takes two bytes in
  // UTF-8 counts as 20.
  TextExtent MeasureText(std::string_view text) const override {
    return {static_cast<int>(text.size()) * kCharWidth, kCharHeight};
  }
  void DrawText(int x, int y, std::string_view text) override {
    // The hook runs before the entry is logged, so whatever it logs itself comes ahead of this
    // drawing.
    if (on_draw) {
      on_draw();
    }
    log_.push_back("draw " + std::to_string(x) + "," + std::to_string(y) + " '" +
                   std::string(text) + "'");
  }
  void NewPage() override {
    // The count goes up before the comparison, so the first break is number 1 and 0 never matches.
    // With failing_page_break 2, one "page" is logged and the second break throws without an
    // entry.
    if (++page_breaks_ == failing_page_break) {
      throw PrintFailure("Paper jam");
    }
    log_.push_back("page");
  }
  void EndJob() override { log_.push_back("end"); }

 private:
  Log& log_;
  int page_width_;
  int page_height_;
  int page_breaks_ = 0;
};

class FakePrinter : public Printer {
 public:
  FakePrinter(Log& log, int page_width, int page_height)
      : log_(log), page_width_(page_width), page_height_(page_height) {}

  bool confirm_dialogs = true;
  bool fail_to_start = false;
  // Runs while the print dialog is open.
  std::function<void()> during_print_dialog;
  // Applied to each canvas that a job starts.
  std::function<void(FakeCanvas&)> prepare_canvas;

  bool ShowPrinterSetupDialog() override {
    log_.push_back("setup dialog");
    return confirm_dialogs;
  }
  bool ShowPrintDialog() override {
    log_.push_back("print dialog");
    // The answer is read after the hook returns, so a hook that changes confirm_dialogs decides
    // this very dialog.
    if (during_print_dialog) {
      during_print_dialog();
    }
    return confirm_dialogs;
  }
  std::unique_ptr<PrintCanvas> StartJob() override {
    // A failed start throws before "start" is logged, so the log shows no job.
    if (fail_to_start) {
      throw PrintFailure("Printer is offline");
    }
    log_.push_back("start");
    auto canvas = std::make_unique<FakeCanvas>(log_, page_width_, page_height_);
    // The canvas is adjusted here, before the caller gets it as a plain PrintCanvas, through which
    // on_draw and failing_page_break cannot be reached.
    if (prepare_canvas) {
      prepare_canvas(*canvas);
    }
    return canvas;
  }

 private:
  Log& log_;
  int page_width_;
  int page_height_;
};

}  // namespace tempovik::testing
