// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/ports/text_sink.h"
#include "core/records/archived_record.h"
#include "core/records/limit_verdicts.h"

namespace tempovik {

// How a spreadsheet expects its numbers and fields apart.
enum class CsvConvention {
  CommaAndDecimalPoint,      // 21.5,C
  SemicolonAndDecimalComma,  // 21,5;C
};

// Writes records as CSV (RFC 4180): UTF-8, CR LF, a header row, then one row per record with
// the logger's serial number, the record's timestamp on the logger's clock
// ("2004-03-21T14:05", empty when it has none), the temperature as a number (or its text
// when that is no number), the unit, the fourth field, and the UTC time of the read-out that
// gave the record ("2004-03-21T14:40:07Z").
//
// The logger's Latin-1 text is converted to UTF-8. A field of the logger's text that a
// spreadsheet would take for a formula (it starts with =, +, -, @, TAB or CR and is not a
// number) gets a leading apostrophe and quotes: quotes alone do not stop every spreadsheet
// from evaluating it. Fields holding the separator, a quote, CR or LF are quoted, with
// quotes doubled.
//
// With a verdict column, a last column "Beyond rules" names the rules of the logger's
// profile each record lies beyond, in the words of the settings file, "; " between them:
// "alarm above 8 C instant; warning above 7 C consecutive 30min". It is empty for a record
// within every rule, and for a logger with no profile.
//
// Rows are collected in a small buffer and handed to the sink a buffer at a time, so that a
// million rows stream through without the text ever being held whole.
//
// With a calibration `offset`, a "Corrected temperature" column follows the temperature:
// the reading plus the offset, the stored reading beside it unchanged.
class CsvExport {
 public:
  // A verdict column when `profile_of` is given; a corrected column with an `offset`.
  CsvExport(TextSink& sink, CsvConvention convention, ProfileOfLogger profile_of = {},
            std::optional<double> offset = std::nullopt);

  // Writes one row (the header row before the first). False once the sink has refused.
  bool Add(const ArchivedRecord& record);
  // Writes the header row if no record came, and what the buffer still holds. False when
  // the sink refused anything.
  bool Finish();

 private:
  void AddHeaderOnce();
  void AppendRulesBeyond(const ArchivedRecord& record);
  bool FlushIfFull();

  TextSink& sink_;
  CsvConvention convention_;
  std::optional<double> offset_;
  std::string buffer_;
  // The read-out time of the record before, as written: the rows of one read-out share it.
  std::int64_t readout_utc_ms_ = 0;
  std::string readout_utc_text_;
  ProfileOfLogger profile_of_;
  // The profile of the logger of the record before and its rules' words: the rows of one
  // logger share them.
  std::optional<std::string> profile_serial_number_;
  std::optional<LimitProfile> profile_;
  std::vector<std::string> rule_texts_;
  bool header_written_ = false;
  bool failed_ = false;
};

// The whole export of `records`: header, rows, finish.
bool WriteCsv(std::span<const ArchivedRecord> records, CsvConvention convention, TextSink& sink,
              const ProfileOfLogger& profile_of = {}, std::optional<double> offset = std::nullopt);

}  // namespace tempovik
