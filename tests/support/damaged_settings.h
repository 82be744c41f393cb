// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tempovik::testing {

// Sections that read whole, as a technician writes them: the port mapping, and a section
// of another part of the program with a comment, spaces around "=" and a quoted value. The
// archive's file is relative, so a program run in a test's own folder keeps it there.
inline const QByteArray kGoodSections =
    "[Ports]\n"
    "COM1=/dev/ttyUSB0\n"
    "\n"
    "[Archive]\n"
    "; where the read-outs go\n"
    "Driver = QSQLITE\n"
    "File=\"lab data/archive.sqlite\"\n";

// A settings file that does not read whole.
struct DamagedSettings {
  const char* name;  // the case's stable test name
  QByteArray bytes;
  // True when kGoodSections follow the damage and must be kept.
  bool good_sections_follow;
  // The start of what the operator is told did not read.
  std::string fault;
};

// Names the case in test output instead of dumping its bytes.
inline void PrintTo(const DamagedSettings& damaged, std::ostream* out) { *out << damaged.name; }

// `size` bytes of noise, the same on every run, as after a disk fault or a copy gone wrong.
inline QByteArray RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 noise(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(size));
  for (std::size_t i = 0; i < size; ++i) bytes.append(static_cast<char>(byte(noise)));
  return bytes;
}

inline std::vector<DamagedSettings> DamagedSettingsCases() {
  QByteArray utf16;
  const QString text = QStringLiteral("[Configuration]\r\nPort=COM4\r\n");
  utf16.append("\xFF\xFE", 2);
  utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return {
      {"RandomJunk4KiB", RandomBytes(4096, 1), false, "line 1: "},
      {"RandomJunk64KiB", RandomBytes(64 * 1024, 2), false, "line 1: "},
      {"RandomJunk1MiB", RandomBytes(1024 * 1024, 3), false, "line 1: "},
      {"NulByte",
       QByteArray("[Configuration]\nPort=COM\0"
                  "4\n",
                  27) +
           kGoodSections,
       true, "line 2 in [Configuration]: holds a NUL byte"},
      {"OneMegabyteLine",
       "[Configuration]\nPort=COM4\nDirectory=" + QByteArray(1024 * 1024, 'a') + "\n" +
           kGoodSections,
       true, "line 3 in [Configuration]: longer than 16384 bytes"},
      {"Utf16Text", utf16, false, "line 1: "},
      {"LoneQuote", "[Configuration]\nPort=COM4\nDirectory=\"/home/op\n" + kGoodSections, true,
       "line 3 in [Configuration]: has a quote that is not closed"},
      {"Latin1Text",
       "[Configuration]\nDirectory=/home/op/donn\xE9"
       "es\n" +
           kGoodSections,
       true, "line 2 in [Configuration]: not UTF-8 text"},
  };
}

}  // namespace tempovik::testing
