// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/ports/readout_observer.h"

namespace tempovik {

// Hands every read-out event to each of several observers, in the order they were added:
// the dialogue reports to one observer, and the archive, the view of the read-out just made
// and the command line's progress may all want the events.
class ReadoutFanOut : public ReadoutObserver {
 public:
  // `observer` must outlive the fan-out.
  void Add(ReadoutObserver& observer) { observers_.push_back(&observer); }

  void ReadoutStarted(const ReadoutStart& start) override;
  void SerialNumberRead(std::string_view serial_number) override;
  void LoggerClockRead(const LoggerClockReading& clock) override;
  void RecordRead(const ::tempovik::RecordRead& record) override;
  void ReadoutEnded(ReadoutEnd how, std::int32_t records_read) override;
  void VersionRead(std::string_view version, std::string_view memory_size) override;
  void SetsAndStationsRead(std::string_view shown, std::int32_t sets, std::int32_t stations,
                           bool alphabetic_sets) override;

 private:
  std::vector<ReadoutObserver*> observers_;
};

}  // namespace tempovik
