// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/loggers_model.h"

#include <QBrush>
#include <QColor>
#include <QPalette>

#include "core/warnings/alarm_text.h"

namespace tempovik {
namespace {

// Keeps the loggers table as a list of overviews worked out in one go and answers the view from
// that list. Load reads the registry, has the alarms counted when a counter is given, and derives
// a row per logger as of the time passed in; until the next Load the rows keep the marks of that
// time. Requests for data then go by role to the helpers here, which give a cell's text, its sort
// key or the row's tool tip. Text and sort key are separate roles, so a proxy that sorts by
// kSortRole compares numbers while the cell shows formatted text.
LoggerColumn ColumnAt(int section) { return kLoggerColumns[static_cast<std::size_t>(section)]; }

QString Text(const LoggerOverview& logger, LoggerColumn column) {
  const std::string text = CellText(logger, column);
  // The serial number is the logger's Latin-1 bytes; the rest is UTF-8.
  return column == LoggerColumn::SerialNumber
             ? QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
             : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant SortKey(const LoggerOverview& logger, LoggerColumn column) {
  switch (column) {
    case LoggerColumn::LastReadout:
    case LoggerColumn::SinceLastReadout:
      // Never read sorts as the longest ago.
      return QVariant::fromValue<qlonglong>(logger.facts.last_readout_utc_ms.value_or(0));
    case LoggerColumn::RecordsHeld:
      return QVariant::fromValue<qlonglong>(logger.facts.records_held);
    case LoggerColumn::MemoryUsed:
      // Unknown memory use sorts below a logger at 0 percent.
      return logger.memory_used_percent.value_or(-1.0);
    case LoggerColumn::ClockOffset:
      // A logger without a clock reading sorts level with one whose offset is 0.
      return QVariant::fromValue<qlonglong>(logger.clock ? logger.clock->offset_seconds : 0);
    case LoggerColumn::ClockDrift:
      return logger.clock ? logger.clock->ppm.value_or(0.0) : 0.0;
    case LoggerColumn::CalibrationDue:
      // With no due date the key is the largest integer, so these rows come last in ascending
      // order.
      return QVariant::fromValue<qlonglong>(logger.days_until_due.value_or(INT64_MAX));
    case LoggerColumn::UnacknowledgedAlarms:
      return QVariant::fromValue<qlonglong>(logger.facts.unacknowledged_alarms);
    case LoggerColumn::SerialNumber:
    case LoggerColumn::Name:
    case LoggerColumn::Location:
    case LoggerColumn::Marks:
      break;
  }
  return Text(logger, column);
}

// Notes come first and the calibration on a new line below them; with neither, the text is empty
// and the view shows no tip.
QString ToolTip(const LoggerOverview& logger) {
  QString tip;
  if (!logger.facts.notes.empty()) tip += QString::fromStdString(logger.facts.notes);
  if (const auto& calibration = logger.facts.calibration) {
    if (!tip.isEmpty()) tip += QLatin1Char('\n');
    tip += QStringLiteral("Calibrated %1, certificate %2, offset %3")
               .arg(QString::fromStdString(ToIsoDate(calibration->calibrated)),
                    calibration->certificate_number.empty()
                        ? QStringLiteral("without a number")
                        : QString::fromStdString(calibration->certificate_number))
               .arg(calibration->offset);
  }
  return tip;
}

}  // namespace

bool LoggersModel::Load(LoggerRegistry& registry, const ComputerTime& now,
                        const LoggerOverviewSettings& settings, AlarmAcknowledgements* alarms) {
  // The reset tells attached views and proxies to drop their indexes. References handed out by At
  // end here too, as the rows they point into are cleared.
  beginResetModel();
  rows_.clear();
  problem_.clear();
  auto listed = registry.ListLoggers();
  if (listed.ok() && alarms != nullptr) {
    // A value returned here is the reason the count failed. It turns the whole listing into a
    // failure, so the table goes empty with a reason instead of showing counts that were never
    // completed.
    if (const auto counted = CountUnacknowledgedAlarms(*alarms, listed.value())) {
      listed = Result<std::vector<LoggerFacts>>::Failed(*counted);
    }
  }
  if (listed.ok()) {
    for (const LoggerFacts& facts : listed.value())
      rows_.push_back(OverviewOf(facts, now, settings));
  } else {
    problem_ = listed.error();
  }
  // Reached on success and on failure alike, as each beginResetModel needs its end.
  endResetModel();
  return listed.ok();
}

int LoggersModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LoggersModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kLoggerColumns.size());
}

QVariant LoggersModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const LoggerOverview& logger = At(index.row());
  const LoggerColumn column = ColumnAt(index.column());
  switch (role) {
    case Qt::DisplayRole:
      return Text(logger, column);
    case kSortRole:
      return SortKey(logger, column);
    case Qt::ToolTipRole:
      return ToolTip(logger);
    case Qt::BackgroundRole:
      // A soft red that keeps the text readable in a light or a dark theme.
      if (logger.NeedsAttention()) return QBrush(QColor(230, 90, 90, 90));
      return {};
    case Qt::ForegroundRole:
      // The disabled text colour comes from the application's palette, so the grey follows the
      // theme.
      if (logger.Retired()) return QPalette().brush(QPalette::Disabled, QPalette::Text);
      return {};
    default:
      return {};
  }
}

QVariant LoggersModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers get no value, so the rows carry no numbers.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= columnCount()) {
    return {};
  }
  const std::string_view title = ColumnTitle(ColumnAt(section));
  return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

}  // namespace tempovik
