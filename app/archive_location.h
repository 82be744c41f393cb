// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/ports/settings_file.h"

namespace tempovik {

// Where the window's read-outs are archived, as the About box names it: the SQLite file or
// the PostgreSQL database of the settings' [Archive] section, or why that section cannot
// be used.
std::string ArchiveLocation(SettingsFile& settings);

}  // namespace tempovik
