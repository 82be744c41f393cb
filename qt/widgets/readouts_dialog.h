// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "core/dialogue/record_reply.h"
#include "core/ports/alarm_acknowledgements.h"
#include "core/ports/archive_evidence.h"
#include "core/ports/archive_store.h"
#include "core/ports/audit_trail.h"
#include "core/ports/history_readings.h"
#include "core/ports/logger_registry.h"
#include "core/ports/result.h"
#include "core/records/record_set.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tempovik {

class Notepad;
class ReadoutsModel;
class RecordViews;

// Archive → "Read-outs...": the archive's read-outs, newest first, filtered by the logger's
// serial number. The chosen read-out opens into the notepad as record lines in the current
// date order, or is withdrawn with a reason; the chosen read-outs, or the whole history of
// the chosen read-out's logger, go to the CSV export, the chart and the report; or each on
// one chart, a line each (an overlay).
class ReadoutsDialog : public QDialog {
 public:
  struct Parts {
    ArchiveQueries& archive;
    // Checks each read-out's seal for the table's seal column; none leaves it empty.
    ArchiveEvidence* evidence;
    RecordViews& views;
    // The window's notepad, whose lines are Latin-1.
    Notepad& notepad;
    std::function<DateOrder()> date_order;
    // Null when the archive is open for reading only.
    ReadoutWithdrawal* withdrawal = nullptr;
    // Names the loggers in an overlay's legend; none names them by serial number.
    LoggerRegistry* registry = nullptr;
    // Counts and acknowledges the read-outs' alarms; null leaves the column empty.
    AlarmAcknowledgements* alarms = nullptr;
    // Where a whole history's chart reads the range it shows at each zoom and pan; none:
    // the chart draws from the history it was given.
    HistoryReadings* readings = nullptr;
  };

  ReadoutsDialog(Parts parts, QWidget* parent);

  // Lists the read-outs again, from the newest, with the filter as it stands.
  void Reload();

  void OpenClick();
  void WithdrawClick();
  void AcknowledgeClick();
  void ExportClick();
  void ChartClick();
  void ReportClick();
  void OverlayClick();

 private:
  std::vector<ReadoutSummary> Chosen() const;
  // The chosen read-outs' records, or the whole history of the first one's logger when that
  // is asked for; none, after saying why, when nothing is chosen or the archive fails.
  std::optional<RecordSet> ChosenRecords();
  // The chosen logger's whole history charted from its readings.
  void ChartHistoryReadings();
  void UpdateButtons();
  void ShowProblem(const std::string& text);

  Parts parts_;
  ReadoutsModel* model_ = nullptr;
  QLineEdit* SerialFilter = nullptr;
  QTableView* ReadoutTable = nullptr;
  QCheckBox* WholeHistory = nullptr;
  QCheckBox* ShowWithdrawn = nullptr;
  QLabel* ArchiveProblem = nullptr;
  QPushButton* OpenButton = nullptr;
  QPushButton* WithdrawButton = nullptr;
  QPushButton* AcknowledgeButton = nullptr;
  QPushButton* ExportButton = nullptr;
  QPushButton* ChartButton = nullptr;
  QPushButton* ReportButton = nullptr;
  QPushButton* OverlayButton = nullptr;
};

}  // namespace tempovik
