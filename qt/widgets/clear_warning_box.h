// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/audit/clear_guard.h"

class QWidget;

namespace tempovik {

// The warning before Clear Memory as a message box over `parent`, its text plain.
class ClearWarningBox : public ClearWarningWindow {
 public:
  explicit ClearWarningBox(QWidget& parent) : parent_(parent) {}

  ClearWarningAnswer WarnBeforeClear(std::string_view text) override;

 private:
  QWidget& parent_;
};

}  // namespace tempovik
