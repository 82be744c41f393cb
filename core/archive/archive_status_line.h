// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ports/archive_notices.h"
#include "core/ports/dialogue_window.h"
#include "core/ports/readout_observer.h"

namespace tempovik {

// The dialogue's window with the archive's notices on its status line. The dialogue
// rewrites the status line at every record, so a notice that archiving failed stays at the
// end of each status until the next read-out begins, where the archive tries again. The
// logger's clock notice comes after a read-out, after its status, and stands until the next
// status. Every other operation goes to the window unchanged.
class ArchiveStatusLine : public DialogueWindow, public ArchiveNotices, public ReadoutObserver {
 public:
  explicit ArchiveStatusLine(DialogueWindow& window) : window_(window) {}

  // ArchiveNotices.
  void ArchivingFailed(std::string_view message) override;
  void LoggerClockOff(std::string_view message) override;

  // ReadoutObserver: a new read-out clears the failure.
  void ReadoutStarted(const ReadoutStart& start) override;
  void SerialNumberRead(std::string_view) override {}
  void LoggerClockRead(const LoggerClockReading&) override {}
  void RecordRead(const ::tempovik::RecordRead&) override {}
  void ReadoutEnded(ReadoutEnd, std::int32_t) override {}
  void VersionRead(std::string_view, std::string_view) override {}
  void SetsAndStationsRead(std::string_view, std::int32_t, std::int32_t, bool) override {}

  // DialogueWindow.
  void SetCaption(Label label, std::string_view text) override;
  void SetEnabled(Control control, bool enabled) override { window_.SetEnabled(control, enabled); }
  void SetVisible(Control control, bool visible) override { window_.SetVisible(control, visible); }
  int ItemIndex(ListBox list) const override { return window_.ItemIndex(list); }
  void SetItemIndex(ListBox list, int index) override { window_.SetItemIndex(list, index); }
  std::string StationEditText() const override { return window_.StationEditText(); }
  void ClearStationEdit() override { window_.ClearStationEdit(); }
  void FocusStationEdit() override { window_.FocusStationEdit(); }
  bool IsChecked(RadioButton button) const override { return window_.IsChecked(button); }
  void SetChecked(RadioButton button, bool checked) override {
    window_.SetChecked(button, checked);
  }
  void Memo1Clear() override { window_.Memo1Clear(); }
  void Memo1AppendLine(std::string_view line) override { window_.Memo1AppendLine(line); }
  bool Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) override {
    return window_.Memo1ReplaceLastLine(old_line, new_line);
  }
  bool AskConfirmation(std::string_view text) override { return window_.AskConfirmation(text); }

 private:
  // The dialogue's status with the failure, if any, after it.
  std::string Shown() const;

  DialogueWindow& window_;
  std::optional<std::string> failure_;
  std::string status_;  // the dialogue's own, without the notice
};

}  // namespace tempovik
