#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/ports/serial_line.h"
#include "core/ports/window_interface.h"

namespace tempovik {

// Order of day and month in the dates the logger sends and the notepad shows.
enum class DateOrder { DDMM, MMDD };

// The conversation with the logger. It keeps the letter of the last command sent
// (`CurrentCommand`), reads every received chunk as the reply to that command, and sends
// the next command itself. It touches the window and the line only through the two
// interfaces it is given, and reads the clock only through `clock`, so that it runs
// without a toolkit. See dialogue.cpp for the routing table.
class Dialogue {
 public:
  using ClockReading = std::function<LocalDateTime()>;

  Dialogue(WindowInterface& window, SerialLine& line, ClockReading clock);

  // Received bytes, one chunk per poll of the serial link.
  void Comm1Rx(const char* data, std::int32_t size);

  // Operator actions.
  void Getdata();              // "&Read/Start"
  void Clearmemory1Click();    // "&Clear Memory"
  void Recovermemory1Click();  // "&Recover memory"
  void Stoprecords();          // a click in the notepad
  void StationButtonClick();
  void ListBox1Click();
  void StationEditExit();
  void SetButtonClick();
  void SetListBoxClick();
  void SettimebuttonClick();

  // Command senders.
  void PromptSernum();
  void PromptTime();
  void PromptRecord();
  void PromptVersion();
  void PromptStations();

  // Dialogue values. They are public so that the settings code and tests can read and
  // set them the way the window's module-level values are used.
  std::string CurrentCommand;
  std::int32_t RecordCount = 0;
  std::string PendingRecordText;
  std::int32_t FirmwareLevel = 0;
  std::int32_t StationCount = 0;
  std::int32_t SetCount = 0;
  bool AlphaSets = false;
  DateOrder DateMode = DateOrder::DDMM;

  // Clock-setting values: two decimal digits each, from one reading of the clock.
  std::string ClockDay;
  std::string ClockMonth;
  std::string ClockYear;
  std::string ClockHour;
  std::string ClockMinute;

 private:
  void SerialNumberReply(std::string_view text);
  void ClockReply(std::string_view text);
  void RecordReply(std::string_view chunk);
  void VersionReply(std::string_view text);
  void SetsAndStationsReply(std::string_view text);
  void StationSettingReply(std::string_view text);
  void ClockSettingReply(std::string_view text);

  void ShowRecordLine(const std::string& line);
  void Send(std::string_view command);
  void StartStationSetting();

  WindowInterface& window_;
  SerialLine& line_;
  ClockReading clock_;

  // The notepad line shown for the record now in `PendingRecordText`, if one was shown.
  // A completed record replaces it instead of adding a second line.
  std::optional<std::string> provisional_line_;
};

}  // namespace tempovik
