// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/ports/result.h"
#include "qt/sql_archive.h"

namespace tempovik {

// The name the lab gave the logger with `serial_number` (the logger's bytes) in the archive's
// loggers table, as UTF-8 text; empty when it has none or the archive does not know the
// logger. One bound query on the archive's own connection, for naming a logger in a warning
// without listing every logger.
Result<std::string> ArchivedLoggerName(SqlArchive& archive, std::string_view serial_number);

}  // namespace tempovik
