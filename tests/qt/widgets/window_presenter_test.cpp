// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows for each thing the dialogue, the port choice and the archive tell:
// an event in, the window's texts out.
#include "qt/widgets/window_presenter.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <cstring>
#include <string>
#include <vector>

#include "core/dialogue/dialogue.h"
#include "qt/widgets/kvtint.h"
#include "qt/widgets/notepad.h"
#include "qt/widgets/notice_bar.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

using testing::AnswerNextModal;

// Feeds events and port, archive and warning calls to the presenter and reads the result back from
// a real window's labels, notepad, controls and notice bar. Most tests call the presenter
// directly; one puts a dialogue in front of it and plays a whole read-out. The status line and the
// notice bar share the presenter's memory of pending notices: a status is followed by those still
// standing, joined by this dash, while the bar lists them line by line. That memory makes the
// order of calls matter, and the request for the next read-out clears it.
constexpr const char* kEmDash = " \xe2\x80\x94 ";

class WindowPresenterTest : public ::testing::Test {
 protected:
  // Label1 is the status line, so tests that set Label1 beforehand are planting an old status.
  std::string Status() const { return window.Caption(Label::Label1); }
  // isHidden gives the widget's own state. isVisible would also depend on its parents being shown,
  // and so on whether the window is on the screen.
  bool Shown(const char* name) const {
    return !window.findChild<QWidget*>(QLatin1StringView(name))->isHidden();
  }
  // A hidden bar counts as an empty notice even if it still holds text, since the operator would
  // see none.
  std::string Notice() const {
    const auto* bar = window.findChild<NoticeBar*>(QStringLiteral("NoticeBar"));
    return bar->isHidden() ? std::string() : bar->Notice().toStdString();
  }

  // Must stay above the presenter, which is built on it: members are made in this order and
  // destroyed in reverse.
  Tkvtint window{"/home/op"};
  WindowPresenter presenter{window};
};

TEST_F(WindowPresenterTest, StatusLineSaysWhatTheDialogueIsDoing) {
  const struct {
    DialogueEvent event;
    const char* status;
  } cases[] = {
      {AwaitingReply{Command::N}, "No Reply from Tempovik !"},
      {AwaitingReply{Command::F}, "No Reply from Tempovik !"},
      {SerialNumberRead{.serial_number = "417"}, " "},
      {SearchingForRecord{.unit = ""}, "Searching for data,please wait.."},
      {RecordShown{.line = "14:05\t21/03/2004\t21.5", .unit = "C", .records_found = 1},
       "1 Records Found"},
      {RecordsEnded{0}, "Tempovik memory is empty !"},
      {RecordsEnded{1}, "1 Records Found"},
      {RecordsEnded{12}, "12 Records Found"},
      {StationChoiceOffered{.entry = StationEntry::List, .station_count = 4},
       "Ensure Tempovik is switched on, then select number"},
      {StationChoiceOffered{.entry = StationEntry::Digits, .station_count = 4},
       "Ensure Tempovik is switched on, then enter number"},
      // The answer's CR shows as sent.
      {ClockFieldAnswered{.field = "hours", .answer = "14\r"}, "hours set to 14\r"},
      {ClockStored{}, "Time and date stored in Tempovik OK"},
      {StationsStored{}, "Number of stations has been set"},
  };
  for (const auto& c : cases) {
    // Planting a known text first shows that each event writes the status itself, and is not
    // passing on what the event before it left.
    window.SetCaption(Label::Label1, "before");
    presenter.OnEvent(c.event);
    EXPECT_EQ(Status(), c.status) << testing::Describe(c.event);
  }
  // What needs no word of its own leaves the status line alone.
  for (const DialogueEvent& quiet : std::vector<DialogueEvent>{
           ReadoutRequested{}, ReadoutStarted{}, LoggerClockRead{}, RecordFinal{}, ReadoutEnded{},
           VersionRead{}, SetsAndStationsRead{}, StationCountChosen{.entry = StationEntry::Digits},
           SetChoiceOffered{}, SetCountChosen{}}) {
    // The same planted text works the other way round here: it has to survive the event untouched.
    window.SetCaption(Label::Label1, "before");
    presenter.OnEvent(quiet);
    EXPECT_EQ(Status(), "before") << testing::Describe(quiet);
  }
}

// The logger's bytes are Latin-1: labels show them as text, the notepad keeps them.
TEST_F(WindowPresenterTest, LabelsShowTheLoggersWords) {
  // The byte B0 is the degree sign in Latin-1 and must come out as C2 B0 in UTF-8. The literals
  // are split after it because a hex escape swallows every hex digit that follows, and 417 would
  // become part of it. The order counts too: the empty unit comes after the row that left a degree
  // sign in the same label, so it must really clear it.
  const struct {
    DialogueEvent event;
    Label label;
    const char* caption;  // UTF-8
  } cases[] = {
      {SerialNumberRead{.serial_number = "N\xB0"
                                         "417"},
       Label::SerialLabel,
       "N\xC2\xB0"
       "417"},
      {LoggerClockRead{.clock = {.shown = "09:41\t15/06/2004", .logger_time = {}, .computer = {}}},
       Label::TimeDateLabel, "09:41\t15/06/2004"},
      {RecordShown{.line = "14:05\t21/03/2004\t21.5", .unit = "\xB0"}, Label::UnitsLabel,
       "\xC2\xB0"},
      {SearchingForRecord{.unit = ""}, Label::UnitsLabel, ""},
      {VersionRead{.version = "D2:08", .memory_size = "500"}, Label::VersionLabel, "D2:08"},
      {VersionRead{.version = "D2:08", .memory_size = "500"}, Label::CapacityLabel, "500"},
      {SetsAndStationsRead{.shown = "a3:25"}, Label::StationsLabel, "a3:25"},
  };
  for (const auto& c : cases) {
    presenter.OnEvent(c.event);
    EXPECT_EQ(window.Caption(c.label), c.caption) << testing::Describe(c.event);
  }
}

// The worked read-out, through the dialogue to the window: every label, line and status as
// the logger's replies leave them.
TEST_F(WindowPresenterTest, WorkedReadoutFillsTheWindow) {
  testing::Log log;
  testing::RecordingLine line{log};
  // The presenter goes in twice, once as a constructor argument and once as a listener. It has to
  // be listening before Getdata, or the first events would be lost.
  Dialogue dialogue{line, presenter, [] { return ComputerTime{}; }};
  dialogue.Listen(presenter);
  dialogue.Getdata();
  // The record of 14:35 arrives in two pieces and must come out as one line, so the replies are
  // joined up to the line end and not taken delivery by delivery.
  for (const char* reply :
       {"417\r\n", "09:41 15/06/04\r\n", "14:05 21/03/04 21.5C\r\n", "14:35 21/03/", "04 22.0C\r\n",
        "14:40 21/03/04 19.5F 12 7\r\n", "No records\r\n", "D2:08 500\r\n"}) {
    dialogue.Comm1Rx(reply, static_cast<std::int32_t>(std::strlen(reply)));
  }
  // The year is written in full, the fields are parted by tabs and the unit is dropped from the
  // line. The last record shows how far fields are kept: of "12 7" after the temperature, only the
  // 12 reaches the notepad.
  EXPECT_EQ(
      window.Memo1Text(),
      "14:05\t21/03/2004\t21.5\r\n14:35\t21/03/2004\t22.0\r\n14:40\t21/03/2004\t19.5\t12\r\n");
  EXPECT_EQ(window.Caption(Label::SerialLabel), "417");
  EXPECT_EQ(window.Caption(Label::TimeDateLabel), "09:41\t15/06/2004");
  // The unit label follows the latest record: C after the first two, F after "19.5F".
  EXPECT_EQ(window.Caption(Label::UnitsLabel), "F");
  EXPECT_EQ(window.Caption(Label::VersionLabel), "D2:08");
  EXPECT_EQ(window.Caption(Label::CapacityLabel), "500");
  // The version reply comes after the end of the records and changes only its own labels, so the
  // count stays on the status line.
  EXPECT_EQ(Status(), "3 Records Found");
}

TEST_F(WindowPresenterTest, CorrectedRecordReplacesItsLineOrGoesAfterWhatWasTyped) {
  // A record shown too early, as "21", whose remaining ".5" and unit came later. It carries the
  // line as first shown, so that the presenter can find it, and the line to put in its place.
  const RecordCorrected corrected{.shown_line = "14:05\t21/03/2004\t21",
                                  .line = "14:05\t21/03/2004\t21.5",
                                  .unit = "C",
                                  .records_found = 1};
  presenter.OnEvent(RecordShown{.line = "14:05\t21/03/2004\t21", .unit = "", .records_found = 1});
  // The line first shown is still the last one in the notepad, so it is replaced and no second
  // line appears.
  presenter.OnEvent(corrected);
  EXPECT_EQ(window.Memo1Text(), "14:05\t21/03/2004\t21.5\r\n");

  window.Memo1Clear();
  presenter.OnEvent(RecordShown{.line = "14:05\t21/03/2004\t21", .unit = "", .records_found = 1});
  // Now the operator's text stands after the shown line. The correction must leave both as they
  // are, end the typed line and add the full record below it, so nothing typed is lost.
  window.NotepadControl().insertPlainText(QStringLiteral("typed"));
  presenter.OnEvent(corrected);
  EXPECT_EQ(window.Memo1Text(), "14:05\t21/03/2004\t21\r\ntyped\r\n14:05\t21/03/2004\t21.5\r\n");
  EXPECT_EQ(Status(), "1 Records Found");
}

TEST_F(WindowPresenterTest, ReadStartClearsTheLastReadoutAndClosesTheChoices) {
  window.Memo1AppendLine("14:05\t21/03/2004\t21.5");
  // Everything is switched on first, so a control found hidden or disabled below was changed by
  // the event and was not simply in that state from the start.
  for (Control control :
       {Control::StationEdit, Control::ListBox1, Control::SetListBox, Control::SetGroup,
        Control::alphaButton, Control::NumerButton, Control::StationButton, Control::SetButton}) {
    window.SetVisible(control, true);
    window.SetEnabled(control, true);
  }
  window.SetCaption(Label::SerialLabel, "417");
  window.SetCaption(Label::VersionLabel, "D2:08");
  presenter.OnEvent(ReadoutRequested{});
  EXPECT_EQ(window.Memo1Text(), "");
  for (const char* hidden :
       {"StationEdit", "ListBox1", "SetListBox", "SetGroup", "alphaButton", "NumerButton"}) {
    EXPECT_FALSE(Shown(hidden)) << hidden;
  }
  EXPECT_FALSE(window.IsEnabled(Control::StationEdit));
  EXPECT_FALSE(window.IsEnabled(Control::ListBox1));
  EXPECT_FALSE(window.IsEnabled(Control::StationButton));
  EXPECT_TRUE(window.IsEnabled(Control::SetButton));  // the sets' reply decides it
  for (Label blanked : {Label::StationsLabel, Label::VersionLabel, Label::CapacityLabel}) {
    EXPECT_EQ(window.Caption(blanked), " ");
  }
  // The labels blanked above get a single space, but the serial number stays until a reply brings
  // a new one.
  EXPECT_EQ(window.Caption(Label::SerialLabel), "417");
}

TEST_F(WindowPresenterTest, SetsAndStationsEnableWhatTheLoggerAllows) {
  const struct {
    bool sets_changeable, stations_changeable, station_button_before;
    bool set_button, station_button;
  } cases[] = {
      {true, true, false, true, true},
      {false, true, false, false, true},
      {false, false, false, false, false},
      {false, false, true, false, true},  // left as it was
  };
  for (const auto& c : cases) {
    // The button is set to the opposite of what is expected, so an event that left it alone would
    // fail the check.
    window.SetEnabled(Control::SetButton, !c.set_button);
    // The two buttons differ: the sets button is set either way, while the stations button is only
    // ever switched on here. In the last case it was on before and stays on although the stations
    // cannot be changed.
    window.SetEnabled(Control::StationButton, c.station_button_before);
    presenter.OnEvent(SetsAndStationsRead{.shown = "3:25",
                                          .sets = 3,
                                          .stations = 25,
                                          .alphabetic_sets = false,
                                          .sets_changeable = c.sets_changeable,
                                          .stations_changeable = c.stations_changeable});
    EXPECT_EQ(window.IsEnabled(Control::SetButton), c.set_button);
    EXPECT_EQ(window.IsEnabled(Control::StationButton), c.station_button);
  }
}

TEST_F(WindowPresenterTest, StationListShowsTheCurrentCountAndCloses) {
  // The row is the count less one: 4 stations select row 3. For 0 and 25 nothing is selected, and
  // as 0 follows 8 in the list, the earlier selection of row 7 has to be taken away as well.
  for (const auto& [count, row] :
       {std::pair{4, 3}, std::pair{1, 0}, std::pair{8, 7}, std::pair{0, -1}, std::pair{25, -1}}) {
    presenter.OnEvent(StationChoiceOffered{.entry = StationEntry::List, .station_count = count});
    EXPECT_TRUE(Shown("ListBox1"));
    EXPECT_TRUE(window.IsEnabled(Control::ListBox1));
    EXPECT_EQ(window.ItemIndex(ListBox::ListBox1), row) << count;
  }
  presenter.OnEvent(StationCountChosen{.entry = StationEntry::List, .station_count = 5});
  EXPECT_FALSE(Shown("ListBox1"));
  EXPECT_FALSE(window.IsEnabled(Control::ListBox1));
}

TEST_F(WindowPresenterTest, StationEditOpensEmptyWithItsAcceptBoxAndCloses) {
  auto* edit = window.findChild<QLineEdit*>(QStringLiteral("StationEdit"));
  // An entry left from an earlier time must not be offered again. The field opens with four spaces
  // in place of the "12".
  edit->setText(QStringLiteral("12"));
  presenter.OnEvent(StationChoiceOffered{.entry = StationEntry::Digits, .station_count = 25});
  EXPECT_TRUE(Shown("StationEdit"));
  EXPECT_TRUE(Shown("CheckBox1"));
  EXPECT_EQ(window.StationEditText(), "    ");
  presenter.OnEvent(StationCountChosen{.entry = StationEntry::Digits, .station_count = 12});
  EXPECT_FALSE(Shown("StationEdit"));
  EXPECT_FALSE(Shown("CheckBox1"));
  EXPECT_FALSE(window.IsEnabled(Control::StationEdit));
}

TEST_F(WindowPresenterTest, SetChoicePreselectsTheTypeAndCloses) {
  // Both types run on the same window, so the second pass also shows that the radio button chosen
  // in the first one is released and that closed controls open again.
  for (const bool alphabetic : {true, false}) {
    presenter.OnEvent(SetChoiceOffered{alphabetic});
    for (const char* shown : {"SetGroup", "alphaButton", "NumerButton", "SetListBox"}) {
      EXPECT_TRUE(Shown(shown)) << shown;
    }
    EXPECT_EQ(window.IsChecked(RadioButton::alphaButton), alphabetic);
    EXPECT_EQ(window.IsChecked(RadioButton::NumerButton), !alphabetic);
    presenter.OnEvent(SetCountChosen{.sets = 4, .alphabetic_sets = alphabetic});
    for (const char* hidden : {"SetGroup", "alphaButton", "NumerButton", "SetListBox"}) {
      EXPECT_FALSE(Shown(hidden)) << hidden;
    }
  }
}

TEST_F(WindowPresenterTest, PortStatusAndReadButton) {
  presenter.PortOpened();
  EXPECT_EQ(Status(), "Power up Tempovik, then click Read button");
  EXPECT_TRUE(window.IsEnabled(Control::ReadButton));

  presenter.SendTimedOut(1, 3);
  EXPECT_EQ(Status(), "Sending to Tempovik timed out (1 of 3 bytes sent), please check the cable");
  // A send that timed out leaves the port open, so reading can be tried again. Losing the port,
  // checked next, disables the button.
  EXPECT_TRUE(window.IsEnabled(Control::ReadButton));

  presenter.PortLost("Input/output error");
  EXPECT_EQ(Status(), "Connection to Tempovik lost (Input/output error), please select a COM port");
  EXPECT_FALSE(window.IsEnabled(Control::ReadButton));
  // Without a reason the brackets are left out, not shown empty.
  presenter.PortLost("");
  EXPECT_EQ(Status(), "Connection to Tempovik lost, please select a COM port");

  // Enables the Read button again, so that finding it disabled at the end is the work of
  // PortNotOpened.
  presenter.PortOpened();
  QString text;
  QString detail;
  AnswerNextModal([&](QWidget& modal) {
    // The cast to a reference throws if some other kind of dialog comes up, so the test cannot go
    // on with the wrong one.
    auto& box = dynamic_cast<QMessageBox&>(modal);
    text = box.text();
    detail = box.informativeText();
    box.button(QMessageBox::Ok)->click();
  });
  // Returns only after the box is closed; the handler's answer therefore has to be armed above,
  // and the status can be checked straight afterwards.
  presenter.PortNotOpened("/dev/ttyS1: Permission denied");
  EXPECT_EQ(text, QStringLiteral("Unable to connect to specified Port !"));
  EXPECT_EQ(detail, QStringLiteral("/dev/ttyS1: Permission denied"));
  EXPECT_EQ(Status(), "Please select another COM port");
  EXPECT_FALSE(window.IsEnabled(Control::ReadButton));
}

TEST_F(WindowPresenterTest, ClearMemoryBlanksTheStatusThenAsks) {
  // Puts "3 Records Found" on the status line, so that the blank found while the question is open
  // was written by the question and not there before.
  presenter.OnEvent(RecordsEnded{3});
  std::string status_while_asked;
  QString question;
  AnswerNextModal([&](QWidget& modal) {
    auto& box = dynamic_cast<QMessageBox&>(modal);
    // Read inside the handler because the order is the point: the old status must be gone while
    // the operator is still deciding.
    status_while_asked = Status();
    question = box.text();
    box.button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(presenter.ConfirmClearMemory());
  EXPECT_EQ(status_while_asked, " ");
  EXPECT_EQ(question, QStringLiteral("Clear Tempovik Memory: Are You Sure?"));
}

// The dialogue rewrites the status line at every record: a failure to archive stays after
// each status until the next read-out begins, where the archive tries again.
TEST_F(WindowPresenterTest, ArchivingFailureStaysBesideEveryStatusUntilTheNextReadout) {
  const std::string failure = "Records are not being archived: disk full";
  presenter.OnEvent(AwaitingReply{Command::N});
  presenter.ArchivingFailed(failure);
  EXPECT_EQ(Status(), std::string("No Reply from Tempovik !") + kEmDash + failure);
  presenter.OnEvent(RecordShown{.line = "x", .unit = "C", .records_found = 2});
  EXPECT_EQ(Status(), std::string("2 Records Found") + kEmDash + failure);
  // This event's own status is a single space, so the failure stands alone, without a dash in
  // front of it.
  presenter.OnEvent(SerialNumberRead{.serial_number = "417"});  // a blank status
  EXPECT_EQ(Status(), failure);
  EXPECT_EQ(window.Caption(Label::SerialLabel), "417");
  EXPECT_EQ(Notice(), failure);

  // Asking for the serial number begins the next read-out. The failure leaves both the status line
  // and the bar, and would come back only if archiving failed again.
  presenter.OnEvent(AwaitingReply{Command::N});
  EXPECT_EQ(Status(), "No Reply from Tempovik !");
  EXPECT_EQ(Notice(), "");
}

// Also when the archive hears the read-out's events before the window does.
TEST_F(WindowPresenterTest, ClockNoticeFollowsTheEndStatusUntilTheNextStatus) {
  const std::string notice =
      "Logger clock is 7 min behind this computer: Set Time sets it to this computer's time.";
  presenter.OnEvent(RecordsEnded{3});
  // The notice comes between the end of the records and the end of the read-out. ReadoutEnded must
  // neither wipe it nor add it a second time.
  presenter.LoggerClockOff(notice);
  presenter.OnEvent(ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 3});
  EXPECT_EQ(Status(), std::string("3 Records Found") + kEmDash + notice);
  // The status line may cut it off at the window's edge; the bar shows it whole.
  EXPECT_EQ(Notice(), notice);
  // Plain text keeps characters such as angle brackets in a message from being read as markup.
  EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("NoticeText"))->textFormat() ==
              Qt::PlainText);

  presenter.ArchivingFailed("Records are not being archived: disk full");
  // The bar puts the archiving failure first and the clock notice below it, although the clock
  // notice came earlier.
  EXPECT_EQ(Notice(), "Records are not being archived: disk full\n" + notice);
  // The two notices have different lifetimes. A new status, here that the clock was stored, drops
  // the clock notice, while the archiving failure stays beside it until the next read-out.
  presenter.OnEvent(ClockStored{});
  EXPECT_EQ(Status(), std::string("Time and date stored in Tempovik OK") + kEmDash +
                          "Records are not being archived: disk full");
  presenter.OnEvent(AwaitingReply{Command::N});
  EXPECT_EQ(Notice(), "");
}

// A read-out's warnings follow its end status and the clock notice, which says the clock's
// offset already, and stay on the bar until the next read-out.
TEST_F(WindowPresenterTest, ReadoutWarningsFollowTheEndStatusAndTheClockNotice) {
  const std::string clock = "Logger clock is 7 min behind this computer: Set Time sets it.";
  presenter.OnEvent(RecordsEnded{410});
  presenter.OnEvent(ReadoutEnded{.how = ReadoutEnd::Complete, .records_read = 410});
  // Here the notice comes after ReadoutEnded, the reverse of the test before. The text has to come
  // out the same way in either order.
  presenter.LoggerClockOff(clock);
  ReadoutWarnings warnings;
  warnings.serial_number = "417";
  // Three warnings go in and two come out: the clock offset is left out because the clock notice
  // already states it. The memory figure is 410 of 500 records, or 82 %.
  warnings.warnings = {
      {WarningKind::MemoryFilling, "Memory 82 % full (410 of 500 records): clear it soon."},
      {WarningKind::ClockOffset, "Clock 7 min behind this computer (warning from 2 min)."},
      {WarningKind::LimitAlarm, "Alarm of limit profile Fridge A: alarm above 8 C instant."}};
  presenter.OnReadoutWarnings(warnings);
  // On the status line the warnings share one part after the clock notice, with a space between
  // them; on the bar each has a line of its own.
  EXPECT_EQ(Status(), std::string("410 Records Found") + kEmDash + clock + kEmDash +
                          "Memory 82 % full (410 of 500 records): clear it soon. Alarm of limit "
                          "profile Fridge A: alarm above 8 C instant.");
  EXPECT_EQ(Notice(), clock +
                          "\nMemory 82 % full (410 of 500 records): clear it soon.\nAlarm of "
                          "limit profile Fridge A: alarm above 8 C instant.");
  presenter.OnEvent(AwaitingReply{Command::N});
  EXPECT_EQ(Notice(), "");
}

}  // namespace
}  // namespace tempovik
