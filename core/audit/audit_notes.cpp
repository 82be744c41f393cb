// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audit/audit_notes.h"

#include <algorithm>
#include <cstdio>

namespace tempovik {
namespace {

// Builds the details text of the audit notes for exports, reports and changed limits, and reads
// the hash back out of an export's details. This prefix is shared by the writer and the reader, so
// the two have to change together, and details stored with another prefix would no longer give
// their hash.
constexpr std::string_view kSha256Prefix = "SHA-256 ";
constexpr std::size_t kSha256HexDigits = 64;

// %g drops trailing zeros and keeps six significant digits: 2.0 becomes "2" and -20.5 stays
// "-20.5". A missing limit is "none", without a unit.
std::string Limit(std::optional<double> value, TemperatureUnit unit) {
  if (!value) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%g", *value);
  return std::string(text) + (unit == TemperatureUnit::Fahrenheit ? " \u00b0F" : " \u00b0C");
}

std::string Limits(const TemperatureLimits& limits) {
  return "low " + Limit(limits.Low(), limits.Unit()) + ", high " +
         Limit(limits.High(), limits.Unit());
}

}  // namespace

AuditNote ExportWrittenNote(std::string_view serial_number, std::string_view path,
                            std::string_view sha256_hex, std::optional<std::size_t> records) {
  std::string details =
      std::string(kSha256Prefix) + std::string(sha256_hex) + " of " + std::string(path);
  if (records) details += ", " + std::to_string(*records) + " records";
  return AuditNote{.action = AuditAction::ExportWritten,
                   .serial_number = std::string(serial_number),
                   .details = std::move(details)};
}

// Checks the prefix before cutting behind it, so the second substr always starts within the text.
// Details that end early give fewer than 64 characters and are refused, as are upper-case digits.
// What follows the digits is not looked at.
std::optional<std::string> ExportedSha256(std::string_view details) {
  if (details.substr(0, kSha256Prefix.size()) != kSha256Prefix) return std::nullopt;
  const std::string_view hex = details.substr(kSha256Prefix.size(), kSha256HexDigits);
  const bool is_hex =
      hex.size() == kSha256HexDigits && std::all_of(hex.begin(), hex.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
      });
  if (!is_hex) return std::nullopt;
  return std::string(hex);
}

AuditNote ReportPrintedNote(std::string_view serial_number, std::size_t records,
                            std::string_view printed_to) {
  return AuditNote{
      .action = AuditAction::ReportPrinted,
      .serial_number = std::string(serial_number),
      .details = "report of " + std::to_string(records) + " records to " + std::string(printed_to)};
}

// Each side is written in its own unit, so a change of unit shows as well: "before low 2 °C, high
// 8 °C; after low 35.6 °F, high 46.4 °F".
AuditNote LimitsChangedNote(std::string_view serial_number, const TemperatureLimits& before,
                            const TemperatureLimits& after) {
  return AuditNote{.action = AuditAction::LimitsChanged,
                   .serial_number = std::string(serial_number),
                   .details = "before " + Limits(before) + "; after " + Limits(after)};
}

}  // namespace tempovik
