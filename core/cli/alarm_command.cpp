// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/alarm_command.h"

#include <algorithm>
#include <iterator>

#include "core/audit/audit_text.h"
#include "core/cli/command_words.h"
#include "core/cli/console_text.h"
#include "core/warnings/alarm_text.h"

namespace tempovik {
namespace {

// Recognises the alarm subcommands of the archive command, turns their option values into a list
// request, an acknowledge request or a usage error, and writes alarms as text or CSV.
// InterpretAlarmCommand takes every command line whose second word is not "alarms" for an
// acknowledge, so the words have to be checked with IsAlarmCommand first. AlarmListing sends the
// header and each alarm through one line writer, so both get the same escaping; the header's names
// come from splitting kAlarmListHeader at its tabs.
std::vector<std::string> HeaderNames() {
  std::vector<std::string> names;
  std::string_view header = kAlarmListHeader;
  while (!header.empty()) {
    const std::size_t end = std::min(header.find('\t'), header.size());
    names.emplace_back(header.substr(0, end));
    // The last name has no tab after it, so the removal is capped at what is left: "A\tB" loses
    // two characters, then one, and the loop ends.
    header.remove_prefix(std::min(end + 1, header.size()));
  }
  return names;
}

}  // namespace

bool IsAlarmCommand(std::span<const std::string> arguments) {
  // The options given as "--option value" whose value is no command word.
  constexpr std::string_view kTakingValues[] = {
      "--format",     "--serial", "--comment", "--reason",    "-p", "--port",    "--stop-bits",
      "--date-order", "-o",       "--output",  "--udev-rule", "-t", "--timeout",
  };
  const std::vector<std::string_view> words = LeadingCommandWords(arguments, kTakingValues, 2);
  return words.size() == 2 && words[0] == "archive" &&
         (words[1] == "alarms" || words[1] == "acknowledge");
}

std::variant<ListAlarmsRequest, AcknowledgeAlarmRequest, UsageError> InterpretAlarmCommand(
    const AlarmCommandValues& values) {
  const std::vector<std::string>& words = values.positional;
  if (words.size() >= 2 && words[1] == "alarms") {
    if (words.size() > 2) return UsageError{"archive alarms takes no arguments: " + words[2]};
    if (values.comment) return UsageError{"--comment is for archive acknowledge"};
    ListAlarmsRequest request;
    request.filter.unacknowledged_only = values.unacknowledged;
    if (values.serial) {
      if (values.serial->empty()) return UsageError{"--serial needs the logger's serial number"};
      request.filter.serial_number = *values.serial;
    }
    // The comparison is exact, so "CSV" in capitals is refused here.
    if (values.format && *values.format != "text" && *values.format != "csv") {
      return UsageError{"archive alarms: --format is text or csv, not " + *values.format};
    }
    // An absent --format compares unequal to "csv", which leaves the listing as text.
    request.csv = values.format == "csv";
    return request;
  }
  // These options only narrow or shape the listing, so an acknowledge refuses them instead of
  // ignoring them.
  if (values.unacknowledged || values.serial || values.format) {
    return UsageError{"archive acknowledge takes only the alarm's id and --comment"};
  }
  // The three words are "archive", "acknowledge" and the id, so exactly one alarm is acknowledged
  // at a time.
  if (words.size() != 3) {
    return UsageError{
        "archive acknowledge needs one alarm's id, as archive alarms lists it (12.1)"};
  }
  const std::optional<AlarmId> alarm = ParseAlarmId(words[2]);
  if (!alarm) {
    return UsageError{"archive acknowledge: " + words[2] +
                      " is no alarm's id; archive alarms lists them (12.1: read-out 12, its "
                      "first warning)"};
  }
  if (!values.comment) {
    return UsageError{"archive acknowledge " + words[2] +
                      " needs --comment TEXT: what was done about the alarm"};
  }
  // The comment is checked before a request exists, so the caller never receives an acknowledge
  // whose comment was refused.
  if (const auto refused = AcknowledgementCommentRefusal(*values.comment)) {
    return UsageError{*refused};
  }
  return AcknowledgeAlarmRequest{.alarm = *alarm, .comment = *values.comment};
}

std::string AlarmListing(std::span<const ArchivedAlarm> alarms, bool csv, ListingOutput output) {
  // A terminal must not act on control characters; elsewhere only tabs and line breaks would upset
  // the line structure.
  const Escaping escaping =
      output == ListingOutput::Terminal ? Escaping::ControlCharacters : Escaping::TabAndLineBreaks;
  const auto line = [&](const std::vector<std::string>& fields) {
    if (csv) {
      // A CSV field may hold line breaks; on a terminal its control characters still must
      // not act.
      if (output != ListingOutput::Terminal) return CsvRow(fields);
      std::vector<std::string> shown;
      shown.reserve(fields.size());
      for (const std::string& field : fields) {
        shown.push_back(EscapedText(field, TextEncoding::Utf8, escaping));
      }
      return CsvRow(shown);
    }
    std::string text;
    for (std::size_t at = 0; at < fields.size(); ++at) {
      if (at > 0) text += '\t';
      // Each field is escaped before it is joined, so a tab inside a field cannot pass for a
      // separator.
      text += EscapedText(fields[at], TextEncoding::Utf8, escaping);
    }
    return text + "\n";
  };
  std::string listing = line(HeaderNames());
  for (const ArchivedAlarm& alarm : alarms) listing += line(AlarmFields(alarm));
  return listing;
}

}  // namespace tempovik
