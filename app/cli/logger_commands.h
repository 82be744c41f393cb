// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include "core/ports/settings_file.h"

namespace tempovik {

// True when the command line asks for `archive loggers` or `archive logger SERIAL`, which
// take options of their own.
bool AsksForLoggers(const QStringList& arguments);

// archive loggers [--format csv]: the loggers table on standard output.
// archive logger SERIAL --name ... --calibrated DATE --due DATE ...: sets what the lab says
// of one logger, and adds a calibration. `settings` names the archive. Returns the exit
// status. Needs a QCoreApplication.
int RunLoggersCommand(const QStringList& arguments, SettingsFile& settings);

}  // namespace tempovik
