// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/loggers_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/archive/archive_browsing.h"
#include "core/archive/history_chart.h"
#include "core/archive/overlay_lines.h"
#include "qt/widgets/loggers_model.h"
#include "qt/widgets/record_views.h"

namespace tempovik {
namespace {

// Lists the loggers in a table that can be sorted and filtered, and opens a chart, report, CSV
// export or overlay of the ones selected. Reload fills the model, the proxy sorts and filters it,
// and the selection in the table decides which buttons are enabled. A click maps the selected rows
// back through the proxy to the model, reads the history by serial number and hands it to the
// record views. Failures to load or read appear in the label under the table, not in a box of
// their own.
QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1StringView(name));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in the
  // filter or the table could then click one of them.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

LoggersDialog::LoggersDialog(Parts parts, QWidget* parent)
    : QDialog(parent), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("LoggersDialog"));
  setWindowTitle(QStringLiteral("Loggers"));
  resize(960, 420);

  LoggerFilter = new QLineEdit(this);
  LoggerFilter->setObjectName(QStringLiteral("LoggerFilter"));
  LoggerFilter->setPlaceholderText(QStringLiteral("serial number, name, location or mark"));
  LoggerFilter->setClearButtonEnabled(true);
  auto* filter_label = new QLabel(QStringLiteral("&Filter:"), this);
  filter_label->setBuddy(LoggerFilter);

  model_ = new LoggersModel(this);
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(model_);
  // Sorting uses the values the model gives for this role instead of the displayed text.
  sorted_->setSortRole(LoggersModel::kSortRole);
  // Column -1 makes the filter look in all columns.
  sorted_->setFilterKeyColumn(-1);
  sorted_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  LoggerTable = new QTableView(this);
  LoggerTable->setObjectName(QStringLiteral("LoggerTable"));
  LoggerTable->setModel(sorted_);
  LoggerTable->setSortingEnabled(true);
  LoggerTable->sortByColumn(static_cast<int>(LoggerColumn::SerialNumber), Qt::AscendingOrder);
  LoggerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows can be selected for the overlay; the other three buttons need exactly one.
  LoggerTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  LoggerTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LoggerTable->verticalHeader()->hide();
  LoggerTable->horizontalHeader()->setStretchLastSection(true);

  ArchiveProblem = new QLabel(this);
  ArchiveProblem->setObjectName(QStringLiteral("ArchiveProblem"));
  ArchiveProblem->setTextFormat(Qt::PlainText);
  ArchiveProblem->setWordWrap(true);
  ArchiveProblem->hide();

  ExportButton = Button("ExportButton", QStringLiteral("&Export CSV..."), this);
  ChartButton = Button("ChartButton", QStringLiteral("C&hart"), this);
  ReportButton = Button("ReportButton", QStringLiteral("&Report..."), this);
  for (QPushButton* button : {ExportButton, ChartButton, ReportButton}) {
    button->setToolTip(QStringLiteral("Every record archived of the chosen logger, each once"));
  }
  OverlayButton = Button("OverlayButton", QStringLiteral("O&verlay chart"), this);
  OverlayButton->setToolTip(
      QStringLiteral("The chosen loggers on one chart, a line each, one axis per unit"));
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  close->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Close"));

  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(filter_label);
  filter_row->addWidget(LoggerFilter, 1);
  auto* history_row = new QHBoxLayout;
  history_row->addStretch(1);
  history_row->addWidget(ExportButton);
  history_row->addWidget(ChartButton);
  history_row->addWidget(ReportButton);
  history_row->addWidget(OverlayButton);
  auto* rows = new QVBoxLayout(this);
  rows->addLayout(filter_row);
  rows->addWidget(LoggerTable, 1);
  rows->addWidget(ArchiveProblem);
  rows->addLayout(history_row);
  rows->addWidget(close);

  // The typed text is matched literally, so characters such as "." or "*" have no special meaning.
  connect(LoggerFilter, &QLineEdit::textChanged, sorted_,
          &QSortFilterProxyModel::setFilterFixedString);
  // This has to come after setModel, which gives the table a new selection model.
  connect(LoggerTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateButtons(); });
  // A model reset empties the selection without a selectionChanged signal, so the buttons have to
  // follow the reset as well.
  connect(sorted_, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
  connect(sorted_, &QAbstractItemModel::layoutChanged, this, [this] { UpdateButtons(); });
  connect(LoggerTable, &QTableView::activated, this, [this] { ChartClick(); });
  connect(ExportButton, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(ChartButton, &QPushButton::clicked, this, [this] { ChartClick(); });
  connect(ReportButton, &QPushButton::clicked, this, [this] { ReportClick(); });
  connect(OverlayButton, &QPushButton::clicked, this, [this] { OverlayClick(); });
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Reload();
}

// Loads the model afresh and shows or hides the problem label to match. The first row in the
// table's current order is then selected, so that the buttons work at once.
void LoggersDialog::Reload() {
  if (!model_->Load(parts_.registry, parts_.clock(), parts_.settings, parts_.alarms)) {
    ShowProblem(model_->Problem());
  } else {
    ArchiveProblem->hide();
  }
  if (sorted_->rowCount() > 0) LoggerTable->selectRow(0);
  // Called directly because an empty table may bring no change of selection to react to.
  UpdateButtons();
}

// Gives the facts of the selected loggers from the top of the table down.
std::vector<LoggerFacts> LoggersDialog::ChosenLoggers() const {
  QModelIndexList chosen = LoggerTable->selectionModel()->selectedRows();
  // The selection lists rows in no promised order. Sorted, rows picked as 5 and then 2 come out as
  // 2, 5.
  std::sort(chosen.begin(), chosen.end());
  std::vector<LoggerFacts> loggers;
  for (const QModelIndex& index : chosen) {
    // A proxy row is not a model row: under a filter, row 0 of the table may be row 7 of the
    // model.
    loggers.push_back(model_->At(sorted_->mapToSource(index).row()).facts);
  }
  return loggers;
}

// Null unless exactly one row is selected. The callers use the pointer within the same click and
// do not store it.
const LoggerOverview* LoggersDialog::ChosenLogger() const {
  const QModelIndexList chosen = LoggerTable->selectionModel()->selectedRows();
  if (chosen.size() != 1) return nullptr;
  return &model_->At(sorted_->mapToSource(chosen.front()).row());
}

// Empty in two cases: silently when there is no single chosen logger, and with the problem shown
// when the archive cannot be read.
std::optional<RecordSet> LoggersDialog::ChosenHistory() {
  const LoggerOverview* chosen = ChosenLogger();
  if (chosen == nullptr) return std::nullopt;
  const LoggerOverview& logger = *chosen;
  auto records = LoggerHistorySet(parts_.archive, logger.facts.serial_number);
  if (!records.ok()) {
    ShowProblem(records.error());
    return std::nullopt;
  }
  RecordSet history = std::move(records).value();
  // The calibration comes from the logger's facts and replaces whatever the record set carried.
  history.calibration = logger.facts.calibration;
  return history;
}

// Without a readings source the chart is drawn from the full record set, the one the report and
// the export use. With one, it takes the quicker path below.
void LoggersDialog::ChartClick() {
  if (parts_.readings == nullptr) {
    if (const auto records = ChosenHistory()) parts_.views.ShowChart(*records);
    return;
  }
  const LoggerOverview* logger = ChosenLogger();
  if (logger == nullptr) return;
  // The chart needs the readings only, read in one pass, not the records around them.
  auto history = WholeHistoryChart(*parts_.readings, logger->facts.serial_number);
  if (!history.ok()) {
    ShowProblem(history.error());
    return;
  }
  // Set before the history is moved into the chart.
  history.value().calibration = logger->facts.calibration;
  ChartWindow& chart = parts_.views.ShowChart(std::move(history).value());
  // Each zoom and pan reads the range shown from the archive again.
  chart.FetchHistoryFrom(*parts_.readings, logger->facts.serial_number);
}

void LoggersDialog::ReportClick() {
  if (const auto records = ChosenHistory()) parts_.views.PrintReport(*records);
}

void LoggersDialog::ExportClick() {
  if (const auto records = ChosenHistory()) parts_.views.ExportCsv(*records);
}

// One unreadable history is enough to stop the overlay: the problem is shown and no chart opens. A
// single logger is accepted too.
void LoggersDialog::OverlayClick() {
  const std::vector<LoggerFacts> loggers = ChosenLoggers();
  if (loggers.empty()) return;
  auto lines = LoggersOverlay(parts_.archive, loggers);
  if (!lines.ok()) {
    ShowProblem(lines.error());
    return;
  }
  parts_.views.ShowOverlay(std::move(lines).value());
}

// With no row selected all four buttons are off, with one all are on, and with three only the
// overlay is.
void LoggersDialog::UpdateButtons() {
  const qsizetype chosen = LoggerTable->selectionModel()->selectedRows().size();
  // One logger's history at a time; any number of them overlaid.
  for (QPushButton* button : {ExportButton, ChartButton, ReportButton}) {
    button->setEnabled(chosen == 1);
  }
  OverlayButton->setEnabled(chosen >= 1);
}

// The text stays visible until a Reload succeeds; a later chart or report that works does not hide
// it.
void LoggersDialog::ShowProblem(const std::string& text) {
  ArchiveProblem->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  ArchiveProblem->show();
}

}  // namespace tempovik
