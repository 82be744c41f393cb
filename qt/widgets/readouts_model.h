// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ports/alarm_acknowledgements.h"
#include "core/ports/archive_evidence.h"
#include "core/ports/archive_store.h"

namespace tempovik {

// The archive's read-outs as a table, newest first, fetched a page at a time as the view
// scrolls down: the first rows show at once however large the archive is.
class ReadoutsModel : public QAbstractTableModel {
 public:
  enum Column {
    Logger,
    Started,
    Records,
    NewRecords,
    ClockDifference,
    State,
    Seal,    // "verified", "altered", "not sealed": checked as the row is first shown
    Alarms,  // how many of the read-out's alarms are unacknowledged; empty for none
    ColumnCount
  };

  // `evidence` checks each read-out's seal; without it the seal column stays empty.
  explicit ReadoutsModel(ArchiveQueries& archive, ArchiveEvidence* evidence = nullptr,
                         QObject* parent = nullptr);

  // Lists the read-outs of the logger `serial_number` (the logger's bytes; empty for all)
  // from the newest on. False, with the reason in `Problem`, when the archive fails.
  bool Load(std::string serial_number);
  // Counts each read-out's unacknowledged alarms from the next Load on; without it the
  // column stays empty.
  void UseAlarms(AlarmAcknowledgements* alarms) { alarms_ = alarms; }
  // Whether withdrawn read-outs are listed too; takes effect at the next Load.
  void ShowWithdrawn(bool show) { show_withdrawn_ = show; }
  const std::string& Problem() const { return problem_; }

  const ReadoutSummary& At(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  // The newest `limit` read-outs; those not listed yet are added below the others.
  bool Fetch(std::int32_t limit);

  // The seal column's word for a read-out, checked once.
  QString SealCell(const ReadoutSummary& readout) const;

  ArchiveQueries& archive_;
  ArchiveEvidence* evidence_;
  AlarmAcknowledgements* alarms_ = nullptr;
  std::map<ReadoutId, int> unacknowledged_alarms_;
  mutable std::map<ReadoutId, QString> seal_cells_;
  std::string serial_number_;
  std::vector<ReadoutSummary> rows_;
  std::set<ReadoutId> listed_;
  std::int32_t asked_ = 0;
  bool all_listed_ = false;
  bool show_withdrawn_ = false;
  std::string problem_;
};

}  // namespace tempovik
