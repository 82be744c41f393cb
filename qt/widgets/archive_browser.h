// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/record_reply.h"
#include "core/ports/alarm_acknowledgements.h"
#include "core/ports/archive_store.h"
#include "core/ports/audit_trail.h"
#include "core/ports/logger_registry.h"
#include "core/records/logger_overview.h"
#include "qt/widgets/audit_trail_dialog.h"
#include "qt/widgets/loggers_dialog.h"
#include "qt/widgets/readouts_dialog.h"

namespace tempovik {

class Notepad;
class RecordViews;

// The window's Archive menu: opens the read-outs dialog on the archive the program opened,
// or says why there is none.
class ArchiveBrowser {
 public:
  // Everything given must outlive this; the dialog and its boxes open over `window`, and
  // `show_status` puts a line on its status line.
  ArchiveBrowser(QWidget& window, Notepad& notepad, RecordViews& views,
                 std::function<DateOrder()> date_order,
                 std::function<void(std::string_view)> show_status);

  // The archive is being opened: "Read-outs..." says so with `waiting_status` and opens
  // once `UseArchive` names the archive, or says then why there is none.
  void AwaitArchive(std::string waiting_status);
  // The archive to browse; null with `problem` saying why none could be opened.
  void UseArchive(ArchiveQueries* archive, std::string problem);
  // The audit trail and the withdrawals of the archive when it can be written; null for
  // reading only.
  void UseAuditTrail(AuditTrail* trail, ReadoutWithdrawal* withdrawal);
  // The alarms of the same archive and their acknowledgements; null for none.
  void UseAlarms(AlarmAcknowledgements* alarms);

  // The loggers of the same archive, when a logger counts as not read for too long, and the
  // clock its marks are worked out by.
  void UseLoggerRegistry(LoggerRegistry* registry, LoggerOverviewSettings settings,
                         std::function<ComputerTime()> clock);

  // Where the Loggers window's history charts read the range they show; it must outlive
  // the charts.
  void UseHistoryReadings(HistoryReadings* readings) { readings_ = readings; }

  // Archive → "Read-outs...": the dialog, listed afresh, in front.
  void Readouts1Click();
  // Archive → "Loggers...": the loggers table, listed afresh, in front.
  void Loggers1Click();
  // Archive → "Audit trail...": the same for the audit trail.
  void AuditTrail1Click();
  AuditTrailDialog* AuditDialog() const { return audit_dialog_; }

  // The dialog while it is open, for tests.
  ReadoutsDialog* Dialog() const { return dialog_; }
  LoggersDialog* Loggers() const { return loggers_; }

 private:
  QWidget& window_;
  Notepad& notepad_;
  RecordViews& views_;
  std::function<DateOrder()> date_order_;
  std::function<void(std::string_view)> show_status_;
  // Set while the archive is being opened.
  std::optional<std::string> waiting_status_;
  // "Read-outs..." was chosen while the archive was being opened.
  bool open_when_settled_ = false;
  ArchiveQueries* archive_ = nullptr;
  AuditTrail* audit_trail_ = nullptr;
  ReadoutWithdrawal* withdrawal_ = nullptr;
  AlarmAcknowledgements* alarms_ = nullptr;
  std::string problem_ = "No archive is open.";
  QPointer<ReadoutsDialog> dialog_;
  LoggerRegistry* registry_ = nullptr;
  LoggerOverviewSettings loggers_settings_;
  std::function<ComputerTime()> clock_;
  QPointer<LoggersDialog> loggers_;
  HistoryReadings* readings_ = nullptr;
  QPointer<AuditTrailDialog> audit_dialog_;
};

}  // namespace tempovik
