// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/readout_fan_out.h"

namespace tempovik {

// Repeats each read-out call to every observer in turn, with the arguments unchanged. The calls
// are direct, so an observer has finished with an event before the next one gets it, and a slow
// one holds up those added after it as well as the caller. With no observers added, a call does
// nothing.
void ReadoutFanOut::ReadoutStarted(const ReadoutStart& start) {
  for (ReadoutObserver* observer : observers_) observer->ReadoutStarted(start);
}

void ReadoutFanOut::SerialNumberRead(std::string_view serial_number) {
  for (ReadoutObserver* observer : observers_) observer->SerialNumberRead(serial_number);
}

void ReadoutFanOut::LoggerClockRead(const LoggerClockReading& clock) {
  for (ReadoutObserver* observer : observers_) observer->LoggerClockRead(clock);
}

// The type is written out in full because inside this class the plain name RecordRead means the
// method.
void ReadoutFanOut::RecordRead(const ::tempovik::RecordRead& record) {
  for (ReadoutObserver* observer : observers_) observer->RecordRead(record);
}

void ReadoutFanOut::ReadoutEnded(ReadoutEnd how, std::int32_t records_read) {
  for (ReadoutObserver* observer : observers_) observer->ReadoutEnded(how, records_read);
}

void ReadoutFanOut::VersionRead(std::string_view version, std::string_view memory_size) {
  for (ReadoutObserver* observer : observers_) observer->VersionRead(version, memory_size);
}

void ReadoutFanOut::SetsAndStationsRead(std::string_view shown, std::int32_t sets,
                                        std::int32_t stations, bool alphabetic_sets) {
  for (ReadoutObserver* observer : observers_) {
    observer->SetsAndStationsRead(shown, sets, stations, alphabetic_sets);
  }
}

}  // namespace tempovik
