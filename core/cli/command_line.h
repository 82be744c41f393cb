// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/cli/saved_line_settings.h"
#include "core/dialogue/record_reply.h"
#include "core/ports/port_driver.h"

namespace tempovik {

// The program's name in its messages.
inline constexpr std::string_view kCliProgramName = "tempovik-cli";

enum class Subcommand {
  Read,           // a whole read-out, as "&Read/Start"
  SetClock,       // the logger's clock from the computer's, as "Set &Time"
  ClearMemory,    // "&Clear Memory" and the read-back that follows it
  RecoverMemory,  // "&Recover memory", then a read-out
  Ports,          // the serial devices present
  Archive,        // the archived read-outs: listed, or exported
};

std::string_view Name(Subcommand subcommand);

// True for the subcommands that read records and so write them to the output.
bool ReadsRecords(Subcommand subcommand);

enum class Verbosity { Quiet, Normal, Verbose };

// How records are written to the output.
enum class RecordFormat {
  Text,          // the notepad's lines, as the window saves them
  Csv,           // CSV with commas and decimal points
  CsvSemicolon,  // CSV with semicolons and decimal commas, for such spreadsheets
};

// The command line as the option parser hands it over: texts that have no meaning yet.
struct CommandLineValues {
  std::vector<std::string> positional;
  std::optional<std::string> port;
  std::optional<std::string> stop_bits;
  std::optional<std::string> date_order;
  std::optional<std::string> output;
  std::optional<std::string> timeout;
  std::optional<std::string> format;
  std::optional<std::string> serial;     // archive: one logger's read-outs
  std::optional<std::string> udev_rule;  // ports: the device to print a udev rule for
  std::optional<std::string> reason;     // archive purge: why the read-out is erased
  bool history = false;                  // archive: the logger's whole history
  bool with_verdicts = false;            // CSV: the column of the rules each record is beyond
  bool check_limits = false;             // the records against their logger's limit profile
  bool quiet = false;
  bool verbose = false;
  bool yes = false;
  bool archive = false;
  bool no_archive = false;
  bool fast = false;
  // archive init-server: the role that the workstations' rights go to
  std::optional<std::string> workstation_role;
};

// Which of the standard streams are terminals.
struct Terminals {
  bool input = false;     // standard input: a person can answer a question
  bool messages = false;  // standard error: a progress line can update in place
};

// What `archive` does.
enum class ArchiveVerb {
  Readouts,      // list the read-outs, or export them as CSV
  Audit,         // list or export the audit trail
  VerifyExport,  // say whether a CSV file is one the tool exported, and when
};

// What one run is asked to do, every value given its meaning.
struct CliRequest {
  Subcommand subcommand = Subcommand::Read;
  std::string device_path;  // the device to open, or to print a udev rule for
  std::string port_name;    // how messages name it: "COM2 (/dev/ttyS1)" or the path
  bool udev_rule = false;   // ports: print a udev rule for the device instead of the list
  TComPortStopBits stop_bits = TComPortStopBits::sb2BITS;
  DateOrder date_order = DateOrder::DDMM;
  // --fast: each reply as soon as its line end has arrived, as the window's "Fast read-out".
  ReplyFraming framing = ReplyFraming::PollInterval;
  std::string output = "-";  // a file, or "-" for standard output
  RecordFormat format = RecordFormat::Text;
  // --with-verdicts: the CSV rows name the rules of the logger's profile each record is
  // beyond.
  bool with_verdicts = false;
  // --check-limits: the records read or exported checked against their logger's profile,
  // the verdicts said after the summary and an alarm in the exit status.
  bool check_limits = false;
  bool archive = true;
  Verbosity verbosity = Verbosity::Normal;
  bool progress_line = false;  // one line on the terminal that updates as records come
  bool assume_yes = false;
  std::int64_t timeout_ms = 10'000;
  // archive: with `readouts` or `history` their records are exported as CSV; without, the
  // read-outs are listed, of the logger `serial_number` when given.
  std::vector<std::int64_t> readouts;
  std::string serial_number;
  bool history = false;
  ArchiveVerb archive_verb = ArchiveVerb::Readouts;
  std::string verify_file;  // archive verify: the file to check
};

struct UsageError {
  std::string message;
};

// --quiet, --verbose or neither; both are refused.
std::variant<Verbosity, UsageError> VerbosityOf(const CommandLineValues& values);

// Gives the command line its meaning; the saved settings supply what it leaves out.
std::variant<CliRequest, UsageError> InterpretCommandLine(const CommandLineValues& values,
                                                          const SavedLineSettings& saved,
                                                          Terminals terminals);

}  // namespace tempovik
