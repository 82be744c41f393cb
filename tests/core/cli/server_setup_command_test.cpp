// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/server_setup_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tempovik {
namespace {

// Checks how the words and options of "archive init-server" become a ServerSetupRequest or a
// refusal. InitServer fills a CommandLineValues as the parsed command line would, with or without
// a role name, and InterpretServerSetupCommand returns a variant that the tests inspect. A role
// name that is given must come through unchanged or be refused, and one left out is replaced by a
// default.
CommandLineValues InitServer(std::optional<std::string> role) {
  CommandLineValues values;
  values.positional = {"archive", "init-server"};
  values.workstation_role = std::move(role);
  return values;
}

TEST(ServerSetupCommandTest, RoleNameIsOneLowerCaseIdentifierOrRefused) {
  struct Case {
    std::string name;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"lab_workstations", true},
      {"_ws2", true},
      {std::string(63, 'a'), true},
      {std::string(64, 'a'), false},  // PostgreSQL would cut it to another name
      {"", false},
      {"2nd_floor", false},
      {"Lab", false},  // folded to lower case unless quoted: two names for one
      {"ws; DROP TABLE records", false},
      {"ws\"x", false},
      {"ws-1", false},
      {"caf\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    const auto interpreted = InterpretServerSetupCommand(InitServer(c.name));
    EXPECT_EQ(std::holds_alternative<ServerSetupRequest>(interpreted), c.accepted) << c.name;
    if (c.accepted) {
      // The name must come back as typed: an accepted name is neither trimmed nor folded.
      EXPECT_EQ(std::get<ServerSetupRequest>(interpreted).workstation_role, c.name);
    }
  }
}

TEST(ServerSetupCommandTest, DefaultRoleAndForeignOptions) {
  const auto plain = InterpretServerSetupCommand(InitServer(std::nullopt));
  ASSERT_TRUE(std::holds_alternative<ServerSetupRequest>(plain));
  EXPECT_EQ(std::get<ServerSetupRequest>(plain).workstation_role, "tempovik_workstation");

  // A reason is an option this command does not take. It is refused rather than ignored, as is the
  // extra word below.
  CommandLineValues with_reason = InitServer(std::nullopt);
  with_reason.reason = "why";
  EXPECT_TRUE(std::holds_alternative<UsageError>(InterpretServerSetupCommand(with_reason)));
  CommandLineValues extra = InitServer(std::nullopt);
  extra.positional.push_back("now");
  EXPECT_TRUE(std::holds_alternative<UsageError>(InterpretServerSetupCommand(extra)));
  // Both commands start with "archive", so the second word has to decide.
  CommandLineValues verify;
  verify.positional = {"archive", "verify"};
  EXPECT_FALSE(IsServerSetupCommand(verify));
}

}  // namespace
}  // namespace tempovik
