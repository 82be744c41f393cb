// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/evidence_commands.h"

#include <unistd.h>

#include <string>

#include "app/cli/command_plumbing.h"
#include "core/archive/archive_settings.h"
#include "core/cli/console_text.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"

namespace tempovik {
namespace {

// Checks the archive's evidence, or erases one read-out with a reason, and turns the outcome into
// an exit status. Verification opens the archive for reading only and runs the evidence check and
// the audit trail's check to the end before it prints, so an error in either leaves standard
// output empty. Findings go to standard output and summaries to standard error, one line at a
// time, with partial writes continued.
void WriteLine(int descriptor, const std::string& text) {
  const std::string line = text + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(descriptor, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int RunArchiveVerify(const EvidenceRequest& request, SettingsFile& settings) {
  auto opened = OpenArchive(settings, false);
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  const Result<EvidenceCheck> checked = opened.value()->CheckEvidence();
  if (!checked.ok()) {
    WriteProblem(checked.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  // The audit trail's chain as well: an entry changed or deleted behind the program's back.
  SqlAuditTrail trail(*opened.value());
  const auto audit_breaks = trail.VerifyChain();
  if (!audit_breaks.ok()) {
    WriteProblem(audit_breaks.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  // The last line is the summary: of three lines, the first two are printed as findings and the
  // third goes to standard error. There must be at least one line, as back() is taken from the
  // list.
  const std::vector<std::string> lines = EvidenceReportLines(checked.value());
  // The findings are the output; the summary, a message, unless asked to be quiet.
  for (std::size_t at = 0; at + 1 < lines.size(); ++at) {
    WriteLine(STDOUT_FILENO, PrintableText(lines[at]));
  }
  for (const AuditChainBreak& found : audit_breaks.value()) {
    WriteLine(STDOUT_FILENO, PrintableText("audit trail entry " + std::to_string(found.sequence) +
                                           ": " + found.what));
  }
  if (request.verbosity != Verbosity::Quiet) WriteLine(STDERR_FILENO, lines.back());
  const RunEnd end = EvidenceRunEnd(checked.value());
  // A break in the audit trail outranks the evidence's own result, so the status is ArchiveAltered
  // even when the evidence check found nothing.
  return Exit(audit_breaks.value().empty() ? end : RunEnd::ArchiveAltered);
}

int RunArchivePurge(const EvidenceRequest& request, SettingsFile& settings) {
  auto where = ReadArchiveSettings(settings, SqlArchive::DefaultFile());
  if (!where.ok()) {
    WriteProblem(where.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  // Opened here and not through OpenArchive, which returns both failures alike: unusable settings
  // end as ArchiveUnreadable, an archive that does not open for writing as ArchiveFailed.
  auto opened = SqlArchive::Open(where.value());
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveFailed);
  }
  // The purge and its audit entry are one transaction.
  SqlAuditTrail trail(*opened.value());
  const Result<PurgedReadout> purged = trail.Purge(request.readout, request.reason);
  if (!purged.ok()) {
    WriteProblem(purged.error());
    return Exit(RunEnd::ArchiveFailed);
  }
  if (request.verbosity != Verbosity::Quiet) {
    WriteLine(STDERR_FILENO, PrintableText(PurgeReport(purged.value())));
  }
  return 0;
}

}  // namespace tempovik
