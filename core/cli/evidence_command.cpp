// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/evidence_command.h"

#include <algorithm>
#include <charconv>

namespace tempovik {
namespace {

// Turns the parsed words of `archive verify` and `archive purge` into a request, and the outcome
// of either into text for the operator. IsEvidenceCommand has to hold before
// InterpretEvidenceCommand is called, since that reads the second positional word without testing
// that it exists. The findings of a check are used twice, independently: EvidenceReportLines puts
// them into words, and EvidenceRunEnd chooses how the run ends. No state is kept between the
// calls.
std::string_view Words(EvidenceFinding::Kind kind) {
  switch (kind) {
    case EvidenceFinding::Kind::ContentChanged:
      return "content changed";
    case EvidenceFinding::Kind::RecordsDiffer:
      return "records differ from its replies";
    case EvidenceFinding::Kind::ReadoutDeleted:
      return "deleted";
    case EvidenceFinding::Kind::ChainBroken:
      return "chain broken";
    case EvidenceFinding::Kind::SealMissing:
      return "seal missing";
    case EvidenceFinding::Kind::Unsealed:
      return "not sealed";
  }
  // Reached by a value without a case above. With no default label in the switch, a compiler can
  // warn when a new kind is not handled.
  return "problem";
}

// Only 1 takes the singular: "1 seal", but "0 seals" and "2 seals".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

bool IsEvidenceCommand(const CommandLineValues& values) {
  // "archive verify FILE" checks an exported file against the audit trail instead.
  return values.positional.size() >= 2 && values.positional[0] == "archive" &&
         ((values.positional[1] == "verify" && values.positional.size() == 2) ||
          values.positional[1] == "purge");
}

std::variant<EvidenceRequest, UsageError> InterpretEvidenceCommand(
    const CommandLineValues& values) {
  EvidenceRequest request;
  const std::string& action = values.positional[1];
  const auto verbosity = VerbosityOf(values);
  if (const auto* refused = std::get_if<UsageError>(&verbosity)) return *refused;
  request.verbosity = std::get<Verbosity>(verbosity);
  // `reason` is left out of this list because purge needs it; verify refuses it below with a
  // message of its own.
  const bool other_options = values.port || values.stop_bits || values.date_order ||
                             values.output || values.timeout || values.format || values.serial ||
                             values.udev_rule || values.history || values.yes || values.archive ||
                             values.no_archive || values.fast;
  if (other_options) return UsageError{"archive " + action + " takes no such option"};
  if (action == "verify") {
    if (values.positional.size() > 2) {
      return UsageError{"unexpected argument '" + values.positional[2] + "'"};
    }
    if (values.reason) return UsageError{"--reason applies to archive purge only"};
    return request;
  }
  request.action = EvidenceRequest::Action::Purge;
  if (values.positional.size() != 3) return UsageError{"archive purge takes one read-out id"};
  const std::string& id = values.positional[2];
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
  // from_chars stops at the first character that does not fit, so "12abc" gives 12 without an
  // error and only the comparison with the end refuses it. A number too large for 64 bits sets the
  // error, and 0 and negative numbers fall to the last test.
  if (error != std::errc() || end != id.data() + id.size() || number < 1) {
    return UsageError{"'" + id + "' is no read-out id"};
  }
  request.readout = number;
  if (!values.reason || !GivesAReason(*values.reason)) {
    return UsageError{"archive purge needs --reason with the reason in words"};
  }
  request.reason = *values.reason;
  return request;
}

std::vector<std::string> EvidenceReportLines(const EvidenceCheck& check) {
  std::vector<std::string> lines;
  for (const EvidenceFinding& finding : check.findings) {
    lines.push_back("read-out " + std::to_string(finding.readout) + ": " +
                    std::string(Words(finding.kind)) + ": " + finding.detail);
  }
  // Read-outs in progress get a line but are no findings: with nothing else to report, the summary
  // still says that everything holds, and EvidenceRunEnd gives Done.
  for (const ReadoutId readout : check.in_progress) {
    lines.push_back("read-out " + std::to_string(readout) + ": in progress, not sealed yet");
  }
  std::string summary = "Checked " + Counted(check.seals, "seal", "seals") + " (" +
                        std::to_string(check.at_upgrade) + " sealed at upgrade, " +
                        std::to_string(check.purged) + " purged) and " +
                        Counted(check.records, "record", "records") + ", " +
                        std::to_string(check.reread) + " read again from the logger's replies: ";
  summary +=
      check.findings.empty()
          ? std::string("everything holds.")
          : Counted(static_cast<std::int64_t>(check.findings.size()), "problem", "problems") + ".";
  lines.push_back(summary);
  return lines;
}

RunEnd EvidenceRunEnd(const EvidenceCheck& check) {
  // One finding of another kind outweighs any number of unsealed read-outs: three Unsealed and one
  // ContentChanged end as ArchiveAltered, the three alone as ArchiveUnsealed.
  const bool altered =
      std::any_of(check.findings.begin(), check.findings.end(), [](const EvidenceFinding& finding) {
        return finding.kind != EvidenceFinding::Kind::Unsealed;
      });
  if (altered) return RunEnd::ArchiveAltered;
  return check.findings.empty() ? RunEnd::Done : RunEnd::ArchiveUnsealed;
}

std::string PurgeReport(const PurgedReadout& purged) {
  return "Purged read-out " + std::to_string(purged.readout) + " (seal " + ShortSeal(purged.seal) +
         ", " + Counted(purged.records_erased, "record", "records") +
         " erased); its tombstone keeps the seal, " + purged.purged_by +
         ", the time and the reason.";
}

}  // namespace tempovik
