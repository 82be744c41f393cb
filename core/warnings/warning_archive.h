// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ports/archive_notices.h"
#include "core/ports/archive_store.h"
#include "core/ports/readout_warning_ports.h"

namespace tempovik {

// The clock readings of a logger's earlier read-outs, as the archive lists them: each
// read-out's clock offset at its start.
class ArchivedClockReadings : public ClockReadingHistory {
 public:
  // `archive` null: no earlier readings, until UseArchive gives one.
  explicit ArchivedClockReadings(ArchiveQueries* archive) : archive_(archive) {}
  // The archive, once it is open after this was made.
  void UseArchive(ArchiveQueries* archive) { archive_ = archive; }
  Result<std::vector<ClockReading>> EarlierClockReadings(std::string_view serial_number,
                                                         std::optional<ReadoutId> except) override;

 private:
  ArchiveQueries* archive_;
};

// Keeps each read-out's warnings beside it in the archive. A read-out that was not archived
// keeps none; a failing store is said once, as archiving's other failures are.
class WarningArchiver : public WarningListener {
 public:
  // `store` null: nothing is kept.
  WarningArchiver(WarningStore* store, ArchiveNotices& notices)
      : store_(store), notices_(notices) {}
  // The archive, once it is open after this was made.
  void UseStore(WarningStore* store) { store_ = store; }
  void OnReadoutWarnings(const ReadoutWarnings& warnings) override;

 private:
  WarningStore* store_;
  ArchiveNotices& notices_;
};

}  // namespace tempovik
