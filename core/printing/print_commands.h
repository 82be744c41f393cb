// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "core/ports/print_source_window.h"
#include "core/ports/printer.h"
#include "core/printing/print_layout.h"

namespace tempovik {

enum class PrintColumns { One = 1, Two = 2, Three = 3 };

// Number of printed rows for a notepad of `line_count` display rows.
int PrintRowCount(int line_count, PrintColumns columns);

// Row `row` of a printout, from the notepad's display rows as they are now.
std::string BuildPrintRow(const PrintSourceWindow& window, PrintColumns columns, int row);

// The "Printer Setup" and the three print commands of the File menu. Failures of the
// printer end the command with the failure's message and "." in the error box.
class PrintCommands {
 public:
  PrintCommands(PrintSourceWindow& window, Printer& printer);

  void PrinterSetup1Click();
  void Print1Click(const PrintFont& notepad_font);
  void Print2columns1Click(const PrintFont& notepad_font);
  void Print3columns1Click(const PrintFont& notepad_font);

  // True while a printout is being produced (the window keeps handling events then).
  bool IsPrinting() const { return printing_; }

 private:
  void PrintRows(PrintColumns columns, const PrintFont& notepad_font);
  void ProduceJob(PrintColumns columns, const PrintFont& notepad_font);
  void ShowFailure(const PrintFailure& failure);

  PrintSourceWindow& window_;
  Printer& printer_;
  bool printing_ = false;
};

}  // namespace tempovik
