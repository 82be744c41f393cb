// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/shared_archive_commands.h"

#include <unistd.h>

#include <string>

#include "core/archive/archive_settings.h"
#include "core/cli/console_text.h"
#include "core/cli/run_result.h"
#include "qt/shared_archive_setup.h"
#include "qt/sql_archive.h"

namespace tempovik {
namespace {

void WriteLine(int descriptor, const std::string& text) {
  const std::string line = PrintableText(text) + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(descriptor, rest.data(), rest.size());
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

int Failed(RunEnd end, const std::string& problem) {
  WriteLine(STDERR_FILENO, std::string(kCliProgramName) + ": " + problem);
  return ExitCode(RunResult{.end = end, .signal_number = 0, .records = 0});
}

}  // namespace

int RunArchiveInitServer(const ServerSetupRequest& request, SettingsFile& settings) {
  auto where = ReadArchiveSettings(settings, SqlArchive::DefaultFile());
  if (!where.ok()) return Failed(RunEnd::ArchiveUnreadable, where.error());
  // Refused before opening, which would make an SQLite file.
  if (where.value().driver != ArchiveDriver::Postgres) {
    return Failed(RunEnd::UsageError,
                  "archive init-server sets up a PostgreSQL archive; the settings name the "
                  "SQLite file " +
                      where.value().file + " (see [Archive] in tempovik-cli(1))");
  }
  // Opening as the owner makes the tables, or brings them to this version.
  auto opened = SqlArchive::Open(where.value());
  if (!opened.ok()) return Failed(RunEnd::ArchiveFailed, opened.error());
  const auto applied = SharedArchiveSetup::Apply(*opened.value(), request.workstation_role);
  if (!applied.ok()) return Failed(RunEnd::ArchiveFailed, applied.error());
  // What was granted is the command's output; it says nothing more when asked to be quiet.
  if (request.verbosity != Verbosity::Quiet) {
    for (const std::string& line : applied.value()) WriteLine(STDOUT_FILENO, line);
  }
  return 0;
}

}  // namespace tempovik
