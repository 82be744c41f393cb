// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/warnings/alarm_text.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/audit/audit_text.h"
#include "core/dialogue/text.h"

namespace tempovik {
namespace {

// Compares with the six ASCII blanks directly, so the result does not depend on the locale. Other
// Unicode spaces count as text.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "anna on lab-pc at 2026-05-04T08:00:05Z"
std::string ByWhomAndWhen(const AlarmAcknowledgement& acknowledgement) {
  return acknowledgement.user + " on " + acknowledgement.host + " at " +
         UtcIsoSeconds(acknowledgement.at_utc_ms);
}

// Reads a whole text as a number above zero. "0", an empty text and a value too large for `Number`
// all give nothing: "2147483648" fails for a 32-bit position.
template <typename Number>
std::optional<Number> PositiveNumber(std::string_view digits) {
  // The digits are checked first because `from_chars` alone would accept a leading minus sign and
  // would stop quietly at the first other character.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  Number value = 0;
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || stop != digits.data() + digits.size() || value <= 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string AlarmIdText(AlarmId alarm) {
  return std::to_string(alarm.readout) + "." + std::to_string(alarm.position);
}

// Splits at the first dot: "12.2" gives read-out 12, position 2. In "12.2.1" the rest is "2.1",
// which is refused because of its dot; "12." is refused because its position is empty.
std::optional<AlarmId> ParseAlarmId(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto readout = PositiveNumber<ReadoutId>(text.substr(0, dot));
  const auto position = PositiveNumber<std::int32_t>(text.substr(dot + 1));
  if (!readout || !position) return std::nullopt;
  return AlarmId{.readout = *readout, .position = *position};
}

std::optional<std::string> AcknowledgementCommentRefusal(std::string_view comment) {
  // `all_of` is true for an empty range, so an empty comment is refused along with one made of
  // blanks.
  if (std::all_of(comment.begin(), comment.end(), IsBlank)) {
    return std::string(
        "An acknowledgement needs a comment: say what was done about the alarm; it stays in "
        "the archive and the audit trail.");
  }
  return std::nullopt;
}

// Takes the comment as given; whether it is blank must have been checked before, with
// `AcknowledgementCommentRefusal`.
AuditNote AlarmAcknowledgedNote(const ArchivedAlarm& alarm, std::string_view comment) {
  return AuditNote{.action = AuditAction::AlarmAcknowledged,
                   .serial_number = alarm.serial_number,
                   .details = "alarm " + AlarmIdText(alarm.id) + " of read-out " +
                              std::to_string(alarm.id.readout) + ": " + alarm.message +
                              "; comment: " + std::string(comment)};
}

std::string AcknowledgedAlreadyText(AlarmId alarm, const AlarmAcknowledgement& acknowledgement) {
  return "alarm " + AlarmIdText(alarm) + " was acknowledged already, by " +
         ByWhomAndWhen(acknowledgement) + ": " + acknowledgement.comment;
}

// Both branches add four fields to the first six, so a row always has the ten columns of
// `kAlarmListHeader`. A change to the fields or their order must be made in the header too.
std::vector<std::string> AlarmFields(const ArchivedAlarm& alarm) {
  std::vector<std::string> fields = {AlarmIdText(alarm.id), Latin1ToUtf8(alarm.serial_number),
                                     alarm.logger_name,     std::to_string(alarm.id.readout),
                                     alarm.readout_started, alarm.message};
  if (alarm.acknowledged) {
    const AlarmAcknowledgement& by = *alarm.acknowledged;
    fields.insert(fields.end(), {"acknowledged", by.user + "@" + by.host,
                                 UtcIsoSeconds(by.at_utc_ms), by.comment});
  } else {
    // The three empty texts hold the places of the person, the time and the comment.
    fields.insert(fields.end(), {"unacknowledged", "", "", ""});
  }
  return fields;
}

std::string AcknowledgementText(const ArchivedAlarm& alarm) {
  if (!alarm.acknowledged) return "unacknowledged";
  return "acknowledged by " + ByWhomAndWhen(*alarm.acknowledged) + ": " +
         alarm.acknowledged->comment;
}

std::size_t UnacknowledgedCount(std::span<const ArchivedAlarm> alarms) {
  return static_cast<std::size_t>(std::count_if(
      alarms.begin(), alarms.end(), [](const ArchivedAlarm& a) { return !a.acknowledged; }));
}

std::optional<std::string> CountUnacknowledgedAlarms(AlarmAcknowledgements& alarms,
                                                     std::vector<LoggerFacts>& loggers) {
  AlarmFilter unacknowledged;
  unacknowledged.unacknowledged_only = true;
  const auto listed = alarms.ListAlarms(unacknowledged);
  // A failed listing returns before any logger is touched, so the earlier counts stay.
  if (!listed.ok()) return listed.error();
  std::map<std::string, std::int64_t> counts;
  // A serial number seen for the first time starts at zero, so three alarms of one logger count to
  // 3.
  for (const ArchivedAlarm& alarm : listed.value()) ++counts[alarm.serial_number];
  // Every logger is set, also to 0 when it has no open alarm, so that no old count remains. Alarms
  // of loggers not in the list are ignored.
  for (LoggerFacts& logger : loggers) {
    const auto counted = counts.find(logger.serial_number);
    logger.unacknowledged_alarms = counted == counts.end() ? 0 : counted->second;
  }
  return std::nullopt;
}

}  // namespace tempovik
