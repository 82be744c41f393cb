#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/print_commands.h"
#include "core/print_layout.h"
#include "tests/support/null_window.h"

namespace tempovik::testing {

// One log shared by the fakes, so that tests see the order of canvas and window events.
using EventLog = std::vector<std::string>;

// Fixed metrics: every character 10 px wide, 20 px high.
class FakeCanvas : public PrintCanvas {
 public:
  static constexpr int kCharWidth = 10;
  static constexpr int kCharHeight = 20;

  FakeCanvas(EventLog& log, int page_width, int page_height)
      : log_(log), page_width_(page_width), page_height_(page_height) {}

  // Runs before each drawing, as the window's waiting events would during a printout.
  std::function<void()> on_draw;
  // The page break that throws PrintFailure (1 = the first), 0 for none.
  int failing_page_break = 0;

  int PageWidth() const override { return page_width_; }
  int PageHeight() const override { return page_height_; }
  void SelectFont(const PrintFont& font) override {
    std::ostringstream text;
    text << "font " << font.face << " " << font.point_size;
    log_.push_back(text.str());
  }
  int CharHeight() const override { return kCharHeight; }
  int AverageCharWidth() const override { return kCharWidth; }
  TextExtent MeasureText(std::string_view text) const override {
    return {static_cast<int>(text.size()) * kCharWidth, kCharHeight};
  }
  void DrawText(int x, int y, std::string_view text) override {
    if (on_draw) {
      on_draw();
    }
    log_.push_back("draw " + std::to_string(x) + "," + std::to_string(y) + " '" +
                   std::string(text) + "'");
  }
  void NewPage() override {
    if (++page_breaks_ == failing_page_break) {
      throw PrintFailure("Paper jam");
    }
    log_.push_back("page");
  }
  void EndJob() override { log_.push_back("end"); }

 private:
  EventLog& log_;
  int page_width_;
  int page_height_;
  int page_breaks_ = 0;
};

// The notepad holds lines; display rows are those lines wrapped every `wrap_width`
// characters, as a notepad narrower than its lines shows them.
class FakeWindow : public NullWindow {
 public:
  explicit FakeWindow(EventLog& log) : log_(log) {}

  std::vector<std::string> lines;
  std::size_t wrap_width = 1000;

  void Memo1Clear() override { lines.clear(); }
  void Memo1AppendLine(std::string_view line) override { lines.emplace_back(line); }
  int Memo1LineCount() const override { return static_cast<int>(DisplayRows().size()); }
  std::string Memo1Line(int index) const override {
    const auto rows = DisplayRows();
    return index >= 0 && static_cast<std::size_t>(index) < rows.size() ? rows[index] : "";
  }
  void ShowMessage(MessageKind kind, std::string_view text, std::string_view) override {
    log_.push_back((kind == MessageKind::Error ? "error '" : "message '") + std::string(text) +
                   "'");
  }

 private:
  std::vector<std::string> DisplayRows() const {
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
      std::size_t start = 0;
      do {
        rows.push_back(line.substr(start, wrap_width));
        start += wrap_width;
      } while (start < line.size());
    }
    return rows;
  }

  EventLog& log_;
};

class FakePrinter : public Printer {
 public:
  FakePrinter(EventLog& log, int page_width, int page_height)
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
    if (during_print_dialog) {
      during_print_dialog();
    }
    return confirm_dialogs;
  }
  std::unique_ptr<PrintCanvas> StartJob() override {
    if (fail_to_start) {
      throw PrintFailure("Printer is offline");
    }
    log_.push_back("start");
    auto canvas = std::make_unique<FakeCanvas>(log_, page_width_, page_height_);
    if (prepare_canvas) {
      prepare_canvas(*canvas);
    }
    return canvas;
  }

 private:
  EventLog& log_;
  int page_width_;
  int page_height_;
};

}  // namespace tempovik::testing
