// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/automatic_readout_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <string>
#include <vector>

#include "core/cli/watch_settings.h"
#include "core/warnings/warning_settings.h"

namespace tempovik {
namespace {

// Edits the settings for reading loggers out when they are plugged in and for the warnings at each
// read-out. The constructor only builds the fields; Load() fills them from the settings file when
// the dialog is shown, and done() turns them back into settings when OK is pressed. The two must
// mirror each other, as units differ between them: the clock offset is shown in minutes and kept
// in seconds, and lists are shown one item a line. A save that fails leaves the dialog open with
// what was typed.
QStringList Lines(const std::vector<std::string>& items) {
  QStringList lines;
  for (const std::string& item : items) lines << QString::fromStdString(item);
  return lines;
}

// One item a line; blank lines are none.
std::vector<std::string> Items(const QPlainTextEdit& edit) {
  std::vector<std::string> items;
  // Spaces around an item are dropped: the lines "a", "", " b " give the two items "a" and "b". A
  // hook argument entered here can therefore be neither empty nor begin or end with a space.
  for (const QString& line : edit.toPlainText().split(QLatin1Char('\n'))) {
    const QString item = line.trimmed();
    if (!item.isEmpty()) items.push_back(item.toStdString());
  }
  return items;
}

}  // namespace

// `settings` is kept by reference and used at each showing and each OK, so it must outlive the
// dialog.
AutomaticReadoutDialog::AutomaticReadoutDialog(SettingsFile& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("AutomaticReadoutDialog"));
  setWindowTitle(QStringLiteral("Automatic read-out"));

  devices_ = new QPlainTextEdit(this);
  devices_->setObjectName(QStringLiteral("Devices"));
  devices_->setPlaceholderText(
      QStringLiteral("One a line: a name in /dev/serial/by-id, or a USB adapter's VID:PID "
                     "such as 0403:6001"));
  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("Folder"));
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Folder"), folder_->text());
    // The chooser returns an empty string when cancelled, and the folder then stays. A chosen
    // folder only fills the field; it is kept with the rest on OK.
    if (!chosen.isEmpty()) folder_->setText(chosen);
  });
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folder_);
  folder_row->addWidget(browse);
  file_template_ = new QLineEdit(this);
  file_template_->setObjectName(QStringLiteral("Template"));
  file_template_->setToolTip(QStringLiteral("{serial}, {date}, {time} and {readout} are replaced"));
  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("Format"));
  for (const RecordFormat format :
       {RecordFormat::Csv, RecordFormat::CsvSemicolon, RecordFormat::Text}) {
    // The name shown is also the key: Load() selects a format by it and done() looks the format up
    // from it.
    format_->addItem(QString::fromLatin1(FormatName(format)));
  }

  auto* watch_box =
      new QGroupBox(QStringLiteral("Read out when plugged in (tempovik-cli watch)"), this);
  auto* watch_form = new QFormLayout(watch_box);
  watch_form->addRow(QStringLiteral("&Devices:"), devices_);
  watch_form->addRow(QStringLiteral("&Folder:"), folder_row);
  watch_form->addRow(QStringLiteral("File &name:"), file_template_);
  watch_form->addRow(QStringLiteral("F&ormat:"), format_);

  memory_filling_ = new QSpinBox(this);
  memory_filling_->setObjectName(QStringLiteral("MemoryFilling"));
  memory_nearly_full_ = new QSpinBox(this);
  memory_nearly_full_->setObjectName(QStringLiteral("MemoryNearlyFull"));
  for (QSpinBox* percent : {memory_filling_, memory_nearly_full_}) {
    // A spin box pulls a value outside its range to the nearest end, so a kept percentage above
    // 100 would show as 100.
    percent->setRange(1, 100);
    percent->setSuffix(QStringLiteral(" %"));
  }
  clock_offset_ = new QSpinBox(this);
  clock_offset_->setObjectName(QStringLiteral("ClockOffset"));
  // From one minute to a whole day, 1440 minutes.
  clock_offset_->setRange(1, 24 * 60);
  clock_offset_->setSuffix(QStringLiteral(" min"));
  clock_drift_ = new QDoubleSpinBox(this);
  clock_drift_->setObjectName(QStringLiteral("ClockDrift"));
  clock_drift_->setRange(0.1, 100000.0);
  clock_drift_->setDecimals(1);
  clock_drift_->setSuffix(QStringLiteral(" ppm"));
  hook_ = new QLineEdit(this);
  hook_->setObjectName(QStringLiteral("Hook"));
  hook_->setPlaceholderText(
      QStringLiteral("A program run for each warning, never through a shell"));
  hook_arguments_ = new QPlainTextEdit(this);
  hook_arguments_->setObjectName(QStringLiteral("HookArguments"));
  hook_arguments_->setPlaceholderText(QStringLiteral("Its arguments, one a line"));

  auto* warnings_box = new QGroupBox(QStringLiteral("Warnings at every read-out"), this);
  auto* warnings_form = new QFormLayout(warnings_box);
  warnings_form->addRow(QStringLiteral("&Memory filling at:"), memory_filling_);
  warnings_form->addRow(QStringLiteral("Memory nearly f&ull at:"), memory_nearly_full_);
  warnings_form->addRow(QStringLiteral("&Clock off by:"), clock_offset_);
  warnings_form->addRow(QStringLiteral("Clock d&rifting by:"), clock_drift_);
  warnings_form->addRow(QStringLiteral("&Run:"), hook_);
  warnings_form->addRow(QStringLiteral("&Arguments:"), hook_arguments_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // accept() and reject() both end in done(), so overriding that one method covers OK, Cancel and
  // Escape.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(watch_box);
  layout->addWidget(warnings_box);
  layout->addWidget(buttons);
}

// The fields are filled before the window appears. Loading here, not in the constructor, makes a
// dialog that is cancelled and shown again start from the kept settings, not from the abandoned
// edits.
void AutomaticReadoutDialog::showEvent(QShowEvent* event) {
  Load();
  QDialog::showEvent(event);
}

void AutomaticReadoutDialog::Load() {
  const WatchSettings watch = ReadWatchSettings(settings_);
  const WarningSettings warnings = ReadWarningSettings(settings_);
  devices_->setPlainText(Lines(watch.devices).join(QLatin1Char('\n')));
  folder_->setText(QString::fromStdString(watch.folder));
  file_template_->setText(QString::fromStdString(watch.file_template));
  // Selects the entry with exactly this text; a name that is not in the list would leave the
  // selection as it was.
  format_->setCurrentText(QString::fromLatin1(FormatName(watch.format)));
  // The box takes whole numbers, so a kept 79.6 shows as 80; a plain cast would cut it to 79.
  memory_filling_->setValue(
      static_cast<int>(std::lround(warnings.thresholds.memory_filling_percent)));
  memory_nearly_full_->setValue(
      static_cast<int>(std::lround(warnings.thresholds.memory_nearly_full_percent)));
  // Rounds up to whole minutes: 60 seconds give 119 / 60 = 1, and 90 seconds give 149 / 60 = 2. A
  // limit under a minute thus shows as 1, not 0. Pressing OK keeps the minutes shown, so those 90
  // seconds become 120.
  clock_offset_->setValue(static_cast<int>((warnings.thresholds.clock_offset_seconds + 59) / 60));
  // Shown with one decimal, so a finer value is rounded: 2.34 becomes 2.3, and that is what OK
  // keeps.
  clock_drift_->setValue(warnings.thresholds.clock_drift_ppm);
  hook_->setText(QString::fromStdString(warnings.hook.program));
  hook_arguments_->setPlainText(Lines(warnings.hook.arguments).join(QLatin1Char('\n')));
}

// OK keeps the settings; the dialog stays open, saying why, when they cannot be kept.
void AutomaticReadoutDialog::done(int result) {
  if (result == QDialog::Accepted) {
    // Starts from the settings as kept, so that watch settings without a field in this dialog go
    // back as they were.
    WatchSettings watch = ReadWatchSettings(settings_);
    watch.devices = Items(*devices_);
    watch.folder = folder_->text().trimmed().toStdString();
    watch.file_template = file_template_->text().trimmed().toStdString();
    // A name that matches no format leaves the kept format in place.
    watch.format = FormatNamed(format_->currentText().toStdString()).value_or(watch.format);
    WarningSettings warnings;
    warnings.thresholds.memory_filling_percent = memory_filling_->value();
    warnings.thresholds.memory_nearly_full_percent = memory_nearly_full_->value();
    // Back from minutes to seconds, the reverse of Load(): 2 minutes are kept as 120. The value is
    // widened to 64 bits before it is multiplied.
    warnings.thresholds.clock_offset_seconds = std::int64_t{clock_offset_->value()} * 60;
    warnings.thresholds.clock_drift_ppm = clock_drift_->value();
    warnings.hook.program = hook_->text().trimmed().toStdString();
    warnings.hook.arguments = Items(*hook_arguments_);
    if (const auto problem = SaveAutomaticReadout(settings_, watch, warnings)) {
      QMessageBox::warning(this, windowTitle(), QString::fromStdString(*problem));
      // Returning without calling QDialog::done is what keeps the dialog open; the fields still
      // hold what was typed, to be corrected and tried again.
      return;
    }
  }
  // Reached after a successful save, or directly on Cancel, which leaves the settings untouched.
  QDialog::done(result);
}

}  // namespace tempovik
