// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audit trail's rules that need no database: the actions' keys, the canonical form
// that each entry's hash covers, and the check of a chain of entries.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/audit_trail.h"

namespace tempovik {

// The action's key in the archive and in listings: "readout-started", "clock-set" ...
std::string_view AuditActionKey(AuditAction action);
std::optional<AuditAction> AuditActionFromKey(std::string_view key);
// Every action, in the order of the enumeration: for a choice of filters.
std::span<const AuditAction> AllAuditActions();

// The bytes an entry's hash covers. A version line, then one line per field in a fixed
// order; every text is written as its length in bytes, a colon and the bytes, so that no
// text can pass for the end of its field or the start of another:
//
//   tempovik-audit-1
//   sequence=<decimal>
//   at_utc_ms=<decimal>
//   user=<n>:<bytes>
//   host=<n>:<bytes>
//   program_version=<n>:<bytes>
//   serial_number=<n>:<bytes>
//   action=<key>
//   details=<n>:<bytes>
//   previous_hash=<64 hex digits, or nothing for the first entry>
//
// each line ending in LF. `entry.hash` itself is not part of it.
std::string AuditCanonicalForm(const AuditEntry& entry);

// SHA-256 of the bytes, as 64 lower-case hex digits.
using Sha256Hex = std::function<std::string(std::string_view bytes)>;

// Where a trail read in the order of its sequence numbers does not hold: an entry whose
// content no longer gives its hash (changed), one that does not name the hash of the one
// before (an entry deleted or put in between), or a sequence number skipped.
std::vector<AuditChainBreak> FindAuditChainBreaks(std::span<const AuditEntry> entries,
                                                  const Sha256Hex& sha256);

// Why a reason for a withdrawal is refused: empty, or only blanks. None when it will do.
std::optional<std::string> ReasonRefusal(std::string_view reason);

}  // namespace tempovik
