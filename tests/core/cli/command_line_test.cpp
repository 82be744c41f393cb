// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using ::testing::HasSubstr;
using testing::MemorySettingsFile;

// Checks how command line values, saved settings and the kind of terminal are turned into either a
// request to carry out or a usage error. Settings are written as a map of keys, read through the
// same function that reads a settings file, and passed to InterpretCommandLine together with
// hand-filled option values. Tests of valid input unwrap the result into a request and compare its
// fields; tests of refused input look for a telling part of the message. No device is opened: a
// path is only compared as text.
SavedLineSettings Saved(std::map<std::string, std::string> values) {
  MemorySettingsFile settings;
  settings.values = std::move(values);
  return ReadSavedLineSettings(settings);
}

// The command is the first positional value and whatever is passed in follows it, so
// Read({"ports"}) is a command line with one argument too many. The options stay unset.
CommandLineValues Read(std::vector<std::string> extra = {}) {
  CommandLineValues values;
  values.positional = {"read"};
  values.positional.insert(values.positional.end(), extra.begin(), extra.end());
  return values;
}

// Unwraps a result that should be a request. On a usage error it marks the test as failed, with
// the message, and returns an empty request, so the caller runs on and its comparisons may fail
// too. The fatal ASSERT macros cannot be used here, as they need a function returning void.
CliRequest Request(const std::variant<CliRequest, UsageError>& interpreted) {
  if (const auto* error = std::get_if<UsageError>(&interpreted)) {
    ADD_FAILURE() << "usage error: " << error->message;
    return {};
  }
  return std::get<CliRequest>(interpreted);
}

// Input and messages are told apart in the type, but these tests set them together: both off for a
// pipe or a log, both on for a person at the keyboard.
constexpr Terminals kNoTerminal{.input = false, .messages = false};
constexpr Terminals kTerminal{.input = true, .messages = true};

TEST(CommandLineTest, TheSettingsFileGivesWhatTheCommandLineLeavesOut) {
  // Each row gives the saved settings and the full outcome. A value that is not recognised counts
  // as absent: "com3" in lower case falls back to COM2, and an empty path for COM2 falls back to
  // /dev/ttyS1. The port name shows the COM name with its device in brackets.
  const struct {
    const char* name;
    std::map<std::string, std::string> settings;
    std::string device_path;
    std::string port_name;
    TComPortStopBits stop_bits;
    DateOrder date_order;
  } cases[] = {
      {"no file: COM2 on its default device, two stop bits, day first",
       {},
       "/dev/ttyS1",
       "COM2 (/dev/ttyS1)",
       TComPortStopBits::sb2BITS,
       DateOrder::DDMM},
      {"the window's choices",
       {{"Configuration/Port", "COM3"},
        {"Ports/COM3", "/dev/serial/by-id/usb-FTDI-if00"},
        {"Configuration/Bits", "1"},
        {"Configuration/Datemode", "MMDD"}},
       "/dev/serial/by-id/usb-FTDI-if00",
       "COM3 (/dev/serial/by-id/usb-FTDI-if00)",
       TComPortStopBits::sb1BITS,
       DateOrder::MMDD},
      // Values are compared exactly, as the window compares them.
      {"values the window gives no meaning to",
       {{"Configuration/Port", "com3"},
        {"Ports/COM2", ""},
        {"Configuration/Bits", "one"},
        {"Configuration/Datemode", "mmdd"}},
       "/dev/ttyS1",
       "COM2 (/dev/ttyS1)",
       TComPortStopBits::sb2BITS,
       DateOrder::DDMM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto interpreted = InterpretCommandLine(Read(), Saved(c.settings), kNoTerminal);
    const CliRequest request = Request(interpreted);
    EXPECT_EQ(request.device_path, c.device_path);
    EXPECT_EQ(request.port_name, c.port_name);
    EXPECT_EQ(request.stop_bits, c.stop_bits);
    EXPECT_EQ(request.date_order, c.date_order);
    // Holds for all rows, as none of them asks for the fast mode; the settings have no say in it
    // here.
    EXPECT_EQ(request.framing, ReplyFraming::PollInterval);
  }
}

TEST(CommandLineTest, OptionsOverrideTheSettings) {
  // The saved stop bits and date order are the opposite of the options given below, so a result
  // taken from the settings by mistake would show.
  const SavedLineSettings saved = Saved({{"Configuration/Port", "COM1"},
                                         {"Ports/COM4", "/dev/ttyUSB3"},
                                         {"Configuration/Bits", "1"},
                                         {"Configuration/Datemode", "MMDD"}});
  // A port name from the settings is looked up regardless of case, unlike the same name inside the
  // settings file. Text with a slash is taken as a path unchanged, and a bare name gets /dev/ in
  // front. Only the COM name shows both name and device.
  const struct {
    const char* name;
    std::optional<std::string> port;
    std::string device_path;
    std::string port_name;
  } ports[] = {
      {"a port of the settings, in any case", "com4", "/dev/ttyUSB3", "COM4 (/dev/ttyUSB3)"},
      {"an absolute path", "/tmp/logger", "/tmp/logger", "/tmp/logger"},
      {"a relative path", "./logger", "./logger", "./logger"},
      {"a bare device name is one under /dev", "ttyACM0", "/dev/ttyACM0", "/dev/ttyACM0"},
  };
  for (const auto& c : ports) {
    SCOPED_TRACE(c.name);
    CommandLineValues values = Read();
    values.port = c.port;
    values.stop_bits = "2";
    // Lower case is accepted for this option, while "mmdd" in the settings file is not.
    values.date_order = "ddmm";
    // Given in seconds and kept in milliseconds: "3" becomes 3000.
    values.timeout = "3";
    values.output = "records.txt";
    // Switches the framing from the poll interval to the line end.
    values.fast = true;
    const CliRequest request = Request(InterpretCommandLine(values, saved, kNoTerminal));
    EXPECT_EQ(request.device_path, c.device_path);
    EXPECT_EQ(request.port_name, c.port_name);
    EXPECT_EQ(request.stop_bits, TComPortStopBits::sb2BITS);
    EXPECT_EQ(request.date_order, DateOrder::DDMM);
    EXPECT_EQ(request.timeout_ms, 3000);
    EXPECT_EQ(request.output, "records.txt");
    EXPECT_EQ(request.framing, ReplyFraming::LineEnd);
  }
}

TEST(CommandLineTest, ProgressLineOnlyForReadOutsOnATerminalThatIsNotQuiet) {
  // Three conditions must hold together: a command that reads records, a terminal, and no quiet
  // option. Every row that expects no line breaks just one of them.
  const struct {
    const char* name;
    std::string command;
    bool quiet;
    Terminals terminals;
    bool progress_line;
  } cases[] = {
      {"read on a terminal", "read", false, kTerminal, true},
      {"recover-memory on a terminal", "recover-memory", false, kTerminal, true},
      {"read into a pipe or a log", "read", false, kNoTerminal, false},
      {"read, quiet", "read", true, kTerminal, false},
      {"set-clock reads no records", "set-clock", false, kTerminal, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLineValues values;
    values.positional = {c.command};
    values.quiet = c.quiet;
    const CliRequest request = Request(InterpretCommandLine(values, {}, c.terminals));
    EXPECT_EQ(request.progress_line, c.progress_line);
  }
}

TEST(CommandLineTest, ClearMemoryWithoutYesNeedsSomeoneAtTheTerminal) {
  CommandLineValues values;
  values.positional = {"clear-memory"};
  const auto refused = InterpretCommandLine(values, {}, kNoTerminal);
  // Must hold before std::get below, which throws when the variant contains the other type.
  ASSERT_TRUE(std::holds_alternative<UsageError>(refused));
  EXPECT_THAT(std::get<UsageError>(refused).message, HasSubstr("--yes"));

  // At a terminal the command is accepted without the option, but assume_yes stays false, so the
  // request does not claim a consent nobody gave.
  EXPECT_FALSE(Request(InterpretCommandLine(values, {}, kTerminal)).assume_yes);
  values.yes = true;
  EXPECT_TRUE(Request(InterpretCommandLine(values, {}, kNoTerminal)).assume_yes);
}

TEST(CommandLineTest, ArchiveListsOrExportsChosenReadOutsOrOneLoggersHistory) {
  CommandLineValues list;
  list.positional = {"archive"};
  list.serial = "417";
  const CliRequest listing = Request(InterpretCommandLine(list, {}, kNoTerminal));
  EXPECT_EQ(listing.subcommand, Subcommand::Archive);
  EXPECT_EQ(listing.serial_number, "417");
  // With neither ids nor history the archive command is a listing, here narrowed to one serial
  // number.
  EXPECT_TRUE(listing.readouts.empty());
  EXPECT_FALSE(listing.history);

  CommandLineValues chosen;
  chosen.positional = {"archive", "12", "7"};
  // Mixed case on purpose: format names are matched without regard to case.
  chosen.format = "CSV-semicolon";
  chosen.output = "out.csv";
  const CliRequest exporting = Request(InterpretCommandLine(chosen, {}, kNoTerminal));
  // The ids keep the order in which they were typed, 12 before 7; they are not sorted.
  EXPECT_EQ(exporting.readouts, (std::vector<std::int64_t>{12, 7}));
  EXPECT_EQ(exporting.format, RecordFormat::CsvSemicolon);
  EXPECT_EQ(exporting.output, "out.csv");

  CommandLineValues history;
  history.positional = {"archive"};
  history.serial = "417";
  // A history goes with a serial number and a format but no ids, as it covers the logger and not
  // chosen read-outs.
  history.history = true;
  history.format = "csv";
  EXPECT_TRUE(Request(InterpretCommandLine(history, {}, kNoTerminal)).history);

  // The format option is not limited to the archive; a plain read takes it as well.
  CommandLineValues read_csv = Read();
  read_csv.format = "csv";
  EXPECT_EQ(Request(InterpretCommandLine(read_csv, {}, kNoTerminal)).format, RecordFormat::Csv);
}

TEST(CommandLineTest, UdevRuleNamesItsDeviceAsPortDoes) {
  const SavedLineSettings saved = Saved({{"Ports/COM4", "/dev/serial/by-id/usb-FTDI-if00"}});
  const struct {
    std::string device;
    std::string device_path;
    std::string port_name;
  } cases[] = {
      {"com4", "/dev/serial/by-id/usb-FTDI-if00", "COM4 (/dev/serial/by-id/usb-FTDI-if00)"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"ttyACM0", "/dev/ttyACM0", "/dev/ttyACM0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    CommandLineValues values;
    values.positional = {"ports"};
    values.udev_rule = c.device;
    const CliRequest request = Request(InterpretCommandLine(values, saved, kNoTerminal));
    // In the request this is only a flag. The device named by the option ends up in device_path
    // and port_name, worked out by the same three rules as for the port option.
    EXPECT_TRUE(request.udev_rule);
    EXPECT_EQ(request.device_path, c.device_path);
    EXPECT_EQ(request.port_name, c.port_name);
  }
}

TEST(CommandLineTest, UsageErrorsSayWhatIsWrong) {
  // Starts from a valid read command and applies one change, so the error can be traced to that
  // change.
  const auto with = [](auto change) {
    CommandLineValues values = Read();
    change(values);
    return values;
  };
  // The messages are fragments, mostly the refused value with its option. The timeout rows try 0,
  // 86401, which is one second more than a day, and the fraction 2.5. The empty port and output
  // rows show that an option given with no text is an error and not the same as leaving it out.
  const struct {
    const char* name;
    CommandLineValues values;
    const char* message;
  } cases[] = {
      {"no command", CommandLineValues{}, "no command given"},
      {"unknown command", with([](auto& v) { v.positional = {"reed"}; }), "unknown command 'reed'"},
      {"two commands", Read({"ports"}), "unexpected argument 'ports'"},
      {"archive ids without csv", with([](auto& v) {
         // Ids select read-outs to export, so a format has to be given with them.
         v.positional = {"archive", "3"};
       }),
       "give --format csv"},
      {"archive list as csv", with([](auto& v) {
         // The reverse case: a format with nothing selected to export.
         v.positional = {"archive"};
         v.format = "csv";
       }),
       "give read-out ids"},
      {"archive id not a number", with([](auto& v) {
         // The whole argument must be a number; a leading digit is not enough.
         v.positional = {"archive", "3x"};
         v.format = "csv";
       }),
       "'3x' is no read-out id"},
      {"history without serial", with([](auto& v) {
         // A history needs to know which logger it is about.
         v.positional = {"archive"};
         v.format = "csv";
         v.history = true;
       }),
       "give --serial and no ids"},
      {"serial outside archive", with([](auto& v) { v.serial = "417"; }), "archive only"},
      {"unknown format", with([](auto& v) { v.format = "xml"; }), "'xml' for --format"},
      {"stop bits", with([](auto& v) { v.stop_bits = "1.5"; }), "'1.5' for --stop-bits"},
      {"date order", with([](auto& v) { v.date_order = "YYMM"; }), "'YYMM' for --date-order"},
      {"empty port", with([](auto& v) { v.port = ""; }), "for --port"},
      {"zero timeout", with([](auto& v) { v.timeout = "0"; }), "'0' for --timeout"},
      {"timeout beyond a day", with([](auto& v) { v.timeout = "86401"; }), "for --timeout"},
      {"timeout not whole", with([](auto& v) { v.timeout = "2.5"; }), "'2.5' for --timeout"},
      {"empty output", with([](auto& v) { v.output = ""; }), "for --output"},
      {"udev rule outside ports", with([](auto& v) { v.udev_rule = "/dev/ttyUSB0"; }),
       "--udev-rule applies to ports only"},
      {"udev rule and port", with([](auto& v) {
         // The udev option already names a device, so a port beside it would name a second one.
         v.positional = {"ports"};
         v.udev_rule = "/dev/ttyUSB0";
         v.port = "COM1";
       }),
       "give no --port"},
      {"empty udev rule device", with([](auto& v) {
         v.positional = {"ports"};
         v.udev_rule = "";
       }),
       "'' for --udev-rule"},
      {"output without records", with([](auto& v) {
         // Setting the clock yields no records that could go to a file.
         v.positional = {"set-clock"};
         v.output = "x.txt";
       }),
       "--output applies to read"},
      {"quiet and verbose", with([](auto& v) {
         v.quiet = true;
         v.verbose = true;
       }),
       "exclude each other"},
      {"archive and no archive", with([](auto& v) {
         v.archive = true;
         v.no_archive = true;
       }),
       "exclude each other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto interpreted = InterpretCommandLine(c.values, {}, kTerminal);
    // Ends the test at the first row that is accepted by mistake, and the trace above names that
    // row.
    ASSERT_TRUE(std::holds_alternative<UsageError>(interpreted));
    EXPECT_THAT(std::get<UsageError>(interpreted).message, HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace tempovik
