/*
 * Gathers the events of one read-out into a record set with a title and a clock difference. The
 * start event empties the set and fixes the start time; each record then takes that time and the
 * serial number known at that moment, so the serial number has to arrive before the records.
 */
#include "core/current_readout.h"

#include "core/date_time.h"
#include "core/text.h"

namespace tempovik {

void CurrentReadout::ReadoutStarted(const ReadoutStart& start) {
  records_ = RecordSet{};
  serial_number_.clear();
  started_utc_ms_ = start.at.utc_ms;
  started_local_ = start.at.local;
  UpdateTitle();
}

void CurrentReadout::SerialNumberRead(std::string_view serial_number) {
  serial_number_ = serial_number;
  UpdateTitle();
}

void CurrentReadout::LoggerClockRead(const LoggerClockReading& clock) {
  if (!clock.logger_time) {
    records_.clock_difference_seconds.reset();
    return;
  }
  // Positive when the logger is ahead: 12:00:30 against the computer's 12:00:00 gives 30. Both are
  // local times.
  records_.clock_difference_seconds =
      SecondsSinceEpoch(*clock.logger_time) - SecondsSinceEpoch(clock.computer.local);
}

// The parameter's type needs its full qualification because inside the class RecordRead means this
// method.
void CurrentReadout::RecordRead(const ::tempovik::RecordRead& record) {
  records_.records.push_back(ArchivedRecord{
      .serial_number = serial_number_,
      .timestamp = record.timestamp,
      .temperature_text = record.temperature_text,
      .temperature = record.temperature,
      .unit = record.unit,
      .fourth_field = record.fourth_field,
      .readout_utc_ms = started_utc_ms_,
  });
}

void CurrentReadout::ReadoutEnded(ReadoutEnd, std::int32_t) {}

void CurrentReadout::VersionRead(std::string_view, std::string_view) {}

void CurrentReadout::SetsAndStationsRead(std::string_view, std::int32_t, std::int32_t, bool) {}

void CurrentReadout::UpdateTitle() {
  const std::string started = ToIsoMinutes(started_local_).replace(10, 1, " ");
  records_.title = serial_number_.empty()
                       ? "Read-out of " + started
                       : "Logger " + Latin1ToUtf8(serial_number_) + ", read out " + started;
}

}  // namespace tempovik
