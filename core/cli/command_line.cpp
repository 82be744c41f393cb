// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "core/cli/archive_verbs.h"
#include "core/startup/settings_schema.h"

namespace tempovik {
namespace {

// Turns the option parser's raw texts into a CliRequest, or into a usage error that names the
// first thing refused. InterpretCommandLine finds the subcommand in a table, then handles the
// options one by one, starting from the saved line settings where an option may be left out. The
// order matters: the format must be known before the checks on verdicts and on the archive, which
// depend on it. Words after "archive" are either a verb, passed on to InterpretArchiveVerb, or
// read-out ids.
constexpr std::int64_t kLongestTimeoutSeconds = 86'400;

struct SubcommandName {
  std::string_view name;
  Subcommand subcommand;
};

constexpr std::array<SubcommandName, 6> kSubcommands = {{
    {"read", Subcommand::Read},
    {"set-clock", Subcommand::SetClock},
    {"clear-memory", Subcommand::ClearMemory},
    {"recover-memory", Subcommand::RecoverMemory},
    {"ports", Subcommand::Ports},
    {"archive", Subcommand::Archive},
}};

struct FormatName {
  std::string_view name;
  RecordFormat format;
};

constexpr std::array<FormatName, 3> kFormats = {{
    {"text", RecordFormat::Text},
    {"csv", RecordFormat::Csv},
    {"csv-semicolon", RecordFormat::CsvSemicolon},
}};

// Texts of different lengths are unequal, since both ranges are given with their ends. The casts
// are needed because toupper is undefined for negative char values other than EOF.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

// What the serial driver opens for `text`: as Qt names devices, a name without a leading
// "/", "./" or "../" is one under /dev. Spelled out here so that messages show the path
// that is opened.
std::string DevicePathOf(std::string_view text) {
  const bool is_path = text.starts_with('/') || text.starts_with("./") || text.starts_with("../");
  // "ttyUSB0" becomes "/dev/ttyUSB0", while "./port" stays as it is.
  return is_path ? std::string(text) : "/dev/" + std::string(text);
}

// The path to open and the name that messages use; both are the path when the option names a
// device directly.
struct PortChoiceResult {
  std::string device_path;
  std::string port_name;
};

// Without an option the saved port is used. A COM name in any case selects the device saved for
// that port: "com2" with "/dev/ttyS1" saved gives the name "COM2 (/dev/ttyS1)". Any other text is
// taken for a device, whether or not it exists.
PortChoiceResult ChoosePort(const std::optional<std::string>& option,
                            const SavedLineSettings& saved) {
  TComPortNumber port = saved.port;
  if (option) {
    const auto named = std::find_if(
        kComPorts.begin(), kComPorts.end(),
        [&](TComPortNumber candidate) { return EqualIgnoringCase(PortName(candidate), *option); });
    if (named == kComPorts.end()) {
      const std::string path = DevicePathOf(*option);
      return {path, path};
    }
    port = *named;
  }
  const std::string& path = saved.devices[PortIndex(port)];
  return {path, std::string(PortName(port)) + " (" + path + ")"};
}

// Accepts a text only if the number fills it entirely: "12x" stops before the end, and an empty or
// overflowing text fails too. A minus sign is accepted, so callers have to check the range
// themselves.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

UsageError BadValue(std::string_view option, std::string_view value, std::string_view wanted) {
  return UsageError{"invalid value '" + std::string(value) + "' for --" + std::string(option) +
                    " (want " + std::string(wanted) + ")"};
}

}  // namespace

// Gives the word typed on the command line, or an empty text for a value that is not in the table.
std::string_view Name(Subcommand subcommand) {
  for (const auto& entry : kSubcommands) {
    if (entry.subcommand == subcommand) return entry.name;
  }
  return "";
}

// A new subcommand has to be classed here, because the checks on --check-limits and --output and
// the choice of a progress line all depend on the answer.
bool ReadsRecords(Subcommand subcommand) {
  switch (subcommand) {
    case Subcommand::Read:
    case Subcommand::ClearMemory:
    case Subcommand::RecoverMemory:
      return true;
    case Subcommand::SetClock:
    case Subcommand::Ports:
    case Subcommand::Archive:
      return false;
  }
  return false;
}

std::variant<Verbosity, UsageError> VerbosityOf(const CommandLineValues& values) {
  if (values.quiet && values.verbose) return UsageError{"--quiet and --verbose exclude each other"};
  return values.quiet ? Verbosity::Quiet : values.verbose ? Verbosity::Verbose : Verbosity::Normal;
}

std::variant<CliRequest, UsageError> InterpretCommandLine(const CommandLineValues& values,
                                                          const SavedLineSettings& saved,
                                                          Terminals terminals) {
  if (values.positional.empty()) return UsageError{"no command given"};
  const std::string& command = values.positional.front();
  // Only archive takes further words, and they are checked below once its format is known.
  if (values.positional.size() > 1 && command != "archive") {
    return UsageError{"unexpected argument '" + values.positional[1] + "'"};
  }
  const auto known =
      std::find_if(kSubcommands.begin(), kSubcommands.end(),
                   [&](const SubcommandName& entry) { return entry.name == command; });
  if (known == kSubcommands.end()) return UsageError{"unknown command '" + command + "'"};

  CliRequest request;
  request.subcommand = known->subcommand;

  const auto verbosity = VerbosityOf(values);
  if (const auto* refused = std::get_if<UsageError>(&verbosity)) return *refused;
  // None of the commands interpreted here is a purge, so --reason is refused with all of them.
  if (values.reason) return UsageError{"--reason applies to archive purge only"};
  request.verbosity = std::get<Verbosity>(verbosity);

  if (values.archive && values.no_archive) {
    return UsageError{"--archive and --no-archive exclude each other"};
  }
  // The archive is on by default; --archive itself only serves to contradict --no-archive.
  request.archive = !values.no_archive;

  // An empty name would otherwise turn into the path "/dev/".
  if (values.port && values.port->empty()) return BadValue("port", "", "COM1 to COM4 or a device");
  if (values.udev_rule) {
    if (request.subcommand != Subcommand::Ports)
      return UsageError{"--udev-rule applies to ports only"};
    if (values.port) return UsageError{"--udev-rule names the device: give no --port"};
    if (values.udev_rule->empty()) return BadValue("udev-rule", "", "COM1 to COM4 or a device");
    request.udev_rule = true;
  }
  // The udev rule's device goes through the same choice as a port, so COM names work there too.
  // The two options cannot compete, as giving both was refused above.
  auto [device_path, port_name] =
      ChoosePort(values.udev_rule ? values.udev_rule : values.port, saved);
  request.device_path = std::move(device_path);
  request.port_name = std::move(port_name);

  request.stop_bits = saved.stop_bits;
  if (values.stop_bits) {
    if (*values.stop_bits == "1") {
      request.stop_bits = TComPortStopBits::sb1BITS;
    } else if (*values.stop_bits == "2") {
      request.stop_bits = TComPortStopBits::sb2BITS;
    } else {
      return BadValue("stop-bits", *values.stop_bits, "1 or 2");
    }
  }

  request.framing = values.fast ? ReplyFraming::LineEnd : ReplyFraming::PollInterval;

  request.date_order = saved.date_order;
  if (values.date_order) {
    if (EqualIgnoringCase(*values.date_order, "DDMM")) {
      request.date_order = DateOrder::DDMM;
    } else if (EqualIgnoringCase(*values.date_order, "MMDD")) {
      request.date_order = DateOrder::MMDD;
    } else {
      return BadValue("date-order", *values.date_order, "DDMM or MMDD");
    }
  }

  if (values.timeout) {
    const auto seconds = WholeNumber(*values.timeout);
    // The upper limit also keeps the conversion to milliseconds far from overflow: 86400 s becomes
    // 86,400,000 ms.
    if (!seconds || *seconds < 1 || *seconds > kLongestTimeoutSeconds) {
      return BadValue("timeout", *values.timeout, "whole seconds from 1 to 86400");
    }
    request.timeout_ms = *seconds * 1000;
  }

  if (values.format) {
    const auto format = std::find_if(
        kFormats.begin(), kFormats.end(),
        [&](const FormatName& entry) { return EqualIgnoringCase(entry.name, *values.format); });
    if (format == kFormats.end()) {
      return BadValue("format", *values.format, "text, csv or csv-semicolon");
    }
    request.format = format->format;
  }

  const bool archive = request.subcommand == Subcommand::Archive;
  // Text is also the format when --format is absent, so --with-verdicts always needs a CSV format
  // spelled out.
  if (values.with_verdicts && request.format == RecordFormat::Text) {
    return UsageError{"--with-verdicts adds a column to CSV: give --format csv"};
  }
  request.with_verdicts = values.with_verdicts;
  if (values.check_limits && !ReadsRecords(request.subcommand) && !archive) {
    return UsageError{
        "--check-limits applies to read, clear-memory, recover-memory and archive only"};
  }
  request.check_limits = values.check_limits;
  // Any second word that is not a verb is taken for a read-out id below.
  if (archive && values.positional.size() > 1 && IsArchiveVerb(values.positional[1])) {
    if (auto refused = InterpretArchiveVerb(values, request)) return *refused;
  } else if (archive) {
    // With "archive" alone the loop does not run, and the empty list of ids asks for the listing.
    for (auto id = values.positional.begin() + 1; id != values.positional.end(); ++id) {
      const auto number = WholeNumber(*id);
      if (!number || *number < 1) return UsageError{"'" + *id + "' is no read-out id"};
      request.readouts.push_back(*number);
    }
    if (values.serial) request.serial_number = *values.serial;
    request.history = values.history;
    // A history belongs to one logger, and ids beside it would make a second, conflicting
    // selection.
    if (request.history && (request.serial_number.empty() || !request.readouts.empty())) {
      return UsageError{"--history exports one logger's records: give --serial and no ids"};
    }
    const bool exports = request.history || !request.readouts.empty();
    // Exporting and a CSV format must go together. "archive 3" without --format exports but has
    // the text format, and "archive --format csv" has CSV but nothing to export; both are refused.
    if (exports != (request.format != RecordFormat::Text)) {
      return UsageError{exports ? "archive exports read-outs as CSV: give --format csv"
                                : "give read-out ids or --serial S --history to export"};
    }
    // InterpretArchiveVerb makes this same check for the verbs.
    if (values.no_archive) return UsageError{"archive and --no-archive exclude each other"};
  } else if (values.serial || values.history) {
    return UsageError{"--serial and --history apply to archive only"};
  }

  const bool reads_records = ReadsRecords(request.subcommand);
  if (values.output) {
    if (!reads_records && !archive) {
      return UsageError{"--output applies to read, clear-memory, recover-memory and archive only"};
    }
    if (values.output->empty()) return BadValue("output", "", "a file, or - for standard output");
    request.output = *values.output;
  }

  request.assume_yes = values.yes;
  // Without a terminal nobody could answer the question, so the run is refused here, before any
  // port is opened.
  if (request.subcommand == Subcommand::ClearMemory && !values.yes && !terminals.input) {
    return UsageError{
        "clear-memory asks for confirmation on a terminal; give --yes to clear without asking"};
  }
  // The line is rewritten in place, which only works when the messages go to a terminal.
  request.progress_line =
      reads_records && terminals.messages && request.verbosity != Verbosity::Quiet;
  return request;
}

}  // namespace tempovik
