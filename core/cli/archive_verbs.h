// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive's subcommands beside listing and exporting read-outs: `archive audit` and
// `archive verify FILE.csv`.

#include <optional>
#include <string_view>

#include "core/cli/command_line.h"

namespace tempovik {

// True for the words that name such a subcommand after "archive".
bool IsArchiveVerb(std::string_view word);

// Fills `request` for `archive audit` or `archive verify FILE.csv`; the usage error when the
// command line asks for something they cannot do.
std::optional<UsageError> InterpretArchiveVerb(const CommandLineValues& values,
                                               CliRequest& request);

}  // namespace tempovik
