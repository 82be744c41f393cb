// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/archive_browser.h"

#include <utility>

#include "qt/widgets/kvtint.h"

namespace tempovik {

ArchiveBrowser::ArchiveBrowser(Tkvtint& window, RecordViews& views,
                               std::function<DateOrder()> date_order)
    : window_(window), views_(views), date_order_(std::move(date_order)) {}

void ArchiveBrowser::UseArchive(ArchiveQueries* archive, std::string problem) {
  archive_ = archive;
  problem_ = std::move(problem);
  // A dialog on the archive before would outlive it.
  if (dialog_ != nullptr) delete dialog_;
}

void ArchiveBrowser::Readouts1Click() {
  if (archive_ == nullptr) {
    window_.ShowMessage(MessageKind::Warning, "The archive is not open.", problem_);
    return;
  }
  if (dialog_ == nullptr) {
    dialog_ = new ReadoutsDialog(
        ReadoutsDialog::Parts{
            .archive = *archive_, .views = views_, .notepad = window_, .date_order = date_order_},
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
