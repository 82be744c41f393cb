// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

#include "core/archive/archive_settings.h"
#include "core/ports/result.h"
#include "qt/sql_archive.h"

namespace tempovik {

// Opens the archive for writing on a thread of its own, so that a server slow to answer, or
// one that never does, holds nothing back meanwhile: the archive, or the reason it cannot be
// had, comes to `opened` on the thread that made this object, through its event loop.
class ArchiveOpening : public QObject {
 public:
  using Opened = std::function<void(Result<std::unique_ptr<SqlArchive>>)>;

  ArchiveOpening(ArchiveSettings settings, Opened opened);
  // Waits for the opening to end and hands its result to `opened` now, if it has not been:
  // for a program that ends while the archive is still being opened, and must not lose
  // what waits for it.
  void Finish();
  // Waits for the opening to end: a connection attempt is bounded by the connect timeout.
  ~ArchiveOpening() override;
  ArchiveOpening(const ArchiveOpening&) = delete;
  ArchiveOpening& operator=(const ArchiveOpening&) = delete;

 private:
  Opened opened_;
  std::unique_ptr<QThread> thread_;
};

}  // namespace tempovik
