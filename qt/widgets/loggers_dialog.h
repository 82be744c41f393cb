// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/alarm_acknowledgements.h"
#include "core/ports/archive_store.h"
#include "core/ports/history_readings.h"
#include "core/ports/logger_registry.h"
#include "core/records/logger_overview.h"
#include "core/records/record_set.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace tempovik {

class LoggersModel;
class RecordViews;

// Archive → "Loggers...": one row per logger the archive knows, sorted by any column and
// filtered by any text in a row, with the loggers that need attention shaded. The chosen
// logger's whole history goes to the chart, the report and the CSV export, as from the
// read-outs dialog. Several loggers chosen go on one chart together, a line each.
class LoggersDialog : public QDialog {
 public:
  struct Parts {
    LoggerRegistry& registry;
    ArchiveQueries& archive;
    RecordViews& views;
    std::function<ComputerTime()> clock;
    LoggerOverviewSettings settings;
    // Where a history's chart reads the range it shows at each zoom and pan; none: the
    // chart draws from the history it was given.
    HistoryReadings* readings = nullptr;
    // Counts each logger's unacknowledged alarms; null leaves the column at 0.
    AlarmAcknowledgements* alarms = nullptr;
  };

  LoggersDialog(Parts parts, QWidget* parent);

  // Lists the loggers again, their marks as of now.
  void Reload();

  void ChartClick();
  void ReportClick();
  void ExportClick();
  void OverlayClick();

  // For tests: the table as shown, sorted and filtered.
  QTableView& Table() const { return *LoggerTable; }

 private:
  // The chosen logger's whole history; none, after saying why, when no logger is chosen
  // or the archive fails.
  // The one logger chosen; none for none or several.
  const LoggerOverview* ChosenLogger() const;
  std::optional<RecordSet> ChosenHistory();
  // The chosen loggers, in the table's order.
  std::vector<LoggerFacts> ChosenLoggers() const;
  void UpdateButtons();
  void ShowProblem(const std::string& text);

  Parts parts_;
  LoggersModel* model_ = nullptr;
  QSortFilterProxyModel* sorted_ = nullptr;
  QLineEdit* LoggerFilter = nullptr;
  QTableView* LoggerTable = nullptr;
  QLabel* ArchiveProblem = nullptr;
  QPushButton* ExportButton = nullptr;
  QPushButton* ChartButton = nullptr;
  QPushButton* ReportButton = nullptr;
  QPushButton* OverlayButton = nullptr;
};

}  // namespace tempovik
