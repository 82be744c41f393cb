// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/current_readout.h"

#include <variant>

#include "core/dialogue/date_time.h"
#include "core/dialogue/text.h"

namespace tempovik {

// Builds the record set of one read-out from dialogue events. A start event clears what was there,
// later events fill in the serial number, the clock difference and the records, and events of
// other kinds are ignored. Each record is stamped with the serial number and start time known at
// that moment, so those events have to come before the records they describe.
void CurrentReadout::OnEvent(const DialogueEvent& event) {
  std::visit(Overloaded{
                 [this](const ReadoutStarted& e) { Begin(e.start); },
                 [this](const SerialNumberRead& e) {
                   // A serial number read outside a read-out must not rename the records on show.
                   if (e.of_readout) NoteSerialNumber(e.serial_number);
                 },
                 [this](const LoggerClockRead& e) {
                   if (e.of_readout) NoteClock(e.clock);
                 },
                 [this](const RecordFinal& e) { AddRecord(e.record); },
                 [](const auto&) {},
             },
             event);
}

void CurrentReadout::Begin(const ReadoutStart& start) {
  // A fresh set also drops the clock difference of the read-out before. The start time is stored
  // before UpdateTitle, which reads it.
  records_ = RecordSet{};
  serial_number_.clear();
  started_utc_ms_ = start.at.utc_ms;
  started_local_ = start.at.local;
  UpdateTitle();
}

void CurrentReadout::NoteSerialNumber(std::string_view serial_number) {
  serial_number_ = serial_number;
  UpdateTitle();
}

void CurrentReadout::NoteClock(const LoggerClockReading& clock) {
  if (!clock.logger_time) {
    // Without a logger time, no earlier difference may remain.
    records_.clock_difference_seconds.reset();
    return;
  }
  // Positive when the logger runs ahead: 14:07:00 against the computer's 14:05:00 gives 120.
  records_.clock_difference_seconds =
      SecondsSinceEpoch(*clock.logger_time) - SecondsSinceEpoch(clock.computer.local);
}

void CurrentReadout::AddRecord(const RecordRead& record) {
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

void CurrentReadout::UpdateTitle() {
  std::string started = ToIsoMinutes(started_local_);
  started[10] = ' ';  // 2004-03-21T14:05 as 2004-03-21 14:05
  std::string title;
  if (serial_number_.empty()) {
    title.append("Read-out of ");
  } else {
    // The title is UTF-8, so the serial number is converted here, while the records keep its
    // Latin-1 bytes.
    title.append("Logger ").append(Latin1ToUtf8(serial_number_)).append(", read out ");
  }
  records_.title = title.append(started);
}

}  // namespace tempovik
