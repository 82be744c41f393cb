// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/cli/server_setup_command.h"
#include "core/ports/settings_file.h"

namespace tempovik {

// archive init-server: sets up the PostgreSQL archive that `settings` names for the lab's
// workstations (SharedArchiveSetup), as its owner, and prints what it granted. Returns the
// exit status. Needs a QCoreApplication.
int RunArchiveInitServer(const ServerSetupRequest& request, SettingsFile& settings);

}  // namespace tempovik
