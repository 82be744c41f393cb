// SPDX-License-Identifier: GPL-3.0-or-later
// Options → "Limits...", offscreen: a preset copied and changed, the problems that stop a
// save, and the profile kept and assigned through the settings file.
#include "qt/widgets/limits_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

// Drives one dialog through its child widgets, looked up by object name, and reads the outcome
// from the dialog's problem text, its result code and the values in the settings. The settings are
// declared before the dialog because the dialog is built on them, and members are destroyed in
// reverse order.
class LimitsDialogTest : public ::testing::Test {
 protected:
  template <typename Widget>
  Widget& Find(const char* name) {
    auto* found = dialog.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  // The cell must already hold an item, since item() gives null for an empty one. Rows count from
  // 0 here, while the problem texts count rules from 1.
  void SetCell(int row, int column, const char* text) {
    Find<QTableWidget>("rules").item(row, column)->setText(QString::fromLatin1(text));
  }

  testing::MemorySettingsFile settings;
  LimitsDialog dialog{settings};
};

TEST_F(LimitsDialogTest, ACopiedPresetIsChangedValidatedSavedAndAssigned) {
  auto& profiles = Find<QListWidget>("profiles");
  auto& rules = Find<QTableWidget>("rules");
  auto& name = Find<QLineEdit>("profile_name");
  // A preset can be looked at but not changed: its name is read-only, no rule can be added and its
  // cells refuse editing.
  profiles.setCurrentRow(1);
  EXPECT_EQ(profiles.currentItem()->text(), QStringLiteral("Refrigerated 2-8 C (preset)"));
  EXPECT_TRUE(name.isReadOnly());
  EXPECT_FALSE(Find<QPushButton>("add_rule").isEnabled());
  ASSERT_EQ(rules.rowCount(), 2);
  EXPECT_FALSE(rules.item(0, 2)->flags() & Qt::ItemIsEditable);

  // Copying also selects the copy, so the name and the new rule below go to it and not to the
  // preset.
  Find<QPushButton>("copy_profile").click();
  EXPECT_EQ(profiles.currentItem()->text(), QStringLiteral("Copy of Refrigerated 2-8 C"));
  EXPECT_FALSE(name.isReadOnly());
  name.setText(QStringLiteral("Fridge A"));
  Find<QPushButton>("add_rule").click();
  ASSERT_EQ(rules.rowCount(), 3);

  struct Step {
    const char* threshold;
    const char* duration;
    const char* problem;  // empty: saved
  };
  // The order matters, as all steps edit the same open dialog: the two refusals come first and the
  // save that accepts it last. In the second, 9 lies beyond the copied alarm above 8 C.
  const Step steps[] = {
      {"7.5", "30", "Rule 3: "},  // a duration needs its unit
      {"9", "30min", "rule 3"},   // a warning beyond its alarm would never warn first
      {"7.5", "30min", ""},
  };
  // Row 2 is the rule just added. The cells not set here keep what the new row started with, which
  // is why the saved text still reads "above" and "C".
  SetCell(2, 0, "warning");
  SetCell(2, 4, "consecutive");
  Find<QLineEdit>("serial_number").setText(QStringLiteral("417"));
  auto& assigned = Find<QComboBox>("assigned_profile");
  assigned.setCurrentIndex(assigned.count() - 1);  // the copy, renamed as it is kept
  for (const Step& step : steps) {
    SetCell(2, 2, step.threshold);
    SetCell(2, 5, step.duration);
    dialog.SaveClick();
    if (*step.problem != '\0') {
      EXPECT_TRUE(dialog.Problems().contains(QLatin1StringView(step.problem)))
          << step.threshold << " " << step.duration << ": " << dialog.Problems().toStdString();
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      // A refused save must leave the settings untouched, not half written.
      EXPECT_EQ(settings.values.count("Profile list/Profile1"), 0U);
    }
  }
  EXPECT_EQ(dialog.Problems(), QString());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(settings.values["Profile list/Profile1"], "Fridge A");
  EXPECT_EQ(settings.values["Profile Fridge A/Rule1"], "alarm above 8 C instant");
  EXPECT_EQ(settings.values["Profile Fridge A/Rule3"], "warning above 7.5 C consecutive 30min");
  EXPECT_EQ(settings.values["Profiles/417"], "Fridge A");

  // Opened again, the profile is there to change, and the preset's name cannot be taken.
  LimitsDialog again(settings);
  auto* list = again.findChild<QListWidget*>(QStringLiteral("profiles"));
  list->setCurrentRow(list->count() - 1);
  EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Fridge A"));
  // The refusal is expected for a name belonging to another preset than the one copied.
  again.findChild<QLineEdit*>(QStringLiteral("profile_name"))
      ->setText(QStringLiteral("WHO E006/TR07"));
  again.SaveClick();
  EXPECT_TRUE(again.Problems().contains(QStringLiteral("preset")))
      << again.Problems().toStdString();
}

}  // namespace
}  // namespace tempovik
