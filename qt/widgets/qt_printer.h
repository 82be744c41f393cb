// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPrinter>
#include <memory>

#include "core/ports/printer.h"
#include "core/printing/print_layout.h"

class QWidget;

namespace tempovik {

// The notepad's font and text colour as the printer takes them. A font sized in pixels is
// turned into points at the screen's 96 pixels per inch.
PrintFont PrintFontFromNotepad(const QFont& font, const QColor& colour);

// The current printer: one QPrinter kept for the whole run, so that what the operator
// confirms in a dialog holds for the printouts that follow. Its print dialog offers
// printing to a PDF file, the way to print on a machine without a printer.
// The QPrinter is made on first use: making it loads the print support plugin, which would
// otherwise cost every start-up of the window.
class QtPrinter : public Printer {
 public:
  explicit QtPrinter(QWidget* dialog_parent);

  bool ShowPrinterSetupDialog() override;
  bool ShowPrintDialog() override;
  // While the job is produced the window keeps handling its waiting events at each page.
  std::unique_ptr<PrintCanvas> StartJob() override;

  QPrinter& printer();

 private:
  bool IsPrinting() const { return printer_ != nullptr && printer_->paintingActive(); }

  QWidget* dialog_parent_;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace tempovik
