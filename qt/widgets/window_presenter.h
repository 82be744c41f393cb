// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/dialogue_events.h"
#include "core/ports/archive_notices.h"
#include "core/ports/port_choice_window.h"
#include "core/ports/readout_warning_ports.h"

namespace tempovik {

class Tkvtint;

// Turns what the dialogue, the port choice and the archive tell into the main window's
// labels, notepad lines, status texts, boxes and control states. Every text the window
// shows for them is here.
//
// The status line carries the archive's notices too: that archiving failed stays after
// every status until the next read-out begins, where the archive tries again; that the
// logger's clock is off follows the read-out's end status until the next status. The bar
// above the notepad shows both whole until the next read-out begins, as the status line may
// cut them off at the window's edge.
class WindowPresenter : public DialogueListener,
                        public OperatorQuestions,
                        public PortChoiceWindow,
                        public ArchiveNotices,
                        public WarningListener {
 public:
  // `window` must outlive the presenter.
  explicit WindowPresenter(Tkvtint& window) : window_(window) {}

  void OnEvent(const DialogueEvent& event) override;

  // The confirmation box, after a blank status line.
  bool ConfirmClearMemory() override;

  void PortOpened() override;
  void PortNotOpened(std::string_view reason) override;
  void SendTimedOut(std::int32_t sent, std::int32_t count) override;
  void PortLost(std::string_view reason) override;
  void SetMenuChecked(MenuItem item, bool checked) override;

  void ArchivingFailed(std::string_view message) override;
  void LoggerClockOff(std::string_view message) override;

  // After the read-out's end, like the clock notice; the clock's offset is not said twice.
  void OnReadoutWarnings(const ReadoutWarnings& warnings) override;

 private:
  void On(const AwaitingReply& event);
  void On(const ReadoutRequested& event);
  void On(const SerialNumberRead& event);
  void On(const LoggerClockRead& event);
  void On(const SearchingForRecord& event);
  void On(const RecordShown& event);
  void On(const RecordCorrected& event);
  void On(const RecordsEnded& event);
  void On(const VersionRead& event);
  void On(const SetsAndStationsRead& event);
  void On(const StationChoiceOffered& event);
  void On(const StationCountChosen& event);
  void On(const SetChoiceOffered& event);
  void On(const SetCountChosen& event);
  void On(const ClockFieldAnswered& event);
  void On(const ClockStored& event);
  void On(const StationsStored& event);

  // The dialogue's status, with the archive's failure after it when there is one.
  void ShowStatus(std::string_view status);
  std::string StatusWithFailure() const;
  void ShowNotices();

  Tkvtint& window_;
  std::string status_;  // the dialogue's own, without the notices
  std::optional<std::string> archiving_failure_;
  std::optional<std::string> clock_notice_;
  std::optional<std::string> readout_warnings_;
};

}  // namespace tempovik
