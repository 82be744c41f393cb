// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "core/ports/settings_file.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace tempovik {

// Options → "Automatic read-out...": the devices `tempovik-cli watch` reads out when they
// appear, the folder and file name of their records, and when a read-out warns and what it
// runs then. It shows the settings file as it is and keeps them there at OK; watch reads
// them at its start and on SIGHUP.
class AutomaticReadoutDialog : public QDialog {
  Q_OBJECT

 public:
  AutomaticReadoutDialog(SettingsFile& settings, QWidget* parent);

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Load();

  SettingsFile& settings_;
  QPlainTextEdit* devices_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QLineEdit* file_template_ = nullptr;
  QComboBox* format_ = nullptr;
  QSpinBox* memory_filling_ = nullptr;
  QSpinBox* memory_nearly_full_ = nullptr;
  QSpinBox* clock_offset_ = nullptr;
  QDoubleSpinBox* clock_drift_ = nullptr;
  QLineEdit* hook_ = nullptr;
  QPlainTextEdit* hook_arguments_ = nullptr;
};

}  // namespace tempovik
