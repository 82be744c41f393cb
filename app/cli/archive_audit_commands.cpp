// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/archive_audit_commands.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "app/cli/command_plumbing.h"
#include "app/cli/record_outputs.h"
#include "core/audit/audit_notes.h"
#include "core/audit/audit_text.h"
#include "core/cli/console_text.h"
#include "core/cli/run_result.h"
#include "core/cli/terminal_output.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"

namespace tempovik {
namespace {

// Lists or exports the archive's audit trail, and tells whether a file is an export that the trail
// records. RunArchiveAudit reads the entries, chooses a sink, writes them as tab-separated lines
// or CSV, and checks the chain last. RunVerifyExport hashes the file and compares the result with
// the hash in each export entry's details, giving its answer through WriteLine. WriteLine repeats
// write() on what is left, since one call may take only part of the line, and gives up without a
// message when a call writes nothing or fails.
void WriteLine(int fd, const std::string& text) {
  const std::string line = text + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

// One entry as a line of the listing: its fields separated by TAB, none holding a TAB or
// line break, and on a terminal no control character.
std::string AuditListLine(const AuditEntry& entry, bool terminal) {
  std::string line;
  for (const std::string& field : AuditFields(entry)) {
    if (!line.empty()) line += '\t';
    line += EscapedText(field, TextEncoding::Utf8,
                        terminal ? Escaping::ControlCharacters : Escaping::TabAndLineBreaks);
  }
  return line;
}

}  // namespace

// The entries are read before the output is opened, so an archive that cannot be read leaves an
// existing output file untouched.
int RunArchiveAudit(const CliRequest& request, SettingsFile& settings) {
  auto opened = OpenArchive(settings, false);
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  SqlAuditTrail trail(*opened.value());
  AuditFilter filter;
  filter.serial_number = request.serial_number;
  auto entries = trail.List(filter);
  if (!entries.ok()) {
    WriteProblem(entries.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }

  std::unique_ptr<TextSink> bytes;
  // Borrowed from `bytes`, which owns the sink. It stays null for standard output, and the code
  // below uses that to tell the two outputs apart.
  FileRecordSink* file = nullptr;
  if (request.output == "-") {
    bytes = std::make_unique<StandardOutputSink>();
  } else {
    auto made = std::make_unique<FileRecordSink>(QString::fromStdString(request.output));
    if (!made->Open()) {
      WriteProblem("cannot create " + made->Name() + ": " + made->FailureReason());
      return Exit(RunEnd::OutputFailed);
    }
    // Taken before the move, which leaves `made` empty.
    file = made.get();
    bytes = std::move(made);
  }
  // With --output naming a file this is false even when the command is typed at a terminal,
  // because the bytes do not go there.
  const bool terminal = file == nullptr && ::isatty(STDOUT_FILENO) == 1;
  std::unique_ptr<TerminalCsvSink> terminal_csv;
  // Made on top of *bytes, so it is declared after `bytes` and destroyed before it.
  if (terminal) terminal_csv = std::make_unique<TerminalCsvSink>(*bytes);

  bool written = true;
  if (request.format == RecordFormat::Text) {
    std::string text = std::string(kAuditListHeader) + "\n";
    for (const AuditEntry& entry : entries.value()) text += AuditListLine(entry, terminal) + "\n";
    written = bytes->Write(text);
  } else {
    // On a terminal the CSV goes through the extra sink. The text listing does without it, because
    // AuditListLine has already escaped each field.
    TextSink& csv = terminal_csv ? static_cast<TextSink&>(*terminal_csv) : *bytes;
    std::string text = AuditCsvHeader();
    for (const AuditEntry& entry : entries.value()) text += AuditCsvRow(entry);
    written = csv.Write(text);
  }
  // Finish(true) is reached only when the write succeeded, because || stops at the first failure.
  if (!written || (file != nullptr && !file->Finish(true))) {
    WriteProblem(file != nullptr ? "cannot write " + file->Name() + ": " + file->FailureReason()
                                 : std::string("cannot write standard output"));
    // Comes after the message, so that FailureReason is asked about the failed write or finish and
    // not about this call.
    if (file != nullptr) file->Finish(false);
    return Exit(RunEnd::OutputFailed);
  }

  // The listing is what the archive holds; whether the chain still holds is said beside it.
  auto breaks = trail.VerifyChain();
  // Neither a failed check nor a broken chain changes the status: the listing has been delivered
  // by now, and the findings go out as problems beside it.
  if (!breaks.ok()) {
    WriteProblem(breaks.error());
  } else {
    for (const AuditChainBreak& found : breaks.value()) {
      WriteProblem("the audit trail does not hold at entry " + std::to_string(found.sequence) +
                   ": " + found.what);
    }
  }
  return 0;
}

// Hashes the file before it opens the archive, so a mistyped file name is reported without waiting
// for a database.
int RunVerifyExport(const CliRequest& request, SettingsFile& settings) {
  const Result<std::string> sha256 = FileSha256Hex(QString::fromStdString(request.verify_file));
  if (!sha256.ok()) {
    WriteProblem("cannot read " + sha256.error());
    return Exit(RunEnd::NoSuchDevice);
  }
  auto opened = OpenArchive(settings, false);
  if (!opened.ok()) {
    WriteProblem(opened.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  SqlAuditTrail trail(*opened.value());
  AuditFilter exports;
  exports.action = AuditAction::ExportWritten;
  auto entries = trail.List(exports);
  if (!entries.ok()) {
    WriteProblem(entries.error());
    return Exit(RunEnd::ArchiveUnreadable);
  }
  const std::string file = PrintableText(request.verify_file);
  bool found = false;
  // Goes through all the entries and does not stop at the first match, since the same bytes may
  // have been exported more than once: two matching entries give two lines and status 0.
  for (const AuditEntry& entry : entries.value()) {
    if (ExportedSha256(entry.details) != sha256.value()) continue;
    found = true;
    // User, host and details come out of the archive, so the finished line is made printable as a
    // whole.
    WriteLine(
        STDOUT_FILENO,
        PrintableText(file + " is byte for byte the export of " + UtcIsoSeconds(entry.at_utc_ms) +
                      " by " + entry.user + " on " + entry.host + " (audit entry " +
                      std::to_string(entry.sequence) + ": " + entry.details + ")"));
  }
  if (found) return 0;
  WriteLine(STDOUT_FILENO, file +
                               " is no export this archive records: no export had its "
                               "SHA-256 " +
                               sha256.value() + ".");
  return Exit(RunEnd::NotAnExport);
}

}  // namespace tempovik
