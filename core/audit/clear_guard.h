// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/dialogue/dialogue_events.h"
#include "core/ports/archive_store.h"

namespace tempovik {

// What the operator chose when warned that clearing would lose records never archived.
enum class ClearWarningAnswer { ReadOutFirst, ClearAnyway, Cancel };

class ClearWarningWindow {
 public:
  virtual ~ClearWarningWindow() = default;
  // Shows `text` (UTF-8) with "Read out first", "Clear anyway" and "Cancel".
  virtual ClearWarningAnswer WarnBeforeClear(std::string_view text) = 0;
};

// True when the archive holds a complete read-out of the logger `serial_number` that came
// after the last clear of its memory (the read-back that follows a clear is none: it ran on
// a memory just emptied).
Result<bool> HoldsReadoutSinceLastClear(ArchiveQueries& archive, std::string_view serial_number);

// The question before Clear Memory: when the archive holds no complete read-out of the
// logger shown since its last clear, it warns first; the confirmation itself comes after, as
// it always did. It hears the dialogue for the serial number shown.
class ClearMemoryGuard : public OperatorQuestions, public DialogueListener {
 public:
  // `read_out_first` starts a read-out once the question is closed.
  ClearMemoryGuard(OperatorQuestions& confirmation, ClearWarningWindow& window,
                   std::function<void()> read_out_first);

  // The archive to ask; null when none is open, and then no warning comes.
  void UseArchive(ArchiveQueries* archive) { archive_ = archive; }

  bool ConfirmClearMemory() override;
  void OnEvent(const DialogueEvent& event) override;

 private:
  // Why clearing now could lose records; empty when the archive holds them.
  std::string Risk();

  OperatorQuestions& confirmation_;
  ClearWarningWindow& window_;
  std::function<void()> read_out_first_;
  ArchiveQueries* archive_ = nullptr;
  std::string serial_number_;  // the logger's bytes, as shown
};

}  // namespace tempovik
