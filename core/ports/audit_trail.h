// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audit trail as the core sees it: who did what to which logger and to the archive,
// when, from where. Entries are only ever appended, and each one's hash covers the one
// before it, so that a changed or deleted entry shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/archive_store.h"
#include "core/ports/result.h"

namespace tempovik {

// What an entry records. Each has a stable key in the archive (see AuditActionKey).
enum class AuditAction {
  ReadoutStarted,
  ReadoutCompleted,
  ReadoutInterrupted,
  ClockSet,
  MemoryCleared,
  MemoryRecovered,
  StationsChanged,
  LimitsChanged,
  ReadoutWithdrawn,
  ExportWritten,
  ReportPrinted,
  ReadoutPurged,
  ArchiveUpgraded,
  AlarmAcknowledged,
};

// What the caller says; the trail adds the time, the user, the host and the program
// version. Texts are UTF-8; the serial number is the logger's bytes (Latin-1), empty when
// no logger is concerned or it never gave one.
struct AuditNote {
  AuditAction action = AuditAction::ReadoutStarted;
  std::string serial_number;
  std::string details;
};

struct AuditEntry {
  std::int64_t sequence = 0;  // 1, 2, 3 ... with no gap
  std::int64_t at_utc_ms = 0;
  std::string user;  // the operating system's user
  std::string host;
  std::string program_version;
  std::string serial_number;
  AuditAction action = AuditAction::ReadoutStarted;
  std::string details;
  std::string previous_hash;  // hex SHA-256 of the entry before; empty for the first
  std::string hash;           // hex SHA-256 of this entry's canonical form
};

struct AuditFilter {
  std::string serial_number;  // empty: every logger's
  std::optional<AuditAction> action;
  std::optional<std::int64_t> from_utc_ms;   // at or after
  std::optional<std::int64_t> until_utc_ms;  // before
};

// Where the chain does not hold: the entry named, and what is wrong with it.
struct AuditChainBreak {
  std::int64_t sequence = 0;
  std::string what;
};

class AuditTrail {
 public:
  virtual ~AuditTrail() = default;

  virtual Result<Done> Append(const AuditNote& note) = 0;
  // Oldest first.
  virtual Result<std::vector<AuditEntry>> List(const AuditFilter& filter) = 0;
  // Every place where the chain does not hold; empty when it is whole.
  virtual Result<std::vector<AuditChainBreak>> VerifyChain() = 0;
};

// Withdrawing a read-out keeps it and its records, and says who withdrew it and why, in the
// same step as its audit entry.
class ReadoutWithdrawal {
 public:
  virtual ~ReadoutWithdrawal() = default;

  // Fails when the reason is empty or only blanks, or the read-out is unknown, in progress
  // or withdrawn already.
  virtual Result<Done> Withdraw(ReadoutId readout, const std::string& reason) = 0;
};

}  // namespace tempovik
