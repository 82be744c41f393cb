// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/kept_record_gate.h"

#include <utility>
#include <variant>

namespace tempovik {
namespace {

// A record's line before the record is final: the archive does not have it yet.
bool ShowsUnkeptRecord(const DialogueEvent& event) {
  return std::holds_alternative<RecordShown>(event) ||
         std::holds_alternative<RecordCorrected>(event);
}

// After these the archive has every record shown so far, or has given up on them.
bool SettlesShownRecords(const DialogueEvent& event) {
  return std::holds_alternative<RecordFinal>(event) || std::holds_alternative<ReadoutEnded>(event);
}

}  // namespace

KeptRecordGate::KeptRecordGate(DialogueListener& archive, DialogueListener& faces)
    : archive_(archive), faces_(faces) {}

void KeptRecordGate::OnEvent(const DialogueEvent& event) {
  if (archive_pending_ || passing_unheard_) {
    unheard_.push_back(event);
    return;
  }
  Pass(event);
}

// A face acting on an event may drive the dialogue again, which brings new events here:
// they queue behind those still waiting.
void KeptRecordGate::ArchiveSettled() {
  archive_pending_ = false;
  passing_unheard_ = true;
  while (!unheard_.empty()) {
    const DialogueEvent event = std::move(unheard_.front());
    unheard_.pop_front();
    Pass(event);
  }
  passing_unheard_ = false;
}

void KeptRecordGate::Pass(const DialogueEvent& event) {
  archive_.OnEvent(event);
  const bool keeping = keeping_ != nullptr && keeping_->KeepingRecords();
  if (held_.empty() && !(keeping && ShowsUnkeptRecord(event))) {
    faces_.OnEvent(event);
    return;
  }
  held_.push_back(event);
  // The archive took the event before this: a record final is committed, and one it could
  // not take means it has given up, so nothing more waits for it.
  if (SettlesShownRecords(event) || !keeping) HandOnHeld();
}

// A face may act on an event by driving the dialogue again (an operator's answer), which
// brings new events here while these are handed on: those queue behind them.
void KeptRecordGate::HandOnHeld() {
  while (!held_.empty()) {
    const DialogueEvent event = std::move(held_.front());
    held_.pop_front();
    faces_.OnEvent(event);
  }
}

}  // namespace tempovik
