// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tempovik {

// A failure of the printing platform. Its message is shown in the error box with "." added.
class PrintFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The notepad's font as the printer takes it: the point size is turned into pixels at the
// printer's own resolution.
struct PrintFont {
  std::string face;
  double point_size = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  std::uint32_t rgb = 0;  // 0xRRGGBB
};

struct TextExtent {
  int width = 0;
  int height = 0;
};

// One print job's pages, in the printer's device pixels, with (0, 0) the top-left corner
// of the printable area. Texts are Latin-1 bytes drawn as plain text. Operations may throw
// PrintFailure.
class PrintCanvas {
 public:
  virtual ~PrintCanvas() = default;

  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;

  virtual void SelectFont(const PrintFont& font) = 0;
  virtual int CharHeight() const = 0;
  virtual int AverageCharWidth() const = 0;
  virtual TextExtent MeasureText(std::string_view text) const = 0;
  // Draws `text` with its top-left corner at (x, y).
  virtual void DrawText(int x, int y, std::string_view text) = 0;

  // Ends the current page and starts the next.
  virtual void NewPage() = 0;
  // Ends the last page and the job; nothing may be drawn afterwards.
  virtual void EndJob() = 0;
};

}  // namespace tempovik
