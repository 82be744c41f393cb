// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/record_set.h"

#include <algorithm>

#include "core/dialogue/date_time.h"

namespace tempovik {
namespace {

// Names a set of records by the serial number they share and the UTC day of their latest read-out.
// DefaultFileStem gathers both from the records and hands them to FileStem, which also serves
// callers that already know them.
bool IsSafeInFileName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// The UTC date of a moment in milliseconds since 1970.
std::string UtcDate(std::int64_t utc_ms) {
  // Division truncates towards zero, so a moment before 1970 needs one second less: -1 ms gives
  // second -1, still 1969-12-31, not second 0.
  const std::int64_t seconds = utc_ms / 1000 - (utc_ms % 1000 < 0 ? 1 : 0);
  return ToIsoMinutes(FromSecondsSinceEpoch(seconds)).substr(0, 10);
}

}  // namespace

std::optional<std::string> CommonSerialNumber(std::span<const ArchivedRecord> records) {
  if (records.empty()) return std::nullopt;
  const std::string& first = records.front().serial_number;
  const bool shared = std::all_of(records.begin(), records.end(), [&](const ArchivedRecord& r) {
    return r.serial_number == first;
  });
  if (!shared) return std::nullopt;
  return first;
}

std::string FileStem(const std::optional<std::string>& serial_number,
                     std::optional<std::int64_t> latest_readout_utc_ms) {
  std::string stem;
  if (serial_number) {
    for (const char c : *serial_number) stem.push_back(IsSafeInFileName(c) ? c : '_');
  }
  // Reached without a serial number and also with an empty one, which CommonSerialNumber can
  // return when the records share it.
  if (stem.empty()) stem = "records";
  if (latest_readout_utc_ms) stem += "_" + UtcDate(*latest_readout_utc_ms);
  return stem;
}

std::string DefaultFileStem(std::span<const ArchivedRecord> records) {
  std::optional<std::int64_t> latest;
  if (!records.empty()) {
    // The records need not be in read-out order, so all are searched; the result is dereferenced
    // at once, hence the check for an empty span.
    latest = std::max_element(records.begin(), records.end(),
                              [](const ArchivedRecord& a, const ArchivedRecord& b) {
                                return a.readout_utc_ms < b.readout_utc_ms;
                              })
                 ->readout_utc_ms;
  }
  return FileStem(CommonSerialNumber(records), latest);
}

}  // namespace tempovik
