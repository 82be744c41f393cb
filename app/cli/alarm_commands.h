// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include "core/ports/settings_file.h"

namespace tempovik {

// True when the command line asks for `archive alarms` or `archive acknowledge ID`, which
// take options of their own.
bool AsksForAlarms(const QStringList& arguments);

// archive alarms [--unacknowledged] [--serial S] [--format csv]: the alarms on standard
// output, each with its acknowledgement or "unacknowledged".
// archive acknowledge ID --comment TEXT: acknowledges alarm ID as the user running the
// program, with its audit entry. `settings` names the archive. Returns the exit status.
// Needs a QCoreApplication.
int RunAlarmsCommand(const QStringList& arguments, SettingsFile& settings);

}  // namespace tempovik
