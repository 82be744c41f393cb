// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "core/ports/print_canvas.h"

namespace tempovik {

// The current printer and its dialogs. The dialogs are modal and report whether the
// operator confirmed; a confirmed dialog makes its choices the current printer's settings.
class Printer {
 public:
  virtual ~Printer() = default;

  virtual bool ShowPrinterSetupDialog() = 0;
  virtual bool ShowPrintDialog() = 0;
  // Starts a job with no title on the current printer and opens its first page.
  // Throws PrintFailure when the printer cannot start one.
  virtual std::unique_ptr<PrintCanvas> StartJob() = 0;
};

}  // namespace tempovik
