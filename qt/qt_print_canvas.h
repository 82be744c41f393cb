// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <functional>
#include <optional>
#include <string_view>

#include "core/printing/print_layout.h"

namespace tempovik {

// A print job on a paged device (a QPrinter, or a PDF writer), drawn with QPainter. The
// page is the device's printable area in its own pixels; the font's point size is taken at
// the device's resolution. Texts are Latin-1 bytes drawn as plain text.
class QtPrintCanvas : public PrintCanvas {
 public:
  // Starts the job and its first page; throws PrintFailure when the device refuses.
  // `between_pages` runs after each page has been handed on.
  explicit QtPrintCanvas(QPagedPaintDevice& device, std::function<void()> between_pages = {});

  int PageWidth() const override;
  int PageHeight() const override;
  void SelectFont(const PrintFont& font) override;
  int CharHeight() const override;
  int AverageCharWidth() const override;
  TextExtent MeasureText(std::string_view text) const override;
  void DrawText(int x, int y, std::string_view text) override;
  void NewPage() override;
  void EndJob() override;

 private:
  QPagedPaintDevice& device_;
  std::function<void()> between_pages_;
  QPainter painter_;
  std::optional<QFontMetrics> metrics_;  // of the selected font on this device
};

}  // namespace tempovik
