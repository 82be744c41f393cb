// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every tempovik-cli command shares: its exit status, its problems on standard error,
// its output on standard output, its options' values and the archive the settings name.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/cli/run_result.h"
#include "core/ports/result.h"
#include "core/ports/settings_file.h"
#include "qt/sql_archive.h"

namespace tempovik {

// The exit status of a command that ends as `end` without reading a logger.
int Exit(RunEnd end);

// "tempovik-cli: <problem>" on standard error, its control characters made printable.
void WriteProblem(std::string_view problem);

// All of `text`, or false when standard output takes no more.
bool WriteToStandardOutput(std::string_view text);

// The option's value when it was given.
std::optional<std::string> ValueOf(const QCommandLineParser& parser,
                                   const QCommandLineOption& option);

// The archive that the settings name, for writing or for reading only; the error names it
// and says why it cannot be opened.
Result<std::unique_ptr<SqlArchive>> OpenArchive(SettingsFile& settings, bool writing);

}  // namespace tempovik
