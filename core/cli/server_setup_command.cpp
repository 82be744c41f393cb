// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/server_setup_command.h"

#include <algorithm>

namespace tempovik {
namespace {

// PostgreSQL's NAMEDATALEN less its terminating byte: a longer name is cut, silently.
constexpr std::size_t kLongestRoleName = 63;

// Upper case is left out because PostgreSQL folds unquoted names to lower case.
bool IsRoleCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// The size is tested first, so that a shorter command line is not read past its end.
bool IsServerSetupCommand(const CommandLineValues& values) {
  return values.positional.size() >= 2 && values.positional[0] == "archive" &&
         values.positional[1] == "init-server";
}

std::variant<ServerSetupRequest, UsageError> InterpretServerSetupCommand(
    const CommandLineValues& values) {
  ServerSetupRequest request;
  const auto verbosity = VerbosityOf(values);
  if (const auto* refused = std::get_if<UsageError>(&verbosity)) return *refused;
  request.verbosity = std::get<Verbosity>(verbosity);
  // Options of other commands are refused here, not ignored. This comes before the check for extra
  // arguments, so with both mistakes the option is the one reported.
  const bool other_options = values.port || values.stop_bits || values.date_order ||
                             values.output || values.timeout || values.format || values.serial ||
                             values.udev_rule || values.reason || values.history || values.yes ||
                             values.archive || values.no_archive || values.fast;
  if (other_options) return UsageError{"archive init-server takes no such option"};
  if (values.positional.size() > 2) {
    return UsageError{"unexpected argument '" + values.positional[2] + "'"};
  }
  // Without the option the request keeps kDefaultWorkstationRole. A name given is copied only
  // after WorkstationRoleRefusal finds nothing against it.
  if (values.workstation_role) {
    if (auto refused = WorkstationRoleRefusal(*values.workstation_role)) {
      return UsageError{*refused};
    }
    request.workstation_role = *values.workstation_role;
  }
  return request;
}

std::optional<std::string> WorkstationRoleRefusal(std::string_view name) {
  // The test for an empty name must come first, since front() needs a character. "lab_7" passes
  // and "7lab" is refused; 63 characters pass and 64 do not.
  const bool well_formed = !name.empty() && name.size() <= kLongestRoleName &&
                           !(name.front() >= '0' && name.front() <= '9') &&
                           std::all_of(name.begin(), name.end(), IsRoleCharacter);
  if (well_formed) return std::nullopt;
  return "--workstation-role needs a role name of lower-case letters, digits and underscores, "
         "not starting with a digit, at most 63 long";
}

}  // namespace tempovik
