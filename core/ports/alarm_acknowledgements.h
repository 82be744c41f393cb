// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The alarms the archive holds and their acknowledgements. An alarm is a read-out's archived
// warning of a limit rule of alarm level; it stays unacknowledged until a person acknowledges
// it with a comment. An acknowledgement is evidence: written once, with its audit entry in
// the same step, never changed, and kept when its read-out is purged.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/archive_store.h"

namespace tempovik {

// An alarm is named by its read-out and its place among the read-out's warnings (1, 2 ...),
// which the archive never changes; written "12.2" (see AlarmIdText).
struct AlarmId {
  ReadoutId readout = 0;
  std::int32_t position = 0;

  friend auto operator<=>(const AlarmId&, const AlarmId&) = default;
};

struct AlarmAcknowledgement {
  std::int64_t at_utc_ms = 0;
  std::string user;  // the operating system's user
  std::string host;
  std::string comment;  // UTF-8
};

struct ArchivedAlarm {
  AlarmId id;
  std::string serial_number;    // the logger's bytes; empty when it never gave one
  std::string logger_name;      // as the lab named it; may be empty
  std::string readout_started;  // the read-out's start on the computer's clock, ISO
  std::string message;          // the warning as archived: the rules broken and since when
  std::optional<AlarmAcknowledgement> acknowledged;  // none while unacknowledged
};

struct AlarmFilter {
  bool unacknowledged_only = false;
  std::string serial_number;  // the logger's bytes; empty: every logger's
  std::optional<ReadoutId> readout;
};

// Why an alarm was not acknowledged.
struct AcknowledgeFailure {
  enum class Why {
    BlankComment,         // the comment is empty or only blanks
    UnknownAlarm,         // no alarm of that id is in the archive
    AcknowledgedAlready,  // the message says by whom and when
    ArchiveFailed,        // the archive could not be written
  };
  Why why = Why::ArchiveFailed;
  std::string message;
};

class AlarmAcknowledgements {
 public:
  virtual ~AlarmAcknowledgements() = default;

  // Oldest read-out first, each read-out's alarms in order.
  virtual Result<std::vector<ArchivedAlarm>> ListAlarms(const AlarmFilter& filter) = 0;
  // Acknowledges the alarm as the user running the program; none when it is done.
  virtual std::optional<AcknowledgeFailure> Acknowledge(AlarmId alarm,
                                                        const std::string& comment) = 0;
};

}  // namespace tempovik
