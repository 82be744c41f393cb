// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue/dialogue_events.h"
#include "core/ports/readout_warning_ports.h"
#include "core/records/archived_record.h"
#include "core/records/limit_profile.h"
#include "core/warnings/readout_warning.h"
#include "core/warnings/warning_settings.h"

namespace tempovik {

struct WarningMonitorParts {
  // The earlier clock readings, for the drift rate; null: the offset alone is checked.
  ClockReadingHistory* clock_history = nullptr;
  // The limit profile of the logger with that serial number (the logger's bytes); none when
  // the logger has none. Empty: no limits are checked.
  std::function<std::optional<LimitProfile>(std::string_view serial_number)> profile_of;
  // The read-out's number in the archive, once it is archived; empty when nothing archives.
  std::function<std::optional<ReadoutId>()> archived_readout;
  // The name the lab gave the logger with that serial number, as the archive's loggers
  // table has it; empty when it has none. Empty function: warnings name the serial only.
  std::function<std::string(std::string_view serial_number)> logger_name_of;
};

// Watches every read-out and, at its end, says what a person should hear of: memory
// filling, a clock off or drifting, a read-out cut short or a silent logger, and records
// beyond the logger's limit profile. A complete read-out ends when its header (version and
// memory size, sets and stations) has come; one cut short at once. Add it to the fan-out
// after the archive, so that the read-out is archived when the warnings are given.
class ReadoutWarningMonitor : public DialogueListener {
 public:
  ReadoutWarningMonitor(WarningThresholds thresholds, WarningMonitorParts parts);

  // `listener` must outlive the monitor; listeners hear in the order added.
  void Add(WarningListener& listener) { listeners_.push_back(&listener); }
  void SetThresholds(const WarningThresholds& thresholds) { thresholds_ = thresholds; }

  void OnEvent(const DialogueEvent& event) override;

  // The line is closed: a complete read-out whose header never came is judged as it stands.
  void Finish();

 private:
  struct Readout {
    ReadoutStart start;
    std::string serial_number;
    std::optional<std::int64_t> clock_offset_seconds;
    std::vector<ArchivedRecord> records;
    std::optional<ReadoutEnded> ended;
    std::string memory_size;
  };

  void Judge();

  WarningThresholds thresholds_;
  WarningMonitorParts parts_;
  std::vector<WarningListener*> listeners_;
  std::optional<Readout> readout_;
};

// The checks, each on its own, in the order a read-out's warnings are given.

// None, or the one warning of the highest threshold that `records_held` reaches.
std::optional<ReadoutWarning> MemoryWarning(std::int64_t records_held, std::string_view memory_size,
                                            const WarningThresholds& thresholds);
std::optional<ReadoutWarning> ClockOffsetWarning(std::int64_t offset_seconds,
                                                 const WarningThresholds& thresholds);
// `readings` oldest first, the read-out just made last.
std::optional<ReadoutWarning> ClockDriftWarning(std::span<const ClockReading> readings,
                                                const WarningThresholds& thresholds);
// None for a complete read-out. `serial_read`: the logger gave its serial number.
std::optional<ReadoutWarning> EndWarning(const ReadoutEnded& ended, bool serial_read,
                                         std::string_view device_path);
// One warning per level of the profile's rules that the records broke, the alarm first.
std::vector<ReadoutWarning> LimitWarnings(std::span<const ArchivedRecord> records,
                                          const LimitProfile& profile);

// "Logger 417 (Fridge 2): memory 82 % full ..." for a line in the journal; the serial number
// is the logger's bytes, the name (when it has one) the lab's text.
std::string WarningLine(const ReadoutWarnings& warnings, const ReadoutWarning& warning);
// "Logger 417 (Fridge 2)", "Logger 417", or "Logger on /dev/ttyUSB0" when the serial number
// is not known: printable, the logger's control bytes and the name's shown as '?'.
std::string LoggerCalled(std::string_view serial_number, std::string_view logger_name,
                         std::string_view device_path);

}  // namespace tempovik
