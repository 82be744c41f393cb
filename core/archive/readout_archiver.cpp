// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/readout_archiver.h"

#include <utility>
#include <variant>

#include "core/dialogue/date_time.h"

namespace tempovik {
namespace {

// Carries the dialogue's events into the archive store and words the notices that come of it.
// OnEvent picks a handler, and the handlers write under the number that Begin got from the store.
// Each store result goes through Kept, which drops that number at the first failure, so later
// writes are skipped until the next Begin. The clock difference is kept apart from the store, so
// that End can report it even when nothing is archived.
constexpr std::int64_t kClockTolerance =
    std::int64_t{2} * 60;  // seconds off before the window says so

std::string Plural(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "7 min", "3 h 5 min", "2 days 4 h": exact enough to see how far off a clock is.
std::string DurationWords(std::int64_t minutes) {
  if (minutes < 60) return std::to_string(minutes) + " min";
  const std::int64_t hours = minutes / 60;
  if (hours < 24) {
    std::string words = std::to_string(hours) + " h";
    // 185 minutes reads "3 h 5 min", while 180 is just "3 h".
    if (minutes % 60 != 0) words += " " + std::to_string(minutes % 60) + " min";
    return words;
  }
  // From a day on the minutes are dropped: 1505 minutes is 25 h 5 min and reads "1 day 1 h".
  std::string words = Plural(hours / 24, "day", "days");
  if (hours % 24 != 0) words += " " + std::to_string(hours % 24) + " h";
  return words;
}

}  // namespace

ReadoutArchiver::ReadoutArchiver(ArchiveWriter* store, ArchiveNotices& notices, UtcClock utc_now_ms)
    : store_(store), notices_(notices), utc_now_ms_(std::move(utc_now_ms)) {}

template <typename T>
bool ReadoutArchiver::Kept(const Result<T>& result) {
  if (result.ok()) return true;
  // Dropped before the notice goes out, so KeepingRecords is already false when the notice is
  // given. The handlers test this number before they write, which is why one read-out reports at
  // most one failure.
  readout_.reset();
  notices_.ArchivingFailed(ArchivingFailedNotice(result.error()));
  return false;
}

void ReadoutArchiver::OnEvent(const DialogueEvent& event) {
  std::visit(Overloaded{
                 [this](const ReadoutStarted& e) { Begin(e.start); },
                 [this](const SerialNumberRead& e) {
                   // The number of the last read-out stays set after its end, so without this flag
                   // a serial number read at another time would be written into that read-out.
                   if (e.of_readout) NoteSerialNumber(e.serial_number);
                 },
                 [this](const LoggerClockRead& e) {
                   if (e.of_readout) NoteClock(e.clock);
                 },
                 [this](const ReplyReceived& e) {
                   if (readout_) Kept(store_->NoteReply(*readout_, e.reply));
                 },
                 [this](const RecordFinal& e) { AddRecord(e.record); },
                 [this](const ReadoutEnded& e) { End(e.how); },
                 [this](const VersionRead& e) {
                   if (e.of_readout) NoteVersion(e.version, e.memory_size);
                 },
                 [this](const SetsAndStationsRead& e) {
                   if (e.of_readout) NoteSetsAndStations(e);
                 },
                 [](const auto&) {},
             },
             event);
}

void ReadoutArchiver::Begin(const ReadoutStart& start) {
  // Cleared first: with no store, or when the store refuses, the events that follow must not be
  // written under the previous read-out's number.
  readout_.reset();
  readout_open_ = true;
  clock_difference_seconds_.reset();
  if (store_ == nullptr) return;
  const Result<ReadoutId> begun = store_->BeginReadout(start);
  if (Kept(begun)) readout_ = begun.value();
}

void ReadoutArchiver::NoteSerialNumber(std::string_view serial_number) {
  if (readout_) Kept(store_->NoteSerialNumber(*readout_, serial_number));
}

void ReadoutArchiver::NoteClock(const LoggerClockReading& clock) {
  // Worked out even when nothing is being archived, because End needs it for the notice.
  clock_difference_seconds_ = ClockDifferenceSeconds(clock);
  if (readout_) Kept(store_->NoteLoggerClock(*readout_, clock, clock_difference_seconds_));
}

void ReadoutArchiver::AddRecord(const RecordRead& record) {
  if (readout_) Kept(store_->AddRecord(*readout_, record, utc_now_ms_()));
}

void ReadoutArchiver::End(ReadoutEnd how) {
  // Ends KeepingRecords, but leaves the number set, so that a version or sets and stations
  // arriving after the end still reach this read-out.
  readout_open_ = false;
  // The store counts the records it took; the dialogue's count includes any it missed.
  if (readout_) Kept(store_->EndReadout(*readout_, how, utc_now_ms_()));
  // Does not depend on the write above: a failed or missing archive still lets the operator hear
  // about the clock.
  if (clock_difference_seconds_) {
    if (auto notice = ClockDifferenceNotice(*clock_difference_seconds_)) {
      notices_.LoggerClockOff(*notice);
    }
  }
}

void ReadoutArchiver::NoteVersion(std::string_view version, std::string_view memory_size) {
  if (readout_) Kept(store_->NoteVersion(*readout_, version, memory_size));
}

void ReadoutArchiver::NoteSetsAndStations(const SetsAndStationsRead& sets) {
  if (readout_) {
    Kept(store_->NoteSetsAndStations(*readout_, sets.shown, sets.sets, sets.stations,
                                     sets.alphabetic_sets));
  }
}

std::optional<std::int64_t> ClockDifferenceSeconds(const LoggerClockReading& clock) {
  if (!clock.logger_time || !IsValid(*clock.logger_time) || !IsValid(clock.computer.local)) {
    return std::nullopt;
  }
  // Both are local times put through the same conversion, so only their distance counts: 12:07:00
  // on the logger against 12:00:00 here gives 420, and a logger that is behind gives a negative
  // number.
  return SecondsSinceEpoch(*clock.logger_time) - SecondsSinceEpoch(clock.computer.local);
}

std::optional<std::string> ClockDifferenceNotice(std::int64_t difference_seconds) {
  // The sign only chooses the wording. 119 seconds gives no notice, 120 gives "2 min", and -450
  // gives "7 min behind", as part minutes are cut off.
  const std::int64_t off = difference_seconds < 0 ? -difference_seconds : difference_seconds;
  if (off < kClockTolerance) return std::nullopt;
  return "Logger clock is " + DurationWords(off / 60) +
         (difference_seconds < 0 ? " behind" : " ahead of") +
         " this computer: Set Time sets it to this computer's time.";
}

std::string ArchivingFailedNotice(std::string_view reason) {
  return "Records are not being archived: " + std::string(reason);
}

}  // namespace tempovik
