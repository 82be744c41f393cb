// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/date_time.h"

namespace tempovik {

// A file name for a read-out's records made from a template, so that unattended read-outs
// each get a file of their own: "/srv/loggers/{serial}-{date}-{time}.csv" becomes
// "/srv/loggers/417-2026-05-04-103000.csv". The placeholders:
//
//   {serial}   the logger's serial number; letters, digits, '.', '-' and '_' kept, any other
//              character as '_', so that it can never name another folder; "unknown" when
//              the logger never gave it
//   {date}     the read-out's start on the computer's clock, 2026-05-04
//   {time}     the same, 103000
//   {readout}  the read-out's number in the archive; "unarchived" when it has none
struct OutputNameFacts {
  std::string serial_number;  // the logger's bytes
  LocalDateTime started;
  std::optional<std::int64_t> readout;
};

// Why `text` cannot be a template: empty, no file name, a brace that opens no placeholder
// this program knows; none when it can.
std::optional<std::string> OutputTemplateProblem(std::string_view text);
// `text` must be a template without problems.
std::string ExpandOutputTemplate(std::string_view text, const OutputNameFacts& facts);
// The name to use when `taken` is already a file's: "x.csv" gives "x-2.csv", "x-3.csv" ...
std::string NumberedName(std::string_view taken, int number);

}  // namespace tempovik
