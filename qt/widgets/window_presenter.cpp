// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/window_presenter.h"

#include <algorithm>
#include <variant>

#include "core/dialogue/text.h"
#include "qt/widgets/kvtint.h"

namespace tempovik {
namespace {

// Turns dialogue events, port results and archive notices into calls on the window, and words the
// status line and the notice bar. A dialogue event enters through OnEvent, which picks the On
// overload for its type; that overload sets captions and control states and usually ends in
// ShowStatus. The dialogue's latest status and three optional notices are the state kept between
// calls, and both the status line and the bar are rebuilt from them. The notices last until the
// next read-out opens with command N. Port messages go straight to the status label and leave the
// kept status as it was.
constexpr std::string_view kAwaitingReply = "No Reply from Tempovik !";
// A single space rather than an empty string; StatusWithFailure counts a status made only of
// spaces as no status.
constexpr std::string_view kBlank = " ";
constexpr std::string_view kNoticeSeparator = " \xe2\x80\x94 ";  // an em dash, in UTF-8

// Shared by the shown, corrected and ended records, so the running count and the final one read
// alike.
std::string RecordsFound(std::int32_t count) { return std::to_string(count) + " Records Found"; }

}  // namespace

void WindowPresenter::OnEvent(const DialogueEvent& event) {
  // std::visit needs a handler for every alternative of the event, so a new event type does not
  // compile until it gets a lambda here, even an empty one.
  std::visit(Overloaded{
                 [this](const AwaitingReply& e) { On(e); },
                 [this](const ReadoutRequested& e) { On(e); },
                 [this](const SerialNumberRead& e) { On(e); },
                 [this](const LoggerClockRead& e) { On(e); },
                 [this](const SearchingForRecord& e) { On(e); },
                 [this](const RecordShown& e) { On(e); },
                 [this](const RecordCorrected& e) { On(e); },
                 [this](const RecordsEnded& e) { On(e); },
                 [this](const VersionRead& e) { On(e); },
                 [this](const SetsAndStationsRead& e) { On(e); },
                 [this](const StationChoiceOffered& e) { On(e); },
                 [this](const StationCountChosen& e) { On(e); },
                 [this](const SetChoiceOffered& e) { On(e); },
                 [this](const SetCountChosen& e) { On(e); },
                 [this](const ClockFieldAnswered& e) { On(e); },
                 [this](const ClockStored& e) { On(e); },
                 [this](const StationsStored& e) { On(e); },
                 // What the window shows of these came with the events before them.
                 [](const ReadoutStarted&) {},
                 [](const RecordFinal&) {},
                 [](const ReadoutEnded&) {},
                 [](const ReplyReceived&) {},
             },
             event);
}

// ---- The dialogue -------------------------------------------------------------------------

void WindowPresenter::On(const AwaitingReply& event) {
  // "N" opens every read-out, ahead of anything the archive says about it.
  if (event.command == Command::N) {
    // Cleared before ShowStatus below, which would otherwise put the previous read-out's failure
    // after the new status. ShowNotices then empties the bar.
    archiving_failure_.reset();
    clock_notice_.reset();
    readout_warnings_.reset();
    ShowNotices();
  }
  // Put up as soon as the wait begins, so it simply stays if nothing follows; the next status,
  // such as the blank one at the serial number, replaces it.
  ShowStatus(kAwaitingReply);
}

void WindowPresenter::On(const ReadoutRequested&) {
  window_.SetEnabled(Control::StationEdit, false);
  window_.SetVisible(Control::StationEdit, false);
  window_.Memo1Clear();
  window_.SetEnabled(Control::ListBox1, false);
  window_.SetVisible(Control::ListBox1, false);
  for (Control hidden :
       {Control::SetListBox, Control::SetGroup, Control::alphaButton, Control::NumerButton}) {
    window_.SetVisible(hidden, false);
  }
  for (Label blanked : {Label::StationsLabel, Label::VersionLabel, Label::CapacityLabel}) {
    window_.SetCaption(blanked, kBlank);
  }
  // Stays disabled until SetsAndStationsRead reports that the stations can be changed.
  window_.SetEnabled(Control::StationButton, false);
}

void WindowPresenter::On(const SerialNumberRead& event) {
  ShowStatus(kBlank);
  window_.SetCaption(Label::SerialLabel, Latin1ToUtf8(event.serial_number));
}

void WindowPresenter::On(const LoggerClockRead& event) {
  window_.SetCaption(Label::TimeDateLabel, Latin1ToUtf8(event.clock.shown));
}

void WindowPresenter::On(const SearchingForRecord& event) {
  window_.SetCaption(Label::UnitsLabel, Latin1ToUtf8(event.unit));
  ShowStatus("Searching for data,please wait..");
}

void WindowPresenter::On(const RecordShown& event) {
  window_.SetCaption(Label::UnitsLabel, Latin1ToUtf8(event.unit));
  window_.Memo1AppendLine(event.line);
  ShowStatus(RecordsFound(event.records_found));
}

// A line the operator has typed after the record's line, or removed, is left alone, and
// the corrected line then goes at the end.
void WindowPresenter::On(const RecordCorrected& event) {
  window_.SetCaption(Label::UnitsLabel, Latin1ToUtf8(event.unit));
  if (!window_.Memo1ReplaceLastLine(event.shown_line, event.line)) {
    window_.Memo1AppendLine(event.line);
  }
  ShowStatus(RecordsFound(event.records_found));
}

void WindowPresenter::On(const RecordsEnded& event) {
  // The explicit std::string gives both branches one type. The temporary lives until ShowStatus
  // returns, and ShowStatus keeps its own copy.
  ShowStatus(event.records_found == 0 ? std::string("Tempovik memory is empty !")
                                      : RecordsFound(event.records_found));
}

void WindowPresenter::On(const VersionRead& event) {
  window_.SetCaption(Label::VersionLabel, Latin1ToUtf8(event.version));
  window_.SetCaption(Label::CapacityLabel, Latin1ToUtf8(event.memory_size));
}

void WindowPresenter::On(const SetsAndStationsRead& event) {
  window_.SetCaption(Label::StationsLabel, Latin1ToUtf8(event.shown));
  // SetButton follows the event both ways, while StationButton is only ever switched on here;
  // switching it off is left to ReadoutRequested.
  window_.SetEnabled(Control::SetButton, event.sets_changeable);
  if (event.stations_changeable) window_.SetEnabled(Control::StationButton, true);
}

void WindowPresenter::On(const StationChoiceOffered& event) {
  switch (event.entry) {
    case StationEntry::List: {
      ShowStatus("Ensure Tempovik is switched on, then select number");
      window_.SetEnabled(Control::ListBox1, true);
      window_.SetVisible(Control::ListBox1, true);
      // The list offers 1 to 8; any other count selects nothing.
      const bool listed = event.station_count >= 1 && event.station_count <= 8;
      // The list index counts from 0: a count of 3 selects index 2, while 0 or 9 gives -1.
      window_.SetItemIndex(ListBox::ListBox1, listed ? event.station_count - 1 : -1);
      break;
    }
    case StationEntry::Digits:
      ShowStatus("Ensure Tempovik is switched on, then enter number");
      // Enabled and shown before the focus call, since a disabled Qt widget does not take the
      // focus.
      window_.SetEnabled(Control::StationEdit, true);
      window_.SetVisible(Control::StationEdit, true);
      window_.ClearStationEdit();
      window_.FocusStationEdit();
      window_.SetVisible(Control::CheckBox1, true);
      break;
  }
}

void WindowPresenter::On(const StationCountChosen& event) {
  switch (event.entry) {
    // Each case takes back what the same entry's case in StationChoiceOffered showed, so a control
    // added there needs its counterpart here.
    case StationEntry::List:
      window_.SetEnabled(Control::ListBox1, false);
      window_.SetVisible(Control::ListBox1, false);
      break;
    case StationEntry::Digits:
      window_.SetVisible(Control::CheckBox1, false);
      window_.SetEnabled(Control::StationEdit, false);
      window_.SetVisible(Control::StationEdit, false);
      break;
  }
}

void WindowPresenter::On(const SetChoiceOffered& event) {
  for (Control shown : {Control::SetGroup, Control::alphaButton, Control::NumerButton}) {
    window_.SetVisible(shown, true);
  }
  // NumerButton is the default, and alphaButton is checked after it when the sets are alphabetic,
  // so the later call decides the choice.
  window_.SetChecked(RadioButton::NumerButton, true);
  if (event.alphabetic_sets) window_.SetChecked(RadioButton::alphaButton, true);
  window_.SetVisible(Control::SetListBox, true);
}

void WindowPresenter::On(const SetCountChosen&) {
  for (Control hidden :
       {Control::SetListBox, Control::SetGroup, Control::alphaButton, Control::NumerButton}) {
    window_.SetVisible(hidden, false);
  }
}

// The answer's CR is shown as it was sent.
void WindowPresenter::On(const ClockFieldAnswered& event) {
  ShowStatus(Latin1ToUtf8(event.field) + " set to " + Latin1ToUtf8(event.answer));
}

void WindowPresenter::On(const ClockStored&) { ShowStatus("Time and date stored in Tempovik OK"); }

void WindowPresenter::On(const StationsStored&) { ShowStatus("Number of stations has been set"); }

bool WindowPresenter::ConfirmClearMemory() {
  // With an archiving failure pending, the line shows that failure alone instead of going blank.
  ShowStatus(kBlank);
  return window_.AskConfirmation("Clear Tempovik Memory: Are You Sure?");
}

// ---- The port ---------------------------------------------------------------------------

void WindowPresenter::PortOpened() {
  window_.SetEnabled(Control::ReadButton, true);
  // Written directly and not through ShowStatus, so status_ still holds the dialogue's last
  // status; a notice arriving next is joined to that status and replaces this text.
  window_.SetCaption(Label::Label1, "Power up Tempovik, then click Read button");
}

void WindowPresenter::PortNotOpened(std::string_view reason) {
  window_.SetEnabled(Control::ReadButton, false);
  window_.ShowMessage(MessageKind::Plain, "Unable to connect to specified Port !", reason);
  window_.SetCaption(Label::Label1, "Please select another COM port");
}

void WindowPresenter::SendTimedOut(std::int32_t sent, std::int32_t count) {
  window_.SetCaption(Label::Label1, "Sending to Tempovik timed out (" + std::to_string(sent) +
                                        " of " + std::to_string(count) +
                                        " bytes sent), please check the cable");
}

void WindowPresenter::PortLost(std::string_view reason) {
  window_.SetEnabled(Control::ReadButton, false);
  std::string status = "Connection to Tempovik lost";
  // The brackets appear only with a reason: "cable removed" gives "Connection to Tempovik lost
  // (cable removed), please select a COM port".
  if (!reason.empty()) status.append(" (").append(reason).append(")");
  window_.SetCaption(Label::Label1, status + ", please select a COM port");
}

void WindowPresenter::SetMenuChecked(MenuItem item, bool checked) {
  window_.SetMenuChecked(item, checked);
}

// ---- The archive's notices ---------------------------------------------------------------

void WindowPresenter::ArchivingFailed(std::string_view message) {
  // Stored before the caption is built, because StatusWithFailure reads it. That caption holds
  // only the status and the failure; a clock notice or warnings shown earlier remain in the bar.
  archiving_failure_ = std::string(message);
  window_.SetCaption(Label::Label1, StatusWithFailure());
  ShowNotices();
}

// After the status of the read-out's end, which stays readable ("682 Records Found").
void WindowPresenter::LoggerClockOff(std::string_view message) {
  // Kept for the bar and for OnReadoutWarnings, which leaves out its own clock warning only if
  // this notice came first.
  clock_notice_ = std::string(message);
  std::string shown = StatusWithFailure();
  if (!shown.empty()) shown.append(kNoticeSeparator);
  window_.SetCaption(Label::Label1, shown.append(message));
  ShowNotices();
}

void WindowPresenter::OnReadoutWarnings(const ReadoutWarnings& warnings) {
  std::string said;
  for (const ReadoutWarning& warning : warnings.warnings) {
    // The clock notice already tells of the offset; without one, the warning is kept like the
    // others.
    if (warning.kind == WarningKind::ClockOffset && clock_notice_) continue;
    if (!said.empty()) said.append("\n");
    said.append(warning.message);
  }
  // With no warnings, or only a skipped clock offset, the caption, the bar and any stored warnings
  // stay as they are.
  if (said.empty()) return;
  readout_warnings_ = said;
  std::string shown = StatusWithFailure();
  if (clock_notice_) {
    if (!shown.empty()) shown.append(kNoticeSeparator);
    shown.append(*clock_notice_);
  }
  std::string one_line = said;
  // The bar keeps one warning per line, while the status line gets a copy with spaces for line
  // breaks. With a clock notice and two warnings A and B, it reads "682 Records Found — notice — A
  // B".
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');
  if (!shown.empty()) shown.append(kNoticeSeparator);
  window_.SetCaption(Label::Label1, shown.append(one_line));
  ShowNotices();
}

void WindowPresenter::ShowStatus(std::string_view status) {
  // Stored without notices, so that each caption is built afresh and notices do not pile up. Only
  // the failure is joined on again here, which is why the clock notice and the warnings leave the
  // status line at the next status.
  status_ = std::string(status);
  window_.SetCaption(Label::Label1, archiving_failure_ ? StatusWithFailure() : status_);
}

// The separator goes in only between two texts. With the failure "Disk full", a status of " "
// gives "Disk full", and "682 Records Found" gives "682 Records Found — Disk full". With neither
// status nor failure the result is empty, which callers test before adding a separator of their
// own.
std::string WindowPresenter::StatusWithFailure() const {
  // A blank status is not shown beside a notice.
  std::string shown = status_.find_first_not_of(' ') == std::string::npos ? std::string() : status_;
  if (!archiving_failure_) return shown;
  if (!shown.empty()) shown.append(kNoticeSeparator);
  return shown.append(*archiving_failure_);
}

void WindowPresenter::ShowNotices() {
  std::string notices;
  // Fixed order, whatever order the notices came in: failure, clock, warnings. The loop holds
  // pointers to the optionals, so the first * reaches the optional and the second its text. With
  // none set, the bar is given an empty text.
  for (const std::optional<std::string>* notice :
       {&archiving_failure_, &clock_notice_, &readout_warnings_}) {
    if (!*notice) continue;
    if (!notices.empty()) notices.append("\n");
    notices.append(**notice);
  }
  window_.SetNotice(notices);
}

}  // namespace tempovik
