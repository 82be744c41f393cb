#pragma once

#include <QColor>
#include <QFont>
#include <QPrinter>
#include <memory>

#include "core/ports/window_interface.h"
#include "core/print_commands.h"
#include "core/print_layout.h"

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

// What the main window's File menu items call: the window forwards each item's handler
// here in one line, passing the notepad's current font and text colour.
//   PrinterSetup1 -> PrinterSetup1Click()
//   Print1 -> Print1Click(font, colour), Print2columns1 -> Print2columns1Click(...),
//   Print3columns1 -> Print3columns1Click(...)
// `window` must outlive this object; `dialog_parent` is the main window.
class PrintMenuHandlers {
 public:
  PrintMenuHandlers(QWidget* dialog_parent, WindowInterface& window);

  void PrinterSetup1Click();
  void Print1Click(const QFont& notepad_font, const QColor& notepad_colour);
  void Print2columns1Click(const QFont& notepad_font, const QColor& notepad_colour);
  void Print3columns1Click(const QFont& notepad_font, const QColor& notepad_colour);

  bool IsPrinting() const { return commands_.IsPrinting(); }
  QtPrinter& printer() { return printer_; }

 private:
  QtPrinter printer_;
  PrintCommands commands_;
};

}  // namespace tempovik
