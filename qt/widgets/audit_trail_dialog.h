// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "core/ports/audit_trail.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tempovik {

// Archive → "Audit trail...": the archive's audit entries, oldest first, filtered by the
// logger's serial number, the action and the dates (this computer's days), with whether the
// chain of entries holds; the entries shown go to a CSV file.
class AuditTrailDialog : public QDialog {
 public:
  // `trail` must outlive the dialog.
  AuditTrailDialog(AuditTrail& trail, QWidget* parent);

  // Lists the entries again with the filters as they stand.
  void Reload();
  void ExportClick();

  // Writes the entries shown as CSV to `path`, replacing it in one step; the reason when
  // that failed.
  std::optional<QString> ExportTo(const QString& path) const;

 private:
  AuditFilter Filter() const;

  AuditTrail& trail_;
  std::vector<AuditEntry> shown_;
  QLineEdit* SerialFilter = nullptr;
  QComboBox* ActionFilter = nullptr;
  QCheckBox* DateFilter = nullptr;
  QDateEdit* FromDate = nullptr;
  QDateEdit* UntilDate = nullptr;
  QTableWidget* EntryTable = nullptr;
  QLabel* ChainState = nullptr;
  QPushButton* ExportButton = nullptr;
};

}  // namespace tempovik
