// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/limits_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/records/limit_profile_editing.h"
#include "core/records/limit_profile_settings.h"

namespace tempovik {
namespace {

// Lets the operator edit the limit profiles and tie one to a logger's serial number. The profile
// list holds the presets first and then the entries of `own_`, so a row minus the preset count is
// an index into `own_`. The name field and the table are a working copy of the row in
// `shown_row_`: ShowProfile fills them, and KeepShown reads them back into `own_` before another
// row is shown, copied or saved. Edits stay in memory until SaveClick passes them to the settings
// file.
enum Column { kLevel, kDirection, kThreshold, kUnit, kKind, kDuration, kDelay, kColumns };

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text); }

// A cell that never got an item yields an empty string, the same as a cell the operator has
// emptied.
std::string CellText(const QTableWidget& table, int row, int column) {
  const QTableWidgetItem* item = table.item(row, column);
  return item == nullptr ? std::string() : item->text().toStdString();
}

QString JoinedLines(const std::vector<std::string>& lines) {
  QStringList joined;
  for (const std::string& line : lines) joined.append(FromUtf8(line));
  return joined.join(u'\n');
}

}  // namespace

// The settings file's own profiles are read once, here. Everything after that works on `own_`, so
// Cancel drops the edits simply by never saving them.
LimitsDialog::LimitsDialog(SettingsFile& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("LimitsDialog"));
  setWindowTitle(QStringLiteral("Limits"));
  OwnProfiles loaded = LoadOwnProfiles(settings_);
  own_ = std::move(loaded.profiles);

  profiles_ = new QListWidget(this);
  profiles_->setObjectName(QStringLiteral("profiles"));
  copy_ = new QPushButton(QStringLiteral("&Copy"), this);
  copy_->setObjectName(QStringLiteral("copy_profile"));
  delete_ = new QPushButton(QStringLiteral("&Delete"), this);
  delete_->setObjectName(QStringLiteral("delete_profile"));
  auto* list_buttons = new QHBoxLayout;
  list_buttons->addWidget(copy_);
  list_buttons->addWidget(delete_);
  auto* list_column = new QVBoxLayout;
  list_column->addWidget(new QLabel(QStringLiteral("Profiles:"), this));
  list_column->addWidget(profiles_, 1);
  list_column->addLayout(list_buttons);

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("profile_name"));
  rules_ = new QTableWidget(0, kColumns, this);
  rules_->setObjectName(QStringLiteral("rules"));
  rules_->setHorizontalHeaderLabels({QStringLiteral("Level"), QStringLiteral("Direction"),
                                     QStringLiteral("Threshold"), QStringLiteral("Unit"),
                                     QStringLiteral("Kind"), QStringLiteral("Duration"),
                                     QStringLiteral("Delay")});
  rules_->setToolTip(
      QStringLiteral("Level: alarm or warning; direction: above or below; unit: C or F; kind: "
                     "instant, consecutive or cumulative; durations with their unit: 30s, "
                     "90min, 10h, 2d"));
  rules_->horizontalHeader()->setStretchLastSection(true);
  add_rule_ = new QPushButton(QStringLiteral("&Add rule"), this);
  add_rule_->setObjectName(QStringLiteral("add_rule"));
  remove_rule_ = new QPushButton(QStringLiteral("&Remove rule"), this);
  remove_rule_->setObjectName(QStringLiteral("remove_rule"));
  auto* rule_buttons = new QHBoxLayout;
  rule_buttons->addWidget(add_rule_);
  rule_buttons->addWidget(remove_rule_);
  rule_buttons->addStretch();
  auto* profile_column = new QVBoxLayout;
  auto* name_row = new QFormLayout;
  name_row->addRow(QStringLiteral("&Name:"), name_);
  profile_column->addLayout(name_row);
  profile_column->addWidget(rules_, 1);
  profile_column->addLayout(rule_buttons);

  auto* columns = new QHBoxLayout;
  columns->addLayout(list_column, 1);
  columns->addLayout(profile_column, 3);

  serial_number_ = new QLineEdit(this);
  serial_number_->setObjectName(QStringLiteral("serial_number"));
  serial_number_->setPlaceholderText(QStringLiteral("the logger's serial number, e.g. 417"));
  assigned_ = new QComboBox(this);
  assigned_->setObjectName(QStringLiteral("assigned_profile"));
  auto* assignment = new QFormLayout;
  assignment->addRow(QStringLiteral("&Logger:"), serial_number_);
  assignment->addRow(QStringLiteral("&Checked against:"), assigned_);

  problems_ = new QLabel(this);
  problems_->setObjectName(QStringLiteral("problems"));
  // Plain text keeps Qt from reading a "<" in a message as markup.
  problems_->setTextFormat(Qt::PlainText);
  problems_->setWordWrap(true);
  problems_->setStyleSheet(QStringLiteral("color: #b00000"));
  // Problems met while loading are shown from the start, next to whatever profiles did load. The
  // FillList(0) below leaves them standing, since with no row shown yet KeepShown does not run and
  // so cannot clear them.
  if (!loaded.problems.empty()) problems_->setText(JoinedLines(loaded.problems));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttons"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addLayout(assignment);
  layout->addWidget(problems_);
  layout->addWidget(buttons);

  connect(profiles_, &QListWidget::currentRowChanged, this, [this](int row) { ShowProfile(row); });
  connect(copy_, &QPushButton::clicked, this, [this] { CopyClick(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(add_rule_, &QPushButton::clicked, this, [this] { AddRuleClick(); });
  connect(remove_rule_, &QPushButton::clicked, this, [this] { RemoveRuleClick(); });
  // Save goes to SaveClick rather than straight to accept(), so that the dialog can stay open with
  // its problems shown.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { SaveClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  FillList(0);
  resize(900, 520);
}

QString LimitsDialog::Problems() const { return problems_->text(); }

// Maps a list row to its profile, or null when the row has none. With three presets, row 1 is the
// second preset and row 4 is `own_[1]`. A pointer to an own profile holds only until `own_` grows
// or shrinks.
const LimitProfile* LimitsDialog::ProfileAt(int row) const {
  const auto presets = static_cast<int>(PresetProfiles().size());
  if (row < 0) return nullptr;
  if (row < presets) return &PresetProfiles()[static_cast<std::size_t>(row)];
  const auto own = static_cast<std::size_t>(row - presets);
  return own < own_.size() ? &own_[own] : nullptr;
}

bool LimitsDialog::IsOwnRow(int row) const {
  return row >= static_cast<int>(PresetProfiles().size()) && ProfileAt(row) != nullptr;
}

// Rebuilds the list and the logger's choice from the presets and `own_`, then shows `select_row`.
// The choice is carried over by its text, because row numbers shift when a profile is deleted.
void LimitsDialog::FillList(int select_row) {
  const QString assigned = assigned_->currentText();
  // Clearing the list and setting its row would otherwise call ShowProfile through the connection,
  // halfway through the rebuild. The block lasts to the end of the function, which is why
  // ShowProfile is called directly below.
  const QSignalBlocker quiet(profiles_);
  profiles_->clear();
  assigned_->clear();
  assigned_->addItem(QString());  // none: the logger's low and high limits
  for (const LimitProfile& preset : PresetProfiles()) {
    profiles_->addItem(FromUtf8(preset.name) + QStringLiteral(" (preset)"));
    // No " (preset)" here: SaveClick passes this text on as the profile's name.
    assigned_->addItem(FromUtf8(preset.name));
  }
  for (const LimitProfile& own : own_) {
    profiles_->addItem(FromUtf8(own.name));
    assigned_->addItem(FromUtf8(own.name));
  }
  // findText gives -1 when the chosen profile is gone, and max turns that into 0, the blank entry.
  assigned_->setCurrentIndex(std::max(0, assigned_->findText(assigned)));
  // Forgetting the shown row makes ShowProfile fill the fields even for the same row number, and
  // stops it from storing the old table under a row that may now be another profile.
  shown_row_ = -1;
  profiles_->setCurrentRow(select_row);
  ShowProfile(select_row);
}

// Fills the name and the table from the profile at `row`. A preset is shown read-only, with the
// buttons that would change it disabled.
void LimitsDialog::ShowProfile(int row) {
  if (row == shown_row_) return;
  // Edits of the profile shown before are kept first; edits that do not read keep it shown.
  if (shown_row_ >= 0 && !KeepShown()) {
    // The selection goes back to the profile still shown, so that the list and the table agree
    // while the operator corrects the entry.
    const QSignalBlocker quiet(profiles_);
    profiles_->setCurrentRow(shown_row_);
    return;
  }
  shown_row_ = row;
  const LimitProfile* profile = ProfileAt(row);
  const bool own = IsOwnRow(row);
  name_->setText(profile != nullptr ? FromUtf8(profile->name) : QString());
  name_->setReadOnly(!own);
  rules_->setRowCount(0);
  if (profile != nullptr) {
    for (const LimitRule& rule : profile->rules) {
      const RuleCells cells = CellsOfRule(rule);
      const int at = rules_->rowCount();
      rules_->insertRow(at);
      int column = 0;
      // The order here has to match the Column enum and the header labels, since KeepShown reads
      // each cell back by its Column value.
      for (const std::string* cell : {&cells.level, &cells.direction, &cells.threshold, &cells.unit,
                                      &cells.kind, &cells.duration, &cells.delay}) {
        auto* item = new QTableWidgetItem(FromUtf8(*cell));
        if (!own) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        rules_->setItem(at, column++, item);
      }
    }
  }
  for (QPushButton* button : {delete_, add_rule_, remove_rule_}) button->setEnabled(own);
}

// A preset, or no row at all, has nothing to keep and counts as success. For an own profile the
// whole table is parsed first, and `own_` changes only if every part of it makes a valid profile,
// so a failure leaves the last good version in place.
bool LimitsDialog::KeepShown() {
  if (!IsOwnRow(shown_row_)) return true;
  std::vector<RuleCells> rows;
  for (int row = 0; row < rules_->rowCount(); ++row) {
    rows.push_back(RuleCells{CellText(*rules_, row, kLevel), CellText(*rules_, row, kDirection),
                             CellText(*rules_, row, kThreshold), CellText(*rules_, row, kUnit),
                             CellText(*rules_, row, kKind), CellText(*rules_, row, kDuration),
                             CellText(*rules_, row, kDelay)});
  }
  const Result<LimitProfile> profile =
      ProfileFromCells(name_->text().trimmed().toStdString(), rows);
  if (!profile.ok()) {
    ShowProblems(FromUtf8(profile.error()));
    return false;
  }
  // IsOwnRow has made sure that the row is not below the preset count, so this unsigned
  // subtraction cannot wrap.
  const auto own = static_cast<std::size_t>(shown_row_) - PresetProfiles().size();
  own_[own] = profile.value();
  // A new name shows in the list and in the logger's choice, which keeps its place.
  const QString kept_name = FromUtf8(own_[own].name);
  profiles_->item(shown_row_)->setText(kept_name);
  // The choice has the blank entry in front, so list row 4 is its item 5.
  assigned_->setItemText(shown_row_ + 1, kept_name);
  ShowProblems({});
  return true;
}

void LimitsDialog::ShowProblems(const QString& text) { problems_->setText(text); }

// Keeping the edits first means that a copy of the shown profile includes what was just typed.
// Copying a preset is how its rules become editable.
void LimitsDialog::CopyClick() {
  if (!KeepShown()) return;
  const LimitProfile* profile = ProfileAt(profiles_->currentRow());
  if (profile == nullptr) return;
  std::vector<std::string> taken;
  for (const LimitProfile& own : own_) taken.push_back(own.name);
  // The copy is complete before push_back, which may move the elements of `own_` and leave
  // `profile` dangling.
  LimitProfile copy{CopyName(profile->name, taken), profile->rules};
  own_.push_back(std::move(copy));
  // The new profile is the last row: three presets and two own profiles, the copy included, give
  // row 4.
  FillList(static_cast<int>(PresetProfiles().size() + own_.size()) - 1);
}

void LimitsDialog::DeleteClick() {
  const int row = profiles_->currentRow();
  if (!IsOwnRow(row)) return;
  own_.erase(own_.begin() + (row - static_cast<int>(PresetProfiles().size())));
  shown_row_ = -1;  // nothing of the deleted one to keep
  // The list still counts the deleted row here, so count() - 2 is the last row after the rebuild.
  // Of five rows, deleting row 4 selects row 3; deleting row 3 selects row 3 again, now the
  // profile that followed.
  FillList(std::min(row, profiles_->count() - 2));
}

// Adds a row with the words of a default LimitRule. It exists only in the table until KeepShown
// reads it.
void LimitsDialog::AddRuleClick() {
  const int at = rules_->rowCount();
  rules_->insertRow(at);
  const RuleCells fresh = CellsOfRule(LimitRule{});
  int column = 0;
  for (const std::string* cell : {&fresh.level, &fresh.direction, &fresh.threshold, &fresh.unit,
                                  &fresh.kind, &fresh.duration, &fresh.delay}) {
    rules_->setItem(at, column++, new QTableWidgetItem(FromUtf8(*cell)));
  }
  // The cursor lands on the threshold, ready for typing.
  rules_->setCurrentCell(at, kThreshold);
}

void LimitsDialog::RemoveRuleClick() {
  // With no current cell the row is -1, and nothing is removed.
  const int row = rules_->currentRow();
  if (row >= 0) rules_->removeRow(row);
}

// Each step that reports a problem ends the save with the dialog still open; accept() is reached
// only when none did.
void LimitsDialog::SaveClick() {
  if (!KeepShown()) return;
  if (const std::vector<std::string> problems = SaveOwnProfiles(settings_, own_);
      !problems.empty()) {
    ShowProblems(JoinedLines(problems));
    return;
  }
  const std::string serial_number = serial_number_->text().trimmed().toStdString();
  // Without a serial number no assignment is made, whatever profile is chosen beside it.
  if (!serial_number.empty()) {
    if (const std::vector<std::string> problems =
            AssignProfile(settings_, serial_number, assigned_->currentText().toStdString());
        !problems.empty()) {
      ShowProblems(JoinedLines(problems));
      return;
    }
  }
  accept();
}

}  // namespace tempovik
