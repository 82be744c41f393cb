// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/dialogue_events.h"
#include "core/ports/archive_notices.h"
#include "core/ports/archive_store.h"
#include "core/ports/audit_trail.h"

namespace tempovik {

// Writes what happens to the logger into the audit trail, from the dialogue's events: a
// read-out started, completed or interrupted, the memory cleared or recovered, the clock
// set, the stations or sets changed. It listens after the archive, so that a read-out is
// archived before its entry says so. A trail that fails is reported once until it works
// again; the logger's work goes on.
class AuditRecorder : public DialogueListener {
 public:
  // `trail` is null when there is no archive; `archive` answers which read-out of the
  // logger came before a clear, and may be null.
  AuditRecorder(AuditTrail* trail, ArchiveQueries* archive, ArchiveNotices& notices);

  // The archive, once it is open after the recorder was made.
  void UseArchive(AuditTrail* trail, ArchiveQueries* archive) {
    trail_ = trail;
    archive_ = archive;
  }

  void OnEvent(const DialogueEvent& event) override;

  // The logger's serial number as last read (its bytes); empty before one came.
  const std::string& SerialNumber() const { return serial_number_; }

 private:
  void Started(const ReadoutStart& start);
  void SerialNumber(const SerialNumberRead& read);
  void Ended(const ReadoutEnded& ended);
  void SetsAndStations(const SetsAndStationsRead& read);
  void ClockStoredByLogger();
  // The entries that wait for the read-out's serial number.
  void WriteStartEntries();
  // What the archive held of the logger before the read-out that follows a clear.
  std::string ArchivedBeforeClear();
  void Write(AuditAction action, std::string details);

  AuditTrail* trail_;
  ArchiveQueries* archive_;
  ArchiveNotices& notices_;
  bool failing_ = false;

  std::string serial_number_;  // the logger's, as last read
  std::optional<ReadoutStart> pending_start_;
  std::optional<ReadoutStart> readout_;  // the read-out in progress
  std::optional<LoggerClockReading> last_clock_;
  std::string clock_sent_;  // the clock fields answered since "Set Time"
  std::string sets_shown_;  // the sets and stations as last read
  std::optional<std::string> stations_asked_;
  bool stations_stored_ = false;
};

}  // namespace tempovik
