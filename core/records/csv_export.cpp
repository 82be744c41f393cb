// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/csv_export.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/dialogue/date_time.h"
#include "core/dialogue/text.h"

namespace tempovik {
namespace {

// Big enough that the sink is called rarely, small enough to not matter beside the records.
constexpr std::size_t kFlushAt = std::size_t{64} * 1024;
// More than any logger shows; keeps a long text from asking for hundreds of digits.
constexpr int kMostDecimals = 9;

// The two marks differ in both conventions, so a number written with them needs no quotes.
struct Punctuation {
  char separator;
  char decimal_mark;
};

Punctuation PunctuationOf(CsvConvention convention) {
  switch (convention) {
    case CsvConvention::CommaAndDecimalPoint:
      return {',', '.'};
    case CsvConvention::SemicolonAndDecimalComma:
      return {';', ','};
  }
  // Reached only by a value outside the enumerators, which gets the comma convention.
  return {',', '.'};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A sign, digits, and at most one decimal mark between digits: text a spreadsheet reads
// as a number, never as a formula.
bool IsPlainNumber(std::string_view text) {
  // Accepts "-05.2" and "21,5", but not "-" (no digit), "1.2.3" (second mark) or "+1e5" (a
  // letter).
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = 0;
  bool mark_seen = false;
  for (; at < text.size(); ++at) {
    if (IsDigit(text[at])) {
      ++digits;
    } else if ((text[at] == '.' || text[at] == ',') && !mark_seen) {
      mark_seen = true;
    } else {
      return false;
    }
  }
  return digits > 0;
}

bool StartsLikeAFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      // A negative reading such as "-5.2" starts like a formula too; the number test lets it
      // through unchanged.
      return !IsPlainNumber(text);
    default:
      return false;
  }
}

// A field of the logger's own text.
void AppendLoggerText(std::string& out, std::string_view latin1, char separator) {
  const bool guard = StartsLikeAFormula(latin1);
  // Only the separator in use forces quotes, so "1,5" is quoted in the comma convention and left
  // bare in the semicolon one.
  const std::array<char, 4> needs_quotes = {separator, '"', '\r', '\n'};
  const bool quote =
      guard || latin1.find_first_of(std::string_view(needs_quotes.data(), needs_quotes.size())) !=
                   std::string_view::npos;
  if (!quote) {
    AppendLatin1AsUtf8(out, latin1);
    return;
  }
  out.push_back('"');
  // The apostrophe goes inside the quotes: =A1 is written as "'=A1".
  if (guard) out.push_back('\'');
  std::size_t from = 0;
  for (std::size_t quote_at = latin1.find('"'); quote_at != std::string_view::npos;
       quote_at = latin1.find('"', from)) {
    // Each piece is copied up to and including its quote, then a second quote follows: a"b becomes
    // a"" and then b. The search runs on the Latin-1 bytes, before conversion, so positions match
    // the source text.
    AppendLatin1AsUtf8(out, latin1.substr(from, quote_at + 1 - from));
    out.push_back('"');
    from = quote_at + 1;
  }
  AppendLatin1AsUtf8(out, latin1.substr(from));
  out.push_back('"');
}

// The value with as many decimals as the logger's text shows, so that 21.0 stays 21.0.
void AppendTemperature(std::string& out, const ArchivedRecord& record, Punctuation punctuation) {
  // Text that is no number goes out as the logger gave it, with the quoting and formula guard of
  // any other logger text.
  if (!record.temperature) {
    AppendLoggerText(out, record.temperature_text, punctuation.separator);
    return;
  }
  std::array<char, 64> text{};
  char* const end = text.data() + text.size();
  std::to_chars_result result{};
  const std::string_view shown = record.temperature_text;
  if (shown.empty()) {
    result = std::to_chars(text.data(), end, *record.temperature);
  } else {
    int decimals = 0;
    const std::size_t point = shown.find('.');
    // Counts the digits right after the point: "-05.2" gives 1, so the value is written as -5.2.
    // Without a point, `point + 1` wraps round to 0, and the npos test is what keeps the loop from
    // counting the leading digits as decimals.
    for (std::size_t at = point + 1; point != std::string_view::npos && at < shown.size() &&
                                     IsDigit(shown[at]) && decimals < kMostDecimals;
         ++at) {
      ++decimals;
    }
    result =
        std::to_chars(text.data(), end, *record.temperature, std::chars_format::fixed, decimals);
    // A value too long for fixed notation still gets written, in the shortest form.
    if (result.ec != std::errc()) result = std::to_chars(text.data(), end, *record.temperature);
  }
  // to_chars writes a point whatever the locale, so the convention's mark is put in here.
  for (const char* c = text.data(); c != result.ptr; ++c) {
    out.push_back(*c == '.' ? punctuation.decimal_mark : *c);
  }
}

// The corrected value, to the ten-thousandth so that 21.5 - 0.3 shows as 21.2; empty for a
// record whose temperature is no number.
void AppendCorrected(std::string& out, const ArchivedRecord& record, double offset,
                     Punctuation punctuation) {
  // Only the value is left out; Add still writes the separator after it, which keeps the later
  // columns in place.
  if (!record.temperature) return;
  constexpr double kTenThousandths = 10'000.0;
  // Binary sums carry tiny errors, and the shortest form would print them in full; rounding first
  // leaves a short number.
  const double corrected =
      std::round((*record.temperature + offset) * kTenThousandths) / kTenThousandths;
  std::array<char, 64> text{};
  const std::to_chars_result result =
      std::to_chars(text.data(), text.data() + text.size(), corrected);
  for (const char* c = text.data(); c != result.ptr; ++c) {
    out.push_back(*c == '.' ? punctuation.decimal_mark : *c);
  }
}

// `value` in exactly `width` digits, with leading zeros.
void AppendDigits(std::string& out, int value, int width) {
  // Fills from the right: 7 in width 2 puts '7' last, then '0' before it. The width may be 10 at
  // most, and the value must not be negative. Higher digits that do not fit are dropped.
  std::array<char, 10> digits{};
  for (int i = width - 1; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits.data(), static_cast<std::size_t>(width));
}

// "2004-03-21T14:05" as ToIsoMinutes writes it, without a formatted print per field: the
// timestamps are most of the work of a row.
void AppendIsoMinutes(std::string& out, const LocalDateTime& time) {
  // Four digits hold 0 to 9999 only; a year of 12345 would come out as 2345, so other years take
  // the general writer.
  if (time.year < 0 || time.year > 9999) {
    out.append(ToIsoMinutes(time));
    return;
  }
  AppendDigits(out, time.year, 4);
  out.push_back('-');
  AppendDigits(out, time.month, 2);
  out.push_back('-');
  AppendDigits(out, time.day, 2);
  out.push_back('T');
  AppendDigits(out, time.hour, 2);
  out.push_back(':');
  AppendDigits(out, time.minute, 2);
}

}  // namespace

// The sink is held by reference and must outlive the export. An empty `profile_of` or `offset`
// leaves its column out of the header and of each row alike.
CsvExport::CsvExport(TextSink& sink, CsvConvention convention, ProfileOfLogger profile_of,
                     std::optional<double> offset)
    : sink_(sink), convention_(convention), offset_(offset), profile_of_(std::move(profile_of)) {
  // The room beyond kFlushAt is for the row that crosses the limit, since the size is checked only
  // after a whole row is in.
  buffer_.reserve(kFlushAt + 1024);
}

// The order and the conditions of the columns here must match those in Add, or values land under
// the wrong heads. Both Add and Finish call it, so an export with no records still has its header.
void CsvExport::AddHeaderOnce() {
  if (header_written_) return;
  header_written_ = true;
  const char separator = PunctuationOf(convention_).separator;
  for (const std::string_view name : {"Serial number", "Timestamp", "Temperature"}) {
    buffer_.append(name).push_back(separator);
  }
  if (offset_) buffer_.append("Corrected temperature").push_back(separator);
  for (const std::string_view name : {"Unit", "Fourth field"}) {
    buffer_.append(name).push_back(separator);
  }
  buffer_.append("Read-out (UTC)");
  if (profile_of_) {
    buffer_.push_back(separator);
    buffer_.append("Beyond rules");
  }
  buffer_.append("\r\n");
}

bool CsvExport::Add(const ArchivedRecord& record) {
  // After a refusal nothing more is collected or written, so the output ends where the sink
  // stopped taking it.
  if (failed_) return false;
  AddHeaderOnce();
  const Punctuation punctuation = PunctuationOf(convention_);
  const char separator = punctuation.separator;
  AppendLoggerText(buffer_, record.serial_number, separator);
  buffer_.push_back(separator);
  // A missing or impossible time leaves the field empty, but the row keeps its separator.
  if (record.timestamp && IsValid(*record.timestamp)) {
    AppendIsoMinutes(buffer_, *record.timestamp);
  }
  buffer_.push_back(separator);
  AppendTemperature(buffer_, record, punctuation);
  buffer_.push_back(separator);
  if (offset_) {
    AppendCorrected(buffer_, record, *offset_, punctuation);
    buffer_.push_back(separator);
  }
  AppendLoggerText(buffer_, record.unit, separator);
  buffer_.push_back(separator);
  AppendLoggerText(buffer_, record.fourth_field, separator);
  buffer_.push_back(separator);
  // The text is made anew only when the read-out time changes. The empty test covers the first
  // record, whose time could equal the initial 0.
  if (record.readout_utc_ms != readout_utc_ms_ || readout_utc_text_.empty()) {
    readout_utc_ms_ = record.readout_utc_ms;
    // Division truncates toward zero, so times before 1970 need one second less when a part is
    // left over: -1500 ms gives -1, then -2, while -2000 ms stays -2.
    const std::int64_t seconds = readout_utc_ms_ / 1000 - (readout_utc_ms_ % 1000 < 0 ? 1 : 0);
    readout_utc_text_ = ToIsoSeconds(FromSecondsSinceEpoch(seconds)) + "Z";
  }
  buffer_.append(readout_utc_text_);
  if (profile_of_) {
    buffer_.push_back(separator);
    AppendRulesBeyond(record);
  }
  buffer_.append("\r\n");
  return FlushIfFull();
}

void CsvExport::AppendRulesBeyond(const ArchivedRecord& record) {
  // The stored serial number starts as nullopt, which differs even from an empty one, so the first
  // record always looks its profile up. Records that alternate between loggers cause a lookup at
  // each change.
  if (profile_serial_number_ != record.serial_number) {
    profile_serial_number_ = record.serial_number;
    profile_ = profile_of_(record.serial_number);
    rule_texts_.clear();
    if (profile_) {
      // Kept in step with the profile's rules: the same index names a rule and its words below.
      for (const LimitRule& rule : profile_->rules) rule_texts_.push_back(RuleText(rule));
    }
  }
  // No profile leaves the field empty; Add has already written the separator before it.
  if (!profile_) return;
  std::string beyond;
  for (std::size_t i = 0; i < profile_->rules.size(); ++i) {
    if (!IsBeyond(record, profile_->rules[i])) continue;
    if (!beyond.empty()) beyond.append("; ");
    beyond.append(rule_texts_[i]);
  }
  // The rules' words are ASCII, so the logger's field writer quotes them as the convention
  // needs and changes nothing else.
  AppendLoggerText(buffer_, beyond, PunctuationOf(convention_).separator);
}

bool CsvExport::FlushIfFull() {
  // Rows are never split between two writes, so a buffer can exceed kFlushAt by part of its last
  // row.
  if (buffer_.size() < kFlushAt) return true;
  failed_ = !sink_.Write(buffer_);
  // Emptied even when the sink refused; those rows are not tried again, as failed_ stops the
  // export.
  buffer_.clear();
  return !failed_;
}

// Must be called after the last record, as rows below the flush limit are still in the buffer
// until then.
bool CsvExport::Finish() {
  if (failed_) return false;
  AddHeaderOnce();
  failed_ = !sink_.Write(buffer_);
  buffer_.clear();
  return !failed_;
}

bool WriteCsv(std::span<const ArchivedRecord> records, CsvConvention convention, TextSink& sink,
              const ProfileOfLogger& profile_of, std::optional<double> offset) {
  CsvExport csv(sink, convention, profile_of, offset);
  for (const ArchivedRecord& record : records) {
    // Finish is skipped here, since it could only report the same refusal.
    if (!csv.Add(record)) return false;
  }
  return csv.Finish();
}

}  // namespace tempovik
