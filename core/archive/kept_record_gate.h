// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>

#include "core/dialogue/dialogue_events.h"

namespace tempovik {

// Whether the archive is keeping the records of the read-out in progress: while it is, a
// record is handed on only once the archive has it.
class RecordKeeping {
 public:
  virtual ~RecordKeeping() = default;
  virtual bool KeepingRecords() const = 0;
};

// Stands between the dialogue and the faces (the window, the command line's output, the
// read-out's views) so that nothing is shown or printed that the archive lacks: a program
// killed at any moment leaves every line it printed in the archive.
//
// Each event goes to the archive first. A record's events (its line shown and corrected)
// and everything after them wait, in order, until the archive has taken the record final
// (or the read-out has ended); the archive commits as it takes an event, so they then go to
// the faces at once. With no archive, or once it has given up on the read-out, nothing
// waits. While the archive is still being opened, everything waits for it.
class KeptRecordGate : public DialogueListener {
 public:
  // `archive` and `faces` must outlive the gate.
  KeptRecordGate(DialogueListener& archive, DialogueListener& faces);

  // The archive whose progress decides whether records wait; without one nothing waits.
  // `keeping` must outlive the gate.
  void HoldRecordsWhile(const RecordKeeping& keeping) { keeping_ = &keeping; }

  // The archive is being opened: until `ArchiveSettled`, every event waits, for the archive
  // too, so that the dialogue with the logger goes on meanwhile.
  void AwaitArchive() { archive_pending_ = true; }
  // The archive is open, or has been given up: what waited goes to it, and on, in order.
  void ArchiveSettled();

  void OnEvent(const DialogueEvent& event) override;

 private:
  // The archive takes `event`; the faces get it now or once the archive has its record.
  void Pass(const DialogueEvent& event);
  void HandOnHeld();

  DialogueListener& archive_;
  DialogueListener& faces_;
  const RecordKeeping* keeping_ = nullptr;
  // Events the archive has taken, waiting for the faces.
  std::deque<DialogueEvent> held_;
  // Events the archive has not taken yet: it is being opened, or these came while earlier
  // ones were being passed.
  std::deque<DialogueEvent> unheard_;
  bool archive_pending_ = false;
  bool passing_unheard_ = false;
};

}  // namespace tempovik
