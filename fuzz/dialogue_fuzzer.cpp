// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the dialogue arbitrary chunks interleaved with operator actions, and checks what
// must hold whatever the logger sends:
//  - no chunk is read past its 90th byte (the bytes after it are poisoned for ASan);
//  - no notepad line is longer than 255 characters;
//  - every send is a command of the dialogue, the alphabetic marker "a", or digits and CR;
//  - a read-out's events come in order (started, findings, records, ended), each read-out
//    reports as many final records as it says it read, and nothing outside a read-out
//    claims to belong to one.
//
// Input script: each step starts with an opcode byte; see `Step` below.

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/dialogue/dialogue.h"

namespace tempovik {
namespace {

constexpr std::size_t kChunkReadLimit = 90;

// Aborts instead of using assert, so a broken rule stops the run in builds with NDEBUG too, and
// the fuzzer keeps the input as a crash.
void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// A command has to match as a whole. Otherwise at least one digit must stand before the closing
// CR: "12\r" passes, a lone "\r" or an empty send does not.
bool IsValidSend(std::string_view bytes) {
  static constexpr std::string_view kCommands[] = {"#27", "N", "T", "O", "V", "E",
                                                   "C",   "M", "S", "F", "a"};
  if (std::find(std::begin(kCommands), std::end(kCommands), bytes) != std::end(kCommands)) {
    return true;
  }
  if (bytes.size() < 2 || bytes.back() != '\r') return false;
  return std::all_of(bytes.begin(), bytes.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

class CheckingLine : public SerialLine {
 public:
  std::int32_t SendBytes(const char* data, std::int32_t count) override {
    // Must come before the cast below, which would turn a negative count into a huge length.
    Require(count >= 0, "negative send");
    Require(IsValidSend(std::string_view(data, static_cast<std::size_t>(count))), "bad send");
    return count;
  }
};

// Hears every event, checks them, and answers the Clear Memory question as scripted.
class CheckingListener : public DialogueListener, public OperatorQuestions {
 public:
  void OnEvent(const DialogueEvent& event) override {
    // There is no catch-all handler, so a new kind of event does not compile here until someone
    // decides what to check for it. The empty handlers accept their event at any time.
    std::visit(
        Overloaded{
            [this](const ReadoutStarted&) {
              Require(!in_readout_, "read-out started twice");
              in_readout_ = true;
              // A new read-out also closes the wait for the previous one's header, so a late
              // version or sets reply can no longer claim to belong to that one.
              header_of_readout_ = false;
              records_ = 0;
            },
            [this](const SerialNumberRead& e) {
              // Equality checks both directions: inside a read-out the event must claim to belong
              // to it, and outside it must not.
              Require(e.of_readout == in_readout_, "serial number misplaced");
              Require(e.serial_number.size() <= kChunkReadLimit, "serial number");
            },
            [this](const LoggerClockRead& e) {
              Require(e.of_readout == in_readout_, "clock misplaced");
              // A clock reply without a usable time is allowed; a time that is given must be a
              // valid one.
              Require(!e.clock.logger_time || IsValid(*e.clock.logger_time), "invalid clock time");
            },
            [](const SearchingForRecord& e) { Require(e.unit.size() <= 1, "unit"); },
            [](const RecordShown& e) { Require(e.line.size() <= 255, "notepad line too long"); },
            [](const RecordCorrected& e) {
              Require(e.line.size() <= 255, "notepad line too long");
            },
            [this](const RecordFinal& e) {
              Require(in_readout_, "record outside a read-out");
              Require(e.record.notepad_line.size() <= 255, "record line too long");
              Require(!e.record.timestamp || IsValid(*e.record.timestamp), "invalid timestamp");
              ++records_;
            },
            [this](const ReadoutEnded& e) {
              Require(in_readout_, "end outside a read-out");
              // Compared with the RecordFinal events counted since the start: after three of them,
              // `records_read` must be 3, however the read-out ended.
              Require(e.records_read == records_, "records read and reported differ");
              in_readout_ = false;
              // The header is asked for after the records, so its replies arrive when
              // `in_readout_` is already false. Only a complete read-out may still be followed by
              // them.
              header_of_readout_ = e.how == ReadoutEnd::Complete;
            },
            [this](const VersionRead& e) {
              // The version leaves the header open, because the sets and stations may still
              // follow; those close it.
              Require(!e.of_readout || header_of_readout_, "version misplaced");
            },
            [this](const SetsAndStationsRead& e) {
              Require(!e.of_readout || header_of_readout_, "sets misplaced");
              header_of_readout_ = false;
            },
            [this](const AwaitingReply& e) {
              // Another command than the read-out's own ends the read-out's header.
              if (e.command != Command::N) header_of_readout_ = false;
            },
            [this](const StationCountChosen&) { header_of_readout_ = false; },
            [this](const SetCountChosen&) { header_of_readout_ = false; },
            [](const ReadoutRequested&) {},
            [](const RecordsEnded&) {},
            [](const StationChoiceOffered&) {},
            [](const SetChoiceOffered&) {},
            [](const ClockFieldAnswered& e) {
              Require(e.answer.size() == 3 && e.answer.back() == '\r', "clock answer");
            },
            [](const ClockStored&) {},
            [](const StationsStored&) {},
            [](const ReplyReceived& e) { Require(!e.reply.bytes.empty(), "empty reply"); },
        },
        event);
  }

  bool ConfirmClearMemory() override {
    // Runs before the answer is returned, so the dialogue receives bytes while its Clear Memory
    // handler is still waiting on the question.
    if (during_question) during_question();
    return answer;
  }

  bool answer = false;
  std::function<void()> during_question;

 private:
  bool in_readout_ = false;
  // True from the end of a complete read-out until its sets and stations are read, a command other
  // than N awaits its reply, a station or set count is chosen, or the next read-out starts.
  bool header_of_readout_ = false;
  std::int32_t records_ = 0;
};

// Hands out the fuzzer's input front to back. `at_` never passes `size_`, so the subtraction in
// Bytes cannot wrap round.
class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  // Past the end it gives 0, so a step cut short by the end of the input still runs to completion.
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::vector<char> Bytes(std::size_t count) {
    count = std::min(count, size_ - at_);
    std::vector<char> bytes(data_ + at_, data_ + at_ + count);
    at_ += count;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void CheckPendingText(const Dialogue& dialogue) {
  Require(dialogue.PendingRecordText().size() <= 255, "pending text too long");
}

// One received chunk, with everything past the first 90 bytes poisoned.
void DeliverChunk(Dialogue& dialogue, Script& script) {
  // One byte gives a length of 0 to 255, and Bytes trims it to what is left. A chunk of 120 has
  // its bytes 90 to 119 poisoned, yet the dialogue is told the full 120.
  const std::size_t length = script.Byte();
  std::vector<char> chunk = script.Bytes(length);
  if (chunk.size() > kChunkReadLimit) {
    ASAN_POISON_MEMORY_REGION(chunk.data() + kChunkReadLimit, chunk.size() - kChunkReadLimit);
  }
  dialogue.Comm1Rx(chunk.data(), static_cast<std::int32_t>(chunk.size()));
  if (chunk.size() > kChunkReadLimit) {
    // Lifted before the vector frees its storage, so the poisoning does not outlast this chunk.
    ASAN_UNPOISON_MEMORY_REGION(chunk.data() + kChunkReadLimit, chunk.size() - kChunkReadLimit);
  }
}

// Each step consumes at least its opcode, which is what makes the main loop end. The low four bits
// choose: 0 to 7 deliver a chunk, so half of all opcode values do, and 40 (40 % 16 = 8) starts a
// read-out.
void Step(Dialogue& dialogue, CheckingListener& listener, Script& script) {
  const std::uint8_t opcode = script.Byte();
  switch (opcode % 16) {
    case 8:
      dialogue.Getdata();
      break;
    case 9: {
      const std::uint8_t how = script.Byte();
      listener.answer = (how & 1) != 0;
      if (how & 2) {
        // The nested chunk is taken from the same script, right after `how`. The hook is cleared
        // after the click, so it cannot fire in a later step.
        listener.during_question = [&] { DeliverChunk(dialogue, script); };
      }
      dialogue.Clearmemory1Click();
      listener.during_question = nullptr;
      break;
    }
    case 10:
      dialogue.Recovermemory1Click();
      break;
    case 11:
      dialogue.Stoprecords();
      break;
    case 12:
      if (script.Byte() & 1) {
        dialogue.StationButtonClick();
      } else {
        dialogue.SetButtonClick();
      }
      break;
    case 13: {
      const std::uint8_t how = script.Byte();
      // Runs from -1 to 10, so a negative index is tried as well. The top bit picks sets over
      // stations: 0xC1 is 193, 193 % 12 is 1, which gives SetCountPicked(0, true).
      const int index = how % 12 - 1;
      if (how & 0x80) {
        dialogue.SetCountPicked(index, (how & 0x40) != 0);
      } else {
        dialogue.StationCountPicked(index);
      }
      break;
    }
    case 14: {
      std::string cells;
      for (int i = 0; i < 4; ++i) {
        const std::uint8_t cell = script.Byte();
        // Four cells of digits or blanks: byte 25 gives '3' (25 % 11), byte 21 gives a blank (21 %
        // 11 = 10).
        cells += cell % 11 == 10 ? ' ' : static_cast<char>('0' + cell % 11);
      }
      dialogue.StationEditExit(cells);
      break;
    }
    case 15: {
      const std::uint8_t how = script.Byte();
      switch (how % 6) {
        case 0:
          dialogue.SettimebuttonClick();
          break;
        case 1:
          dialogue.SetDateMode(dialogue.DateMode() == DateOrder::DDMM ? DateOrder::MMDD
                                                                      : DateOrder::DDMM);
          break;
        case 2:
          // Called whether or not a read-out is running; the listener aborts if an end is then
          // reported with none open.
          dialogue.EndReadout(ReadoutEnd::ProgramClosed);
          break;
        case 3:
          // Read/Start pressed again at once, before any reply.
          dialogue.Getdata();
          dialogue.Getdata();
          break;
        case 4: {
          // A version reply sets the firmware level.
          const std::string version = std::to_string(script.Byte() % 16) + ":00 682\r\n";
          // The prompt goes first, so that the text arrives as the answer to it. A script byte of
          // 18 makes the reply start with "2:".
          dialogue.PromptVersion();
          dialogue.Comm1Rx(version.data(), static_cast<std::int32_t>(version.size()));
          break;
        }
        case 5:
          dialogue.EndReadout(ReadoutEnd::ConnectionLost);
          break;
      }
      break;
    }
    default:
      DeliverChunk(dialogue, script);
      break;
  }
  // Checked after every step, whatever it did, since text may be left pending between chunks.
  CheckPendingText(dialogue);
}

}  // namespace
}  // namespace tempovik

// Everything is built anew for each input, so no state carries over and a failing input can be
// replayed alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tempovik;
  CheckingListener listener;
  CheckingLine line;
  // This byte is not consumed: the script reads it again as its first opcode.
  std::uint8_t clock_seed = size > 0 ? data[0] : 0;
  // Declared after the listener and the line, so it is destroyed before them. Its clock stands
  // still for the whole input: seed 200 gives 15 September 2070, 08:20.
  Dialogue dialogue(line, listener, [clock_seed] {
    return ComputerTime{
        .local = LocalDateTime{1990 + clock_seed % 120, 1 + clock_seed % 12, 1 + clock_seed % 31,
                               clock_seed % 24, clock_seed % 60, 0},
        .utc_ms = 0};
  });
  dialogue.Listen(listener);
  Script script(data, size);
  while (!script.Done()) Step(dialogue, listener, script);
  return 0;
}
