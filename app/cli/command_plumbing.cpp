// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/command_plumbing.h"

#include <unistd.h>

#include "core/archive/archive_settings.h"
#include "core/cli/command_line.h"
#include "core/cli/console_text.h"

namespace tempovik {

// Gives the commands their exit statuses, option values, raw output to the two standard streams
// and the archive named by the settings. No state is kept between calls, so the functions can be
// called in whatever order a command needs.
int Exit(RunEnd end) { return ExitCode(RunResult{.end = end, .signal_number = 0, .records = 0}); }

void WriteProblem(std::string_view problem) {
  const std::string line = std::string(kCliProgramName) + ": " + PrintableText(problem) + "\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

bool WriteToStandardOutput(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written <= 0) return false;
    // One write may take only part of the text: if 4096 of 10000 bytes go out, the loop goes on
    // with the other 5904.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::string> ValueOf(const QCommandLineParser& parser,
                                   const QCommandLineOption& option) {
  if (!parser.isSet(option)) return std::nullopt;
  return parser.value(option).toStdString();
}

Result<std::unique_ptr<SqlArchive>> OpenArchive(SettingsFile& settings, bool writing) {
  auto where = ReadArchiveSettings(settings, SqlArchive::DefaultFile());
  if (!where.ok()) return Result<std::unique_ptr<SqlArchive>>::Failed(where.error());
  return writing ? SqlArchive::Open(where.value()) : SqlArchive::OpenForReading(where.value());
}

}  // namespace tempovik
