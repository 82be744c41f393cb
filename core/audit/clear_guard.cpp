// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audit/clear_guard.h"

#include <utility>
#include <variant>

#include "core/dialogue/text.h"

namespace tempovik {
namespace {

// Decides whether Clear Memory may go ahead. The guard keeps the serial number from the dialogue's
// events, and Risk uses it to ask the archive whether a complete read-out has come since the last
// clear. A non-empty answer is put to the operator as a warning, and the ordinary confirmation
// follows unless the operator turns back. This text ends each of the warnings.
constexpr std::string_view kLoss =
    " Clearing now loses every record logged since then that was never archived.";

}  // namespace

Result<bool> HoldsReadoutSinceLastClear(ArchiveQueries& archive, std::string_view serial_number) {
  ReadoutFilter filter;
  filter.serial_number = std::string(serial_number);
  filter.include_withdrawn = true;  // a withdrawn read-out is kept all the same
  auto listed = archive.ListReadouts(filter);
  if (!listed.ok()) return Result<bool>::Failed(listed.error());
  // Newest first: a complete read-out before reaching the last clear.
  for (const ReadoutSummary& readout : listed.value()) {
    // Tested before the state, because the read-back after a clear may itself be complete and
    // would otherwise count as a kept copy. Interrupted read-outs are passed over and the search
    // goes on to older ones.
    if (readout.started_by == ReadoutTrigger::ClearMemory) return false;
    if (readout.state == ReadoutState::Complete) return true;
  }
  return false;
}

ClearMemoryGuard::ClearMemoryGuard(OperatorQuestions& confirmation, ClearWarningWindow& window,
                                   std::function<void()> read_out_first)
    : confirmation_(confirmation), window_(window), read_out_first_(std::move(read_out_first)) {}

void ClearMemoryGuard::OnEvent(const DialogueEvent& event) {
  if (const auto* serial = std::get_if<SerialNumberRead>(&event)) {
    serial_number_ = serial->serial_number;
  }
}

std::string ClearMemoryGuard::Risk() {
  // Without an archive the program said at its start that nothing is archived; the
  // confirmation is then the only question, as it always was.
  if (archive_ == nullptr) return {};
  if (serial_number_.empty()) {
    return "No serial number has been read from this logger yet, so the archive cannot say "
           "whether its records are kept." +
           std::string(kLoss);
  }
  const std::string logger = "logger " + Latin1ToUtf8(serial_number_);
  const Result<bool> held = HoldsReadoutSinceLastClear(*archive_, serial_number_);
  // A failed query counts as a risk, so the operator is warned rather than left to believe the
  // records are kept.
  if (!held.ok()) {
    return "The archive cannot say whether the records of " + logger +
           " are kept: " + held.error() + "." + std::string(kLoss);
  }
  if (held.value()) return {};
  return "The archive holds no complete read-out of " + logger +
         " since its memory was last cleared." + std::string(kLoss);
}

bool ClearMemoryGuard::ConfirmClearMemory() {
  const std::string risk = Risk();
  if (!risk.empty()) {
    switch (window_.WarnBeforeClear(risk)) {
      case ClearWarningAnswer::ReadOutFirst:
        if (read_out_first_) read_out_first_();
        // False stops the clear in hand. The operator has to ask for it again after the read-out.
        return false;
      case ClearWarningAnswer::Cancel:
        return false;
      case ClearWarningAnswer::ClearAnyway:
        break;
    }
  }
  // Reached when there is no risk or the operator chose to clear anyway, so accepting the warning
  // does not replace the confirmation.
  return confirmation_.ConfirmClearMemory();
}

}  // namespace tempovik
