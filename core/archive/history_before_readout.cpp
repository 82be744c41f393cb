// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/history_before_readout.h"

#include <variant>

namespace tempovik {

// Remembers the archive's record count when a read-out names its logger, and answers later
// questions about that logger from memory.
void HistoryBeforeReadout::OnEvent(const DialogueEvent& event) {
  const auto* serial = std::get_if<SerialNumberRead>(&event);
  if (serial == nullptr || !serial->of_readout) return;
  looked_up_serial_number_ = serial->serial_number;
  last_record_count_ =
      archived_ != nullptr ? archived_->LastRecordCount(serial->serial_number) : std::nullopt;
}

std::optional<std::int32_t> HistoryBeforeReadout::LastRecordCount(std::string_view serial_number) {
  // A remembered none is returned as well, without asking again. Before the first lookup nothing
  // matches.
  if (looked_up_serial_number_ == serial_number) return last_record_count_;
  return archived_ != nullptr ? archived_->LastRecordCount(serial_number) : std::nullopt;
}

}  // namespace tempovik
