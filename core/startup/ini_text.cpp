// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/ini_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace tempovik {
namespace {

constexpr std::size_t kMaxLineBytes = std::size_t{16} * 1024;
constexpr std::size_t kMaxFaultsListed = 5;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The length of the well-formed UTF-8 sequence at the start of `text`: 1 to 4, or 0 when
// it is none (a stray continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF, or a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The range of the second byte, which rules out overlong forms, surrogates and code
  // points beyond U+10FFFF; the bytes after it are any continuation byte.
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < second_low || byte(1) > second_high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// `text` with each byte that is not part of a well-formed UTF-8 sequence replaced by
// U+FFFD.
std::string AsUtf8(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      out += kReplacementCharacter;
      text.remove_prefix(1);
    } else {
      out += text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  return out;
}

// Appends `code`, at most U+FFFF, in UTF-8; a surrogate, which is no character, as U+FFFD.
void AppendUtf8(std::string& out, char32_t code) {
  const auto put = [&out](char32_t bits) { out += static_cast<char>(bits); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code >= 0xD800 && code <= 0xDFFF) {
    out += kReplacementCharacter;
  } else {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

// "\x" and the code of `c` in lower-case hex digits, as DecodeValue reads it back.
std::string HexEscape(char c) {
  std::array<char, 8> digits{};
  std::snprintf(digits.data(), digits.size(), "\\x%x", static_cast<unsigned>(c));
  return digits.data();
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The text of a value as written after "=": plain, or in double quotes, with the backslash
// escapes \\ \" \' \? \a \b \f \n \r \t \v \xHHHH and \OOO; a leading "@@" stands for "@".
// Nothing, with `fault` set, when it is none of these.
std::optional<std::string> DecodeValue(std::string_view raw, std::string& fault) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == raw.size()) {
      fault = "ends in a backslash";
      return std::nullopt;
    }
    const char escaped = raw[i];
    switch (escaped) {
      case '\\':
      case '"':
      case '\'':
      case '?':
        out += escaped;
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case 'x': {
        char32_t code = 0;
        std::size_t digits = 0;
        while (digits < 4 && i + 1 < raw.size() && IsHexDigit(raw[i + 1])) {
          const char d = raw[++i];
          const int v = d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10;
          code = code * 16 + static_cast<char32_t>(v);
          ++digits;
        }
        if (digits == 0 || code == 0) {
          fault = "has \\x without a character code";
          return std::nullopt;
        }
        AppendUtf8(out, code);
        break;
      }
      default:
        if (escaped >= '1' && escaped <= '7') {
          char32_t code = static_cast<char32_t>(escaped - '0');
          for (int digits = 1;
               digits < 3 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7';
               ++digits) {
            code = code * 8 + static_cast<char32_t>(raw[++i] - '0');
          }
          AppendUtf8(out, code);
          break;
        }
        fault = std::string("has \\") + escaped + ", which is no escape (write \\\\ for \\)";
        return std::nullopt;
    }
  }
  if (quoted) {
    fault = "has a quote that is not closed";
    return std::nullopt;
  }
  if (out.starts_with("@@")) out.erase(0, 1);
  return out;
}

// `value` as DecodeValue reads it back: quoted when it holds ";", "," or "=" or starts or
// ends with a space, backslashes, quotes and control characters escaped, NUL left out.
std::string EncodeValue(std::string_view value) {
  // Texts from the window are UTF-8; anything else would make the file unreadable.
  const std::string text = AsUtf8(value);
  const bool needs_quotes = text.find_first_of(";,=") != std::string::npos ||
                            (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  std::string out = needs_quotes ? "\"" : "";
  if (text.starts_with('@')) out += '@';
  bool escape_hex_digit = false;
  for (const char c : text) {
    // No line of the file may hold a NUL, escaped or not: a section with one would not
    // read at the next start, and lose every other setting in it.
    if (c == '\0') continue;
    if (escape_hex_digit && IsHexDigit(c)) {
      out += HexEscape(c);
      continue;
    }
    escape_hex_digit = false;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if ((c >= '\0' && c < ' ') || c == '\x7f') {
          out += HexEscape(c);
          escape_hex_digit = true;
        } else {
          out += c;
        }
    }
  }
  if (needs_quotes) out += '"';
  return out;
}

enum class LineKind { Blank, Comment, Header, Key };

struct LineRead {
  LineKind kind = LineKind::Blank;
  std::string name;   // the section's or the key's
  std::string value;  // the key's, decoded
  std::string fault;  // why the line did not read; empty when it did
};

// One line of the file, without its LF; a CR before the LF is allowed.
LineRead ReadLine(std::string_view line) {
  LineRead read;
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() > kMaxLineBytes) {
    read.fault = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
    return read;
  }
  if (line.find('\0') != std::string_view::npos) {
    read.fault = "holds a NUL byte";
    return read;
  }
  if (!IsUtf8(line)) {
    read.fault = "not UTF-8 text";
    return read;
  }
  if (std::any_of(line.begin(), line.end(),
                  [](char c) { return (c >= '\0' && c < ' ' && c != '\t') || c == '\x7f'; })) {
    read.fault = "holds control characters";
    return read;
  }
  const std::string_view text = Trimmed(line);
  if (text.empty()) return read;
  if (text.front() == ';' || text.front() == '#') {
    read.kind = LineKind::Comment;
    return read;
  }
  if (text.front() == '[') {
    read.kind = LineKind::Header;
    if (text.back() != ']' || text.size() < 2) {
      read.fault = "has no ] after the section name";
      return read;
    }
    read.name = std::string(Trimmed(text.substr(1, text.size() - 2)));
    if (read.name.empty()) read.fault = "names no section";
    return read;
  }
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    read.fault = "is neither key=value, [section] nor a ; comment";
    return read;
  }
  read.kind = LineKind::Key;
  read.name = std::string(Trimmed(text.substr(0, equals)));
  if (read.name.empty()) {
    read.fault = "has no key before =";
    return read;
  }
  if (auto value = DecodeValue(Trimmed(text.substr(equals + 1)), read.fault)) {
    read.value = std::move(*value);
  }
  return read;
}

}  // namespace

IniText IniText::Parse(std::string_view bytes) {
  IniText parsed;
  // Editors on other systems may start the file with a byte order mark, and one that does
  // not know it is there may add another. None is written back.
  while (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  parsed.sections_.emplace_back();
  std::size_t number = 0;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    ++number;

    const LineRead read = ReadLine(line);
    if (read.fault.empty() && read.kind == LineKind::Header) {
      parsed.sections_.push_back(IniSection{.name = read.name, .lines = {}, .fault = {}});
    }
    IniSection& section = parsed.sections_.back();
    if (!read.fault.empty() && section.fault.empty()) {
      section.fault = "line " + std::to_string(number) +
                      (section.name.empty() ? "" : " in [" + section.name + "]") + ": " +
                      read.fault;
    }
    section.lines.emplace_back(line);
  }
  return parsed;
}

bool IniText::ReadWhole() const {
  return std::all_of(sections_.begin(), sections_.end(),
                     [](const IniSection& section) { return section.fault.empty(); });
}

std::string IniText::Faults() const {
  std::string faults;
  std::size_t listed = 0;
  std::size_t more = 0;
  for (const IniSection& section : sections_) {
    if (section.fault.empty()) continue;
    if (listed == kMaxFaultsListed) {
      ++more;
      continue;
    }
    if (!faults.empty()) faults += '\n';
    faults += section.fault;
    ++listed;
  }
  if (more > 0) faults += "\nand " + std::to_string(more) + " more sections";
  return faults;
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  for (const IniSection& candidate : sections_) {
    if (!candidate.fault.empty() || candidate.name.empty() || !SameName(candidate.name, section)) {
      continue;
    }
    for (const std::string& line : candidate.lines) {
      LineRead read = ReadLine(line);
      if (read.kind == LineKind::Key && SameName(read.name, key)) return std::move(read.value);
    }
  }
  return std::nullopt;
}

void IniText::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  IniSection* target = nullptr;
  for (IniSection& candidate : sections_) {
    if (!candidate.fault.empty() || candidate.name.empty() || !SameName(candidate.name, section)) {
      continue;
    }
    if (target == nullptr) target = &candidate;
    for (std::string& line : candidate.lines) {
      const LineRead read = ReadLine(line);
      if (read.kind != LineKind::Key || !SameName(read.name, key)) continue;
      // The key keeps its spelling and the line its ending.
      line = read.name + "=" + EncodeValue(value) + (line.ends_with('\r') ? "\r" : "");
      return;
    }
  }
  const std::string line = std::string(key) + "=" + EncodeValue(value);
  if (target != nullptr) {
    // After the section's last line that is not blank, so that a blank line that parts it
    // from the next section stays where it is.
    auto last = target->lines.end();
    while (last != target->lines.begin() + 1 && Trimmed(*(last - 1)).empty()) --last;
    target->lines.insert(last, line);
    return;
  }
  const std::string bytes = Bytes();
  IniSection added{.name = std::string(section), .lines = {}, .fault = {}};
  // A blank line parts the new section from the one before.
  if (!bytes.empty() && !bytes.ends_with("\n\n")) added.lines.emplace_back();
  added.lines.push_back("[" + std::string(section) + "]");
  added.lines.push_back(line);
  sections_.push_back(std::move(added));
}

std::string IniText::Bytes() const {
  std::string bytes;
  for (const IniSection& section : sections_) {
    if (!section.fault.empty()) continue;
    for (const std::string& line : section.lines) bytes += line + "\n";
  }
  return bytes;
}

}  // namespace tempovik
