// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/readouts_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/archive/archive_browsing.h"
#include "core/archive/history_chart.h"
#include "core/archive/overlay_lines.h"
#include "core/audit/audit_chain.h"
#include "core/dialogue/text.h"
#include "core/warnings/alarm_text.h"
#include "qt/widgets/alarm_acknowledge_dialog.h"
#include "qt/widgets/chart_window.h"
#include "qt/widgets/notepad.h"
#include "qt/widgets/readouts_model.h"
#include "qt/widgets/record_views.h"

namespace tempovik {
namespace {

// Lists archived read-outs in a table and hands the selected ones to the notepad, the withdrawal,
// the alarm acknowledgement and the record views. Reload fills the model and selects the first
// row; changes of selection then set which buttons are enabled. The click handlers can also be
// called directly, so they take their input from Chosen and check it themselves. Export and report
// go through ChosenRecords, as does a chart unless a whole history can be drawn from readings
// alone. Archive failures appear in one label under the table, which the next successful Reload
// hides.
QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1StringView(name));
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the filter field
  // could then click one of these.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Parts holds references and bare pointers, so the objects behind them must outlive the dialog.
ReadoutsDialog::ReadoutsDialog(Parts parts, QWidget* parent)
    : QDialog(parent), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("ReadoutsDialog"));
  setWindowTitle(QStringLiteral("Read-outs"));
  resize(640, 420);

  SerialFilter = new QLineEdit(this);
  SerialFilter->setObjectName(QStringLiteral("SerialFilter"));
  SerialFilter->setPlaceholderText(QStringLiteral("every logger"));
  SerialFilter->setClearButtonEnabled(true);
  auto* filter_label = new QLabel(QStringLiteral("Logger &serial number:"), this);
  filter_label->setBuddy(SerialFilter);

  model_ = new ReadoutsModel(parts_.archive, parts_.evidence, this);
  model_->UseAlarms(parts_.alarms);
  ReadoutTable = new QTableView(this);
  ReadoutTable->setObjectName(QStringLiteral("ReadoutTable"));
  ReadoutTable->setModel(model_);
  ReadoutTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  ReadoutTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ReadoutTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ReadoutTable->verticalHeader()->hide();
  ReadoutTable->horizontalHeader()->setStretchLastSection(true);
  ReadoutTable->setColumnWidth(ReadoutsModel::Started, 150);

  ArchiveProblem = new QLabel(this);
  ArchiveProblem->setObjectName(QStringLiteral("ArchiveProblem"));
  ArchiveProblem->setTextFormat(Qt::PlainText);
  ArchiveProblem->setWordWrap(true);
  ArchiveProblem->hide();

  WholeHistory = new QCheckBox(QStringLiteral("The logger's &whole history"), this);
  WholeHistory->setObjectName(QStringLiteral("WholeHistory"));
  WholeHistory->setToolTip(
      QStringLiteral("Export, chart and report every record archived of the chosen logger, "
                     "each once"));
  OpenButton = Button("OpenButton", QStringLiteral("&Open in notepad"), this);
  WithdrawButton = Button("WithdrawButton", QStringLiteral("W&ithdraw..."), this);
  // "&Close" has the c.
  AcknowledgeButton = Button("AcknowledgeButton", QStringLiteral("Ac&knowledge alarms..."), this);
  ShowWithdrawn = new QCheckBox(QStringLiteral("Show wi&thdrawn"), this);
  ShowWithdrawn->setObjectName(QStringLiteral("ShowWithdrawn"));
  ExportButton = Button("ExportButton", QStringLiteral("&Export CSV..."), this);
  ChartButton = Button("ChartButton", QStringLiteral("C&hart"), this);
  ReportButton = Button("ReportButton", QStringLiteral("&Report..."), this);
  OverlayButton = Button("OverlayButton", QStringLiteral("O&verlay chart"), this);
  OverlayButton->setToolTip(QStringLiteral(
      "The chosen read-outs (or their loggers' whole histories) on one chart, a line each"));
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // GNOME's theme names it "&Close" and others plain "Close": one caption on every desktop,
  // so that its access letter is known and clashes with no other.
  close->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Close"));

  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(filter_label);
  filter_row->addWidget(SerialFilter, 1);
  auto* record_row = new QHBoxLayout;
  record_row->addWidget(OpenButton);
  record_row->addWidget(WithdrawButton);
  record_row->addWidget(ShowWithdrawn);
  record_row->addWidget(AcknowledgeButton);
  record_row->addStretch(1);
  record_row->addWidget(WholeHistory);
  record_row->addWidget(ExportButton);
  record_row->addWidget(ChartButton);
  record_row->addWidget(ReportButton);
  record_row->addWidget(OverlayButton);
  auto* rows = new QVBoxLayout(this);
  rows->addLayout(filter_row);
  rows->addWidget(ReadoutTable, 1);
  rows->addWidget(ArchiveProblem);
  rows->addLayout(record_row);
  rows->addWidget(close);

  connect(SerialFilter, &QLineEdit::textChanged, this, [this] { Reload(); });
  // The selection model is created by setModel, so this connection must come after it; setting
  // another model later would leave it on the old selection.
  connect(ReadoutTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateButtons(); });
  // Activation can come with several rows selected; OpenClick then does nothing, since it opens
  // exactly one read-out.
  connect(ReadoutTable, &QTableView::activated, this, [this] { OpenClick(); });
  connect(WholeHistory, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
  connect(OpenButton, &QPushButton::clicked, this, [this] { OpenClick(); });
  connect(WithdrawButton, &QPushButton::clicked, this, [this] { WithdrawClick(); });
  connect(AcknowledgeButton, &QPushButton::clicked, this, [this] { AcknowledgeClick(); });
  // The model must know the new setting before Reload loads the list with it.
  connect(ShowWithdrawn, &QCheckBox::toggled, this, [this](bool show) {
    model_->ShowWithdrawn(show);
    Reload();
  });
  connect(ExportButton, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(ChartButton, &QPushButton::clicked, this, [this] { ChartClick(); });
  connect(ReportButton, &QPushButton::clicked, this, [this] { ReportClick(); });
  connect(OverlayButton, &QPushButton::clicked, this, [this] { OverlayClick(); });
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The first load comes last because it touches the table, the problem label and the buttons,
  // which must all exist by then.
  Reload();
}

// Runs at each change of the filter text as well as after a withdrawal or an acknowledgement. The
// earlier selection is not kept: the top row is selected again, or nothing when the list is empty.
void ReadoutsDialog::Reload() {
  // The filter is the logger's bytes, one per character as the list shows them.
  if (!model_->Load(SerialFilter->text().trimmed().toLatin1().toStdString())) {
    ShowProblem(model_->Problem());
  } else {
    ArchiveProblem->hide();
  }
  if (model_->rowCount() > 0) ReadoutTable->selectRow(0);
  // Called outright, since a list that stays empty changes no selection and so would not update
  // the buttons.
  UpdateButtons();
}

// Returns copies in table order, top row first, whatever order the rows were clicked in: rows 5
// and then 2 come back as 2, 5. Callers rely on this when they take front() as the read-out whose
// logger counts, and the copies stay valid across a Reload.
std::vector<ReadoutSummary> ReadoutsDialog::Chosen() const {
  std::vector<int> rows;
  for (const QModelIndex& index : ReadoutTable->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  std::vector<ReadoutSummary> chosen;
  for (int row : rows) chosen.push_back(model_->At(row));
  return chosen;
}

// With no row chosen everything is disabled; with one, all that the archive's parts allow; with
// three, opening and acknowledging go off, while withdrawal, the exports and the charts stay on.
void ReadoutsDialog::UpdateButtons() {
  const std::size_t chosen = Chosen().size();
  OpenButton->setEnabled(chosen == 1);
  WithdrawButton->setEnabled(chosen >= 1 && parts_.withdrawal != nullptr);
  AcknowledgeButton->setEnabled(chosen == 1 && parts_.alarms != nullptr);
  for (QPushButton* view : {ExportButton, ChartButton, ReportButton, OverlayButton}) {
    view->setEnabled(chosen >= 1);
  }
}

void ReadoutsDialog::ShowProblem(const std::string& text) {
  ArchiveProblem->setText(QString::fromStdString(text));
  ArchiveProblem->show();
}

void ReadoutsDialog::OpenClick() {
  const std::vector<ReadoutSummary> chosen = Chosen();
  if (chosen.size() != 1) return;
  const auto records = parts_.archive.RecordsOf(std::vector<ReadoutId>{chosen.front().id});
  if (!records.ok()) {
    ShowProblem(records.error());
    return;
  }
  // Cleared only once the records have been read, so a failed read leaves the notepad's text as it
  // was.
  parts_.notepad.clear();
  for (const std::string& line : NotepadLines(records.value(), parts_.date_order())) {
    parts_.notepad.AppendLine(
        QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
  }
}

// Nothing is changed in the archive until the selection has passed, the operator has confirmed and
// the reason has passed, in that order. A refusal at either check ends the command, and the
// operator has to start it again.
void ReadoutsDialog::WithdrawClick() {
  const std::vector<ReadoutSummary> chosen = Chosen();
  if (chosen.empty() || parts_.withdrawal == nullptr) return;
  const auto tell = [this](const std::string& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    QString::fromStdString(text), QMessageBox::Ok, this);
    // The texts may quote archived data, so characters that look like markup must show as they
    // are.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
  // Checked before the question, so that no reason is typed for read-outs that cannot be
  // withdrawn.
  if (const auto refusal = WithdrawalRefusal(chosen)) {
    tell(*refusal);
    return;
  }
  QInputDialog question(this);
  question.setObjectName(QStringLiteral("WithdrawalReason"));
  question.setWindowTitle(QStringLiteral("Withdraw"));
  question.setLabelText(QString::fromStdString(WithdrawalQuestion(chosen)));
  question.setOkButtonText(QStringLiteral("Withdraw"));
  if (question.exec() != QDialog::Accepted) return;
  const std::string reason = question.textValue().toStdString();
  if (const auto refusal = ReasonRefusal(reason)) {
    tell(*refusal);
    return;
  }
  const auto withdrawn = WithdrawReadouts(*parts_.withdrawal, chosen, reason);
  // Reload comes first even after a failure: a successful load hides the problem label, and would
  // wipe out the message if it were shown before.
  Reload();
  if (!withdrawn.ok()) ShowProblem(withdrawn.error());
}

void ReadoutsDialog::AcknowledgeClick() {
  const std::vector<ReadoutSummary> chosen = Chosen();
  if (chosen.size() != 1 || parts_.alarms == nullptr) return;
  AlarmFilter of_readout;
  of_readout.readout = chosen.front().id;
  const auto alarms = parts_.alarms->ListAlarms(of_readout);
  if (!alarms.ok()) {
    ShowProblem(alarms.error());
    return;
  }
  if (alarms.value().empty()) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    QStringLiteral("This read-out raised no alarm."), QMessageBox::Ok, this);
    box.exec();
    return;
  }
  // The serial number is held as Latin-1 bytes, while the rest of the caption is UTF-8, so it is
  // converted before they are joined.
  const std::string caption = "Alarms of the read-out of Logger " +
                              Latin1ToUtf8(chosen.front().serial_number) + " started " +
                              StartedText(chosen.front()) + ":";
  AlarmAcknowledgeDialog question(caption, alarms.value(), this);
  if (question.exec() != QDialog::Accepted) return;
  std::string failures;
  // The one comment goes to each alarm not yet acknowledged when the list was read; the others are
  // passed over. A failure does not stop the loop, so the remaining alarms still get their turn,
  // and two failures are shown together as two lines.
  for (const ArchivedAlarm& alarm : alarms.value()) {
    if (alarm.acknowledged) continue;
    if (const auto failed = parts_.alarms->Acknowledge(alarm.id, question.Comment())) {
      failures += (failures.empty() ? "" : "\n") + failed->message;
    }
  }
  Reload();
  if (!failures.empty()) ShowProblem(failures);
}

std::optional<RecordSet> ReadoutsDialog::ChosenRecords() {
  const std::vector<ReadoutSummary> chosen = Chosen();
  if (chosen.empty()) return std::nullopt;
  // A whole history covers one logger only: with read-outs of loggers A and B chosen, the topmost
  // row decides which. Without the tick, all the chosen read-outs contribute.
  auto records = WholeHistory->isChecked()
                     ? LoggerHistorySet(parts_.archive, chosen.front().serial_number)
                     : RecordsOfReadouts(parts_.archive, chosen, parts_.evidence);
  if (!records.ok()) {
    ShowProblem(records.error());
    return std::nullopt;
  }
  return std::move(records).value();
}

void ReadoutsDialog::ExportClick() {
  if (const auto records = ChosenRecords()) parts_.views.ExportCsv(*records);
}

// Takes one of three ways: a whole history from the readings when that port is given, a whole
// history from full records when it is not, or the chosen read-outs with their alarms marked. Only
// the last adds alarms.
void ReadoutsDialog::ChartClick() {
  if (WholeHistory->isChecked() && parts_.readings != nullptr) {
    ChartHistoryReadings();
    return;
  }
  const auto records = ChosenRecords();
  // ChosenRecords has already shown the reason, if there was one to show.
  if (!records) return;
  ChartWindow& chart = parts_.views.ShowChart(*records);
  if (WholeHistory->isChecked()) return;
  if (parts_.alarms == nullptr) return;
  std::vector<ArchivedAlarm> charted;
  for (const ReadoutSummary& readout : Chosen()) {
    AlarmFilter of_readout;
    of_readout.readout = readout.id;
    const auto alarms = parts_.alarms->ListAlarms(of_readout);
    if (!alarms.ok()) {
      ShowProblem(alarms.error());
      // The chart is already open and stays so, but without marks: alarms are handed over only
      // when the lists of all chosen read-outs could be read, never a part of them.
      return;
    }
    charted.insert(charted.end(), alarms.value().begin(), alarms.value().end());
  }
  chart.ShowAlarms(charted);
}

void ReadoutsDialog::ChartHistoryReadings() {
  const std::vector<ReadoutSummary> chosen = Chosen();
  if (chosen.empty()) return;
  // Refers into `chosen`, which therefore has to live until the end of the method.
  const std::string& serial_number = chosen.front().serial_number;
  // The chart needs the readings only, read in one pass, not the records around them.
  auto history = WholeHistoryChart(*parts_.readings, serial_number);
  if (!history.ok()) {
    ShowProblem(history.error());
    return;
  }
  ChartWindow& chart = parts_.views.ShowChart(std::move(history).value());
  // A history's zooms and pans read the range shown from the archive again.
  chart.FetchHistoryFrom(*parts_.readings, serial_number);
}

void ReadoutsDialog::ReportClick() {
  if (const auto records = ChosenRecords()) parts_.views.PrintReport(*records);
}

void ReadoutsDialog::OverlayClick() {
  const std::vector<ReadoutSummary> chosen = Chosen();
  if (chosen.empty()) return;
  // Both calls take all the chosen read-outs, so whole histories here are not limited to the first
  // one's logger as they are in ChosenRecords.
  auto lines = WholeHistory->isChecked()
                   ? ReadoutLoggersOverlay(parts_.archive, parts_.registry, chosen)
                   : ReadoutsOverlay(parts_.archive, parts_.registry, chosen);
  if (!lines.ok()) {
    ShowProblem(lines.error());
    return;
  }
  parts_.views.ShowOverlay(std::move(lines).value());
}

}  // namespace tempovik
