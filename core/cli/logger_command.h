// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// `tempovik-cli archive loggers` and `archive logger SERIAL ...`: the loggers table, and
// what the lab sets of one logger. The command line is given its meaning here, and the
// table is written here; the program only reads files and the archive.

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/cli/command_line.h"
#include "core/cli/readout_listing.h"
#include "core/ports/logger_registry.h"
#include "core/records/logger_overview.h"

namespace tempovik {

// The options of the two commands, as the option parser hands them over.
struct LoggerCommandValues {
  std::vector<std::string> positional;  // "archive", "loggers" or "logger", the serial number
  std::optional<std::string> format;
  std::optional<std::string> name;
  std::optional<std::string> location;
  std::optional<std::string> notes;
  std::optional<std::string> certificate_number;
  std::optional<std::string> calibrated;
  std::optional<std::string> due;
  std::optional<std::string> offset;
  std::optional<std::string> certificate;  // the file to keep with the calibration
  bool retire = false;
};

// True when the arguments after the program's name start "archive loggers" or
// "archive logger".
bool IsLoggerCommand(std::span<const std::string> arguments);

enum class LoggerTableFormat { Text, Csv };

struct ListLoggersRequest {
  LoggerTableFormat format = LoggerTableFormat::Text;
};

struct ChangeLoggerRequest {
  std::string serial_number;
  LoggerDescription description;
  bool retire = false;  // the moment is the program's to give
  // A new calibration; its certificate file, when given, is `certificate_path`.
  std::optional<Calibration> calibration;
  std::string certificate_path;
};

std::variant<ListLoggersRequest, ChangeLoggerRequest, UsageError> InterpretLoggerCommand(
    const LoggerCommandValues& values);

// The table, header first: TAB-separated lines as the read-out list writes them, or CSV
// (commas, quoted where needed, rows ending in CR LF).
std::string LoggerTable(std::span<const LoggerOverview> loggers, LoggerTableFormat format,
                        ListingOutput output);

}  // namespace tempovik
