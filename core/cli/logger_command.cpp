// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/logger_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "core/cli/command_words.h"
#include "core/cli/console_text.h"

namespace tempovik {
namespace {

// No thermometer's calibration corrects by more; a larger value is a typing error.
constexpr double kLargestOffset = 100.0;

std::optional<double> OffsetFrom(std::string text) {
  // from_chars accepts a minus sign but no plus sign, so "+0.3" is read as "0.3".
  if (text.starts_with('+')) text.erase(0, 1);
  double value = 0.0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // "0.3C" stops at the C and is refused by the comparison with the end. from_chars also reads
  // "inf" and "nan"; a NaN would pass the size comparison, as every comparison with it is false,
  // so isfinite has to catch it. Exactly 100 and -100 are accepted.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) ||
      std::fabs(value) > kLargestOffset) {
    return std::nullopt;
  }
  return value;
}

std::string CsvField(const std::string& text) {
  // Only a comma, a quote or a line break needs quoting. Quotes inside are doubled: the field 3"
  // probe, left becomes "3"" probe, left".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string TextField(const std::string& text, LoggerColumn column, ListingOutput output) {
  // The serial number is the logger's Latin-1 bytes; the rest the lab's UTF-8 text.
  const TextEncoding encoding =
      column == LoggerColumn::SerialNumber ? TextEncoding::Latin1 : TextEncoding::Utf8;
  // A terminal must not obey any control character, so all are escaped for it; elsewhere only what
  // would split a row is, and other bytes stay as they are.
  return EscapedText(
      text, encoding,
      output == ListingOutput::Terminal ? Escaping::ControlCharacters : Escaping::TabAndLineBreaks);
}

}  // namespace

bool IsLoggerCommand(std::span<const std::string> arguments) {
  // The options given as "--option value" whose value is no command word.
  constexpr std::string_view kTakingValues[] = {
      "--format",      "--name", "--location", "--notes",
      "--calibrated",  "--due",  "--offset",   "--certificate-number",
      "--certificate", "-p",     "--port",     "--stop-bits",
      "--date-order",  "-o",     "--output",   "--serial",
      "--udev-rule",   "-t",     "--timeout",
  };
  const std::vector<std::string_view> words = LeadingCommandWords(arguments, kTakingValues, 2);
  return words.size() == 2 && words[0] == "archive" &&
         (words[1] == "loggers" || words[1] == "logger");
}

std::variant<ListLoggersRequest, ChangeLoggerRequest, UsageError> InterpretLoggerCommand(
    const LoggerCommandValues& values) {
  const std::vector<std::string>& words = values.positional;
  // The size is tested first, since `words[1]` is read right below.
  if (words.size() < 2 || words[0] != "archive") return UsageError{"expected: archive loggers"};
  if (words[1] == "loggers") {
    if (words.size() > 2) return UsageError{"archive loggers takes no " + words[2]};
    // Options that describe or change a logger are refused here rather than ignored, so that
    // nobody takes a listing for a change that was made.
    const bool changes = values.name || values.location || values.notes ||
                         values.certificate_number || values.calibrated || values.due ||
                         values.offset || values.certificate || values.retire;
    if (changes)
      return UsageError{"archive loggers lists; set a logger's fields with: archive logger SERIAL"};
    ListLoggersRequest request;
    if (values.format) {
      if (*values.format == "csv") {
        request.format = LoggerTableFormat::Csv;
      } else if (*values.format != "text") {
        return UsageError{"--format for archive loggers is text or csv, not " + *values.format};
      }
    }
    return request;
  }
  if (words.size() != 3 || words[2].empty()) {
    return UsageError{"archive logger needs one serial number: archive logger SERIAL --name ..."};
  }
  if (values.format) return UsageError{"--format is for archive loggers"};
  ChangeLoggerRequest request;
  request.serial_number = words[2];
  request.description.name = values.name;
  request.description.location = values.location;
  request.description.notes = values.notes;
  request.retire = values.retire;

  // Any one of these options starts a calibration, so --offset or --certificate alone is refused
  // for its missing dates.
  const bool calibrating = values.calibrated || values.due || values.offset || values.certificate ||
                           values.certificate_number;
  if (calibrating) {
    if (!values.calibrated || !values.due) {
      return UsageError{"a calibration needs both --calibrated DATE and --due DATE (YYYY-MM-DD)"};
    }
    const auto calibrated = DateFromIso(*values.calibrated);
    if (!calibrated)
      return UsageError{"--calibrated " + *values.calibrated + " is not a date YYYY-MM-DD"};
    const auto due = DateFromIso(*values.due);
    if (!due) return UsageError{"--due " + *values.due + " is not a date YYYY-MM-DD"};
    // Equal dates are refused as well: a calibration has to be due at least one day after it was
    // made.
    if (*due <= *calibrated) return UsageError{"--due must come after --calibrated"};
    Calibration calibration;
    calibration.calibrated = *calibrated;
    calibration.due = *due;
    // A number that was not given is kept as an empty text.
    calibration.certificate_number = values.certificate_number.value_or("");
    if (values.offset) {
      const auto offset = OffsetFrom(*values.offset);
      if (!offset) {
        return UsageError{"--offset " + *values.offset +
                          " is not a number of degrees in the logger's unit, such as -0.3"};
      }
      calibration.offset = *offset;
    }
    request.calibration = calibration;
    if (values.certificate) {
      if (values.certificate->empty()) return UsageError{"--certificate needs a file"};
      // Only the path is taken over; the file is not opened here.
      request.certificate_path = *values.certificate;
    }
  }
  // Tests whether an option was given, not what it holds, so an empty --name still counts as
  // something to set.
  if (!request.description.name && !request.description.location && !request.description.notes &&
      !request.retire && !request.calibration) {
    return UsageError{"archive logger " + request.serial_number +
                      ": nothing to set; give --name, --location, --notes, a calibration "
                      "(--calibrated, --due) or --retire"};
  }
  return request;
}

// The header row is written even when there are no loggers. Rows follow the order of `loggers`,
// and header and cells both run through `kLoggerColumns`, which keeps them aligned.
std::string LoggerTable(std::span<const LoggerOverview> loggers, LoggerTableFormat format,
                        ListingOutput output) {
  const bool csv = format == LoggerTableFormat::Csv;
  const std::string_view separator = csv ? "," : "\t";
  const std::string_view line_end = csv ? "\r\n" : "\n";
  std::string table;
  for (const LoggerColumn column : kLoggerColumns) {
    // The separator goes before each column but the first, which leaves none at the end of a row.
    if (column != kLoggerColumns.front()) table += separator;
    table += ColumnKey(column);
  }
  table += line_end;
  for (const LoggerOverview& logger : loggers) {
    for (const LoggerColumn column : kLoggerColumns) {
      if (column != kLoggerColumns.front()) table += separator;
      const std::string text = CellText(logger, column);
      // For a terminal the text is escaped before it is quoted: a line break has by then become
      // the two characters \n, and quotes are added only for a comma or a quote. Otherwise the CSV
      // field keeps its text unescaped.
      if (csv) {
        // A CSV field may hold line breaks; on a terminal its control characters still
        // must not act.
        table +=
            CsvField(output == ListingOutput::Terminal ? TextField(text, column, output) : text);
      } else {
        // Both ways of escaping used by TextField turn a TAB into \t, so a TAB in a name cannot be
        // taken for the separator.
        table += TextField(text, column, output);
      }
    }
    table += line_end;
  }
  return table;
}

}  // namespace tempovik
