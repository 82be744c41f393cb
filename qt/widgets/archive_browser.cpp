// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/archive_browser.h"

#include <QTimer>
#include <utility>

#include "qt/widgets/message_box.h"

namespace tempovik {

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
  waiting_status_.reset();
  // A dialog on the archive before would outlive it.
  if (dialog_ != nullptr) delete dialog_;
  if (open_when_settled_) {
    open_when_settled_ = false;
    // From the window's event loop, not from inside whoever settled the archive.
    QTimer::singleShot(0, &window_, [this] { Readouts1Click(); });
  }
}

void ArchiveBrowser::Readouts1Click() {
  // A server slow to answer is waited for, as a file manager waits for a network share:
  // the operator sees why nothing opens yet, and need not ask again.
  if (waiting_status_) {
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
    dialog_ = new ReadoutsDialog(
        ReadoutsDialog::Parts{
            .archive = *archive_, .views = views_, .notepad = notepad_, .date_order = date_order_},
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
