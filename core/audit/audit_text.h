// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audit trail as text: a UTC time, a row of a listing, a CSV row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/audit_trail.h"

namespace tempovik {

// "2026-05-04T08:00:05Z".
std::string UtcIsoSeconds(std::int64_t utc_ms);

// The columns of the listing and of the CSV export, in order.
inline constexpr std::string_view kAuditListHeader =
    "sequence\ttime-utc\tuser\thost\tprogram-version\tserial-number\taction\tdetails\thash";

// The fields of one entry, in the order of kAuditListHeader; the serial number as UTF-8.
std::vector<std::string> AuditFields(const AuditEntry& entry);

// The CSV file of entries (RFC 4180: UTF-8, CR LF, a header row). A field that a
// spreadsheet would take for a formula gets a leading apostrophe, as the records' export
// does.
std::string AuditCsvHeader();
// One such row of any fields: the alarms' listing writes its CSV the same way.
std::string CsvRow(const std::vector<std::string>& fields);
std::string AuditCsvRow(const AuditEntry& entry);

}  // namespace tempovik
