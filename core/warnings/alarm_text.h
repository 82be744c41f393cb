// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Alarms and their acknowledgements as text: an alarm's id, the refusal of a blank comment,
// the audit entry of an acknowledgement, the listing's rows.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/alarm_acknowledgements.h"
#include "core/ports/audit_trail.h"
#include "core/ports/logger_registry.h"

namespace tempovik {

// "12.2": read-out 12, its second warning.
std::string AlarmIdText(AlarmId alarm);
// The id as AlarmIdText writes it; none for anything else.
std::optional<AlarmId> ParseAlarmId(std::string_view text);

// Why the comment cannot acknowledge an alarm; none when it can.
std::optional<std::string> AcknowledgementCommentRefusal(std::string_view comment);

// "alarm 12.2 of read-out 12: <message>; comment: <comment>", for logger `serial_number`.
AuditNote AlarmAcknowledgedNote(const ArchivedAlarm& alarm, std::string_view comment);

// "alarm 12.2 was acknowledged by anna on lab-pc at 2026-05-04T08:00:05Z: <comment>"
std::string AcknowledgedAlreadyText(AlarmId alarm, const AlarmAcknowledgement& acknowledgement);

// The columns of the listing, in order; a row's fields follow them.
inline constexpr std::string_view kAlarmListHeader =
    "alarm\tserial-number\tlogger\treadout\treadout-started\tmessage\tstate\tacknowledged-by\t"
    "acknowledged-utc\tcomment";
// The fields of one alarm; the serial number as UTF-8. The state is "unacknowledged" or
// "acknowledged".
std::vector<std::string> AlarmFields(const ArchivedAlarm& alarm);
// "unacknowledged", or "acknowledged by anna on lab-pc at 2026-05-04T08:00:05Z: <comment>".
std::string AcknowledgementText(const ArchivedAlarm& alarm);

// How many of the alarms are unacknowledged.
std::size_t UnacknowledgedCount(std::span<const ArchivedAlarm> alarms);

// Sets each logger's count of unacknowledged alarms from `alarms`; the reason when they
// cannot be listed.
std::optional<std::string> CountUnacknowledgedAlarms(AlarmAcknowledgements& alarms,
                                                     std::vector<LoggerFacts>& loggers);

}  // namespace tempovik
