// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recording_fakes.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <variant>

#include "core/dialogue/dialogue.h"

namespace tempovik::testing {

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '\r':
        quoted += "\\r";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      default: {
        // Plain char may be signed: without this cast byte 0xE9 would be negative, count as below
        // 0x20 and print as ffffffe9, cut short by the buffer. The five chars hold the backslash,
        // the x, two hex digits and the closing NUL.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
          quoted += escaped;
        } else {
          quoted += c;
        }
      }
    }
  }
  return quoted + "\"";
}

// With no default label, a compiler can warn when an enumerator is added but not named here. The
// "?" after the switch answers for a value outside the enumeration.
const char* Name(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return "warning";
    case MessageKind::Information:
      return "information";
    case MessageKind::Plain:
      return "plain";
    case MessageKind::Error:
      return "error";
  }
  return "?";
}

// Port numbers count from zero, so the value 0 gives "COM1" and 3 gives "COM4".
std::string PortName(TComPortNumber port) {
  return "COM" + std::to_string(static_cast<int>(port) + 1);
}

const char* Name(MenuItem item) {
  switch (item) {
    case MenuItem::ddmm1:
      return "ddmm1";
    case MenuItem::mmdd1:
      return "mmdd1";
    case MenuItem::N1stopbit1:
      return "N1stopbit1";
    case MenuItem::N2stopbits1:
      return "N2stopbits1";
    case MenuItem::FastReadout1:
      return "FastReadout1";
  }
  return "?";
}

// Reports the whole count as sent, so a caller never sees a partial write from here. The bytes are
// taken by length, which keeps a NUL inside them; count must not be negative, as the cast would
// make it huge.
std::int32_t RecordingLine::SendBytes(const char* data, std::int32_t count) {
  const std::string bytes(data, static_cast<std::size_t>(count));
  sent.push_back(bytes);
  log_.push_back("send " + Quoted(bytes));
  return count;
}

// Joins the chunks without separators, for checks that should not depend on how the bytes were
// split: "A" and then "B\r" read as "AB\r".
std::string RecordingLine::SentText() const {
  std::string text;
  for (const std::string& bytes : sent) text += bytes;
  return text;
}

void RecordingWindow::PortOpened() { log_.push_back("port opened"); }

void RecordingWindow::PortNotOpened(std::string_view reason) {
  log_.push_back("port not opened " + Quoted(reason));
}

void RecordingWindow::SendTimedOut(std::int32_t sent, std::int32_t count) {
  log_.push_back("send timed out " + std::to_string(sent) + " of " + std::to_string(count));
}

void RecordingWindow::PortLost(std::string_view reason) {
  log_.push_back("port lost " + Quoted(reason));
}

// As in the window, checking a port button unchecks the others, and one that becomes
// checked runs its handler.
void RecordingWindow::CheckPortButton(TComPortNumber port) {
  // Logged even when the button is already checked, in which case neither the state changes nor
  // the handler runs.
  log_.push_back("check Com" + std::to_string(static_cast<int>(port) + 1) + "RadioButton");
  if (checked_port == port) return;
  // Set before the handler runs, so that the handler sees the new port and a nested call for the
  // same port returns above instead of recursing.
  checked_port = port;
  if (port_button_handler) port_button_handler(port);
}

bool RecordingWindow::IsMenuChecked(MenuItem item) const { return menu_checked.count(item) > 0; }

// Each call is logged, including one that leaves the state as it was, so repeated updates show up
// in a test's log.
void RecordingWindow::SetMenuChecked(MenuItem item, bool on) {
  if (on) {
    menu_checked.insert(item);
  } else {
    menu_checked.erase(item);
  }
  log_.push_back(std::string(on ? "check " : "uncheck ") + Name(item));
}

void RecordingWindow::EmptyNotepad() {
  memo.clear();
  log_.push_back("clear Memo1");
}

void RecordingWindow::ShowStatus(std::string_view text) {
  status = text;
  log_.push_back("caption Label1 " + Quoted(text));
}

// Splits the memo at CR LF. An ending closes a line and does not open another: "a\r\n" is one
// line, while "a\r\n\r\nb" is "a", an empty line and "b".
std::vector<std::string> RecordingWindow::Lines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < memo.size()) {
    const std::size_t end = memo.find("\r\n", start);
    if (end == std::string::npos) {
      // Text after the last line end still counts as a line.
      lines.push_back(memo.substr(start));
      break;
    }
    lines.push_back(memo.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Fills the memo as a test's starting state, so nothing is logged. Each line gets its CR LF, the
// last one too, and Lines() then gives the same list back, provided no line holds a CR LF itself.
void RecordingWindow::SetLines(const std::vector<std::string>& lines) {
  memo.clear();
  for (const std::string& line : lines) memo += line + "\r\n";
}

std::vector<std::string> RecordingWindow::DisplayRows() const {
  // Zero means no wrapping. It must leave here, since the loop below advances by wrap_width and
  // would never end.
  if (wrap_width == 0) return Lines();
  std::vector<std::string> rows;
  for (const std::string& line : Lines()) {
    std::size_t start = 0;
    // The body runs before the test so that an empty line still takes one row. With a width of 4,
    // "abcdef" gives "abcd" and "ef", and "abcdefgh" gives two rows with no empty third.
    do {
      rows.push_back(line.substr(start, wrap_width));
      start += wrap_width;
    } while (start < line.size());
  }
  return rows;
}

// Counts rows after wrapping, so it can exceed the size of Lines(). Valid indexes for NotepadRow
// run from 0 to one less than this.
int RecordingWindow::NotepadRowCount() const { return static_cast<int>(DisplayRows().size()); }

std::string RecordingWindow::NotepadRow(int index) const {
  const std::vector<std::string> rows = DisplayRows();
  // The negative check comes before the cast, which would turn -1 into a huge index. An index
  // outside the rows gives an empty string, the same as an empty row does.
  return index >= 0 && static_cast<std::size_t>(index) < rows.size()
             ? rows[static_cast<std::size_t>(index)]
             : std::string();
}

void RecordingWindow::ShowMessage(MessageKind kind, std::string_view text,
                                  std::string_view detail) {
  std::string line = std::string(Name(kind)).append(" ").append(Quoted(text));
  // An empty detail is left out of the entry altogether, rather than shown as a pair of quotes.
  if (!detail.empty()) line.append(" ").append(Quoted(detail));
  log_.push_back(line);
}

// The answer is set by the test beforehand. Question and answer are separate entries, so the log
// shows what was asked as well as how it went on.
bool RecordingWindow::AskCloseAnyway(std::string_view text, std::string_view detail) {
  log_.push_back("ask close " + Quoted(text) + " " + Quoted(detail));
  log_.push_back(close_anyway_answer ? "answer Close" : "answer Cancel");
  return close_anyway_answer;
}

// Succeeds for a port listed in working_ports. A call while already open returns true and logs
// nothing; a refused one logs, say, "open COM3 fails" and leaves the port closed, so it can be
// tried again.
bool FakePortDriver::OpenPort() {
  if (open_) return true;
  open_ = working_ports.count(port_) > 0;
  log_.push_back("open " + PortName(port_) + (open_ ? "" : " fails"));
  return open_;
}

// May be called on a closed port: nothing is logged then, so each "close" in the log matches a
// successful open.
void FakePortDriver::ClosePort() {
  if (open_) log_.push_back("close " + PortName(port_));
  open_ = false;
}

// Ignored while the port is open, which keeps port_ naming the port that ClosePort will log. To
// change ports, close first.
void FakePortDriver::SetComPort(TComPortNumber port) {
  if (!open_) port_ = port;
}

// Unlike the port number, this is taken and logged whether the port is open or closed.
void FakePortDriver::SetComPortStopBits(TComPortStopBits stop_bits) {
  stop_bits_ = stop_bits;
  log_.push_back(stop_bits == TComPortStopBits::sb1BITS ? "stop bits 1" : "stop bits 2");
}

void FakePortDriver::SetFraming(ReplyFraming framing) {
  framing_ = framing;
  log_.push_back(framing == ReplyFraming::LineEnd ? "framing line end" : "framing poll interval");
}

namespace {

// Reading and writing both build their key here, so they meet on the same entry: section "Ports"
// with key "COM1" is "Ports/COM1". Tests that fill or inspect values directly need this form.
std::string SettingsPath(std::string_view section, std::string_view key) {
  return std::string(section) + "/" + std::string(key);
}

}  // namespace

// Looks in the committed values, so a WriteString is not seen before Commit succeeds. The default
// stands in for a missing key; a stored empty string is returned as it is.
std::string MemorySettingsFile::ReadString(std::string_view section, std::string_view key,
                                           std::string_view default_value) {
  const auto found = values.find(SettingsPath(section, key));
  return found == values.end() ? std::string(default_value) : found->second;
}

// Writing the same key twice before Commit keeps the later value.
void MemorySettingsFile::WriteString(std::string_view section, std::string_view key,
                                     std::string_view value) {
  pending_[SettingsPath(section, key)] = std::string(value);
}

// Applies all pending writes or none. They are dropped on failure as well, so a later Commit does
// not retry them and the caller has to write them again. An empty result means success.
std::optional<SettingsWriteFailure> MemorySettingsFile::Commit() {
  if (!write_failure) {
    for (auto& [path, value] : pending_) values[path] = value;
  }
  pending_.clear();
  return write_failure;
}

// Paths are compared as exact text: with "/a" in existing, "/a/" is refused. A refusal leaves
// current unchanged and is not logged.
bool FakeDirectory::Enter(std::string_view path) {
  if (existing.count(std::string(path)) == 0) return false;
  current = std::string(path);
  log_.push_back("enter " + current);
  return true;
}

// Creates a folder only when its parent is already there, so a caller has to build a deep path
// level by level. An empty result means success, and a path that exists already succeeds again.
std::optional<std::string> FakeDirectory::CreateOneLevel(std::string_view path) {
  const std::string name(path);
  const auto slash = name.find_last_of('/');
  // The parent of "/a/b" is "/a" and that of "/a" is the root "/", where cutting at the slash
  // would leave nothing. A bare name such as "a" has the parent "", so existing must hold an empty
  // string for it to succeed.
  const std::string parent =
      slash == std::string::npos ? "" : (slash == 0 ? "/" : name.substr(0, slash));
  if (existing.count(parent) == 0) return "No such file or directory";
  existing.insert(name);
  log_.push_back("create " + name);
  return std::nullopt;
}

const char* Name(ReadoutTrigger trigger) {
  switch (trigger) {
    case ReadoutTrigger::ReadStart:
      return "ReadStart";
    case ReadoutTrigger::ClearMemory:
      return "ClearMemory";
    case ReadoutTrigger::RecoverMemory:
      return "RecoverMemory";
  }
  return "?";
}

const char* Name(ReadoutEnd end) {
  switch (end) {
    case ReadoutEnd::Complete:
      return "Complete";
    case ReadoutEnd::Stopped:
      return "Stopped";
    case ReadoutEnd::Restarted:
      return "Restarted";
    case ReadoutEnd::ConnectionLost:
      return "ConnectionLost";
    case ReadoutEnd::ProgramClosed:
      return "ProgramClosed";
  }
  return "?";
}

namespace {

// The dash keeps a moment that could not be given visible in its place in the entry.
std::string MomentOrDash(const std::optional<LocalDateTime>& moment) {
  return moment ? ToIsoSeconds(*moment) : "-";
}

}  // namespace

// Gives each event one line of text, so tests compare dialogue events as strings in the common
// log. std::visit wants the same return type from every handler, hence the std::string around
// literals. Rewording a line here changes what the tests must expect.
std::string Describe(const DialogueEvent& event) {
  // Marks an event that came outside a read-out; one that belongs to a read-out gets no suffix.
  const auto outside = [](bool of_readout) { return of_readout ? "" : " (no read-out)"; };
  const auto entry = [](StationEntry kind) {
    return kind == StationEntry::List ? "list" : "digits";
  };
  return std::visit(
      Overloaded{
          [](const AwaitingReply& e) { return "awaiting reply to " + Quoted(Letter(e.command)); },
          [](const ReadoutRequested&) { return std::string("read-out requested"); },
          [](const ReadoutStarted& e) {
            return std::string("started ") + Name(e.start.trigger) + " " +
                   Quoted(e.start.device_path) + " " + ToIsoSeconds(e.start.at.local);
          },
          [&](const SerialNumberRead& e) {
            return "serial " + Quoted(e.serial_number) + outside(e.of_readout);
          },
          [&](const LoggerClockRead& e) {
            return "clock " + Quoted(e.clock.shown) + " " + MomentOrDash(e.clock.logger_time) +
                   " at " + ToIsoSeconds(e.clock.computer.local) + outside(e.of_readout);
          },
          [](const SearchingForRecord& e) { return "searching " + Quoted(e.unit); },
          [](const RecordShown& e) {
            return "record shown " + Quoted(e.line) + " " + Quoted(e.unit) + " " +
                   std::to_string(e.records_found);
          },
          [](const RecordCorrected& e) {
            return "record corrected " + Quoted(e.shown_line) + " to " + Quoted(e.line) + " " +
                   Quoted(e.unit) + " " + std::to_string(e.records_found);
          },
          [](const RecordFinal& e) {
            const RecordRead& record = e.record;
            std::ostringstream value;
            // A missing temperature becomes "-", which sets it apart from a reading of 0.
            if (record.temperature) {
              value << *record.temperature;
            } else {
              value << "-";
            }
            return "record " + Quoted(record.notepad_line) + " " + MomentOrDash(record.timestamp) +
                   " " + value.str() + " " + Quoted(record.unit) + " " +
                   Quoted(record.fourth_field);
          },
          [](const RecordsEnded& e) {
            return "no more records " + std::to_string(e.records_found);
          },
          [](const ReadoutEnded& e) {
            return std::string("ended ") + Name(e.how) + " " + std::to_string(e.records_read);
          },
          [&](const VersionRead& e) {
            return "version " + Quoted(e.version) + " " + Quoted(e.memory_size) + " level " +
                   std::to_string(e.firmware_level) + outside(e.of_readout);
          },
          [&](const SetsAndStationsRead& e) {
            return "sets " + Quoted(e.shown) + " " + std::to_string(e.sets) + " " +
                   std::to_string(e.stations) + (e.alphabetic_sets ? " alphabetic" : " numeric") +
                   (e.sets_changeable ? " sets:on" : " sets:off") +
                   (e.stations_changeable ? " stations:on" : " stations:as-is") +
                   outside(e.of_readout);
          },
          [&](const StationChoiceOffered& e) {
            return std::string("station choice ") + entry(e.entry) + " " +
                   std::to_string(e.station_count);
          },
          [&](const StationCountChosen& e) {
            return std::string("stations chosen ") + entry(e.entry) + " " +
                   std::to_string(e.station_count);
          },
          [](const SetChoiceOffered& e) {
            return std::string("set choice ") + (e.alphabetic_sets ? "alphabetic" : "numeric");
          },
          [](const SetCountChosen& e) {
            return "sets chosen " + std::to_string(e.sets) +
                   (e.alphabetic_sets ? " alphabetic" : " numeric");
          },
          [](const ClockFieldAnswered& e) {
            return "clock field " + Quoted(e.field) + " " + Quoted(e.answer);
          },
          [](const ClockStored&) { return std::string("clock stored"); },
          [](const StationsStored&) { return std::string("stations stored"); },
          [](const ReplyReceived& e) {
            return "reply " + Quoted(e.reply.bytes) + " at " +
                   std::to_string(e.reply.ms_since_start);
          },
      },
      event);
}

void RecordingListener::OnEvent(const DialogueEvent& event) {
  // A final record is kept whole here and still goes on to the log below, so a test can check its
  // fields or its place among the other events.
  if (const auto* final_record = std::get_if<RecordFinal>(&event)) {
    records.push_back(final_record->record);
  }
  // The raw chunks repeat what each test feeds in: kept aside, out of the event log.
  if (const auto* reply = std::get_if<ReplyReceived>(&event)) {
    replies.push_back(reply->reply);
  } else {
    log_.push_back(Describe(event));
  }
  // Passed on last, once this listener has recorded the event, and for raw replies too. A second
  // listener sharing the log therefore writes after this one's entry.
  if (also != nullptr) also->OnEvent(event);
}

bool RecordingQuestions::ConfirmClearMemory() {
  log_.push_back("ask clear memory");
  // Runs while the question is open. The answer is read afterwards, so the hook can still change
  // it, and whatever it logs falls between question and answer.
  if (during_question) during_question();
  log_.push_back(answer ? "answer Yes" : "answer No");
  return answer;
}

void RecordingConsole::Write(std::string_view bytes) {
  written += bytes;
  log_.push_back("stderr " + Quoted(bytes));
}

// Hands out the prepared answers in order, one per call. When none is left it gives a default
// TerminalAnswer rather than failing, and the "ask" is logged all the same.
TerminalAnswer RecordingConsole::ReadAnswer() {
  log_.push_back("ask");
  if (answers.empty()) return {};
  // Copied out before the erase, which destroys the element that front() refers to.
  const TerminalAnswer answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

bool RecordingSink::WriteLine(std::string_view line) {
  // Lines count from 1, and 0 means no failure. A failed line is not stored, so the size stays put
  // and later writes fail too: with failing_line 3, two lines are stored, then the third and every
  // further attempt fail.
  const bool fails = failing_line != 0 && lines.size() + 1 >= failing_line;
  log_.push_back("output " + Quoted(line) + (fails ? " fails" : ""));
  if (!fails) lines.emplace_back(line);
  return !fails;
}

// finish_fails matters only when the output is to be kept; discarding succeeds regardless. The
// entry is logged first, so "output kept" records the request and the return value tells whether
// it worked.
bool RecordingSink::Finish(bool keep) {
  log_.push_back(keep ? "output kept" : "output discarded");
  return !(keep && finish_fails);
}

// An unknown serial number gives an empty result, which differs from a known logger whose last
// count was 0.
std::optional<std::int32_t> MemoryReadoutHistory::LastRecordCount(std::string_view serial_number) {
  const auto found = last_record_counts.find(serial_number);
  if (found == last_record_counts.end()) return std::nullopt;
  return found->second;
}

}  // namespace tempovik::testing
