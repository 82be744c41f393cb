// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/evidence_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tempovik {
namespace {

// Leaving out the reason stands for a command line without --reason, which differs from one with a
// blank reason.
CommandLineValues Arguments(std::vector<std::string> positional,
                            std::optional<std::string> reason = std::nullopt) {
  CommandLineValues values;
  values.positional = std::move(positional);
  values.reason = std::move(reason);
  return values;
}

// Gives an empty string when the command is accepted. Each expected message has text, so a wrongly
// accepted command fails the comparison.
std::string UsageOf(const CommandLineValues& values) {
  const auto interpreted = InterpretEvidenceCommand(values);
  const auto* error = std::get_if<UsageError>(&interpreted);
  return error != nullptr ? error->message : "";
}

TEST(EvidenceCommandTest, PurgeNeedsOneIdAndAReasonInWords) {
  const auto purge = InterpretEvidenceCommand(Arguments({"archive", "purge", "12"}, "duplicate"));
  ASSERT_TRUE(std::holds_alternative<EvidenceRequest>(purge));
  EXPECT_EQ(std::get<EvidenceRequest>(purge).readout, 12);
  EXPECT_EQ(std::get<EvidenceRequest>(purge).reason, "duplicate");

  struct Case {
    CommandLineValues values;
    std::string usage;
  };
  // A reason of blanks and tabs counts as none. An id must be a number from start to end and not
  // zero, so "12x" is refused rather than read as 12.
  const std::vector<Case> cases = {
      {Arguments({"archive", "purge", "12"}),
       "archive purge needs --reason with the reason in words"},
      {Arguments({"archive", "purge", "12"}, " \t "),
       "archive purge needs --reason with the reason in words"},
      {Arguments({"archive", "purge"}, "x"), "archive purge takes one read-out id"},
      {Arguments({"archive", "purge", "0"}, "x"), "'0' is no read-out id"},
      {Arguments({"archive", "purge", "12x"}, "x"), "'12x' is no read-out id"},
      {Arguments({"archive", "verify"}, "x"), "--reason applies to archive purge only"},
  };
  for (const Case& c : cases) EXPECT_EQ(UsageOf(c.values), c.usage);
  // Only the word after "archive" and the number of words differ between these three calls;
  // "verify" counts as an evidence command when no file follows it.
  EXPECT_TRUE(IsEvidenceCommand(Arguments({"archive", "verify"})));
  EXPECT_FALSE(IsEvidenceCommand(Arguments({"archive", "12"})));
  // A file to verify is an export, checked against the audit trail.
  EXPECT_FALSE(IsEvidenceCommand(Arguments({"archive", "verify", "export.csv"})));
}

// Findings are added to one check step by step: none gives 0, an unsealed read-out 4, and a
// deleted one added to it 3. The status therefore follows the gravest finding, neither the first
// one nor the highest number.
TEST(EvidenceCommandTest, AChangeOutweighsAMissingSealInTheExitStatus) {
  EvidenceCheck check;
  EXPECT_EQ(ExitCode({EvidenceRunEnd(check), 0, 0}), 0);
  check.findings.push_back({EvidenceFinding::Kind::Unsealed, 4, "never ended"});
  EXPECT_EQ(ExitCode({EvidenceRunEnd(check), 0, 0}), 4);
  check.findings.push_back({EvidenceFinding::Kind::ReadoutDeleted, 2, "gone"});
  EXPECT_EQ(ExitCode({EvidenceRunEnd(check), 0, 0}), 3);
  // The counts affect only the closing line of the report. Its "2 problems" is the number of
  // findings, which are listed in the order they were added.
  check.seals = 3;
  check.records = 10;
  EXPECT_EQ(EvidenceReportLines(check),
            (std::vector<std::string>{
                "read-out 4: not sealed: never ended",
                "read-out 2: deleted: gone",
                "Checked 3 seals (0 sealed at upgrade, 0 purged) and 10 records, 0 read again "
                "from the logger's replies: 2 problems.",
            }));
}

}  // namespace
}  // namespace tempovik
