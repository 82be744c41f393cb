// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audit/audit_text.h"

#include <algorithm>
#include <vector>

#include "core/audit/audit_chain.h"
#include "core/dialogue/date_time.h"
#include "core/dialogue/text.h"

namespace tempovik {
namespace {

// Writes audit entries as text for listings and CSV. AuditFields fixes the order of the columns,
// which has to match kAuditListHeader, and CsvRow joins fields that are each escaped here. A
// formula-like field is always quoted and gets an apostrophe, so =1+1 becomes "'=1+1", while a"b
// becomes "a""b".
std::string CsvField(std::string_view text) {
  const bool formula =
      !text.empty() && (text.front() == '=' || text.front() == '+' || text.front() == '-' ||
                        text.front() == '@' || text.front() == '\t' || text.front() == '\r');
  const bool quoted = formula || text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (!quoted) return std::string(text);
  std::string field = formula ? "\"'" : "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

}  // namespace

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t at = 0; at < fields.size(); ++at) {
    if (at > 0) row += ',';
    row += CsvField(fields[at]);
  }
  return row + "\r\n";
}

std::string UtcIsoSeconds(std::int64_t utc_ms) {
  // Division truncates toward zero, so a negative remainder takes off one more second to round
  // down: -1500 ms gives -1 - 1 = -2, and -1000 ms stays -1.
  const std::int64_t seconds = utc_ms / 1000 - (utc_ms % 1000 < 0 ? 1 : 0);
  return ToIsoSeconds(FromSecondsSinceEpoch(seconds)) + "Z";
}

std::vector<std::string> AuditFields(const AuditEntry& entry) {
  return {std::to_string(entry.sequence),
          UtcIsoSeconds(entry.at_utc_ms),
          entry.user,
          entry.host,
          entry.program_version,
          Latin1ToUtf8(entry.serial_number),
          std::string(AuditActionKey(entry.action)),
          entry.details,
          entry.hash};
}

std::string AuditCsvHeader() {
  std::vector<std::string> names;
  std::string_view header = kAuditListHeader;
  while (!header.empty()) {
    // The last name has no tab after it, so find gives npos and min turns that into the rest of
    // the text. The second min keeps remove_prefix within the view, which ends up empty and stops
    // the loop.
    const std::size_t end = std::min(header.find('\t'), header.size());
    names.emplace_back(header.substr(0, end));
    header.remove_prefix(std::min(end + 1, header.size()));
  }
  return CsvRow(names);
}

std::string AuditCsvRow(const AuditEntry& entry) { return CsvRow(AuditFields(entry)); }

}  // namespace tempovik
