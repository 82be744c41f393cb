// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tempovik {

// `utf8` fit for one line of a message: line breaks dropped, TAB as a blank, and every
// other control character (C0, DEL and C1, which a terminal may obey) escaped as
// EscapedText does. Messages, summaries and progress lines reach the terminal only
// through this.
std::string PrintableText(std::string_view utf8);

// How a text holds the C1 control characters U+0080 to U+009F: the logger's Latin-1 bytes
// as single bytes, UTF-8 as two.
enum class TextEncoding { Latin1, Utf8 };

// Which characters EscapedText writes as escapes, beside the backslash.
enum class Escaping {
  ControlCharacters,        // C0, DEL and C1: for a terminal
  ControlCharactersButTab,  // the same, for a terminal showing TAB-separated lines
  TabAndLineBreaks,         // only what would break a TAB-separated row
};

// `text` with the characters `escaping` names written as `\t`, `\r`, `\n` or `\xHH` (their
// Latin-1 code) and each backslash doubled, so that nothing in it acts on a terminal or
// splits a row, and what is shown reads back unambiguously.
std::string EscapedText(std::string_view text, TextEncoding encoding, Escaping escaping);

// The message stream on a terminal: one progress line that is rewritten in place, and
// message lines that appear above it. Each operation returns the bytes to write.
class TerminalLines {
 public:
  // `columns`: the terminal's width. The progress line is cut to fit one row less one
  // column, because a line that wraps cannot be rewritten in place.
  explicit TerminalLines(std::size_t columns = 80);

  // Shows `text` as the progress line, in place of the one shown.
  std::string ShowProgress(std::string_view text);
  // Prints `text` as a line of its own; the progress line, if shown, follows it again.
  std::string PrintLine(std::string_view text);
  // Leaves the cursor at the start of an empty line, with no progress line.
  std::string EndProgress();

 private:
  std::string ClearProgress() const;

  std::size_t max_width_;
  std::string progress_;
  std::size_t width_ = 0;  // characters of the progress line on the screen
};

}  // namespace tempovik
