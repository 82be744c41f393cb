// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "core/ports/alarm_acknowledgements.h"

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace tempovik {

// Read-outs → "Acknowledge alarms...": a read-out's alarms, each with its acknowledgement or
// "unacknowledged", and the comment that acknowledges those still unacknowledged. A blank
// comment is refused here, with the archive's own words, before anything is written.
class AlarmAcknowledgeDialog : public QDialog {
 public:
  AlarmAcknowledgeDialog(const std::string& caption, const std::vector<ArchivedAlarm>& alarms,
                         QWidget* parent);

  // The comment as typed, once accepted.
  std::string Comment() const;

  void accept() override;

 private:
  void UpdateButton();

  bool any_unacknowledged_ = false;
  QTableWidget* AlarmList = nullptr;
  QPlainTextEdit* AlarmComment = nullptr;
  QLabel* CommentRefused = nullptr;
  QDialogButtonBox* Buttons = nullptr;
};

}  // namespace tempovik
