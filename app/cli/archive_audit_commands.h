// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/cli/command_line.h"
#include "core/ports/settings_file.h"

namespace tempovik {

// archive audit: lists the audit trail, tab-separated, or writes it as CSV; --serial S keeps
// logger S's entries. A chain that does not hold is said on standard error.
int RunArchiveAudit(const CliRequest& request, SettingsFile& settings);

// archive verify FILE.csv: says whether the file is byte for byte one that tempovik exported
// and wrote down in the audit trail, and when; EX_DATAERR when no export had its bytes.
int RunVerifyExport(const CliRequest& request, SettingsFile& settings);

}  // namespace tempovik
