// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dialogue/text.h"

namespace tempovik {

// Converts Latin-1 to UTF-8; the work is done by AppendLatin1AsUtf8, here on a fresh string.
std::string Latin1ToUtf8(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  AppendLatin1AsUtf8(utf8, latin1);
  return utf8;
}

void AppendLatin1AsUtf8(std::string& out, std::string_view latin1) {
  for (const char c : latin1) {
    // char may be signed; without the cast, bytes from 0x80 up could pass as ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      // 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
}

}  // namespace tempovik
