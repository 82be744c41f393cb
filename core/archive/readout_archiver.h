// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/archive/kept_record_gate.h"
#include "core/dialogue/dialogue_events.h"
#include "core/ports/archive_notices.h"
#include "core/ports/archive_store.h"

namespace tempovik {

// Writes every read-out into the archive as its events arrive, each record committed on
// its own. A failing store never reaches the read-out: the failure is reported once, the
// rest of that read-out goes unarchived and what was archived stays; the next read-out
// tries again. After each read-out it says whether the logger's clock is off. It listens to
// the dialogue and takes what belongs to a read-out.
class ReadoutArchiver : public DialogueListener, public RecordKeeping {
 public:
  // The computer's clock: milliseconds since 1970, UTC.
  using UtcClock = std::function<std::int64_t()>;

  // `store` is null when no archive could be opened: nothing is archived then, and the
  // logger's clock is still checked.
  ReadoutArchiver(ArchiveWriter* store, ArchiveNotices& notices, UtcClock utc_now_ms);

  // The archive, once it is open after the archiver was made; null when it could not be.
  void UseStore(ArchiveWriter* store) { store_ = store; }

  void OnEvent(const DialogueEvent& event) override;

  // True from the start of a read-out that the archive took until its end or a failure.
  bool KeepingRecords() const override { return readout_.has_value() && readout_open_; }

  // The number of the read-out being archived or last archived; none before the first and
  // after a failure.
  std::optional<ReadoutId> ArchivedReadout() const { return readout_; }

 private:
  void Begin(const ReadoutStart& start);
  void NoteSerialNumber(std::string_view serial_number);
  void NoteClock(const LoggerClockReading& clock);
  void AddRecord(const RecordRead& record);
  void End(ReadoutEnd how);
  void NoteVersion(std::string_view version, std::string_view memory_size);
  void NoteSetsAndStations(const SetsAndStationsRead& sets);

  // False, after reporting it, when `result` failed; the read-out is then given up.
  template <typename T>
  bool Kept(const Result<T>& result);

  ArchiveWriter* store_;
  ArchiveNotices& notices_;
  UtcClock utc_now_ms_;
  // The read-out being written: none before the first one and after a failure.
  std::optional<ReadoutId> readout_;
  // Whether `readout_` still takes records: its header may follow its end.
  bool readout_open_ = false;
  std::optional<std::int64_t> clock_difference_seconds_;
};

// The logger's clock minus the computer's local time at the clock reply, in seconds; none
// when the logger's words named no time.
std::optional<std::int64_t> ClockDifferenceSeconds(const LoggerClockReading& clock);

// What the window says after a read-out whose logger's clock is two minutes or more off,
// e.g. "Logger clock is 7 min behind this computer: ..."; none for a clock that is right.
std::optional<std::string> ClockDifferenceNotice(std::int64_t difference_seconds);

// The status line's words when the archive stops taking a read-out.
std::string ArchivingFailedNotice(std::string_view reason);

}  // namespace tempovik
