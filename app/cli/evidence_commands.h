// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/cli/evidence_command.h"
#include "core/ports/settings_file.h"

namespace tempovik {

// archive verify: checks every seal, the chain and the records against the raw replies of
// the archive that `settings` names, read-only; prints what is wrong and a summary. Returns
// the exit status. Needs a QCoreApplication.
int RunArchiveVerify(const EvidenceRequest& request, SettingsFile& settings);

// archive purge ID --reason TEXT: erases one read-out, leaving its tombstone.
int RunArchivePurge(const EvidenceRequest& request, SettingsFile& settings);

}  // namespace tempovik
