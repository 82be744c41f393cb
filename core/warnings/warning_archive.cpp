// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/warnings/warning_archive.h"

#include <algorithm>

#include "core/archive/readout_archiver.h"

namespace tempovik {

Result<std::vector<ClockReading>> ArchivedClockReadings::EarlierClockReadings(
    std::string_view serial_number, std::optional<ReadoutId> except) {
  // The rate comes from the two newest readings; a few more stand in for read-outs that
  // never read the clock.
  constexpr std::int32_t kNewestReadouts = 8;
  if (archive_ == nullptr) return std::vector<ClockReading>{};
  auto listed = archive_->ListReadouts(
      ReadoutFilter{.serial_number = std::string(serial_number), .limit = kNewestReadouts});
  if (!listed.ok()) return Result<std::vector<ClockReading>>::Failed(listed.error());
  std::vector<ClockReading> readings;
  for (const ReadoutSummary& readout : listed.value()) {
    if (!readout.clock_difference_seconds || (except && readout.id == *except)) continue;
    readings.push_back(ClockReading{.computer_utc_ms = readout.started.utc_ms,
                                    .offset_seconds = *readout.clock_difference_seconds});
  }
  // Listed newest first; the drift wants them oldest first.
  std::reverse(readings.begin(), readings.end());
  return readings;
}

void WarningArchiver::OnReadoutWarnings(const ReadoutWarnings& warnings) {
  if (store_ == nullptr || !warnings.readout_id) return;
  const Result<Done> kept = store_->AddReadoutWarnings(*warnings.readout_id, warnings.warnings);
  if (!kept.ok()) notices_.ArchivingFailed(ArchivingFailedNotice(kept.error()));
}

}  // namespace tempovik
