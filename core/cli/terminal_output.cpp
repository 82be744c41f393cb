// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/terminal_output.h"

#include "core/cli/console_text.h"

namespace tempovik {

// Escapes control characters in records and CSV rows before handing them to the terminal's sink,
// whose result is returned.
bool TerminalRecordSink::WriteLine(std::string_view line) {
  return terminal_.WriteLine(
      EscapedText(line, TextEncoding::Latin1, Escaping::ControlCharactersButTab));
}

bool TerminalCsvSink::Write(std::string_view rows) {
  constexpr std::string_view kRowEnd = "\r\n";
  std::string shown;
  shown.reserve(rows.size());
  for (std::size_t start = 0; start < rows.size();) {
    // Rows are split off before escaping, which would otherwise take their CR LF too. For a last
    // piece without one, substr stops at the end of the text.
    const std::size_t end = rows.find(kRowEnd, start);
    shown += EscapedText(rows.substr(start, end - start), TextEncoding::Utf8,
                         Escaping::ControlCharacters);
    if (end == std::string_view::npos) break;
    shown += kRowEnd;
    start = end + kRowEnd.size();
  }
  return terminal_.Write(shown);
}

}  // namespace tempovik
