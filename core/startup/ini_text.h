// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tempovik {

// One section of an ini text as read.
struct IniSection {
  std::string name;                // empty for the lines before the first header
  std::vector<std::string> lines;  // as read, without LF; the header first when there is one
  std::string fault;               // the first line that did not read; empty when whole

  bool operator==(const IniSection&) const = default;
};

// The text of an ini settings file, by section: bytes in, sections out, and the sections
// that read back to bytes.
//
// A section reads whole when its header and every line up to the next header are UTF-8
// text of at most 16 KiB without NUL or other control bytes, and each is blank, a comment
// (";" or "#"), a "[name]" header or a "key=value" line whose value is plain or quoted text
// with backslash escapes. Only sections that read whole give values and are written back;
// a section that did not read is dropped, and the others stay as they were.
//
// Sections and keys match without regard to letter case, as in hand-edited files; setting
// a value changes only the line of its key, keeping the key's spelling, and keeps every
// other line of the sections that read whole byte for byte, comments included.
class IniText {
 public:
  static IniText Parse(std::string_view bytes);

  const std::vector<IniSection>& Sections() const { return sections_; }
  bool ReadWhole() const;
  // The first unreadable line of each section that did not read, one per line, e.g.
  // "line 3 in [Configuration]: not UTF-8 text".
  std::string Faults() const;

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Replaces the value of `key`, or adds the key to the section, or adds the section.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  // The sections that read whole, lines ending in LF.
  std::string Bytes() const;

 private:
  std::vector<IniSection> sections_;
};

}  // namespace tempovik
