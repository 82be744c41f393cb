// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/archive_opening.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

namespace tempovik {

ArchiveOpening::ArchiveOpening(ArchiveSettings settings, Opened opened)
    : opened_(std::move(opened)) {
  QThread* const caller = QThread::currentThread();
  thread_.reset(QThread::create([this, settings = std::move(settings), caller] {
    auto archive =
        std::make_shared<Result<std::unique_ptr<SqlArchive>>>(SqlArchive::Open(settings));
    // Done on the worker, because Qt lets an object be pushed only from the thread it lives in.
    if (archive->ok()) archive->value()->MoveToThread(caller);
    // Queued to this object: dropped if it is gone by then.
    QMetaObject::invokeMethod(
        this, [this, archive] { opened_(std::move(*archive)); }, Qt::QueuedConnection);
  }));
  thread_->start();
}

void ArchiveOpening::Finish() {
  thread_->wait();
  // The worker posts its call before wait() returns, so the call is either delivered here or was
  // already taken by the event loop, never twice.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// The worker's lambda uses this object, so it must end first.
ArchiveOpening::~ArchiveOpening() { thread_->wait(); }

}  // namespace tempovik
