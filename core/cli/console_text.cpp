// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/console_text.h"

namespace tempovik {
namespace {

// Characters, not bytes: UTF-8 continuation bytes take no column.
std::size_t Columns(std::string_view utf8) {
  std::size_t columns = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

// The longest start of `utf8` that takes at most `columns` characters.
std::string_view FirstColumns(std::string_view utf8, std::size_t columns) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (seen == columns) return utf8.substr(0, i);
    ++seen;
  }
  return utf8;
}

}  // namespace

std::string PrintableText(std::string_view utf8) {
  std::string printable;
  printable.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte == '\r' || byte == '\n') continue;
    if (byte == '\t') {
      printable += ' ';
    } else if (byte < 0x20 || byte == 0x7F) {
      printable += '?';
    } else if (byte == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      printable += '?';  // U+0080 to U+009F
      ++i;
    } else {
      printable += static_cast<char>(byte);
    }
  }
  return printable;
}

TerminalLines::TerminalLines(std::size_t columns) : max_width_(columns > 1 ? columns - 1 : 1) {}

std::string TerminalLines::ShowProgress(std::string_view whole_text) {
  const std::string_view text = FirstColumns(whole_text, max_width_);
  const std::size_t width = Columns(text);
  std::string bytes = "\r";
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
  if (width_ > 0) bytes += progress_;
  return bytes;
}

std::string TerminalLines::EndProgress() {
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
