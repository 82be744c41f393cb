// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "core/ports/alarm_acknowledgements.h"
#include "core/ports/logger_registry.h"
#include "core/records/logger_overview.h"

namespace tempovik {

// The loggers table of Archive → "Loggers...": one row per logger, in the columns of
// kLoggerColumns. The loggers that need attention (overdue for calibration, not read for
// too long) are shaded, and a retired one is greyed; numbers sort as numbers.
class LoggersModel : public QAbstractTableModel {
 public:
  // What the rows sort by: a number where the column holds one, else the text.
  static constexpr int kSortRole = Qt::UserRole + 1;

  explicit LoggersModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Lists the loggers afresh, their marks as of `now`. False, with the reason in
  // `Problem`, when the archive fails; the rows are then empty.
  // `alarms`, when given, counts each logger's unacknowledged alarms.
  bool Load(LoggerRegistry& registry, const ComputerTime& now,
            const LoggerOverviewSettings& settings, AlarmAcknowledgements* alarms = nullptr);
  const std::string& Problem() const { return problem_; }

  const LoggerOverview& At(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<LoggerOverview> rows_;
  std::string problem_;
};

}  // namespace tempovik
