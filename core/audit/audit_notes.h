// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audit entries that the programs write beside the dialogue's: an export, a report, the
// limits. Their details are UTF-8; the logger's bytes in them are converted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/audit_trail.h"
#include "core/records/temperature_limits.h"

namespace tempovik {

// "SHA-256 <64 hex digits> of <path>, <n> records": the hash first, so that the file can be
// found again by its bytes (see ExportedSha256); the count when it is known. `serial_number`
// is the logger's bytes, empty when the records are of several loggers.
AuditNote ExportWrittenNote(std::string_view serial_number, std::string_view path,
                            std::string_view sha256_hex, std::optional<std::size_t> records);

// The SHA-256 an export entry names; none for other details.
std::optional<std::string> ExportedSha256(std::string_view details);

AuditNote ReportPrintedNote(std::string_view serial_number, std::size_t records,
                            std::string_view printed_to);

// "low 2 °C, high 8 °C" before and after; "none" for a side without a limit.
AuditNote LimitsChangedNote(std::string_view serial_number, const TemperatureLimits& before,
                            const TemperatureLimits& after);

}  // namespace tempovik
