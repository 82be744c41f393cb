#pragma once

#include "core/cli/command_line.h"

namespace tempovik {

// Runs one subcommand that talks to the logger, from opening the output and the port to the
// summary, on the same core objects and serial driver as the window. Returns the exit
// status. Needs a QCoreApplication.
int RunLoggerCommand(const CliRequest& request);

// Lists the serial devices on standard output; `configured` are the settings' COM1 to COM4.
int ListPorts(const CliRequest& request, const PortDevicePaths& configured);

}  // namespace tempovik
