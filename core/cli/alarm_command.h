// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// `tempovik-cli archive alarms` and `archive acknowledge ID --comment TEXT`: the command line
// given its meaning, and the alarms' listing written; the program only reads and writes the
// archive.

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/cli/command_line.h"
#include "core/cli/readout_listing.h"
#include "core/ports/alarm_acknowledgements.h"

namespace tempovik {

// The options of the two commands, as the option parser hands them over.
struct AlarmCommandValues {
  std::vector<std::string> positional;  // "archive", "alarms" or "acknowledge", the alarm's id
  std::optional<std::string> format;
  std::optional<std::string> serial;
  std::optional<std::string> comment;
  bool unacknowledged = false;
};

// True when the arguments after the program's name start "archive alarms" or
// "archive acknowledge".
bool IsAlarmCommand(std::span<const std::string> arguments);

struct ListAlarmsRequest {
  AlarmFilter filter;
  bool csv = false;
};

struct AcknowledgeAlarmRequest {
  AlarmId alarm;
  std::string comment;
};

std::variant<ListAlarmsRequest, AcknowledgeAlarmRequest, UsageError> InterpretAlarmCommand(
    const AlarmCommandValues& values);

// The listing, header first: TAB-separated lines escaped as the read-out list's are, or CSV
// (RFC 4180, CR LF, formulas defused) as the audit trail's export is.
std::string AlarmListing(std::span<const ArchivedAlarm> alarms, bool csv, ListingOutput output);

}  // namespace tempovik
