// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/printing/print_commands.h"

#include <string_view>

namespace tempovik {

namespace {

constexpr std::string_view kColumnSeparator = "  |  ";
constexpr std::string_view kOneOrTwoColumnIndent = "            ";  // 12 blanks
constexpr std::string_view kThreeColumnIndent = "  ";
constexpr std::string_view kNothingToPrint = "Nothing to print !";
constexpr std::string_view kPrintingInProgress = "Printing in progress";

}  // namespace

int PrintRowCount(int line_count, PrintColumns columns) {
  // Division truncates toward zero, so a notepad emptied during the print dialog still
  // gives one row of blanks and separators.
  return (line_count - 1) / static_cast<int>(columns) + 1;
}

std::string BuildPrintRow(const PrintSourceWindow& window, PrintColumns columns, int row) {
  const int column_count = static_cast<int>(columns);
  std::string text(columns == PrintColumns::Three ? kThreeColumnIndent : kOneOrTwoColumnIndent);
  for (int column = 0; column < column_count; ++column) {
    if (column > 0) {
      text += kColumnSeparator;
    }
    text += window.NotepadRow(row * column_count + column);
  }
  return text;
}

PrintCommands::PrintCommands(PrintSourceWindow& window, Printer& printer)
    : window_(window), printer_(printer) {}

void PrintCommands::PrinterSetup1Click() {
  if (printer_.ShowPrinterSetupDialog() && printing_) {
    ShowFailure(PrintFailure(std::string(kPrintingInProgress)));
  }
}

void PrintCommands::Print1Click(const PrintFont& notepad_font) {
  PrintRows(PrintColumns::One, notepad_font);
}

void PrintCommands::Print2columns1Click(const PrintFont& notepad_font) {
  PrintRows(PrintColumns::Two, notepad_font);
}

void PrintCommands::Print3columns1Click(const PrintFont& notepad_font) {
  PrintRows(PrintColumns::Three, notepad_font);
}

void PrintCommands::PrintRows(PrintColumns columns, const PrintFont& notepad_font) {
  if (window_.NotepadRowCount() == 0) {
    window_.ShowMessage(MessageKind::Information, kNothingToPrint, "");
    return;
  }
  if (!printer_.ShowPrintDialog()) {
    return;
  }
  if (printing_) {
    ShowFailure(PrintFailure(std::string(kPrintingInProgress)));
    return;
  }
  try {
    ProduceJob(columns, notepad_font);
  } catch (const PrintFailure& failure) {
    ShowFailure(failure);
  }
}

void PrintCommands::ProduceJob(PrintColumns columns, const PrintFont& notepad_font) {
  // The output is closed when this returns or throws, before any failure is shown.
  PrintOutput output(printer_.StartJob());
  printing_ = true;
  struct PrintingFlag {
    bool& flag;
    ~PrintingFlag() { flag = false; }
  } clear_when_done{printing_};

  output.SelectFont(notepad_font);
  // Lines may have been added while the dialog was open, and handlers that run while the
  // job is produced may change the notepad: each row is built when it is printed.
  const int row_count = PrintRowCount(window_.NotepadRowCount(), columns);
  for (int row = 0; row < row_count; ++row) {
    output.WriteLine(BuildPrintRow(window_, columns, row));
  }
  output.Close();
}

void PrintCommands::ShowFailure(const PrintFailure& failure) {
  window_.ShowMessage(MessageKind::Error, std::string(failure.what()) + ".", "");
}

}  // namespace tempovik
