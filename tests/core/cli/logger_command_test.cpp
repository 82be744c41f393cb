// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/logger_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tempovik {
namespace {

// The two words are looked for among the positional arguments, wherever options stand between
// them. The value of an option does not count, so "--serial logger" does not make it a logger
// command.
TEST(LoggerCommandTest, OnlyArchiveLoggersAndArchiveLoggerTakeTheLoggersOptions) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"archive", "loggers"}, true},
      {{"archive", "logger", "417", "--name", "archive"}, true},
      {{"--format", "csv", "archive", "loggers"}, true},
      {{"archive", "--format", "csv", "loggers"}, true},
      {{"archive", "--serial", "logger"}, false},  // a logger whose serial number is "logger"
      {{"archive", "12"}, false},
      {{"read", "logger"}, false},
  };
  for (const auto& [arguments, asks] : cases) {
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(IsLoggerCommand(arguments), asks);
  }
}

// The least command line that names a logger; without an option that sets something it is refused.
LoggerCommandValues Logger417() {
  LoggerCommandValues values;
  values.positional = {"archive", "logger", "417"};
  return values;
}

// Any calibration option, even a certificate alone, requires both dates. They must be real days
// written year first, and the due date must be later than the calibration, so equal dates are
// refused. The offset takes a sign and a decimal point, not a comma, and 300 is out of range.
TEST(LoggerCommandTest, ACalibrationNeedsBothDatesAndASensibleOffset) {
  struct Case {
    const char* name;
    std::optional<std::string> calibrated, due, offset, certificate;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"whole", "2026-01-10", "2027-01-10", "-0.3", "c.pdf", ""},
      {"plus sign", "2026-01-10", "2027-01-10", "+0.25", std::nullopt, ""},
      {"no due date", "2026-01-10", std::nullopt, std::nullopt, std::nullopt,
       "a calibration needs both --calibrated DATE and --due DATE (YYYY-MM-DD)"},
      {"only a file", std::nullopt, std::nullopt, std::nullopt, "c.pdf",
       "a calibration needs both --calibrated DATE and --due DATE (YYYY-MM-DD)"},
      {"day order", "10/01/2026", "2027-01-10", std::nullopt, std::nullopt,
       "--calibrated 10/01/2026 is not a date YYYY-MM-DD"},
      {"no such day", "2026-01-10", "2027-02-30", std::nullopt, std::nullopt,
       "--due 2027-02-30 is not a date YYYY-MM-DD"},
      {"due first", "2026-01-10", "2026-01-10", std::nullopt, std::nullopt,
       "--due must come after --calibrated"},
      {"comma", "2026-01-10", "2027-01-10", "0,3", std::nullopt,
       "--offset 0,3 is not a number of degrees in the logger's unit, such as -0.3"},
      {"too large", "2026-01-10", "2027-01-10", "300", std::nullopt,
       "--offset 300 is not a number of degrees in the logger's unit, such as -0.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggerCommandValues values = Logger417();
    values.calibrated = c.calibrated;
    values.due = c.due;
    values.offset = c.offset;
    values.certificate = c.certificate;
    const auto interpreted = InterpretLoggerCommand(values);
    // Rows with a message must be refused with exactly that text; only rows with an empty one go
    // on to the checks below.
    if (*c.error != '\0') {
      ASSERT_TRUE(std::holds_alternative<UsageError>(interpreted));
      EXPECT_EQ(std::get<UsageError>(interpreted).message, c.error);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<ChangeLoggerRequest>(interpreted));
    const auto& request = std::get<ChangeLoggerRequest>(interpreted);
    ASSERT_TRUE(request.calibration);
    // Reads the offset without testing that it is there, so each accepted row in the table must
    // give one.
    EXPECT_EQ(request.calibration->offset, std::stod(*c.offset));
    // A calibration without a certificate is accepted and leaves the path empty.
    EXPECT_EQ(request.certificate_path, c.certificate.value_or(""));
  }
}

TEST(LoggerCommandTest, NothingToSetAndListingOptionsAreRefused) {
  LoggerCommandValues nothing = Logger417();
  ASSERT_TRUE(std::holds_alternative<UsageError>(InterpretLoggerCommand(nothing)));
  LoggerCommandValues listing;
  listing.positional = {"archive", "loggers"};
  // A name is something to set on one logger and has no place in a listing.
  listing.name = "Fridge";
  ASSERT_TRUE(std::holds_alternative<UsageError>(InterpretLoggerCommand(listing)));
  // Taken out again so that the next refusal can come only from the format; the same values with
  // "csv" are then accepted.
  listing.name.reset();
  listing.format = "xml";
  ASSERT_TRUE(std::holds_alternative<UsageError>(InterpretLoggerCommand(listing)));
  listing.format = "csv";
  ASSERT_TRUE(std::holds_alternative<ListLoggersRequest>(InterpretLoggerCommand(listing)));
}

// The same logger is written in three ways, since the rules differ: a terminal must not receive
// control characters, while a file keeps the original bytes as far as the row structure allows.
TEST(LoggerTableTest, TheLabsTextCannotActOnATerminalNorSplitARow) {
  LoggerOverview logger;
  // The literal is split because a hexadecimal escape takes in every hex digit that follows; in
  // one piece, the 1 and 7 would become part of it.
  logger.facts.serial_number =
      "4\x9b"
      "17";  // a C1 control character in Latin-1
  logger.facts.name = "Fridge\x1b[2J \"2\", top";
  // A tab and a line break are the separators of the text table, so left as they are they would
  // add a column and a row.
  logger.facts.location = "Room\t1\nB";
  logger.never_read = true;
  const std::vector<LoggerOverview> loggers = {logger};
  // Skips the heading row by cutting the table after its first line break.
  const auto second_line = [](const std::string& table) {
    const std::size_t start = table.find('\n') + 1;
    return table.substr(start);
  };
  EXPECT_EQ(second_line(LoggerTable(loggers, LoggerTableFormat::Text, ListingOutput::Terminal)),
            "4\\x9b17\tFridge\\x1b[2J \"2\", top\tRoom\\t1\\nB\t\t\t0\t\t\t\t\tnever read\t0\n");
  // In a file the control characters stay as they are, but the tab and line break in the location
  // are still written as \t and \n to keep the row in one piece.
  EXPECT_EQ(second_line(LoggerTable(loggers, LoggerTableFormat::Text, ListingOutput::FileOrPipe)),
            "4\x9b"
            "17\tFridge\x1b[2J \"2\", top\tRoom\\t1\\nB\t\t\t0\t\t\t\t\tnever read\t0\n");
  // In CSV the quotes around a field protect its tab, line break and comma, so these stay
  // unchanged. Quotes inside a field are doubled, and the row ends with "\r\n".
  EXPECT_EQ(second_line(LoggerTable(loggers, LoggerTableFormat::Csv, ListingOutput::FileOrPipe)),
            "4\x9b"
            "17,\"Fridge\x1b[2J \"\"2\"\", top\",\"Room\t1\nB\",,,0,,,,,never read,0\r\n");
}

}  // namespace
}  // namespace tempovik
