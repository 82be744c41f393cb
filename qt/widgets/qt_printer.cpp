// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/qt_printer.h"

#include <QAbstractPrintDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QWidget>
#include <optional>

#include "qt/qt_print_canvas.h"

namespace tempovik {

namespace {

constexpr double kScreenPixelsPerPoint = 96.0 / 72.0;

}  // namespace

PrintFont PrintFontFromNotepad(const QFont& font, const QColor& colour) {
  PrintFont print_font;
  print_font.face = font.family().toStdString();
  print_font.point_size =
      font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() / kScreenPixelsPerPoint;
  print_font.bold = font.bold();
  print_font.italic = font.italic();
  print_font.underline = font.underline();
  print_font.strikeout = font.strikeOut();
  print_font.rgb = colour.rgb() & 0xFFFFFFu;
  return print_font;
}

QtPrinter::QtPrinter(QWidget* dialog_parent) : dialog_parent_(dialog_parent) {}

QPrinter& QtPrinter::printer() {
  if (printer_ == nullptr) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

// While a job is being produced its printer's settings cannot change; a dialog opened then
// works on a copy that is thrown away, and the command reports "Printing in progress".
bool QtPrinter::ShowPrinterSetupDialog() {
  std::optional<QPrinter> spare_printer;
  QPrinter& target = IsPrinting() ? spare_printer.emplace(QPrinter::HighResolution) : printer();
  QPageSetupDialog dialog(&target, dialog_parent_);
  return dialog.exec() == QDialog::Accepted;
}

bool QtPrinter::ShowPrintDialog() {
  std::optional<QPrinter> spare_printer;
  QPrinter& target = IsPrinting() ? spare_printer.emplace(QPrinter::HighResolution) : printer();
  QPrintDialog dialog(&target, dialog_parent_);
  // Printer choice and copies; to a file as well, for machines without a printer.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                    QAbstractPrintDialog::PrintCollateCopies);
  return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<PrintCanvas> QtPrinter::StartJob() {
  printer().setDocName(QString());
  return std::make_unique<QtPrintCanvas>(printer(), [] { QCoreApplication::processEvents(); });
}

}  // namespace tempovik
