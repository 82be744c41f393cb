// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/automatic_readout_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "core/cli/watch_settings.h"
#include "qt/ini_settings_file.h"

namespace tempovik {
namespace {

// Drives the automatic read-out dialog as an operator would and checks what reaches the settings
// file. FieldOf finds a child widget by its object name, and the test fills the form through it,
// confirming once with a file name that is refused and once with one that is accepted. The result
// is then read back through a second IniSettingsFile on the same path, so the comparison is with
// what is on disk and not with the dialog's own state.
template <typename Field>
Field& FieldOf(QDialog& dialog, const char* name) {
  auto* field = dialog.findChild<Field*>(QString::fromLatin1(name));
  EXPECT_NE(field, nullptr) << name;
  return *field;
}

TEST(AutomaticReadoutDialogTest, OkKeepsWhatWatchReadsAndABadFileNameKeepsNothing) {
  QTemporaryDir directory;
  const QString path = directory.filePath("KVT.INI");
  IniSettingsFile settings(path);
  QWidget parent;
  AutomaticReadoutDialog dialog(settings, &parent);
  dialog.show();
  EXPECT_EQ(FieldOf<QLineEdit>(dialog, "Template").text(), "{serial}-{date}-{time}.csv");
  // The field counts minutes and the stored threshold seconds: this untouched 2 comes back as 120
  // below.
  EXPECT_EQ(FieldOf<QSpinBox>(dialog, "ClockOffset").value(), 2);

  // The empty line is dropped and the spaces around the second entry are trimmed, so two devices
  // are expected below.
  FieldOf<QPlainTextEdit>(dialog, "Devices")
      .setPlainText("usb-FTDI_A50-if00-port0\n\n 0403:6001 \n");
  FieldOf<QLineEdit>(dialog, "Folder").setText("/srv/loggers");
  FieldOf<QComboBox>(dialog, "Format").setCurrentText("text");
  FieldOf<QSpinBox>(dialog, "MemoryFilling").setValue(70);
  FieldOf<QLineEdit>(dialog, "Hook").setText("/usr/bin/logger");
  FieldOf<QPlainTextEdit>(dialog, "HookArguments").setPlainText("-t\ntempovik");

  // A file name that names no file: the box says why, the dialog stays, nothing is written.
  FieldOf<QLineEdit>(dialog, "Template").setText("{name}.csv");
  // Queued before accept(), because accept() does not return while the message box is open; the
  // timer fires inside the box's event loop.
  QTimer::singleShot(0, &dialog, [&dialog] {
    for (QWidget* box : QApplication::topLevelWidgets()) {
      if (box != &dialog && box->isVisible() && box->inherits("QMessageBox")) box->close();
    }
  });
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(QFile::exists(path));

  FieldOf<QLineEdit>(dialog, "Template").setText("{serial}-{readout}.txt");
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());

  // A fresh object holds no values from the dialog's own settings object.
  IniSettingsFile written(path);
  const WatchSettings watch = ReadWatchSettings(written);
  EXPECT_EQ(watch.devices, (std::vector<std::string>{"usb-FTDI_A50-if00-port0", "0403:6001"}));
  EXPECT_EQ(watch.folder, "/srv/loggers");
  EXPECT_EQ(watch.file_template, "{serial}-{readout}.txt");
  EXPECT_EQ(watch.format, RecordFormat::Text);
  const WarningSettings warnings = ReadWarningSettings(written);
  EXPECT_EQ(warnings.thresholds.memory_filling_percent, 70.0);
  EXPECT_EQ(warnings.thresholds.clock_offset_seconds, 120);
  EXPECT_EQ(warnings.hook, (WarningHook{"/usr/bin/logger", {"-t", "tempovik"}}));
}

}  // namespace
}  // namespace tempovik
