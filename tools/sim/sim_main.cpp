// SPDX-License-Identifier: GPL-3.0-or-later
// tempovik-sim: a Tempovik logger on a pseudo-terminal, for tests and demonstrations.
// Run with --help for the options.

#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tempovik/version.h"
#include "tools/sim/logger_model.h"

namespace tempovik::sim {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kUsage = R"(Usage: tempovik-sim [OPTION]...
Simulates a Tempovik temperature logger on a pseudo-terminal. Prints the
terminal's device path on the first line of standard output, then answers the
tool's commands until it is stopped (SIGINT, SIGTERM) or vanishes.

Commands it answers, each reply one line ending in CR LF:
  #27  wakes the logger and rewinds its records (no reply)
  N    serial number                       417
  T    clock, HH:MM DD/MM/YY               09:41 15/06/04
  O    next record, then "No records"      14:05 21/03/04 21.5C
  V    version word and memory size        E12:05 500
  E    sets:stations, "a" before alphabetic sets (3:25, a3:25); below
       firmware level 7 the station count alone (25)
  F    "Sets 0-9, a for alphabetic" (level 7 or more), then
       "Enter stations per set", then "stored OK" (level 7 or more);
       each answer is digits and CR
  S    "Enter hours", "Enter minutes", "Enter date", "Enter month",
       "Enter year", then "time and date stored"; each answer is two digits
       and CR
  C    clears the records (no reply)
  M    rewinds the records so that they are read again (no reply)
The firmware level is the version word's digits before its colon; for a word
that begins with D it is 0 below 7 and 6 from 7 on.

Device:
  --link PATH          also make a symbolic link to the device at PATH (an
                       existing symbolic link there is replaced; it is
                       removed at exit)
  --baud RATE          line rate for pacing, 12 bits a character (default
                       1200, which gives 100 characters a second): replies go
                       out one character time per character, and a command
                       is taken one character time per character after it
                       arrived, as the logger hears it at the end of the line
  --no-pacing          write every reply at once, and take every command as
                       it arrives

Logger contents:
  --serial WORD        serial number (default 417)
  --clock "YYYY-MM-DD HH:MM"
                       clock at start; it runs on in real time (default
                       this computer's local time)
  --firmware WORD      firmware version word (default E12:05)
  --memory WORD        memory-size word (default 500)
  --sets N             number of sets, 0 to 9 (default 3)
  --alpha              alphabetic sets
  --stations N         stations per set, 0 to 9999 (default 25)
  --records N          generate N records (default 25)
  --start "YYYY-MM-DD HH:MM"
                       time of the first generated record (default
                       2004-03-21 14:05)
  --interval MINUTES   minutes between generated records (default 30)
  --unit C|F           unit of the generated temperatures (default C)
  --records-file PATH  take the record replies from PATH instead: one reply
                       text per line, sent as it stands with CR LF added;
                       empty lines are skipped

Faults (replies are counted from 1 over the whole run; in a read-out reply 1
is the serial number, 2 the clock and 3 onwards the records; the options may
be repeated):
  --delay MS           wait MS milliseconds before each reply
  --cut N:K[:MS]       send only the first K bytes of reply N; the rest is
                       dropped, or follows MS milliseconds later
  --raw N:BYTES        send BYTES instead of reply N, without CR LF; the
                       escapes \0, \r, \n, \t, \\ and \xHH give NUL, control
                       and 8-bit bytes
  --long N:LENGTH      stretch reply N to LENGTH bytes, CR LF included, with a
                       blank and then x characters after its text
  --vanish-after K     once the K-th record has gone out, close the terminal
                       and exit at the next byte received, like a logger
                       unplugged
  --off-for SECONDS    stay off for the first SECONDS seconds, like a logger
                       plugged in but not yet switched on: whatever comes
                       meanwhile is not heard, and nothing is answered

Log:
  --log PATH           where to log (default standard error): every byte
                       received and sent, with the seconds since start
  --help               show this text
  --version            show the program's version
)";

struct Cut {
  int reply = 0;
  std::size_t keep = 0;
  // Empty means the rest is dropped; zero means it follows at once, as a write of its own.
  std::optional<milliseconds> rest_after;
};

struct Substitution {
  int reply = 0;
  std::string bytes;
};

struct Stretch {
  int reply = 0;
  std::size_t length = 0;
};

// Filled by ParseOptions and then taken over by Simulator. The record count, first time, interval
// and unit only feed the generated records and go unused when records_file is set.
struct Options {
  std::string link_path;
  int baud = 1200;
  bool pacing = true;
  LoggerConfig logger;
  // Tells a clock given by option from the default in LoggerConfig, which the computer's time
  // replaces.
  bool clock_given = false;
  int record_count = 25;
  LoggerTime first_record{2004, 3, 21, 14, 5};
  int interval_minutes = 30;
  TemperatureUnit unit = TemperatureUnit::Celsius;
  std::string records_file;
  milliseconds delay{0};
  std::vector<Cut> cuts;
  std::vector<Substitution> substitutions;
  std::vector<Stretch> stretches;
  std::optional<int> vanish_after;
  milliseconds off_for{0};
  std::string log_path;
};

LoggerTime ComputerLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // A tm counts years from 1900 and months from 0.
  return LoggerTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min};
}

// std::exit does not unwind the stack, so destructors of local objects do not run.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "tempovik-sim: %s\nTry 'tempovik-sim --help'.\n", message.c_str());
  std::exit(2);
}

long ParseNumber(const std::string& text, long low, long high, const char* what) {
  char* end = nullptr;
  // strtol reports overflow through errno and does not clear it on success, so an old value has to
  // go first.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // An empty text needs its own test, since strtol leaves end on its terminating zero as if all
  // had been read. Trailing characters, as in "12x", leave end short of that zero.
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
    Fail(std::string("bad ") + what + ": '" + text + "'");
  }
  return value;
}

int ParseInt(const std::string& text, int low, int high, const char* what) {
  return static_cast<int>(ParseNumber(text, low, high, what));
}

LoggerTime ParseTime(const std::string& text, const char* what) {
  LoggerTime time;
  // Catches anything after the minutes: "2004-03-21 14:05" fills five fields, while "2004-03-21
  // 14:05x" fills six and is refused.
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d%c", &time.year, &time.month, &time.day, &time.hour,
                  &time.minute, &tail) != 5 ||
      time.year < 1900 || time.year > 2099 || time.month < 1 || time.month > 12 || time.day < 1 ||
      time.day > 31 || time.hour > 23 || time.minute > 59 || time.hour < 0 || time.minute < 0) {
    Fail(std::string("bad ") + what + " (want \"YYYY-MM-DD HH:MM\"): '" + text + "'");
  }
  // Days are checked only up to 31, so 2004-02-30 gets this far and is carried over to 2004-03-01.
  return time.PlusMinutes(0);
}

// "N:REST" into the reply number and the rest.
std::pair<int, std::string> SplitReplyNumber(const std::string& text, const char* what) {
  // Only the first colon divides, so the rest may hold more of them: "3:5:200" gives 3 and
  // "5:200".
  const auto colon = text.find(':');
  if (colon == std::string::npos) Fail(std::string("bad ") + what + ": '" + text + "'");
  return {ParseInt(text.substr(0, colon), 1, 1'000'000, what), text.substr(colon + 1)};
}

std::string Unescape(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    const char code = text[++i];
    switch (code) {
      case '0':
        // Appended as a character; as a string literal it would end at the NUL and add nothing.
        bytes += '\0';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case 't':
        bytes += '\t';
        break;
      case '\\':
        bytes += '\\';
        break;
      case 'x': {
        // The index is on the x here, so the start is at most the text's length and substr does
        // not throw; too few characters come back as a shorter string and fail the check below.
        const std::string hex = text.substr(i + 1, 2);
        if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
          Fail("bad \\x escape in --raw: '" + text + "'");
        }
        bytes += static_cast<char>(std::stoi(hex, nullptr, 16));
        // Moves to the second hex digit, and the loop's own step passes it: "\xB0A" gives the byte
        // 0xB0 and then "A".
        i += 2;
        break;
      }
      default:
        Fail(std::string("unknown escape \\") + code + " in --raw");
    }
  }
  return bytes;
}

Options ParseOptions(int argc, char** argv) {
  enum : int {
    // Numbering from 1000 keeps the codes clear of character values such as the '?' that
    // getopt_long returns for an option it does not know.
    kLink = 1000,
    kBaud,
    kNoPacing,
    kSerial,
    kClock,
    kFirmware,
    kMemory,
    kSets,
    kAlpha,
    kStations,
    kRecords,
    kStart,
    kInterval,
    kUnit,
    kRecordsFile,
    kDelay,
    kCut,
    kRaw,
    kLong,
    kVanishAfter,
    kOffFor,
    kLog,
    kHelp,
    kShowVersion,
  };
  static const option kLongOptions[] = {
      {"link", required_argument, nullptr, kLink},
      {"baud", required_argument, nullptr, kBaud},
      {"no-pacing", no_argument, nullptr, kNoPacing},
      {"serial", required_argument, nullptr, kSerial},
      {"clock", required_argument, nullptr, kClock},
      {"firmware", required_argument, nullptr, kFirmware},
      {"memory", required_argument, nullptr, kMemory},
      {"sets", required_argument, nullptr, kSets},
      {"alpha", no_argument, nullptr, kAlpha},
      {"stations", required_argument, nullptr, kStations},
      {"records", required_argument, nullptr, kRecords},
      {"start", required_argument, nullptr, kStart},
      {"interval", required_argument, nullptr, kInterval},
      {"unit", required_argument, nullptr, kUnit},
      {"records-file", required_argument, nullptr, kRecordsFile},
      {"delay", required_argument, nullptr, kDelay},
      {"cut", required_argument, nullptr, kCut},
      {"raw", required_argument, nullptr, kRaw},
      {"long", required_argument, nullptr, kLong},
      {"vanish-after", required_argument, nullptr, kVanishAfter},
      {"off-for", required_argument, nullptr, kOffFor},
      {"log", required_argument, nullptr, kLog},
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kShowVersion},
      {nullptr, 0, nullptr, 0},
  };

  Options options;
  int code = 0;
  // A repeated option overrides the earlier one, except --cut, --raw and --long, which add to
  // their lists.
  while ((code = getopt_long(argc, argv, "", kLongOptions, nullptr)) != -1) {
    // optarg is null for options that take no argument.
    const std::string value = optarg != nullptr ? optarg : "";
    switch (code) {
      case kLink:
        options.link_path = value;
        break;
      case kBaud:
        // The bounds keep a character time between 1 second at 12 baud and 3 microseconds at
        // 4,000,000; Simulator divides by the rate, so it must not be zero.
        options.baud = ParseInt(value, 12, 4'000'000, "--baud");
        break;
      case kNoPacing:
        options.pacing = false;
        break;
      case kSerial:
        options.logger.serial_number = value;
        break;
      case kClock:
        options.logger.clock = ParseTime(value, "--clock");
        options.clock_given = true;
        break;
      case kFirmware:
        options.logger.version = value;
        break;
      case kMemory:
        options.logger.memory_size = value;
        break;
      case kSets:
        options.logger.set_count = ParseInt(value, 0, 9, "--sets");
        break;
      case kAlpha:
        options.logger.alpha_sets = true;
        break;
      case kStations:
        options.logger.station_count = ParseInt(value, 0, 9999, "--stations");
        break;
      case kRecords:
        options.record_count = ParseInt(value, 0, 1'000'000, "--records");
        break;
      case kStart:
        options.first_record = ParseTime(value, "--start");
        break;
      case kInterval:
        options.interval_minutes = ParseInt(value, 0, 1'000'000, "--interval");
        break;
      case kUnit:
        if (value != "C" && value != "F") Fail("bad --unit (want C or F): '" + value + "'");
        options.unit = value == "C" ? TemperatureUnit::Celsius : TemperatureUnit::Fahrenheit;
        break;
      case kRecordsFile:
        options.records_file = value;
        break;
      case kDelay:
        options.delay = milliseconds(ParseNumber(value, 0, 3'600'000, "--delay"));
        break;
      case kCut: {
        const auto [reply, rest] = SplitReplyNumber(value, "--cut");
        Cut cut{reply, 0, std::nullopt};
        const auto colon = rest.find(':');
        // Without a second colon substr takes all of rest: "2:5" keeps 5 bytes of reply 2 and
        // drops the others, "2:5:300" sends the others 300 ms later.
        cut.keep = static_cast<std::size_t>(
            ParseNumber(rest.substr(0, colon), 0, 1'000'000, "--cut length"));
        if (colon != std::string::npos) {
          cut.rest_after =
              milliseconds(ParseNumber(rest.substr(colon + 1), 0, 3'600'000, "--cut pause"));
        }
        options.cuts.push_back(cut);
        break;
      }
      case kRaw: {
        const auto [reply, rest] = SplitReplyNumber(value, "--raw");
        options.substitutions.push_back({reply, Unescape(rest)});
        break;
      }
      case kLong: {
        const auto [reply, rest] = SplitReplyNumber(value, "--long");
        options.stretches.push_back(
            {reply, static_cast<std::size_t>(ParseNumber(rest, 0, 1'000'000, "--long length"))});
        break;
      }
      case kVanishAfter:
        // With 0 the simulator vanishes at the first byte it receives while switched on.
        options.vanish_after = ParseInt(value, 0, 1'000'000, "--vanish-after");
        break;
      case kOffFor:
        options.off_for = std::chrono::seconds(ParseNumber(value, 0, 86'400, "--off-for"));
        break;
      case kLog:
        options.log_path = value;
        break;
      case kHelp:
        std::fputs(kUsage, stdout);
        std::exit(0);
      case kShowVersion:
        std::printf("tempovik-sim %s\n", tempovik::kVersion);
        std::exit(0);
      default:
        Fail("unknown option");
    }
  }
  if (optind < argc) Fail(std::string("unexpected argument '") + argv[optind] + "'");
  // A logger whose clock is right, unless told otherwise: the tool then has nothing to say
  // about it.
  if (!options.clock_given) options.logger.clock = ComputerLocalTime();

  if (options.records_file.empty()) {
    // Done after the loop because the count, start, interval and unit may come in any order on the
    // command line.
    options.logger.records = GenerateRecords(options.record_count, options.first_record,
                                             options.interval_minutes, options.unit);
  } else {
    std::ifstream file(options.records_file, std::ios::binary);
    if (!file) Fail("cannot read --records-file '" + options.records_file + "'");
    std::string line;
    while (std::getline(file, line)) {
      // The model adds its own CR LF, so a file with CR LF line ends would otherwise give replies
      // with two CRs. A line of CR alone becomes empty and is skipped.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) options.logger.records.push_back(line);
    }
  }
  return options;
}

// A type that a signal handler may write; the loop in Run looks at it each turn.
volatile std::sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

// Bytes as a readable text: printable ASCII as it is, everything else escaped.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    // Through unsigned char, so that bytes from 0x80 up do not turn negative where char is signed:
    // 0xB0 would then print as ffffffb0.
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\\' || c == '"') {
      // The quote is escaped because Log::Bytes puts the text between quotes, the backslash
      // because it introduces the other escapes.
      text += '\\';
      text += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    }
  }
  return text;
}

// Stamps each event with the seconds since construction on the steady clock, so a change of the
// computer's time does not disturb the intervals. The opening line gives the start in UTC, which
// ties those seconds to real time. It owns the file it opens, but not stderr.
class Log {
 public:
  explicit Log(const std::string& path) : start_(Clock::now()) {
    file_ = path.empty() ? stderr : std::fopen(path.c_str(), "w");
    if (file_ == nullptr) Fail("cannot write --log '" + path + "': " + std::strerror(errno));
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    std::fprintf(file_, "tempovik-sim started %s\n", stamp);
  }
  ~Log() {
    if (file_ != stderr) std::fclose(file_);
  }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void Bytes(const char* direction, std::string_view bytes) {
    Line(std::string(direction) + " \"" + Printable(bytes) + "\"");
  }
  void Line(const std::string& text) {
    const std::chrono::duration<double> since = Clock::now() - start_;
    std::fprintf(file_, "%12.6f %s\n", since.count(), text.c_str());
    // Flushed line by line, so that the log can be read while the simulator runs and holds the
    // last event even if the process is killed.
    std::fflush(file_);
  }

 private:
  Clock::time_point start_;
  std::FILE* file_ = nullptr;
};

// The pseudo-terminal: the simulator writes and reads the master side; the tool opens the
// slave side by its path. A slave descriptor stays open here, so that while the tool has
// the port closed the master neither reads EIO nor loses what it writes.
struct Terminal {
  int master = -1;
  int held_slave = -1;
  std::string slave_path;
  std::string link_path;

  void Open(const std::string& link) {
    // O_NONBLOCK makes a write to a full terminal fail at once instead of halting the loop, which
    // WriteDue relies on. O_NOCTTY keeps the terminal from becoming the simulator's controlling
    // one.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The slave side can be opened only after grantpt and unlockpt, so they come before the open
    // below.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      Fail(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
    }
    slave_path = ::ptsname(master);
    held_slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    if (held_slave < 0) Fail("cannot open " + slave_path + ": " + std::strerror(errno));
    // Raw, so that every byte passes unchanged; and at 9600 8N1 rather than the logger's
    // line, so that a tool which fails to set its line settings shows it.
    termios settings{};
    ::tcgetattr(held_slave, &settings);
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B9600);
    ::tcsetattr(held_slave, TCSANOW, &settings);

    if (!link.empty()) {
      struct stat existing {};
      // lstat looks at the link itself, so a dangling one left by an earlier run is found and
      // replaced; a regular file or a directory there is refused, not removed.
      if (::lstat(link.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) Fail("--link path exists and is no symbolic link");
        ::unlink(link.c_str());
      }
      if (::symlink(slave_path.c_str(), link.c_str()) != 0) {
        Fail("cannot make the link " + link + ": " + std::strerror(errno));
      }
      // Set only once the link exists, so that Close removes no path that Open did not make.
      link_path = link;
    }
  }

  // Resets what it releases, so a second call does nothing. The master goes last; after that a
  // tool that still has the port open sees a hang-up.
  void Close() {
    if (!link_path.empty()) ::unlink(link_path.c_str());
    if (held_slave >= 0) ::close(held_slave);
    if (master >= 0) ::close(master);
    master = held_slave = -1;
    link_path.clear();
  }
};

// Bytes waiting to go out. An item may start only `wait` after the one before it has gone
// (or after it was queued, for the first); paced output then goes one character a time.
struct Outgoing {
  // May be empty, as after --cut N:0; such an item still keeps its turn and its wait.
  std::string bytes;
  milliseconds wait{0};
};

// Bytes from the tool on their way to the logger, heard once the line has carried them.
struct Incoming {
  std::string bytes;
  // When the last of the bytes has come over the line; the whole piece is then handed to the model
  // together.
  Clock::time_point heard_at;
};

// A single-threaded poll loop between the terminal and the model. Received bytes enter through
// ReadCommands, wait in incoming_ while pacing is on, and reach the model in TakeHeardCommands.
// Its replies pass through Queue, which applies the faults, into queue_, and WriteDue sends them
// when their time has come. NextEventInMs limits each poll to the earlier deadline of the two
// queues.
class Simulator {
 public:
  // Members are initialised in the order of their declaration: options_ comes first, and the
  // others read it rather than the moved-from parameter. At 1200 baud a character of 12 bits takes
  // 12 / 1200 s, or 10 ms.
  explicit Simulator(Options options)
      : options_(std::move(options)),
        log_(options_.log_path),
        model_(options_.logger, Clock::now()),
        character_time_(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(12.0 / options_.baud))),
        switched_on_at_(Clock::now() + options_.off_for) {}

  int Run() {
    terminal_.Open(options_.link_path);
    std::printf("%s\n", terminal_.slave_path.c_str());
    // Standard output to a pipe is buffered in blocks, so without the flush a script waiting for
    // the path would not get it while the simulator runs.
    std::fflush(stdout);
    log_.Line("device " + terminal_.slave_path + ", " +
              std::to_string(model_.Config().records.size()) + " records");

    // Writing comes last in each turn, so that a reply without delay can start in the same turn in
    // which its command is heard.
    while (stop_requested == 0) {
      pollfd ready{terminal_.master, POLLIN, 0};
      // Only a full terminal is waited for: a writable one would wake the poll at once and
      // make the wait for the next paced byte a busy one.
      if (output_blocked_) ready.events |= POLLOUT;
      const int result = ::poll(&ready, 1, NextEventInMs());
      // A signal ends the poll with EINTR; revents is then still zero, so nothing is read and the
      // loop condition sees the stop request.
      if (result < 0 && errno != EINTR) break;
      // An error or a hang-up lifts the block as well, so that the write is tried again.
      if ((ready.revents & (POLLOUT | POLLERR | POLLHUP)) != 0) output_blocked_ = false;
      if ((ready.revents & POLLIN) != 0 && !ReadCommands()) break;
      TakeHeardCommands();
      WriteDue();
    }
    log_.Line(vanished_ ? "vanished" : "stopped");
    terminal_.Close();
    return 0;
  }

 private:
  // False when the simulator vanishes.
  bool ReadCommands() {
    char buffer[256];
    // Bytes beyond 256 stay in the terminal and wake the next poll at once.
    const ssize_t n = ::read(terminal_.master, buffer, sizeof buffer);
    // A failed or empty read counts as no input, not as the end of the run.
    if (n <= 0) return true;
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    log_.Bytes("rx", bytes);
    const Clock::time_point now = Clock::now();
    if (now < switched_on_at_) {
      // These bytes are dropped for good, not kept until the logger is on.
      log_.Line("off: not heard");
      return true;
    }
    // Checked before the model sees the bytes, so the command that sets off the vanishing gets no
    // reply.
    if (options_.vanish_after && records_sent_ >= *options_.vanish_after) {
      vanished_ = true;
      return false;
    }
    if (!options_.pacing) {
      for (auto& reply : model_.Receive(bytes, now)) Queue(reply);
      return true;
    }
    // The tool's bytes reach the logger at the line's rate, after those still on the line.
    const Clock::time_point heard_at =
        std::max(now, incoming_line_free_at_) + static_cast<int>(bytes.size()) * character_time_;
    // At 10 ms a character, "#27" read at 0 ms on a free line is heard at 30 ms; an "N" read at 5
    // ms waits behind it and is heard at 40 ms.
    incoming_line_free_at_ = heard_at;
    incoming_.push_back({std::string(bytes), heard_at});
    return true;
  }

  void TakeHeardCommands() {
    // Several pieces may have come due during one poll; they are heard in the order they arrived.
    while (!incoming_.empty() && Clock::now() >= incoming_.front().heard_at) {
      const Incoming heard = std::move(incoming_.front());
      incoming_.pop_front();
      for (auto& reply : model_.Receive(heard.bytes, Clock::now())) Queue(reply);
    }
  }

  void Queue(const Reply& reply) {
    // Counted up before the lookups, so the first reply is number 1. The faults apply in a fixed
    // order, whatever the order on the command line: substitute, stretch, cut. A cut therefore
    // counts bytes of the text as already replaced and stretched.
    const int number = ++replies_;
    // Records count from the moment they are queued, and a fault applied to one does not change
    // the count.
    if (reply.is_record) ++records_sent_;
    std::string bytes = reply.bytes;
    for (const auto& substitution : options_.substitutions) {
      // When several --raw options name one reply, the last one given wins.
      if (substitution.reply == number) bytes = substitution.bytes;
    }
    for (const auto& stretch : options_.stretches) {
      if (stretch.reply != number || stretch.length <= bytes.size()) continue;
      const std::string text = bytes.substr(0, bytes.size() - 2);
      // The blank and CR LF take the 3 bytes subtracted here: "417" and CR LF stretched to 10
      // bytes becomes "417", a blank, 4 x characters and CR LF.
      bytes = text + " " + std::string(stretch.length - text.size() - 3, 'x') + "\r\n";
    }
    std::string rest;
    std::optional<milliseconds> rest_after;
    for (const auto& cut : options_.cuts) {
      // Keeping as many bytes as the reply has, or more, changes nothing.
      if (cut.reply != number || cut.keep >= bytes.size()) continue;
      rest = bytes.substr(cut.keep);
      rest_after = cut.rest_after;
      bytes.resize(cut.keep);
    }
    // Tested before the push, which makes the queue non-empty. Behind other items the delay starts
    // only when the one before has gone, and WriteDue sets the time then.
    if (queue_.empty()) head_ready_at_ = Clock::now() + options_.delay;
    queue_.push_back({std::move(bytes), options_.delay});
    // The rest is an item of its own and waits for the pause of the cut, without --delay on top.
    if (rest_after) queue_.push_back({std::move(rest), *rest_after});
  }

  Clock::time_point NextWriteAt() const {
    // Two things can hold back a byte: the wait of its item and, with pacing, the character still
    // on the line.
    return options_.pacing ? std::max(head_ready_at_, line_free_at_) : head_ready_at_;
  }

  // Until the next byte is due to go out or a command to be heard; -1 when none is.
  int NextEventInMs() const {
    std::optional<Clock::time_point> next;
    // Blocked output sets no deadline, since the poll in Run then waits for POLLOUT.
    if (!queue_.empty() && !output_blocked_) next = NextWriteAt();
    if (!incoming_.empty() && (!next || incoming_.front().heard_at < *next)) {
      next = incoming_.front().heard_at;
    }
    if (!next) return -1;
    const auto wait = *next - Clock::now();
    if (wait <= Clock::duration::zero()) return 0;
    // Rounded up, since rounding down would turn the last fraction of a millisecond into polls of
    // 0 ms that spin until the time has come.
    return static_cast<int>(std::chrono::ceil<milliseconds>(wait).count());
  }

  // Paced output keeps to an exact schedule: each character goes one character time after
  // the one before, however late the poll woke up.
  void WriteDue() {
    // Sends all that is due, so a late wake-up is made up for: at 10 ms a character, waking 35 ms
    // late sends four characters in a row.
    while (!queue_.empty() && Clock::now() >= NextWriteAt()) {
      // Taken before the write, because line_free_at_ is built on the planned time; built on the
      // actual one, each delay would push back all later characters.
      const Clock::time_point scheduled = NextWriteAt();
      Outgoing& head = queue_.front();
      if (!head.bytes.empty()) {
        const std::size_t chunk = options_.pacing ? 1 : head.bytes.size();
        const ssize_t n = ::write(terminal_.master, head.bytes.data(), chunk);
        if (n < 0) {  // the terminal is full; poll says when it takes more
          output_blocked_ = true;
          return;
        }
        const auto written = static_cast<std::size_t>(n);
        // A paced reply goes out over many turns; gathering its bytes here gives one tx line in
        // the log for the whole item.
        sent_of_head_.append(head.bytes, 0, written);
        head.bytes.erase(0, written);
        if (options_.pacing) line_free_at_ = scheduled + character_time_;
        // More of this item is left, and the loop condition decides whether it is due already.
        if (!head.bytes.empty()) continue;
      }
      log_.Bytes("tx", sent_of_head_);
      sent_of_head_.clear();
      queue_.pop_front();
      // The next item's wait counts from now, when this one was finished.
      if (!queue_.empty()) head_ready_at_ = Clock::now() + queue_.front().wait;
    }
  }

  Options options_;
  Log log_;
  LoggerModel model_;
  Terminal terminal_;
  Clock::duration character_time_;
  Clock::time_point switched_on_at_;  // --off-for: nothing is heard before
  std::deque<Outgoing> queue_;
  std::string sent_of_head_;
  Clock::time_point head_ready_at_{};
  // When the last character sent has left the line by the schedule; only paced output moves it.
  Clock::time_point line_free_at_{};
  // Set when a write fails and cleared when poll reports room, an error or a hang-up.
  bool output_blocked_ = false;
  std::deque<Incoming> incoming_;
  Clock::time_point incoming_line_free_at_{};
  int replies_ = 0;
  int records_sent_ = 0;
  bool vanished_ = false;
};

}  // namespace
}  // namespace tempovik::sim

int main(int argc, char** argv) {
  // Comes first, so that --help, --version and bad options end the process before a terminal or a
  // link exists.
  tempovik::sim::Options options = tempovik::sim::ParseOptions(argc, argv);
  // The handler only sets a flag, so a stop request lets Run leave its loop and reach
  // Terminal::Close, which removes the link.
  struct sigaction action {};
  action.sa_handler = tempovik::sim::RequestStop;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return tempovik::sim::Simulator(std::move(options)).Run();
}
