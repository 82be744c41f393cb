// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive as evidence: every ended read-out sealed, the seals chained in the order they
// were made, and a read-out erased only by a purge that leaves its tombstone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/readout_seal.h"
#include "core/ports/archive_store.h"
#include "core/ports/result.h"

namespace tempovik {

// What one check of the archive found wrong, or left unproven.
struct EvidenceFinding {
  enum class Kind {
    ContentChanged,  // the read-out's header, replies or records are not what was sealed
    RecordsDiffer,   // its records are not what its raw replies give when read again
    ReadoutDeleted,  // its seal is in the chain, its rows are gone, and no purge says why
    ChainBroken,     // a seal is missing from the chain, or names another as its previous
    SealMissing,     // the read-out ended but has no seal
    Unsealed,        // it never ended (the program stopped) and so was never sealed
  };
  Kind kind = Kind::ContentChanged;
  ReadoutId readout = 0;
  std::string detail;  // which record differs and how, or what the chain holds instead
};

struct EvidenceCheck {
  std::int64_t seals = 0;              // seals checked, in the order they were made
  std::int64_t at_upgrade = 0;         // of them, read-outs sealed when the archive was upgraded
  std::int64_t purged = 0;             // of them, read-outs purged, each with its tombstone
  std::int64_t records = 0;            // records checked against their seal
  std::int64_t reread = 0;             // of them, those also read again from the raw replies
  std::vector<ReadoutId> in_progress;  // still being written: not sealed yet
  std::vector<EvidenceFinding> findings;
};

// One read-out's standing, for the Read-outs dialog and the report's footer.
struct ReadoutEvidence {
  enum class State {
    Verified,  // its seal holds (and its records are what its bytes give)
    Altered,   // its content is not what was sealed, or not what its bytes give
    Unsealed,  // never ended, or still being written
  };
  State state = State::Unsealed;
  std::string seal;  // hex, empty when unsealed
  std::optional<SealKind> kind;
};

// What a purge did, so that the caller can say so in the audit trail.
struct PurgedReadout {
  ReadoutId readout = 0;
  std::string seal;       // the seal its tombstone keeps
  std::string purged_by;  // the operating-system user
  std::string workstation;
  std::int64_t at_utc_ms = 0;
  std::string reason;
  std::int64_t records_erased = 0;  // records no other read-out read
};

class ArchiveEvidence {
 public:
  virtual ~ArchiveEvidence() = default;

  // Checks every seal, the chain and each read-out's records against its raw replies.
  virtual Result<EvidenceCheck> CheckEvidence() = 0;
  virtual Result<ReadoutEvidence> CheckReadout(ReadoutId readout) = 0;
};

// True when `reason` holds more than blanks.
bool GivesAReason(std::string_view reason);

}  // namespace tempovik
