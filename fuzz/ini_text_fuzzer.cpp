// SPDX-License-Identifier: GPL-3.0-or-later
// Reads an arbitrary settings file, writes one value into it as the window's close does,
// and checks what must hold however damaged the file is:
//  - reading loses no byte: the sections' lines are the file's lines, byte order marks
//    before them aside;
//  - the text written back reads whole and gives exactly the sections that read;
//  - after a value is written, the text still reads whole, gives the value back, and keeps
//    every other section that read, line for line.
//
// Input: the section to write (an index into kSections), the key (an index into kKeys), the
// value's length n, n bytes of value, then the file. Shorter inputs are the file alone.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/startup/ini_text.h"

namespace tempovik {
namespace {

constexpr std::array<std::string_view, 5> kSections = {"Configuration", "configuration", "Ports",
                                                       "Archive", "Added"};
constexpr std::array<std::string_view, 5> kKeys = {"Port", "Directory", "COM1", "driver", "Added"};
constexpr std::size_t kHeaderBytes = 3;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// Well-formed UTF-8 without NUL, as a value must be to come back unchanged. Written
// independently of the reader's own check, so that the two keep each other honest.
bool IsPlainUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t at) {
      return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
    };
    const unsigned lead = byte(i);
    if (lead == 0) return false;
    unsigned code = 0;
    std::size_t length = 1;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    constexpr std::array<unsigned, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// The sections that read whole, without the empty part before the first header.
std::vector<IniSection> WholeSections(const IniText& text) {
  std::vector<IniSection> whole;
  for (const IniSection& section : text.Sections()) {
    if (!section.fault.empty() || (section.name.empty() && section.lines.empty())) continue;
    whole.push_back(section);
  }
  return whole;
}

// A section's lines without the blank ones at its end, which a section added after it may
// take over.
std::vector<std::string> WithoutTrailingBlanks(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string::npos) {
    lines.pop_back();
  }
  return lines;
}

void CheckNothingLostInReading(std::string_view file, const IniText& text) {
  while (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
  std::string lines;
  for (const IniSection& section : text.Sections()) {
    for (const std::string& line : section.lines) lines += line + "\n";
  }
  const std::string expected =
      file.empty() || file.ends_with('\n') ? std::string(file) : std::string(file) + "\n";
  Require(lines == expected, "the sections' lines are not the file's lines");
  Require(text.ReadWhole() == text.Faults().empty(), "faults told for a file that read whole");
}

void CheckWrittenBack(const IniText& text) {
  const IniText again = IniText::Parse(text.Bytes());
  Require(again.ReadWhole(), "the text written back does not read");
  Require(WholeSections(again) == WholeSections(text),
          "the text written back gives other sections than those that read");
}

void CheckValueWritten(const IniText& before, std::string_view section, std::string_view key,
                       std::string_view value) {
  IniText written = before;
  written.SetValue(section, key, value);
  const IniText again = IniText::Parse(written.Bytes());
  Require(again.ReadWhole(), "a value written made the text unreadable");
  const std::optional<std::string> read_back = again.Value(section, key);
  Require(read_back.has_value(), "the value written is not there");
  Require(read_back == written.Value(section, key), "the value reads otherwise once written");
  if (IsPlainUtf8(value)) Require(*read_back == value, "the value written came back changed");

  // Every other section that read is there, in its order, line for line.
  const std::vector<IniSection> after = WholeSections(again);
  auto next = after.begin();
  for (const IniSection& kept : WholeSections(before)) {
    if (SameName(kept.name, section)) continue;
    next = std::find_if(next, after.end(), [&](const IniSection& candidate) {
      return candidate.name == kept.name &&
             WithoutTrailingBlanks(candidate.lines) == WithoutTrailingBlanks(kept.lines);
    });
    Require(next != after.end(), "a section that read was lost or changed by a value written");
    ++next;
  }
}

}  // namespace
}  // namespace tempovik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tempovik;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view file = input;
  std::string_view section;
  std::string_view key;
  std::string_view value;
  if (input.size() >= kHeaderBytes) {
    const auto value_size = static_cast<std::size_t>(data[2]);
    if (input.size() >= kHeaderBytes + value_size) {
      section = kSections[data[0] % kSections.size()];
      key = kKeys[data[1] % kKeys.size()];
      value = input.substr(kHeaderBytes, value_size);
      file = input.substr(kHeaderBytes + value_size);
    }
  }

  const IniText text = IniText::Parse(file);
  CheckNothingLostInReading(file, text);
  CheckWrittenBack(text);
  if (!section.empty()) CheckValueWritten(text, section, key, value);
  return 0;
}
