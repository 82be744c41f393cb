// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "core/ports/settings_file.h"
#include "core/records/limit_profile.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace tempovik {

// Options → "Limits...": the limit profiles and which one each logger is checked against.
// The presets are shown and can be copied, not changed; a profile of one's own is renamed,
// its rules edited in a table (level, direction, threshold, unit, kind, duration, delay) in
// the words of the settings file. "Save" keeps one's own profiles and, with a serial number
// given, assigns the chosen profile to that logger; what stops it is shown in the dialog,
// and nothing is written then.
class LimitsDialog : public QDialog {
  Q_OBJECT

 public:
  // `settings` must outlive the dialog.
  LimitsDialog(SettingsFile& settings, QWidget* parent = nullptr);

  // The problems shown, one a line; empty when none.
  QString Problems() const;

  void CopyClick();
  void DeleteClick();
  void AddRuleClick();
  void RemoveRuleClick();
  void SaveClick();

 private:
  void FillList(int select_row);
  void ShowProfile(int row);
  // Takes the shown profile's name and table into `own_`; false, with the problems shown,
  // when they do not make a profile.
  bool KeepShown();
  void ShowProblems(const QString& text);
  const LimitProfile* ProfileAt(int row) const;
  bool IsOwnRow(int row) const;

  SettingsFile& settings_;
  std::vector<LimitProfile> own_;
  int shown_row_ = -1;

  QListWidget* profiles_ = nullptr;
  QLineEdit* name_ = nullptr;
  QTableWidget* rules_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* add_rule_ = nullptr;
  QPushButton* remove_rule_ = nullptr;
  QLineEdit* serial_number_ = nullptr;
  QComboBox* assigned_ = nullptr;
  QLabel* problems_ = nullptr;
};

}  // namespace tempovik
