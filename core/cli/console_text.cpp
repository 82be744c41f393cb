// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/console_text.h"

namespace tempovik {
namespace {

// Characters, not bytes: UTF-8 continuation bytes take no column.
std::size_t Columns(std::string_view utf8) {
  std::size_t columns = 0;
  for (const char c : utf8) {
    // The top two bits of a continuation byte are 10: of "é" (C3 A9), C3 masks to C0 and counts,
    // A9 masks to 80 and does not.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

// The longest start of `utf8` that takes at most `columns` characters.
std::string_view FirstColumns(std::string_view utf8, std::size_t columns) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    // The cut falls on the lead byte of the first character too many, so the last one kept has all
    // its bytes.
    if (seen == columns) return utf8.substr(0, i);
    ++seen;
  }
  return utf8;
}

bool IsC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }
bool IsC1(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// The length of the C1 character at `text[at]` in `encoding`, or 0 when there is none.
std::size_t C1Length(std::string_view text, std::size_t at, TextEncoding encoding) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (encoding == TextEncoding::Latin1) return IsC1(byte) ? 1 : 0;
  // In UTF-8, U+0080 to U+009F are C2 80 to C2 9F. The size is tested before the second byte is
  // read, as C2 may be the last byte of the text.
  return byte == 0xC2 && at + 1 < text.size() && IsC1(static_cast<unsigned char>(text[at + 1])) ? 2
                                                                                                : 0;
}

void AppendEscape(std::string& out, unsigned char code) {
  switch (code) {
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    default:
      break;
  }
  constexpr char kHexDigits[] = "0123456789abcdef";
  // Always two digits: ESC (0x1B) becomes \x1b.
  out += "\\x";
  out += kHexDigits[code >> 4];
  out += kHexDigits[code & 0x0F];
}

}  // namespace

std::string PrintableText(std::string_view utf8) {
  std::string printable;
  printable.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    // Nothing takes the place of a line break: "a\r\nb" becomes "ab".
    if (byte == '\r' || byte == '\n') continue;
    if (byte == '\t') {
      printable += ' ';
    } else if (IsC0OrDelete(byte)) {
      AppendEscape(printable, byte);
    } else if (C1Length(utf8, i, TextEncoding::Utf8) > 0) {
      // Steps onto the second byte, which equals the character's Latin-1 code: C2 85 is written as
      // \x85.
      AppendEscape(printable, static_cast<unsigned char>(utf8[++i]));
    } else {
      printable += static_cast<char>(byte);
    }
  }
  return printable;
}

std::string EscapedText(std::string_view text, TextEncoding encoding, Escaping escaping) {
  std::string escaped;
  escaped.reserve(text.size());
  const bool all = escaping != Escaping::TabAndLineBreaks;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\') {
      escaped += "\\\\";
    } else if (byte == '\t') {
      if (escaping == Escaping::ControlCharactersButTab) {
        escaped += '\t';
      } else {
        AppendEscape(escaped, byte);
      }
    } else if (byte == '\r' || byte == '\n' || (all && IsC0OrDelete(byte))) {
      AppendEscape(escaped, byte);
    } else if (const std::size_t length = all ? C1Length(text, i, encoding) : 0; length > 0) {
      // Moves to the last byte of the character, in Latin-1 the same byte and in UTF-8 the second;
      // either one holds the code to write.
      i += length - 1;
      AppendEscape(escaped, static_cast<unsigned char>(text[i]));
    } else {
      escaped += text[i];
    }
  }
  return escaped;
}

// Widths 0 and 1 both give 1, so the subtraction cannot wrap below zero; 80 gives 79.
TerminalLines::TerminalLines(std::size_t columns) : max_width_(columns > 1 ? columns - 1 : 1) {}

std::string TerminalLines::ShowProgress(std::string_view whole_text) {
  const std::string_view text = FirstColumns(whole_text, max_width_);
  const std::size_t width = Columns(text);
  std::string bytes = "\r";
  // After a line of 10 characters, one of 4 is followed by 6 blanks and 6 backspaces, which leaves
  // the cursor right behind the new text.
  bytes += text;
  // Blanks over what a longer line before left on the screen, then back to its end.
  if (width < width_) {
    bytes.append(width_ - width, ' ');
    bytes.append(width_ - width, '\b');
  }
  progress_ = text;
  width_ = width;
  return bytes;
}

std::string TerminalLines::PrintLine(std::string_view text) {
  std::string bytes = ClearProgress();
  bytes += text;
  bytes += '\n';
  // ClearProgress leaves `width_` and `progress_` as they were, so they still tell whether a
  // progress line has to be drawn again, and which.
  if (width_ > 0) bytes += progress_;
  return bytes;
}

std::string TerminalLines::EndProgress() {
  // The blanks are counted from `width_`, so these bytes must be built before it is set to 0.
  std::string bytes = ClearProgress();
  progress_.clear();
  width_ = 0;
  return bytes;
}

std::string TerminalLines::ClearProgress() const {
  if (width_ == 0) return {};
  return "\r" + std::string(width_, ' ') + "\r";
}

}  // namespace tempovik
