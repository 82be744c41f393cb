// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/readouts_model.h"

#include <algorithm>
#include <utility>

#include "core/archive/archive_browsing.h"

namespace tempovik {
namespace {

// A screenful and more: the first query stays small on an archive of any size.
constexpr std::int32_t kFirstPage = 100;

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ReadoutsModel::ReadoutsModel(ArchiveQueries& archive, ArchiveEvidence* evidence, QObject* parent)
    : QAbstractTableModel(parent), archive_(archive), evidence_(evidence) {}

// Each read-out is checked once: the word found is kept by id in seal_cells_ and later repaints
// take it from there, until Load empties the map. The map is mutable because data(), which calls
// this, is const.
QString ReadoutsModel::SealCell(const ReadoutSummary& readout) const {
  if (evidence_ == nullptr) return {};
  // A read-out still being written gets its seal at its end: asked again then.
  if (readout.state == ReadoutState::InProgress) return QStringLiteral("not sealed yet");
  const auto known = seal_cells_.find(readout.id);
  if (known != seal_cells_.end()) return known->second;
  const Result<ReadoutEvidence> checked = evidence_->CheckReadout(readout.id);
  // This word stands when the check itself fails, which is a different answer from a seal found
  // altered or missing.
  QString cell = QStringLiteral("cannot be checked");
  if (checked.ok()) {
    switch (checked.value().state) {
      case ReadoutEvidence::State::Verified:
        cell = QStringLiteral("verified");
        break;
      case ReadoutEvidence::State::Altered:
        cell = QStringLiteral("altered");
        break;
      case ReadoutEvidence::State::Unsealed:
        cell = QStringLiteral("not sealed");
        break;
    }
  }
  // A failed check is kept like any other answer, so "cannot be checked" stays in the cell until
  // the next Load asks again.
  seal_cells_.emplace(readout.id, cell);
  return cell;
}

bool ReadoutsModel::Load(std::string serial_number) {
  // The reset tells the views to drop their rows before rows_ is emptied. It must end before Fetch
  // runs, because Fetch announces its rows as an insertion of its own, and the two may not be
  // nested.
  beginResetModel();
  serial_number_ = std::move(serial_number);
  rows_.clear();
  listed_.clear();
  seal_cells_.clear();
  unacknowledged_alarms_.clear();
  asked_ = 0;
  all_listed_ = false;
  endResetModel();
  if (alarms_ != nullptr) {
    // Few alarms stay unacknowledged: one question counts them all.
    AlarmFilter filter;
    filter.unacknowledged_only = true;
    filter.serial_number = serial_number_;
    const auto unacknowledged = alarms_->ListAlarms(filter);
    if (!unacknowledged.ok()) {
      problem_ = unacknowledged.error();
      return false;
    }
    for (const ArchivedAlarm& alarm : unacknowledged.value()) {
      // A read-out not counted yet starts at zero: alarms of read-outs A, A and B leave A at 2 and
      // B at 1. Read-outs without such alarms get no entry at all.
      ++unacknowledged_alarms_[alarm.id.readout];
    }
  }
  return Fetch(kFirstPage);
}

// The store lists the newest read-outs up to a limit: each further page asks for twice as
// many, so that the rows listed in all stay within twice those shown. A read-out begun
// meanwhile comes first in the answer and is not listed again below.
bool ReadoutsModel::Fetch(std::int32_t limit) {
  auto listed = archive_.ListReadouts(ReadoutFilter{
      .serial_number = serial_number_, .limit = limit, .include_withdrawn = show_withdrawn_});
  if (!listed.ok()) {
    problem_ = listed.error();
    // No further page is offered after a failure, so scrolling does not repeat the failing query;
    // the next Load lifts this.
    all_listed_ = true;
    return false;
  }
  problem_.clear();
  asked_ = limit;
  std::vector<ReadoutSummary>& found = listed.value();
  // Fewer than asked for means the end is reached. With exactly 200 read-outs, the limits 100 and
  // 200 both come back full, and only the query for 400 finds 200 and settles it, adding no row.
  all_listed_ = found.size() < static_cast<std::size_t>(limit);
  std::vector<ReadoutSummary> added;
  for (ReadoutSummary& readout : found) {
    // The id goes into the set before the summary is moved from. insert reports true just for an
    // id not seen before, so the rows that earlier pages brought are skipped.
    if (listed_.insert(readout.id).second) added.push_back(std::move(readout));
  }
  // An insertion of no rows cannot be announced: its last row would come before its first.
  if (added.empty()) return true;
  const int first = static_cast<int>(rows_.size());
  // Both row numbers are inclusive: 100 rows added below 100 shown are announced as 100 to 199.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
  std::move(added.begin(), added.end(), std::back_inserter(rows_));
  endInsertRows();
  return true;
}

int ReadoutsModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has neither rows nor columns.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReadoutsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReadoutsModel::data(const QModelIndex& index, int role) const {
  // At does not check its row, so a row past the end has to be turned away here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ReadoutSummary& readout = At(index.row());
  if (role == Qt::TextAlignmentRole) {
    const bool number =
        index.column() == Records || index.column() == NewRecords || index.column() == Alarms;
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  if (role != Qt::DisplayRole) return {};
  switch (static_cast<Column>(index.column())) {
    case Logger:
      // The serial number is raw bytes; Latin-1 turns each byte into one character, so none is
      // rejected as it could be in UTF-8.
      return QString::fromLatin1(readout.serial_number.data(),
                                 static_cast<qsizetype>(readout.serial_number.size()));
    case Started:
      return FromUtf8(StartedText(readout));
    case Records:
      return readout.records;
    case NewRecords:
      return readout.new_records;
    case ClockDifference:
      return FromUtf8(ClockDifferenceCell(readout.clock_difference_seconds));
    case State:
      if (readout.withdrawal_reason) {
        return FromUtf8(std::string(StateName(readout.state)) +
                        ", withdrawn: " + *readout.withdrawal_reason);
      }
      return FromUtf8(std::string(StateName(readout.state)));
    case Seal:
      // The check runs here, when a view asks for the cell's text, so rows that are never
      // displayed cost no check.
      return SealCell(readout);
    case Alarms: {
      const auto counted = unacknowledged_alarms_.find(readout.id);
      if (counted == unacknowledged_alarms_.end()) return {};
      return counted->second;
    }
    case ColumnCount:
      break;
  }
  return {};
}

QVariant ReadoutsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (static_cast<Column>(section)) {
    case Logger:
      return QStringLiteral("Logger");
    case Started:
      return QStringLiteral("Started");
    case Records:
      return QStringLiteral("Records");
    case NewRecords:
      return QStringLiteral("New");
    case ClockDifference:
      return QStringLiteral("Logger clock");
    case State:
      return QStringLiteral("Ended");
    case Seal:
      return QStringLiteral("Seal");
    case Alarms:
      return QStringLiteral("Alarms");
    case ColumnCount:
      break;
  }
  return {};
}

bool ReadoutsModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && !all_listed_;
}

void ReadoutsModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || all_listed_) return;
  // The limits go 100, 200, 400 and so on. While asked_ is still 0, doubling it would ask for
  // nothing, so the first page's size is the least.
  Fetch(std::max(asked_ * 2, kFirstPage));
}

}  // namespace tempovik
