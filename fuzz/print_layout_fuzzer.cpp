// SPDX-License-Identifier: GPL-3.0-or-later
// Lays arbitrary rows out on pages of arbitrary small sizes and font metrics (widths of 0,
// characters wider than the page, fonts taller than the page), and checks that the layout
// ends, draws every ordinary character exactly once and in order, and stays within the page
// at the left and top.
//
// Input: page width, page height, character height, average width, then rows separated by
// 0xFF; the last row is written without a line end and left to Close.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/printing/print_layout.h"

namespace tempovik {
namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

struct Drawn {
  std::string text;
  std::size_t pages = 1;
  bool ended = false;
};

class VaryingCanvas : public PrintCanvas {
 public:
  VaryingCanvas(Drawn& drawn, int width, int height, int char_height, int average_width)
      : drawn_(drawn),
        width_(width),
        height_(height),
        char_height_(char_height),
        average_width_(average_width) {}

  int PageWidth() const override { return width_; }
  int PageHeight() const override { return height_; }
  void SelectFont(const PrintFont&) override {}
  int CharHeight() const override { return char_height_; }
  int AverageCharWidth() const override { return average_width_; }
  TextExtent MeasureText(std::string_view text) const override {
    int width = 0;
    for (const char c : text) {
      width += (static_cast<unsigned char>(c) % 7) * 3;  // 0 to 18 px
    }
    return {width, char_height_};
  }
  void DrawText(int x, int y, std::string_view text) override {
    Require(!drawn_.ended, "drawing after the job ended");
    Require(x >= 0 && y >= 0, "drawing left of or above the page");
    Require(!text.empty(), "empty drawing");
    drawn_.text += text;
  }
  void NewPage() override { ++drawn_.pages; }
  void EndJob() override {
    Require(!drawn_.ended, "job ended twice");
    drawn_.ended = true;
  }

 private:
  Drawn& drawn_;
  int width_;
  int height_;
  int char_height_;
  int average_width_;
};

bool IsControl(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace
}  // namespace tempovik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tempovik;
  constexpr std::size_t kHeader = 4;
  constexpr char kRowSeparator = '\xFF';
  if (size < kHeader) {
    return 0;
  }
  Drawn drawn;
  PrintOutput output(
      std::make_unique<VaryingCanvas>(drawn, data[0], data[1], data[2] % 41, data[3] % 16));
  const std::string_view input(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  std::string expected;
  std::size_t row_start = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size()) {
      output.Write(input.substr(row_start));
    } else if (input[i] == kRowSeparator) {
      output.WriteLine(input.substr(row_start, i - row_start));
      row_start = i + 1;
    }
    if (i < input.size() && input[i] != kRowSeparator && !IsControl(input[i])) {
      expected += input[i];
    }
  }
  output.Close();

  Require(drawn.ended, "job not ended");
  Require(drawn.text == expected, "characters lost, repeated or out of order");
  // Every page break follows a character, a control character or a line end.
  Require(drawn.pages <= 2 * input.size() + 2, "pages without end");
  return 0;
}
