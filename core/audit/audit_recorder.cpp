// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audit/audit_recorder.h"

#include <utility>
#include <variant>

#include "core/archive/archive_browsing.h"
#include "core/archive/readout_keys.h"
#include "core/dialogue/date_time.h"
#include "core/dialogue/text.h"

namespace tempovik {

// Turns the dialogue's events into audit entries, keeping what earlier events said until the event
// that completes an entry arrives. A read-out's start waits for its serial number, or for its end
// if none came. A clock entry gathers the last reading and the answers sent, and a station entry
// waits for the next listing of sets and stations. All entries go through Write, which stamps them
// with the serial number held at that moment, so that member has to be right before Write is
// called.
AuditRecorder::AuditRecorder(AuditTrail* trail, ArchiveQueries* archive, ArchiveNotices& notices)
    : trail_(trail), archive_(archive), notices_(notices) {}

void AuditRecorder::OnEvent(const DialogueEvent& event) {
  std::visit(Overloaded{
                 [this](const ReadoutStarted& e) { Started(e.start); },
                 [this](const SerialNumberRead& e) { SerialNumber(e); },
                 [this](const LoggerClockRead& e) { last_clock_ = e.clock; },
                 [this](const ReadoutEnded& e) { Ended(e); },
                 [this](const SetsAndStationsRead& e) { SetsAndStations(e); },
                 [this](const AwaitingReply& e) {
                   // A new clock dialogue begins here, so answers left from one that did not reach
                   // ClockStored are dropped.
                   if (e.command == Command::S) clock_sent_.clear();
                 },
                 [this](const ClockFieldAnswered& e) {
                   std::string answer = e.answer;
                   // The answer carries its line end as sent to the logger, which would otherwise
                   // break up the details. Two fields answered "08\r" and "30\r" end up as
                   // "<field> 08, <field> 30".
                   while (!answer.empty() && (answer.back() == '\r' || answer.back() == '\n')) {
                     answer.pop_back();
                   }
                   if (!clock_sent_.empty()) clock_sent_ += ", ";
                   clock_sent_ += Latin1ToUtf8(e.field) + " " + Latin1ToUtf8(answer);
                 },
                 [this](const ClockStored&) { ClockStoredByLogger(); },
                 [this](const StationCountChosen& e) {
                   // A later choice replaces an earlier one, so the entry tells the last one made
                   // before the sets and stations were read again.
                   stations_asked_ = "stations " + std::to_string(e.station_count);
                 },
                 [this](const SetCountChosen& e) {
                   stations_asked_ = "sets " + std::to_string(e.sets) +
                                     (e.alphabetic_sets ? " alphabetic" : " numeric");
                 },
                 [this](const StationsStored&) { stations_stored_ = true; },
                 [](const auto&) {},
             },
             event);
}

void AuditRecorder::Started(const ReadoutStart& start) {
  // A read-out is told with the logger it read: its entries wait for the serial number.
  readout_ = start;
  // Kept apart from readout_, which lasts until the end: this one is emptied as soon as the start
  // entries are written, and so also tells whether they are still owed.
  pending_start_ = start;
  last_clock_.reset();
}

void AuditRecorder::SerialNumber(const SerialNumberRead& read) {
  // A clock reading from another logger must not appear as this one's "clock before".
  if (serial_number_ != read.serial_number) last_clock_.reset();
  serial_number_ = read.serial_number;
  if (read.of_readout) WriteStartEntries();
}

void AuditRecorder::WriteStartEntries() {
  if (!pending_start_) return;
  const ReadoutStart start = *pending_start_;
  // Emptied before writing, so a second serial number in the same read-out does not write the
  // start entries again.
  pending_start_.reset();
  // The logger cleared its memory when it was asked to, just before this read-out.
  if (start.trigger == ReadoutTrigger::ClearMemory) {
    Write(AuditAction::MemoryCleared, ArchivedBeforeClear());
  } else if (start.trigger == ReadoutTrigger::RecoverMemory) {
    Write(AuditAction::MemoryRecovered, "the logger gives out its records again");
  }
  Write(AuditAction::ReadoutStarted, std::string(KeyOf(start.trigger)) + " on " +
                                         start.device_path + " at " + ToIsoSeconds(start.at.local) +
                                         " local time");
}

// Asks for two read-outs because the newest may be the one now running. That one is skipped by its
// start time, which leaves the second as the one before the clear.
std::string AuditRecorder::ArchivedBeforeClear() {
  if (archive_ == nullptr || serial_number_.empty()) return "no archive to say what was kept";
  auto listed = archive_->ListReadouts(
      ReadoutFilter{.serial_number = serial_number_, .limit = 2, .include_withdrawn = true});
  if (!listed.ok()) return "the archive could not say what was kept: " + listed.error();
  // The newest is the read-out that this clear starts, unless it was not archived.
  for (const ReadoutSummary& before : listed.value()) {
    if (readout_ && before.started.utc_ms >= readout_->at.utc_ms) continue;
    return "records archived before it: " + std::to_string(before.records) + ", by read-out " +
           std::to_string(before.id) + " of " + ToIsoSeconds(before.started.local) + " (" +
           std::string(StateName(before.state)) + ")";
  }
  return "records archived before it: none";
}

void AuditRecorder::Ended(const ReadoutEnded& ended) {
  // An end without a start, or a second end, writes nothing.
  if (!readout_) return;
  if (pending_start_) {
    // The read-out never gave a serial number: its entries name no logger.
    serial_number_.clear();
    WriteStartEntries();
  }
  readout_.reset();
  const bool complete = ended.how == ReadoutEnd::Complete;
  std::string details = std::to_string(ended.records_read) + " records";
  if (!complete) details += ", ended " + std::string(KeyOf(ended.how));
  Write(complete ? AuditAction::ReadoutCompleted : AuditAction::ReadoutInterrupted,
        std::move(details));
}

void AuditRecorder::SetsAndStations(const SetsAndStationsRead& read) {
  const std::string shown = Latin1ToUtf8(read.shown);
  // StationsStored only raises the flag. The entry is written at the next reading, when
  // sets_shown_ still has the old text and the event brings the new one.
  if (stations_stored_) {
    stations_stored_ = false;
    std::string details = "before " + (sets_shown_.empty() ? std::string("unknown") : sets_shown_) +
                          ", after " + shown;
    if (stations_asked_) details += " (asked: " + *stations_asked_ + ")";
    stations_asked_.reset();
    Write(AuditAction::StationsChanged, std::move(details));
  }
  // Remembered on every reading, changed or not, as the "before" of the next change.
  sets_shown_ = shown;
}

void AuditRecorder::ClockStoredByLogger() {
  std::string details = "logger clock before: ";
  if (last_clock_) {
    details += Latin1ToUtf8(last_clock_->shown) + " (read at " +
               ToIsoSeconds(last_clock_->computer.local) + " local time)";
  } else {
    details += "unknown";
  }
  details += "; sent: " + (clock_sent_.empty() ? std::string("nothing") : clock_sent_);
  clock_sent_.clear();
  // The reading was taken before the clock was set, so it must not serve as the "before" of a
  // later setting.
  last_clock_.reset();
  Write(AuditAction::ClockSet, std::move(details));
}

void AuditRecorder::Write(AuditAction action, std::string details) {
  if (trail_ == nullptr) return;
  const Result<Done> written = trail_->Append(
      AuditNote{.action = action, .serial_number = serial_number_, .details = std::move(details)});
  if (written.ok()) {
    failing_ = false;
    return;
  }
  // The first failure raises a notice and the following ones stay silent. A successful append
  // resets the flag, so a new failure is reported again.
  if (!failing_)
    notices_.ArchivingFailed("The audit trail is not being written: " + written.error());
  failing_ = true;
}

}  // namespace tempovik
