// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the dialogue arbitrary chunks interleaved with operator actions, and checks what
// must hold whatever the logger sends:
//  - no chunk is read past its 90th byte (the bytes after it are poisoned for ASan);
//  - no notepad line is longer than 255 characters;
//  - every send is a command of the dialogue, the alphabetic marker "a", or digits and CR;
//  - a read-out's events come in order (started, records, ended), and each read-out
//    reports as many records as it says it read.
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
#include <vector>

#include "core/dialogue/dialogue.h"

namespace tempovik {
namespace {

constexpr std::size_t kChunkReadLimit = 90;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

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
    Require(count >= 0, "negative send");
    Require(IsValidSend(std::string_view(data, static_cast<std::size_t>(count))), "bad send");
    return count;
  }
};

class CheckingWindow : public DialogueWindow {
 public:
  void SetCaption(Label, std::string_view text) override { Require(text.size() <= 255, "caption"); }
  void SetEnabled(Control, bool) override {}
  void SetVisible(Control, bool) override {}
  int ItemIndex(ListBox list) const override {
    return list == ListBox::ListBox1 ? list_index : set_list_index;
  }
  void SetItemIndex(ListBox list, int index) override {
    (list == ListBox::ListBox1 ? list_index : set_list_index) = index;
  }
  std::string StationEditText() const override { return station_edit; }
  void ClearStationEdit() override { station_edit = "    "; }
  void FocusStationEdit() override {}
  bool IsChecked(RadioButton button) const override {
    return button == RadioButton::alphaButton && alpha_checked;
  }
  void SetChecked(RadioButton button, bool checked) override {
    if (button == RadioButton::alphaButton) alpha_checked = checked;
    if (button == RadioButton::NumerButton && checked) alpha_checked = false;
  }
  void Memo1Clear() override { memo.clear(); }
  void Memo1AppendLine(std::string_view line) override {
    Require(line.size() <= 255, "notepad line too long");
    if (!memo.empty() && !memo.ends_with("\r\n")) memo += "\r\n";
    memo.append(line).append("\r\n");
  }
  bool Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) override {
    Require(new_line.size() <= 255, "notepad line too long");
    const std::string ending = std::string(old_line) + "\r\n";
    if (!memo.ends_with(ending)) return false;
    memo.replace(memo.size() - ending.size(), ending.size(), std::string(new_line) + "\r\n");
    return true;
  }
  bool AskConfirmation(std::string_view) override {
    if (during_confirmation) during_confirmation();
    return confirmation_answer;
  }

  int list_index = -1;
  int set_list_index = -1;
  bool alpha_checked = false;
  std::string station_edit = "    ";
  std::string memo;
  bool confirmation_answer = false;
  std::function<void()> during_confirmation;
};

class CheckingObserver : public ReadoutObserver {
 public:
  void ReadoutStarted(const ReadoutStart&) override {
    Require(!in_readout_, "read-out started twice");
    in_readout_ = true;
    records_ = 0;
  }
  void SerialNumberRead(std::string_view) override { Require(in_readout_, "serial outside"); }
  void LoggerClockRead(const LoggerClockReading& clock) override {
    Require(in_readout_, "clock outside");
    Require(!clock.logger_time || IsValid(*clock.logger_time), "invalid clock time");
  }
  void RecordRead(const ::tempovik::RecordRead& record) override {
    Require(in_readout_, "record outside a read-out");
    Require(record.notepad_line.size() <= 255, "record line too long");
    Require(!record.timestamp || IsValid(*record.timestamp), "invalid timestamp");
    ++records_;
  }
  void ReadoutEnded(ReadoutEnd, std::int32_t records_read) override {
    Require(in_readout_, "end outside a read-out");
    Require(records_read == records_, "records read and reported differ");
    in_readout_ = false;
  }
  void VersionRead(std::string_view, std::string_view) override {}
  void SetsAndStationsRead(std::string_view, std::int32_t, std::int32_t, bool) override {}

 private:
  bool in_readout_ = false;
  std::int32_t records_ = 0;
};

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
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
  const std::size_t length = script.Byte();
  std::vector<char> chunk = script.Bytes(length);
  if (chunk.size() > kChunkReadLimit) {
    ASAN_POISON_MEMORY_REGION(chunk.data() + kChunkReadLimit, chunk.size() - kChunkReadLimit);
  }
  dialogue.Comm1Rx(chunk.data(), static_cast<std::int32_t>(chunk.size()));
  if (chunk.size() > kChunkReadLimit) {
    ASAN_UNPOISON_MEMORY_REGION(chunk.data() + kChunkReadLimit, chunk.size() - kChunkReadLimit);
  }
}

void Step(Dialogue& dialogue, CheckingWindow& window, Script& script) {
  const std::uint8_t opcode = script.Byte();
  switch (opcode % 16) {
    case 8:
      dialogue.Getdata();
      break;
    case 9: {
      const std::uint8_t how = script.Byte();
      window.confirmation_answer = (how & 1) != 0;
      if (how & 2) {
        window.during_confirmation = [&] { DeliverChunk(dialogue, script); };
      }
      dialogue.Clearmemory1Click();
      window.during_confirmation = nullptr;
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
      const int index = how % 12 - 1;
      if (how & 0x80) {
        window.set_list_index = index;
        window.alpha_checked = (how & 0x40) != 0;
        dialogue.SetListBoxClick();
      } else {
        window.list_index = index;
        dialogue.ListBox1Click();
      }
      break;
    }
    case 14: {
      std::string cells;
      for (int i = 0; i < 4; ++i) {
        const std::uint8_t cell = script.Byte();
        cells += cell % 11 == 10 ? ' ' : static_cast<char>('0' + cell % 11);
      }
      window.station_edit = cells;
      dialogue.StationEditExit();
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
          window.memo += "typed";
          break;
        case 3:
          window.Memo1Clear();
          break;
        case 4: {
          // A version reply sets the firmware level.
          const std::string version = std::to_string(script.Byte() % 16) + ":00 682\r\n";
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
  CheckPendingText(dialogue);
}

}  // namespace
}  // namespace tempovik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tempovik;
  CheckingWindow window;
  CheckingLine line;
  std::uint8_t clock_seed = size > 0 ? data[0] : 0;
  CheckingObserver observer;
  Dialogue dialogue(window, line, [clock_seed] {
    return ComputerTime{
        .local = LocalDateTime{1990 + clock_seed % 120, 1 + clock_seed % 12, 1 + clock_seed % 31,
                               clock_seed % 24, clock_seed % 60, 0},
        .utc_ms = 0};
  });
  dialogue.ObserveReadouts(observer);
  Script script(data, size);
  while (!script.Done()) Step(dialogue, window, script);
  return 0;
}
