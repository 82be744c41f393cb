// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/cli/command_line.h"
#include "core/ports/settings_file.h"

namespace tempovik {

// Runs one subcommand that talks to the logger, from opening the output and the port to the
// summary, on the same core objects, serial driver and archive as the window; `settings`
// names the archive. Returns the exit status. Needs a QCoreApplication.
//
// The archive never stops a read-out: one that cannot be opened or fails midway is said on
// standard error and the records still go to the output. A read-out that was otherwise done
// then exits with EX_CANTCREAT, so that a script learns that the archive lacks it.
//
// Each read-out's warnings (warnings/) are kept with it in the archive, said on standard
// error, and notified. With `output_template`, the records go to a file named from it
// (output_template.h) instead of the request's output.
int RunLoggerCommand(const CliRequest& request, SettingsFile& settings,
                     const std::string& output_template = {});

// archive: lists the read-outs, tab-separated, or writes the chosen read-outs or a logger's
// history as CSV.
int RunArchiveCommand(const CliRequest& request, SettingsFile& settings);

// Lists the serial devices on standard output; `configured` are the settings' COM1 to COM4.
int ListPorts(const CliRequest& request, const PortDevicePaths& configured);

// ports --udev-rule: prints the udev rule for the request's device on standard output, and
// how to install it, or why there is none, on standard error.
int PrintUdevRule(const CliRequest& request);

}  // namespace tempovik
