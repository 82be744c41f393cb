// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/archive_browser.h"

#include <QTimer>
#include <utility>

#include "qt/widgets/message_box.h"

namespace tempovik {

// Opens the Archive menu's three dialogs over the main window and replaces them when what they
// read changes. Each dialog is created on the first click, reloaded and brought forward on later
// ones, and deletes itself on closing, which empties its QPointer so that the next click builds a
// new one. The dialogs are built from the archive, registry, alarms and trail held here, so the
// Use... methods delete open dialogs that were given the earlier ones. A read-outs click made
// while the archive is still being opened is remembered and carried out by UseArchive.
ArchiveBrowser::ArchiveBrowser(QWidget& window, Notepad& notepad, RecordViews& views,
                               std::function<DateOrder()> date_order,
                               std::function<void(std::string_view)> show_status)
    : window_(window),
      notepad_(notepad),
      views_(views),
      date_order_(std::move(date_order)),
      show_status_(std::move(show_status)) {}

void ArchiveBrowser::AwaitArchive(std::string waiting_status) {
  waiting_status_ = std::move(waiting_status);
}

void ArchiveBrowser::UseArchive(ArchiveQueries* archive, std::string problem) {
  archive_ = archive;
  problem_ = std::move(problem);
  // Cleared before the postponed click below runs; otherwise Readouts1Click would only start
  // waiting again.
  waiting_status_.reset();
  // A dialog on the archive before would outlive it.
  if (dialog_ != nullptr) delete dialog_;
  if (loggers_ != nullptr) delete loggers_;
  // The registry belonged to the archive before, so UseLoggerRegistry has to be called after this
  // for the loggers table to open.
  registry_ = nullptr;
  if (open_when_settled_) {
    // One postponed click opens one dialog, however often it was asked for during the wait. With a
    // null archive the same click shows `problem_` instead.
    open_when_settled_ = false;
    // From the window's event loop, not from inside whoever settled the archive.
    QTimer::singleShot(0, &window_, [this] { Readouts1Click(); });
  }
}

void ArchiveBrowser::UseLoggerRegistry(LoggerRegistry* registry, LoggerOverviewSettings settings,
                                       std::function<ComputerTime()> clock) {
  registry_ = registry;
  loggers_settings_ = settings;
  clock_ = std::move(clock);
  if (loggers_ != nullptr) delete loggers_;
}

// Needs both the archive and its registry, as the dialog gets references to the two and a
// reference cannot be null.
void ArchiveBrowser::Loggers1Click() {
  if (archive_ == nullptr || registry_ == nullptr) {
    ShowMessageBox(&window_, MessageKind::Warning, QStringLiteral("The archive is not open."),
                   QString::fromUtf8(problem_.data(), static_cast<qsizetype>(problem_.size())));
    return;
  }
  if (loggers_ == nullptr) {
    loggers_ = new LoggersDialog(LoggersDialog::Parts{.registry = *registry_,
                                                      .archive = *archive_,
                                                      .views = views_,
                                                      .clock = clock_,
                                                      .settings = loggers_settings_,
                                                      .readings = readings_,
                                                      .alarms = alarms_},
                                 &window_);
    // Closing deletes the dialog and so resets `loggers_` to null; without this a closed dialog
    // would stay in memory and be shown again.
    loggers_->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    loggers_->Reload();
  }
  loggers_->show();
  loggers_->raise();
  loggers_->activateWindow();
}

// The read-outs dialog goes too, because it was given the withdrawal when it was built.
void ArchiveBrowser::UseAuditTrail(AuditTrail* trail, ReadoutWithdrawal* withdrawal) {
  audit_trail_ = trail;
  withdrawal_ = withdrawal;
  if (dialog_ != nullptr) delete dialog_;
  if (audit_dialog_ != nullptr) delete audit_dialog_;
}

// Both the read-outs and the loggers dialogs were built with the alarms; the audit trail dialog
// was not, and stays open.
void ArchiveBrowser::UseAlarms(AlarmAcknowledgements* alarms) {
  alarms_ = alarms;
  if (dialog_ != nullptr) delete dialog_;
  if (loggers_ != nullptr) delete loggers_;
}

void ArchiveBrowser::AuditTrail1Click() {
  if (audit_trail_ == nullptr) {
    ShowMessageBox(&window_, MessageKind::Warning, QStringLiteral("The archive is not open."),
                   QString::fromUtf8(problem_.data(), static_cast<qsizetype>(problem_.size())));
    return;
  }
  if (audit_dialog_ == nullptr) {
    audit_dialog_ = new AuditTrailDialog(*audit_trail_, &window_);
    audit_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    audit_dialog_->Reload();
  }
  audit_dialog_->show();
  audit_dialog_->raise();
  audit_dialog_->activateWindow();
}

void ArchiveBrowser::Readouts1Click() {
  // A server slow to answer is waited for, as a file manager waits for a network share:
  // the operator sees why nothing opens yet, and need not ask again.
  if (waiting_status_) {
    // Choosing the menu again during the wait only repeats the status line.
    open_when_settled_ = true;
    show_status_(*waiting_status_);
    return;
  }
  if (archive_ == nullptr) {
    ShowMessageBox(&window_, MessageKind::Warning, QStringLiteral("The archive is not open."),
                   QString::fromUtf8(problem_.data(), static_cast<qsizetype>(problem_.size())));
    return;
  }
  if (dialog_ == nullptr) {
    // The parts are fixed when the dialog is built; Reload() lists afresh but does not pick up
    // another archive or withdrawal.
    dialog_ = new ReadoutsDialog(
        ReadoutsDialog::Parts{
            .archive = *archive_,
            // The archive adapters check seals as well; a plain listing leaves the column empty.
            .evidence = dynamic_cast<ArchiveEvidence*>(archive_),
            .views = views_,
            .notepad = notepad_,
            .date_order = date_order_,
            .withdrawal = withdrawal_,
            .registry = registry_,
            .alarms = alarms_,
            .readings = readings_},
        &window_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
  } else {
    dialog_->Reload();
  }
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
}

}  // namespace tempovik
