// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/readout_archiver.h"

#include <utility>

#include "core/dialogue/date_time.h"

namespace tempovik {
namespace {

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
    if (minutes % 60 != 0) words += " " + std::to_string(minutes % 60) + " min";
    return words;
  }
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
  readout_.reset();
  notices_.ArchivingFailed(ArchivingFailedNotice(result.error()));
  return false;
}

void ReadoutArchiver::ReadoutStarted(const ReadoutStart& start) {
  readout_.reset();
  clock_difference_seconds_.reset();
  if (store_ == nullptr) return;
  const Result<ReadoutId> begun = store_->BeginReadout(start);
  if (Kept(begun)) readout_ = begun.value();
}

void ReadoutArchiver::SerialNumberRead(std::string_view serial_number) {
  if (readout_) Kept(store_->NoteSerialNumber(*readout_, serial_number));
}

void ReadoutArchiver::LoggerClockRead(const LoggerClockReading& clock) {
  clock_difference_seconds_ = ClockDifferenceSeconds(clock);
  if (readout_) Kept(store_->NoteLoggerClock(*readout_, clock, clock_difference_seconds_));
}

void ReadoutArchiver::RecordRead(const tempovik::RecordRead& record) {
  if (readout_) Kept(store_->AddRecord(*readout_, record, utc_now_ms_()));
}

void ReadoutArchiver::ReadoutEnded(ReadoutEnd how, std::int32_t) {
  // The store counts the records it took; the dialogue's count includes any it missed.
  if (readout_) Kept(store_->EndReadout(*readout_, how, utc_now_ms_()));
  if (clock_difference_seconds_) {
    if (auto notice = ClockDifferenceNotice(*clock_difference_seconds_)) {
      notices_.LoggerClockOff(*notice);
    }
  }
}

void ReadoutArchiver::VersionRead(std::string_view version, std::string_view memory_size) {
  if (readout_) Kept(store_->NoteVersion(*readout_, version, memory_size));
}

void ReadoutArchiver::SetsAndStationsRead(std::string_view shown, std::int32_t sets,
                                          std::int32_t stations, bool alphabetic_sets) {
  if (readout_)
    Kept(store_->NoteSetsAndStations(*readout_, shown, sets, stations, alphabetic_sets));
}

std::optional<std::int64_t> ClockDifferenceSeconds(const LoggerClockReading& clock) {
  if (!clock.logger_time || !IsValid(*clock.logger_time) || !IsValid(clock.computer.local)) {
    return std::nullopt;
  }
  return SecondsSinceEpoch(*clock.logger_time) - SecondsSinceEpoch(clock.computer.local);
}

std::optional<std::string> ClockDifferenceNotice(std::int64_t difference_seconds) {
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
