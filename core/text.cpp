/*
 * Converts Latin-1 to UTF-8: ASCII bytes pass unchanged and each higher byte becomes two, as 0xB0
 * becomes 0xC2 0xB0.
 */
#include "core/text.h"

namespace tempovik {

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

}  // namespace tempovik
