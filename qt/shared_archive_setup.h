// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "core/ports/result.h"
#include "qt/sql_archive.h"

namespace tempovik {

// A PostgreSQL archive shared by a lab's workstations, set up by the database's owner so
// that the server itself keeps the evidence: the workstations' role may read everything and
// add read-outs, records, replies, seals, warnings and audit entries, and nothing else;
// triggers refuse to change or erase what a seal covers; withdraw and purge run in two
// functions of the owner's that write their audit entry in the same transaction.
class SharedArchiveSetup {
 public:
  // Sets up `archive`, opened by its owner (and so at this program's schema version), for
  // the role `workstation_role` (a name WorkstationRoleRefusal accepts), made without login
  // when it does not exist. Running it again changes nothing; after an upgrade it grants
  // what the new version brought. Gives a line per thing done, for the owner to read.
  static Result<std::vector<std::string>> Apply(SqlArchive& archive,
                                                const std::string& workstation_role);

  // True when the archive has the server's withdraw and purge functions: then the program
  // withdraws and purges through them, the only way a workstation's role can.
  static Result<bool> HasServerFunctions(SqlArchive& archive);

  // The calls, with the read-out, the reason, the operating-system user, the host and the
  // program's version bound in that order.
  static constexpr char kWithdrawCall[] = "SELECT tempovik_withdraw_readout(?, ?, ?, ?, ?)";
  static constexpr char kPurgeCall[] =
      "SELECT purged_seal, erased_records, purged_at_utc_ms "
      "FROM tempovik_purge_readout(?, ?, ?, ?, ?)";
};

}  // namespace tempovik
