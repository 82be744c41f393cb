// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/dialogue_events.h"
#include "core/ports/readout_history.h"

namespace tempovik {

// The history of a logger as it stood before this read-out: it looks the logger up as soon
// as the read-out names it, before the archive files the read-out under that name, so that
// whoever hears the serial number after the archive still learns of the read-out before.
// It must hear the dialogue ahead of the archive.
class HistoryBeforeReadout : public DialogueListener, public ReadoutHistory {
 public:
  // The archive's history; none until it is open, and then nothing is known.
  // `archived` must outlive this.
  void UseArchived(ReadoutHistory* archived) { archived_ = archived; }

  void OnEvent(const DialogueEvent& event) override;
  std::optional<std::int32_t> LastRecordCount(std::string_view serial_number) override;

 private:
  ReadoutHistory* archived_ = nullptr;
  // The logger of the read-out in progress, and what was known of it before.
  std::optional<std::string> looked_up_serial_number_;
  std::optional<std::int32_t> last_record_count_;
};

}  // namespace tempovik
