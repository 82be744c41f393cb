// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/readout_observer.h"
#include "core/records/record_set.h"

namespace tempovik {

// The records of the read-out just made, collected from the read-out events as they come,
// for the window's views. A new read-out replaces the one before as soon as it starts; a
// read-out that was interrupted keeps the records it got.
class CurrentReadout : public ReadoutObserver {
 public:
  // The title names the logger and when the read-out started on the computer's clock; before
  // any read-out there are no records.
  const RecordSet& Records() const { return records_; }

  void ReadoutStarted(const ReadoutStart& start) override;
  void SerialNumberRead(std::string_view serial_number) override;
  void LoggerClockRead(const LoggerClockReading& clock) override;
  void RecordRead(const ::tempovik::RecordRead& record) override;
  void ReadoutEnded(ReadoutEnd how, std::int32_t records_read) override;
  void VersionRead(std::string_view version, std::string_view memory_size) override;
  void SetsAndStationsRead(std::string_view shown, std::int32_t sets, std::int32_t stations,
                           bool alphabetic_sets) override;

 private:
  void UpdateTitle();

  RecordSet records_;
  std::string serial_number_;
  std::int64_t started_utc_ms_ = 0;
  LocalDateTime started_local_;
};

}  // namespace tempovik
