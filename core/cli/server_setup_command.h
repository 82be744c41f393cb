// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/cli/command_line.h"

namespace tempovik {

// The role that init-server grants the workstations' rights to when none is named.
inline constexpr std::string_view kDefaultWorkstationRole = "tempovik_workstation";

// `archive init-server [--workstation-role NAME]`.
struct ServerSetupRequest {
  std::string workstation_role{kDefaultWorkstationRole};
  Verbosity verbosity = Verbosity::Normal;
};

// True when the command line is `archive init-server ...`.
bool IsServerSetupCommand(const CommandLineValues& values);

std::variant<ServerSetupRequest, UsageError> InterpretServerSetupCommand(
    const CommandLineValues& values);

// Why `name` is refused as a role name; none when it is lower-case letters, digits and
// underscores, starts with no digit and fits PostgreSQL's 63 bytes. A role named so never
// needs quoting, and never looks like anything but one name.
std::optional<std::string> WorkstationRoleRefusal(std::string_view name);

}  // namespace tempovik
