// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/date_time.h"
#include "core/dialogue/dialogue_events.h"
#include "core/dialogue/record_reply.h"
#include "core/ports/serial_line.h"

namespace tempovik {

// The command's letter, "" for None.
std::string_view Letter(Command command);

// The conversation with the logger. It keeps the letter of the last command sent
// (`CurrentCommand`), reads every received chunk as the reply to that command, and sends
// the next command itself. Bytes, the operator's choices and the clock come in as
// arguments; what happened goes out as events to one listener, and sends go to the line.
// It names no window, so that it runs without a toolkit and any program can listen. See
// dialogue.cpp for the routing table.
class Dialogue {
 public:
  using ClockReading = std::function<ComputerTime()>;

  // `questions` and the listener given later must outlive the dialogue.
  Dialogue(SerialLine& line, OperatorQuestions& questions, ClockReading clock);

  // Where the events go; until then they go nowhere.
  void Listen(DialogueListener& listener) { listener_ = &listener; }
  void SetDateMode(DateOrder order) { date_mode_ = order; }

  // Received bytes, one chunk per poll of the serial link.
  void Comm1Rx(const char* data, std::int32_t size);

  // Operator actions.
  void Getdata();              // "&Read/Start"
  void Clearmemory1Click();    // "&Clear Memory"
  void Recovermemory1Click();  // "&Recover memory"
  void Stoprecords();          // a click in the notepad
  void StationButtonClick();
  // The list's row picked, counted from 0; -1 (nothing picked) does nothing.
  void StationCountPicked(int item_index);
  // The station entry left: its four cells, each a digit or a blank.
  void StationEditExit(std::string_view cells);
  void SetButtonClick();
  // The set list's row picked (the count itself), with whether "Alphabetic" is checked.
  void SetCountPicked(int item_index, bool alphabetic);
  void SettimebuttonClick();

  // Command senders.
  void PromptSernum();
  void PromptTime();
  void PromptRecord();
  void PromptVersion();
  void PromptStations();

  // Ends the read-out in progress, if any, because the line or the program went away.
  void EndReadout(ReadoutEnd how);

  // The dialogue values, for tests.
  Command CurrentCommand() const { return current_command_; }
  std::int32_t RecordCount() const { return record_count_; }
  const std::string& PendingRecordText() const { return pending_record_text_; }
  std::int32_t FirmwareLevel() const { return firmware_level_; }
  std::int32_t StationCount() const { return station_count_; }
  std::int32_t SetCount() const { return set_count_; }
  bool AlphaSets() const { return alpha_sets_; }
  DateOrder DateMode() const { return date_mode_; }

 private:
  // The clock-setting values: two decimal digits each, from one reading of the clock.
  struct ClockAnswers {
    std::string day;
    std::string month;
    std::string year;
    std::string hour;
    std::string minute;
  };

  void SerialNumberReply(std::string_view text);
  void ClockReply(std::string_view text);
  void RecordReply(std::string_view chunk);
  void VersionReply(std::string_view text);
  void SetsAndStationsReply(std::string_view text);
  void StationSettingReply(std::string_view text);
  void ClockSettingReply(std::string_view text);

  void Tell(const DialogueEvent& event);
  void ShowRecordLine(const RecordReplyReading& reading);
  void Send(std::string_view command);
  void SendCommand(Command command);
  void StartStationSetting();

  void StartReadout(ReadoutTrigger trigger);
  void ReportRecord(const RecordReplyReading& reading);
  void FinishReadout(ReadoutEnd how);

  SerialLine& line_;
  OperatorQuestions& questions_;
  ClockReading clock_;
  DialogueListener* listener_ = nullptr;
  Command current_command_ = Command::None;
  std::int32_t record_count_ = 0;
  std::string pending_record_text_;
  std::int32_t firmware_level_ = 0;
  std::int32_t station_count_ = 0;
  std::int32_t set_count_ = 0;
  bool alpha_sets_ = false;
  DateOrder date_mode_ = DateOrder::DDMM;
  ClockAnswers clock_answers_;

  // The notepad line shown for the record now in `pending_record_text_`, if one was shown.
  // A completed record replaces it instead of adding a second line.
  std::optional<std::string> provisional_line_;
  // That record as read so far, reported when the read-out ends before it is whole.
  std::optional<RecordReplyReading> provisional_record_;
  bool readout_in_progress_ = false;
  // When the read-out in progress started: its replies are timed from there.
  std::int64_t readout_started_utc_ms_ = 0;
  // A complete read-out goes on to read the version and the sets and stations; those
  // replies belong to it until another command takes the line.
  bool reading_readout_header_ = false;
};

}  // namespace tempovik
