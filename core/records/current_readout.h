// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/dialogue_events.h"
#include "core/records/record_set.h"

namespace tempovik {

// The records of the read-out just made, collected from the read-out events as they come,
// for the window's views. A new read-out replaces the one before as soon as it starts; a
// read-out that was interrupted keeps the records it got.
class CurrentReadout : public DialogueListener {
 public:
  // The title names the logger and when the read-out started on the computer's clock; before
  // any read-out there are no records.
  const RecordSet& Records() const { return records_; }

  void OnEvent(const DialogueEvent& event) override;

 private:
  void Begin(const ReadoutStart& start);
  void NoteSerialNumber(std::string_view serial_number);
  void NoteClock(const LoggerClockReading& clock);
  void AddRecord(const RecordRead& record);
  void UpdateTitle();

  RecordSet records_;
  std::string serial_number_;
  std::int64_t started_utc_ms_ = 0;
  LocalDateTime started_local_;
};

}  // namespace tempovik
