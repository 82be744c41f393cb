// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/audit_trail_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/audit/audit_chain.h"
#include "core/audit/audit_text.h"

namespace tempovik {
namespace {

// Shows the audit trail through filters, reports whether its chain of entries holds and exports
// what is listed. Each filter change runs Reload(), which asks the trail for the matching entries,
// keeps them in `shown_`, fills the table from them and then verifies the chain. ExportTo() writes
// `shown_` rather than asking again, so the file holds what the last listing found, even if the
// trail has grown since. A failed listing empties the table and takes the chain's place in the
// message line.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The first moment of `date` on this computer's clock, in UTC milliseconds.
std::int64_t StartOfDay(const QDate& date) { return date.startOfDay().toMSecsSinceEpoch(); }

}  // namespace

// The filters are connected after they have been filled, so that adding the actions does not start
// a listing for each change, and before the first Reload(), which needs every widget in place.
AuditTrailDialog::AuditTrailDialog(AuditTrail& trail, QWidget* parent)
    : QDialog(parent), trail_(trail) {
  setObjectName(QStringLiteral("AuditTrailDialog"));
  setWindowTitle(QStringLiteral("Audit trail"));
  resize(820, 440);

  SerialFilter = new QLineEdit(this);
  SerialFilter->setObjectName(QStringLiteral("SerialFilter"));
  SerialFilter->setPlaceholderText(QStringLiteral("every logger"));
  SerialFilter->setClearButtonEnabled(true);
  auto* serial_label = new QLabel(QStringLiteral("Logger &serial number:"), this);
  serial_label->setBuddy(SerialFilter);

  ActionFilter = new QComboBox(this);
  ActionFilter->setObjectName(QStringLiteral("ActionFilter"));
  // Carries no data: index 0 stands for no filter, and Filter() reads the data of later items
  // only.
  ActionFilter->addItem(QStringLiteral("every action"));
  for (const AuditAction action : AllAuditActions()) {
    // The action's number travels with the item, so the choice does not depend on the text shown
    // or on its position.
    ActionFilter->addItem(FromUtf8(std::string(AuditActionKey(action))), static_cast<int>(action));
  }
  auto* action_label = new QLabel(QStringLiteral("&Action:"), this);
  action_label->setBuddy(ActionFilter);

  DateFilter = new QCheckBox(QStringLiteral("&From"), this);
  DateFilter->setObjectName(QStringLiteral("DateFilter"));
  // The month up to today is only a suggestion: the dates count once the box before them is
  // ticked.
  FromDate = new QDateEdit(QDate::currentDate().addMonths(-1), this);
  FromDate->setObjectName(QStringLiteral("FromDate"));
  FromDate->setCalendarPopup(true);
  UntilDate = new QDateEdit(QDate::currentDate(), this);
  UntilDate->setObjectName(QStringLiteral("UntilDate"));
  UntilDate->setCalendarPopup(true);
  auto* until_label = new QLabel(QStringLiteral("&until"), this);
  until_label->setBuddy(UntilDate);

  EntryTable = new QTableWidget(this);
  EntryTable->setObjectName(QStringLiteral("EntryTable"));
  EntryTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  EntryTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  EntryTable->verticalHeader()->hide();
  EntryTable->horizontalHeader()->setStretchLastSection(true);

  ChainState = new QLabel(this);
  ChainState->setObjectName(QStringLiteral("ChainState"));
  ChainState->setTextFormat(Qt::PlainText);
  ChainState->setWordWrap(true);

  ExportButton = new QPushButton(QStringLiteral("&Export CSV..."), this);
  ExportButton->setObjectName(QStringLiteral("ExportButton"));
  // Keeps Enter, pressed in a filter field, from starting an export.
  ExportButton->setAutoDefault(false);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  close->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Close"));

  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(serial_label);
  filter_row->addWidget(SerialFilter, 1);
  filter_row->addWidget(action_label);
  filter_row->addWidget(ActionFilter);
  filter_row->addWidget(DateFilter);
  filter_row->addWidget(FromDate);
  filter_row->addWidget(until_label);
  filter_row->addWidget(UntilDate);
  auto* bottom_row = new QHBoxLayout;
  bottom_row->addWidget(ChainState, 1);
  bottom_row->addWidget(ExportButton);
  auto* rows = new QVBoxLayout(this);
  rows->addLayout(filter_row);
  rows->addWidget(EntryTable, 1);
  rows->addLayout(bottom_row);
  rows->addWidget(close);

  connect(SerialFilter, &QLineEdit::textChanged, this, [this] { Reload(); });
  connect(ActionFilter, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
  connect(DateFilter, &QCheckBox::toggled, this, [this] { Reload(); });
  connect(FromDate, &QDateEdit::dateChanged, this, [this] { Reload(); });
  connect(UntilDate, &QDateEdit::dateChanged, this, [this] { Reload(); });
  connect(ExportButton, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Reload();
}

// Turns the filter widgets into a query. A part left alone keeps the default of AuditFilter, apart
// from the serial number, which is always set and is empty when nothing was typed.
AuditFilter AuditTrailDialog::Filter() const {
  AuditFilter filter;
  // The logger's bytes, one per character as the list shows them.
  filter.serial_number = SerialFilter->text().trimmed().toLatin1().toStdString();
  if (ActionFilter->currentIndex() > 0) {
    filter.action = static_cast<AuditAction>(ActionFilter->currentData().toInt());
  }
  if (DateFilter->isChecked()) {
    // Both dates count as whole days. From 1 March until 3 March gives the start of 1 March and
    // the start of 4 March, so the last day is covered to its end. Adding the day to the date, not
    // 24 hours to the time, stays right when the clocks change.
    filter.from_utc_ms = StartOfDay(FromDate->date());
    filter.until_utc_ms = StartOfDay(UntilDate->date().addDays(1));
  }
  return filter;
}

// Lists and verifies again from scratch; it runs at each letter typed in the serial number too.
void AuditTrailDialog::Reload() {
  FromDate->setEnabled(DateFilter->isChecked());
  UntilDate->setEnabled(DateFilter->isChecked());
  auto listed = trail_.List(Filter());
  // Emptied first, so that a failed listing leaves no earlier entries to be shown or exported
  // under the new filter.
  shown_.clear();
  if (listed.ok()) shown_ = std::move(listed).value();

  // The header text, split at its tabs, sets the number of columns as well as their names. The
  // count must be set before the labels, which only fill columns that exist.
  const QStringList columns = FromUtf8(std::string(kAuditListHeader)).split(u'\t');
  EntryTable->clear();
  EntryTable->setColumnCount(static_cast<int>(columns.size()));
  EntryTable->setHorizontalHeaderLabels(columns);
  EntryTable->setRowCount(static_cast<int>(shown_.size()));
  for (int row = 0; row < static_cast<int>(shown_.size()); ++row) {
    const std::vector<std::string> fields = AuditFields(shown_[static_cast<std::size_t>(row)]);
    for (int column = 0; column < static_cast<int>(fields.size()); ++column) {
      EntryTable->setItem(row, column,
                          new QTableWidgetItem(FromUtf8(fields[static_cast<std::size_t>(column)])));
    }
  }
  EntryTable->resizeColumnsToContents();
  // With nothing listed there is nothing to export.
  ExportButton->setEnabled(!shown_.empty());

  if (!listed.ok()) {
    ChainState->setText(FromUtf8(listed.error()));
    return;
  }
  // The filter is not passed on: what is said about the chain does not depend on which entries the
  // table shows.
  const auto breaks = trail_.VerifyChain();
  if (!breaks.ok()) {
    ChainState->setText(FromUtf8(breaks.error()));
  } else if (breaks.value().empty()) {
    ChainState->setText(QStringLiteral("The chain of entries holds: none was changed or removed."));
  } else {
    QStringList found;
    for (const AuditChainBreak& at : breaks.value()) {
      // Breaks are joined into one sentence, such as "... does not hold at entry 4: (reason);
      // entry 9: (reason)." The number is filled in first, so a percent sign in the reason is not
      // taken for a placeholder.
      found << QStringLiteral("entry %1: %2").arg(at.sequence).arg(FromUtf8(at.what));
    }
    ChainState->setText(QStringLiteral("The chain of entries does not hold at ") +
                        found.join(QStringLiteral("; ")) + u'.');
  }
}

// QSaveFile writes to a temporary file and puts it in place of `path` on commit. A failed open or
// a short write returns before the commit, and the temporary file is then dropped, leaving a file
// already at `path` as it was.
std::optional<QString> AuditTrailDialog::ExportTo(const QString& path) const {
  std::string text = AuditCsvHeader();
  for (const AuditEntry& entry : shown_) text += AuditCsvRow(entry);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    return file.errorString();
  }
  return std::nullopt;
}

void AuditTrailDialog::ExportClick() {
  QFileDialog dialog(this, QStringLiteral("Export the audit trail"));
  dialog.setObjectName(QStringLiteral("ExportAuditDialog"));
  // Set before the other properties, as Qt asks for this option, which decides the kind of dialog
  // they apply to.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an ending gets one: "march" is saved as "march.csv".
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.setNameFilter(QStringLiteral("CSV (*.csv)"));
  dialog.setDirectory(QDir::home());
  dialog.selectFile(QStringLiteral("audit-trail.csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().constFirst();
  if (const auto failure = ExportTo(path)) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Export"),
                    QStringLiteral("Cannot export to %1: %2.").arg(path, *failure), QMessageBox::Ok,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
}

}  // namespace tempovik
