#pragma once

#include <cstdint>
#include <memory>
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
