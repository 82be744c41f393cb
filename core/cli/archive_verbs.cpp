// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/archive_verbs.h"

namespace tempovik {

// Tells the archive's audit and verify subcommands apart from its read-out ids and fills the
// request for them. The caller checks the word with IsArchiveVerb first, because
// InterpretArchiveVerb takes anything other than "audit" for a verify.
bool IsArchiveVerb(std::string_view word) { return word == "audit" || word == "verify"; }

std::optional<UsageError> InterpretArchiveVerb(const CommandLineValues& values,
                                               CliRequest& request) {
  const std::string& verb = values.positional.at(1);
  if (values.history) return UsageError{"--history applies to exporting read-outs only"};
  if (values.no_archive) return UsageError{"archive and --no-archive exclude each other"};
  if (verb == "audit") {
    if (values.positional.size() > 2) {
      return UsageError{"unexpected argument '" + values.positional[2] + "'"};
    }
    // This looks at the request's format, so the caller must have interpreted --format before
    // calling.
    if (request.format == RecordFormat::CsvSemicolon) {
      return UsageError{"archive audit writes text, or CSV with --format csv"};
    }
    request.archive_verb = ArchiveVerb::Audit;
    if (values.serial) request.serial_number = *values.serial;
    return std::nullopt;
  }
  // The second word exists by now, so fewer than three words means that the file is absent.
  if (values.positional.size() != 3) {
    return UsageError{values.positional.size() < 3
                          ? "archive verify needs the CSV file to check"
                          : "unexpected argument '" + values.positional[3] + "'"};
  }
  // The raw options are tested, so even --format text, the default, is refused when it is spelled
  // out.
  if (values.serial || values.format || values.output) {
    return UsageError{"archive verify FILE takes no --serial, --format or --output"};
  }
  request.archive_verb = ArchiveVerb::VerifyExport;
  request.verify_file = values.positional[2];
  return std::nullopt;
}

}  // namespace tempovik
