// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/kvtint.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <array>
#include <cstring>

#include "qt/widgets/caption_label.h"
#include "qt/widgets/hint_rule.h"
#include "qt/widgets/notepad.h"
#include "qt/widgets/pick_list.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

using testing::AnswerNextModal;
using testing::WindowBench;

// What a control shows as its caption.
QString CaptionOf(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* frame = qobject_cast<QGroupBox*>(control)) return frame->title();
  if (auto* label = dynamic_cast<CaptionLabel*>(control)) return label->Caption();
  // The displayed text keeps the blank cells of an input mask, which is why an empty StationEdit
  // counts as four spaces.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->displayText();
  return {};
}

// The cast to a reference throws when the open modal is not a message box, so a test cannot go on
// with the wrong window.
QMessageBox& AsBox(QWidget& modal) { return dynamic_cast<QMessageBox&>(modal); }

// Starts the program on a test bench and reaches its widgets by object name, as the tests below
// need them. The reference to the window is declared after the bench, because it is bound to a
// member of it.
class KvtintTest : public ::testing::Test {
 protected:
  // Looks a widget up without regard to its kind, for tests that need only geometry, state or a
  // click.
  QWidget* Control(const char* name) { return bench.Find<QWidget>(name); }
  // The status line as it is shown, not the caption as it was set.
  QString Label1() { return bench.Find<CaptionLabel>("Label1")->ShownText(); }
  Notepad& Memo1() { return *bench.Find<Notepad>("Memo1"); }
  QAction& Item(const char* name) { return *bench.Find<QAction>(name); }

  WindowBench bench;
  Tkvtint& window = bench.window;
};

TEST_F(KvtintTest, OpensAsDesignedWithThePortOpen) {
  EXPECT_EQ(window.objectName(), QStringLiteral("kvtint"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Tempovik Interface v3.1"));
  // The size of the central widget, which leaves out the menu bar.
  EXPECT_EQ(window.centralWidget()->size(), QSize(573, 426));
  EXPECT_EQ(window.pos(), QPoint(434, 110));
  // The icon's own pictures, small and large, not one picture scaled.
  const QList<QSize> icon_sizes = window.windowIcon().availableSizes();
  EXPECT_TRUE(icon_sizes.contains(QSize(16, 16)) && icon_sizes.contains(QSize(256, 256)))
      << icon_sizes.size() << " sizes";
  // Start-up ran on the first show: COM2 opened, Read/Start enabled.
  EXPECT_EQ(bench.driver_log, (std::vector<std::string>{"open COM2"}));
  EXPECT_TRUE(Control("ReadButton")->isEnabled());
  EXPECT_EQ(Label1(), QStringLiteral("Power up Tempovik, then click Read button"));
  EXPECT_EQ(window.Edit1Text(), "/home/operator");
}

TEST_F(KvtintTest, PanelsKeepTheirSidesAndTheNotepadTakesTheRest) {
  // The design size first, then one larger, one smaller, and one that is wide but flat.
  const QSize sizes[] = {{573, 426}, {900, 700}, {400, 300}, {1280, 320}};
  for (const QSize& size : sizes) {
    // The menu bar takes its height from the window, so it is added here to give the central
    // widget the size meant.
    window.resize(size.width(), size.height() + window.menuBar()->height());
    QCoreApplication::processEvents();
    const int w = window.centralWidget()->width();
    const int h = window.centralWidget()->height();
    // The top panel is 65 high and the bottom one 39, which leaves h - 104 for the middle. There
    // the left panel takes 129 of the width and the notepad the rest. At 573 by 426 the notepad is
    // 444 by 322.
    EXPECT_EQ(Control("Panel2")->geometry(), QRect(0, 0, w, 65)) << w << "x" << h;
    EXPECT_EQ(Control("BottomPanel")->geometry(), QRect(0, h - 39, w, 39)) << w << "x" << h;
    EXPECT_EQ(Control("Panel1")->geometry(), QRect(0, 65, 129, h - 104)) << w << "x" << h;
    EXPECT_EQ(Control("Memo1")->geometry(), QRect(129, 65, w - 129, h - 104)) << w << "x" << h;
    // Controls inside the panels keep their place whatever the size of the window.
    EXPECT_EQ(Control("Com4RadioButton")->geometry(), QRect(420, 26, 25, 20));
    EXPECT_EQ(Control("ReadButton")->geometry(), QRect(13, 7, 104, 27));
    EXPECT_EQ(Control("StationsLabel")->geometry(), QRect(8, 16, 89, 17));
  }
}

TEST_F(KvtintTest, ControlsHaveTheirCaptionsAndInitialStates) {
  // A control by object name, with its caption and the two states it has before anything is read
  // from a logger.
  struct Case {
    const char* name;
    const char* caption;
    bool enabled;
    bool visible;
  };
  const Case cases[] = {
      {"SerialBox", "Serial", true, true},
      {"SerialLabel", "", true, true},
      {"TimeDateBox", "Tempovik Time/Date", true, true},
      {"TimeDateLabel", "", true, true},
      {"UnitsGroupBox", "Units", true, true},
      {"UnitsLabel", "", true, true},
      {"ComGroup", "COM port", true, true},
      {"Com1RadioButton", "1", true, true},
      {"Com2RadioButton", "2", true, true},
      {"Com3RadioButton", "3", true, true},
      {"Com4RadioButton", "4", true, true},
      {"Settimebutton", "Set &Time", true, true},
      {"ClearNotepad", "Clea&r Notepad", true, true},
      {"ResetMemory", "&Clear Memory", true, true},
      {"StationButton", "Set &Stations", false, true},
      {"SetButton", "Set S&ets", false, true},
      {"VersionBox", "Version", true, true},
      {"VersionLabel", "", true, true},
      {"CapacityBox", "Memory size", true, true},
      {"CapacityLabel", "", true, true},
      {"StationBox", "Sets:Stations", true, true},
      {"StationsLabel", "", true, true},
      {"ReadButton", "&Read/Start", true, true},
      {"ListBox1", "", false, false},
      {"StationEdit", "    ", false, false},
      {"CheckBox1", "Accept", true, false},
      {"SetListBox", "", true, false},
      {"SetGroup", "Set type", true, false},
      {"alphaButton", "Alphabetic", true, false},
      {"NumerButton", "Numeric", true, false},
      {"Edit1", "/home/operator", true, false},
  };
  for (const Case& c : cases) {
    QWidget* control = Control(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(CaptionOf(control), QLatin1StringView(c.caption)) << c.name;
    EXPECT_EQ(control->isEnabled(), c.enabled) << c.name;
    // Visibility relative to the window, so the result does not hang on the window being on
    // screen.
    EXPECT_EQ(control->isVisibleTo(&window), c.visible) << c.name;
  }
  EXPECT_TRUE(window.IsChecked(RadioButton::Com2RadioButton));
  for (const auto unchecked :
       {RadioButton::Com1RadioButton, RadioButton::Com3RadioButton, RadioButton::Com4RadioButton,
        RadioButton::alphaButton, RadioButton::NumerButton}) {
    EXPECT_FALSE(window.IsChecked(unchecked));
  }
  EXPECT_FALSE(bench.Find<QCheckBox>("CheckBox1")->isChecked());
  EXPECT_EQ(bench.Find<PickList>("ListBox1")->count(), 8);
  // Row 9 reads "9", so in this list the row number and the text agree.
  EXPECT_EQ(bench.Find<PickList>("SetListBox")->item(9)->text(), QStringLiteral("9"));
  EXPECT_TRUE(bench.Find<QPushButton>("ClearNotepad")->font().bold());
}

TEST_F(KvtintTest, TipsFollowTheTwoStepRule) {
  struct Case {
    const char* control;
    const char* tip;
  };
  const Case cases[] = {
      {"SerialLabel", "Shows serial number read from Tempovik"},
      {"TimeDateBox", "Shows time and date of Tempovik clock"},
      {"Com3RadioButton", "Sets COM3 as interface port"},
      {"ComGroup", "Selects serial port for Tempovik connection"},
      {"ClearNotepad", "Clears all data from display window"},
      // Tips off: the frame around it shows its hint.
      {"VersionLabel", "Shows Tempovik firmware version"},
      // Tips on but no hint: the nearest parent's hint.
      {"CapacityLabel", "Shows total memory data record capacity"},
      {"StationsLabel", "Shows the number and type of sets and stations"},
      {"StationEdit", "Enter up to 4 digits for stations"},
      {"CheckBox1", "Click here to accept number of stations"},
      {"ReadButton", "Reads serial number, time, date and data from Tempovik"},
      // No tip at all.
      {"Memo1", ""},
      {"Label1", ""},
      {"ListBox1", ""},
      {"SetListBox", ""},
      {"SetGroup", ""},
      {"alphaButton", ""},
      {"NumerButton", ""},
      {"Panel1", ""},
  };
  for (const Case& c : cases) {
    QWidget* control = Control(c.control);
    // The rule is checked twice: as the function computes it, and as it was put on the widget.
    EXPECT_EQ(TipFor(*control), QLatin1StringView(c.tip)) << c.control;
    EXPECT_EQ(control->toolTip(), QLatin1StringView(c.tip)) << c.control;
  }
  // Pointing, as Qt delivers it: a request no control answers goes out to the parents.
  const std::pair<QWidget*, QString> pointed[] = {
      {Control("VersionLabel"), "Shows Tempovik firmware version"},
      {Memo1().viewport(), ""},
      {Control("Label1"), ""},
      {bench.Find<PickList>("ListBox1")->viewport(), ""},
  };
  // For the list and the notepad the request goes to the viewport, the widget that lies under the
  // pointer in a scroll area.
  for (const auto& [control, tip] : pointed) {
    // Sent directly, which avoids moving a real pointer and waiting for the tip delay.
    QHelpEvent pointing(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(control, &pointing);
    // A request that some control answered comes back accepted.
    EXPECT_EQ(pointing.isAccepted() ? QToolTip::text() : QString(), tip) << tip.toStdString();
  }
}

TEST_F(KvtintTest, MenuHasAccessLettersNoShortcutsAndIndependentMarks) {
  struct Case {
    const char* item;
    const char* caption;
    bool checkable;
    bool checked;
  };
  const Case cases[] = {
      {"SaveAs1", "Save &As..", false, false},
      {"PrinterSetup1", "Printer &Setup", false, false},
      {"Print1", "Print &Results", false, false},
      {"Print2columns1", "Print &2 columns", false, false},
      {"Print3columns1", "Print &3 columns", false, false},
      {"ExportCsv1", "&Export CSV...", false, false},
      {"Report1", "Re&port...", false, false},
      {"Copy1", "&Copy to Clipboard", false, false},
      {"SelectAll1", "Se&lect All", false, false},
      {"SetFont1", "Set Character &Font", false, false},
      {"Chart1", "&Chart", false, false},
      {"Readouts1", "&Read-outs...", false, false},
      {"Loggers1", "&Loggers...", false, false},
      {"Recovermemory1", "&Recover memory", false, false},
      {"ddmm1", "&Date/Month", true, true},
      {"mmdd1", "&Month/Date", true, false},
      {"N1stopbit1", "&1 stop bit", true, false},
      {"N2stopbits1", "&2 stop bits", true, true},
      {"SerialPorts1", "&Serial ports...", false, false},
      {"About1", "&About tempovik", false, false},
  };
  for (const Case& c : cases) {
    QAction& item = Item(c.item);
    EXPECT_EQ(item.text(), QLatin1StringView(c.caption)) << c.item;
    EXPECT_TRUE(item.shortcut().isEmpty()) << c.item;
    EXPECT_EQ(item.isCheckable(), c.checkable) << c.item;
    EXPECT_EQ(item.isChecked(), c.checked) << c.item;
    // An exclusive action group would move the check marks by itself; without one they change only
    // where the code sets them.
    EXPECT_EQ(item.actionGroup(), nullptr) << c.item;
  }
  QStringList menus;
  for (QAction* menu : window.menuBar()->actions()) menus << menu->text();
  // The menus in their order from left to right, with their access letters.
  EXPECT_EQ(menus, (QStringList{"File", "&Edit", "&View", "&Archive", "Tempovik &memory",
                                "&Options", "&Help"}));

  // Pointing at an item shows its hint nowhere, least of all on the status line.
  const QString status = Label1();
  // hover() emits the signal that pointing at the item would cause, and the status line is
  // compared with its text from before.
  for (const Case& c : cases) Item(c.item).hover();
  EXPECT_EQ(Label1(), status);
}

TEST_F(KvtintTest, LabelsShowTheirTextAsPlainText) {
  window.SetCaption(Label::SerialLabel, "<b>x</b>");
  // The literal is split because a hex escape takes in all the hex digits that follow: written
  // together, the C would become part of the escape.
  window.SetCaption(Label::UnitsLabel,
                    "\xC2\xB0"  // UTF-8
                    "C");
  window.SetCaption(Label::Label1, "3 Records Found");
  EXPECT_EQ(bench.Find<CaptionLabel>("SerialLabel")->ShownText(), QStringLiteral("<b>x</b>"));
  EXPECT_EQ(bench.Find<CaptionLabel>("UnitsLabel")->ShownText(), QString::fromUtf8("\u00B0C"));
  EXPECT_EQ(Label1(), QStringLiteral("3 Records Found"));
}

TEST_F(KvtintTest, EnabledAndVisibleReachTheNamedControls) {
  // The enumeration is written with its namespace because inside the fixture the plain name finds
  // the member function Control.
  const std::pair<tempovik::Control, const char*> controls[] = {
      {Control::ReadButton, "ReadButton"},   {Control::StationButton, "StationButton"},
      {Control::SetButton, "SetButton"},     {Control::ListBox1, "ListBox1"},
      {Control::StationEdit, "StationEdit"}, {Control::CheckBox1, "CheckBox1"},
      {Control::SetListBox, "SetListBox"},   {Control::SetGroup, "SetGroup"},
      {Control::alphaButton, "alphaButton"}, {Control::NumerButton, "NumerButton"},
  };
  for (const auto& [control, name] : controls) {
    // Both states in turn, so a control that already had one of them is still seen to change.
    for (const bool state : {true, false}) {
      window.SetEnabled(control, state);
      window.SetVisible(control, state);
      EXPECT_EQ(Control(name)->isEnabled(), state) << name;
      EXPECT_EQ(Control(name)->isVisible(), state) << name;
    }
  }
}

TEST_F(KvtintTest, CheckingAPortButtonFromCodeRunsItsHandlerOnce) {
  // Start-up has already opened COM2; clearing the log leaves only what the checks below cause.
  bench.driver_log.clear();
  window.SetChecked(RadioButton::Com3RadioButton, true);
  EXPECT_FALSE(window.IsChecked(RadioButton::Com2RadioButton));
  EXPECT_TRUE(window.IsChecked(RadioButton::Com3RadioButton));
  // One close and one open. Unchecking COM2 is a change as well, but it must not run a handler of
  // its own.
  EXPECT_EQ(bench.driver_log, (std::vector<std::string>{"close COM2", "open COM3"}));

  // The button is already checked, so neither the call nor the click changes anything, and the
  // port is not opened again.
  window.SetChecked(RadioButton::Com3RadioButton, true);
  QTest::mouseClick(Control("Com3RadioButton"), Qt::LeftButton);
  EXPECT_EQ(bench.driver_log.size(), 2U);

  QTest::mouseClick(Control("Com1RadioButton"), Qt::LeftButton);
  // Clicking a button that was not checked switches the port, as setting it from code did.
  EXPECT_EQ(bench.driver_log.back(), "open COM1");
}

TEST_F(KvtintTest, SetTypeButtonsArePairOfTheirOwnAndCanBeUnchecked) {
  window.SetChecked(RadioButton::NumerButton, true);
  window.SetChecked(RadioButton::alphaButton, true);
  // Checking one of the pair releases the other, while the port buttons, a separate set, keep
  // COM2.
  EXPECT_FALSE(window.IsChecked(RadioButton::NumerButton));
  EXPECT_TRUE(window.IsChecked(RadioButton::Com2RadioButton));
  // Qt refuses to uncheck the checked button of an exclusive group, so a plain setChecked(false)
  // would leave this one on. The window has to reach the state in which neither is checked.
  window.SetChecked(RadioButton::alphaButton, false);
  EXPECT_FALSE(window.IsChecked(RadioButton::alphaButton));
  EXPECT_FALSE(window.IsChecked(RadioButton::NumerButton));
}

TEST_F(KvtintTest, OptionItemsMoveMarksOnlyThroughTheirHandlers) {
  window.SetMenuChecked(MenuItem::N1stopbit1, true);
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::N1stopbit1));
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::N2stopbits1));  // independent marks

  bench.driver_log.clear();
  Item("N2stopbits1").trigger();  // already checked: the handler still runs and keeps it
  // The port is closed before the stop bits are set and opened again after, in this order.
  EXPECT_EQ(bench.driver_log, (std::vector<std::string>{"close COM2", "stop bits 2", "open COM2"}));
  EXPECT_FALSE(window.IsMenuChecked(MenuItem::N1stopbit1));
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::N2stopbits1));

  Item("mmdd1").trigger();
  // The handlers move the marks as a pair: checking one date order takes the mark from the other,
  // though no action group links them.
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::mmdd1));
  EXPECT_FALSE(window.IsMenuChecked(MenuItem::ddmm1));
  Item("ddmm1").trigger();
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::ddmm1));
  EXPECT_FALSE(window.IsMenuChecked(MenuItem::mmdd1));
}

TEST_F(KvtintTest, ListsRunTheirHandlerOnlyWhenTheOperatorPicks) {
  // The widget itself is needed for clicks and keys; the window's own calls reach the list by its
  // enumeration value.
  auto& list = *bench.Find<PickList>("ListBox1");
  window.SetVisible(Control::ListBox1, true);
  window.SetEnabled(Control::ListBox1, true);
  // No row is selected at first, and -1 stands for that both when read and when set.
  EXPECT_EQ(window.ItemIndex(ListBox::ListBox1), -1);
  window.SetItemIndex(ListBox::ListBox1, 3);
  EXPECT_EQ(window.ItemIndex(ListBox::ListBox1), 3);
  window.SetItemIndex(ListBox::ListBox1, -1);
  EXPECT_EQ(window.ItemIndex(ListBox::ListBox1), -1);
  // The selections so far came from code, so nothing may have gone out to the logger.
  EXPECT_EQ(bench.line.SentText(), "");

  // A click on the row already selected is a pick too.
  window.SetItemIndex(ListBox::ListBox1, 3);
  // The click is aimed at the middle of row 3, which code has just selected. A handler tied to a
  // change of selection would miss it.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                    list.visualItemRect(list.item(3)).center());
  // The pick sends its letter and hides the list.
  EXPECT_EQ(bench.line.SentText(), "F");
  EXPECT_FALSE(list.isVisible());

  auto& sets = *bench.Find<PickList>("SetListBox");
  window.SetVisible(Control::SetListBox, true);
  window.SetItemIndex(ListBox::SetListBox, 2);
  // The key reaches the list only if it has the focus.
  sets.setFocus();
  QTest::keyClick(&sets, Qt::Key_Down);
  EXPECT_EQ(window.ItemIndex(ListBox::SetListBox), 3);
  // Moving by key is a pick too. The sent text was not cleared in between, so the second F stands
  // after the first.
  EXPECT_EQ(bench.line.SentText(), "FF");
}

TEST_F(KvtintTest, StationEditHasFourOptionalDigitCells) {
  window.SetVisible(Control::StationEdit, true);
  window.SetEnabled(Control::StationEdit, true);
  auto* edit = bench.Find<QLineEdit>("StationEdit");
  struct Case {
    const char* typed;
    const char* text;
  };
  // Letters are skipped, digits after the fourth are lost, and a space leaves its cell empty:
  // "a1b2" gives "12" and two blanks, while "1 2" keeps the gap between its digits.
  const Case cases[] = {
      {"12", "12  "},   {"", "    "},       {"1500", "1500"}, {"  5", "  5 "},
      {"a1b2", "12  "}, {"123456", "1234"}, {"1 2", "1 2 "},
  };
  for (const Case& c : cases) {
    // Empties the four cells before each case, so the typing starts at the first one.
    window.ClearStationEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QLatin1StringView(c.typed));
    // The text is four characters long even when nothing was typed.
    EXPECT_EQ(window.StationEditText(), c.text) << c.typed;
  }
}

TEST_F(KvtintTest, FocusLeavingStationEditEndsTheEntry) {
  // Focus changes are delivered only in an active window, and this test rests on them.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.SetVisible(Control::StationEdit, true);
  window.SetEnabled(Control::StationEdit, true);
  window.SetVisible(Control::CheckBox1, true);
  window.ClearStationEdit();
  window.FocusStationEdit();
  QTest::keyClicks(Control("StationEdit"), QStringLiteral("15"));
  // Typing alone sends nothing; the entry is still open.
  EXPECT_EQ(bench.line.SentText(), "");

  // The click moves the focus from the field to the check box, and that ends the entry. The letter
  // goes out once, although both the loss of focus and the click happen.
  QTest::mouseClick(Control("CheckBox1"), Qt::LeftButton);
  EXPECT_EQ(bench.line.SentText(), "F");
  EXPECT_FALSE(Control("StationEdit")->isVisible());
  EXPECT_FALSE(Control("CheckBox1")->isVisible());
}

TEST_F(KvtintTest, HiddenFieldAndNotepadKeepEveryByte) {
  // A path is UTF-8; the notepad's lines are the saved file's Latin-1 bytes.
  window.SetEdit1Text("/data/m\xC3\xA9sures");
  // The two bytes of the accented letter come back unchanged, while the widget shows them as a
  // single character.
  EXPECT_EQ(window.Edit1Text(), "/data/m\xC3\xA9sures");
  EXPECT_EQ(bench.Find<QLineEdit>("Edit1")->text(), QString::fromUtf8("/data/m\u00E9sures"));

  // The degree sign is the single byte B0 here, not the two bytes it has in UTF-8.
  window.Memo1AppendLine("14:05\t21/03/2004\t21.5\xB0");
  window.Memo1AppendLine("<b>x</b>");
  // Lines end in a carriage return and a line feed, the last one included.
  EXPECT_EQ(window.Memo1Text(), "14:05\t21/03/2004\t21.5\xB0\r\n<b>x</b>\r\n");
  // The end of the last line does not count as a further, empty line.
  EXPECT_EQ(window.Memo1LineCount(), 2);
  EXPECT_EQ(window.Memo1Line(1), "<b>x</b>");
  // The caller passes the text it expects in the last line along with the new one, and true says
  // that the line was replaced.
  EXPECT_TRUE(window.Memo1ReplaceLastLine("<b>x</b>", "y"));
  EXPECT_EQ(window.Memo1Text(), "14:05\t21/03/2004\t21.5\xB0\r\ny\r\n");
  window.Memo1Clear();
  EXPECT_EQ(window.Memo1Text(), "");
}

TEST_F(KvtintTest, ReceivedRepliesDriveTheReadOutUntilANotepadClick) {
  QTest::mouseClick(Control("ReadButton"), Qt::LeftButton);
  // The escape stands as #27 in the recorded text, followed by the first command letter.
  EXPECT_EQ(bench.line.SentText(), "#27N");
  // The second argument is the number of bytes received, line end included: three digits and two
  // more make 5.
  bench.program.dialogue().Comm1Rx("417\r\n", 5);
  // The answer to one command sends the next, so the serial number is followed by T.
  EXPECT_EQ(bench.line.SentText(), "#27NT");
  EXPECT_EQ(bench.Find<CaptionLabel>("SerialLabel")->ShownText(), QStringLiteral("417"));

  // A click in the notepad breaks the read-out off: the next reply arrives but no further letter
  // is sent.
  QTest::mouseClick(Memo1().viewport(), Qt::LeftButton);
  bench.program.dialogue().Comm1Rx("09:41 15/06/04\r\n", 16);
  EXPECT_EQ(bench.line.SentText(), "#27NT");
}

TEST_F(KvtintTest, ButtonsAndMenuItemsReachTheirHandlers) {
  Item("Recovermemory1").trigger();
  QTest::mouseClick(Control("ReadButton"), Qt::LeftButton);
  EXPECT_EQ(bench.line.SentText(), "MN");  // no escape after Recover memory

  bench.line.sent.clear();
  QTest::mouseClick(Control("Settimebutton"), Qt::LeftButton);
  EXPECT_EQ(bench.line.SentText(), "S");
  // Nothing answers on the bench's line, so the status line keeps this message.
  EXPECT_EQ(Label1(), QStringLiteral("No Reply from Tempovik !"));

  // The sets-and-stations reply of a logger at firmware level 9 enables both choices.
  bench.line.sent.clear();
  QTest::mouseClick(Control("ReadButton"), Qt::LeftButton);
  for (const char* reply :
       {"417\r\n", "09:41 15/06/04\r\n", "No records\r\n", "9:01 8000\r\n", "a3:25\r\n"}) {
    // Each reply is delivered whole and moves the read-out one step on. The first four bring out
    // T, O, V and E, and the fifth ends it.
    bench.program.dialogue().Comm1Rx(reply, static_cast<std::int32_t>(std::strlen(reply)));
  }
  // If the read-out stopped early the buttons below would be disabled, so the test ends here
  // rather than clicking them in vain.
  ASSERT_EQ(bench.line.SentText(), "#27NTOVE");
  ASSERT_TRUE(Control("SetButton")->isEnabled());
  QTest::mouseClick(Control("SetButton"), Qt::LeftButton);
  EXPECT_TRUE(Control("SetListBox")->isVisible());
  // Opening the choice of sets also checks one of the two set types.
  EXPECT_TRUE(window.IsChecked(RadioButton::alphaButton));
  QTest::mouseClick(Control("StationButton"), Qt::LeftButton);
  EXPECT_TRUE(Control("StationEdit")->isVisible());
}

TEST_F(KvtintTest, ClearMemoryAsksAndSendsOnlyOnYes) {
  struct Case {
    QMessageBox::StandardButton answer;
    const char* sent;
  };
  // No comes first and must send nothing at all. Yes sends C and then begins a read-out, which
  // adds the escape and N.
  for (const Case c : {Case{QMessageBox::No, ""}, Case{QMessageBox::Yes, "C#27N"}}) {
    bench.line.sent.clear();
    QString title;
    QString text;
    // Queued before the click, which does not return until the question has been answered.
    AnswerNextModal([&](QWidget& modal) {
      QMessageBox& box = AsBox(modal);
      title = box.windowTitle();
      text = box.text();
      EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
      EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&No"));
      box.button(c.answer)->click();
    });
    QTest::mouseClick(Control("ResetMemory"), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Confirm"));
    EXPECT_EQ(text, QStringLiteral("Clear Tempovik Memory: Are You Sure?"));
    EXPECT_EQ(bench.line.SentText(), c.sent);
  }
}

TEST_F(KvtintTest, MessageBoxesHaveTheirKindTitleAndPlainDetail) {
  struct Case {
    MessageKind kind;
    const char* title;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {MessageKind::Warning, "Warning", QMessageBox::Warning},
      {MessageKind::Information, "Information", QMessageBox::Information},
      {MessageKind::Plain, "Tempovik", QMessageBox::NoIcon},
      {MessageKind::Error, "Tempovik", QMessageBox::Critical},
  };
  for (const Case& c : cases) {
    // Filled in while the box is open, because the box may be gone once ShowMessage returns.
    QString title;
    QString text;
    QString detail;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool detail_plain = false;
    AnswerNextModal([&](QWidget& modal) {
      QMessageBox& box = AsBox(modal);
      title = box.windowTitle();
      text = box.text();
      detail = box.informativeText();
      icon = box.icon();
      buttons = static_cast<int>(box.buttons().size());
      // Qt gives the label for the informative text this object name. If it is not found the flag
      // stays false and the test fails, so the check is not passed over silently.
      const auto* detail_label = box.findChild<QLabel*>("qt_msgbox_informativelabel");
      detail_plain = detail_label != nullptr && detail_label->textFormat() == Qt::PlainText;
      box.button(QMessageBox::Ok)->click();
    });
    // Markup in both texts shows whether either is interpreted; it has to appear as it was
    // written.
    window.ShowMessage(c.kind, "<i>Unable</i> to connect", "Permission denied <b>x</b>");
    EXPECT_EQ(title, QLatin1StringView(c.title));
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(text, QStringLiteral("<i>Unable</i> to connect"));
    EXPECT_EQ(detail, QStringLiteral("Permission denied <b>x</b>"));
    EXPECT_TRUE(detail_plain);
    EXPECT_EQ(buttons, 1);
  }
}

TEST_F(KvtintTest, NotepadCommandsClearSelectAllAndCopy) {
  window.Memo1AppendLine("a");
  window.Memo1AppendLine("b");
  QApplication::clipboard()->setText(QStringLiteral("kept"));
  Item("Copy1").trigger();
  // With nothing selected, Copy must not empty the clipboard or replace what it holds.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));

  // Starting a read-out empties the notepad, which is why the copy below holds one a and one b and
  // not the two lines from before as well.
  QTest::mouseClick(Control("ReadButton"), Qt::LeftButton);
  window.Memo1AppendLine("a");
  window.Memo1AppendLine("b");
  Item("SelectAll1").trigger();
  Item("Copy1").trigger();
  // On the clipboard the lines end in a plain line feed, unlike in Memo1Text.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\nb\n"));
  // Select All is no click in the notepad: the read-out goes on.
  bench.program.dialogue().Comm1Rx("417\r\n", 5);
  EXPECT_EQ(bench.line.SentText(), "#27NT");

  QTest::mouseClick(Control("ClearNotepad"), Qt::LeftButton);
  EXPECT_EQ(window.Memo1Text(), "");
  EXPECT_EQ(window.Memo1LineCount(), 0);
  // Emptying the notepad does not stop the read-out either.
  bench.program.dialogue().Comm1Rx("09:41 15/06/04\r\n", 16);
  // The O after T shows that the reply was still handled as part of the same read-out.
  EXPECT_EQ(bench.line.SentText(), "#27NTO");
}

// The dialogs cost start-up too much to be built before they are wanted; once built, each
// is kept, so that it remembers what the operator chose in it.
TEST_F(KvtintTest, DialogsAreBuiltOnFirstUseAndKept) {
  // Counts the dialogs among the window's children by object name. A dialog built anew for each
  // use would make a number grow, and one that was thrown away would bring it back to zero.
  const auto counts = [this] {
    return std::array{
        window.findChildren<QFileDialog*>(QStringLiteral("SaveDialog1")).size(),
        window.findChildren<QFontDialog*>(QStringLiteral("FontDialog1")).size(),
        window.findChildren<QColorDialog*>(QStringLiteral("FontColorDialog")).size(),
    };
  };
  using Counts = std::array<qsizetype, 3>;
  EXPECT_EQ(counts(), (Counts{0, 0, 0}));
  // The second round shows that the dialogs of the first are used again.
  for (int use = 0; use < 2; ++use) {
    AnswerNextModal([](QWidget& modal) { dynamic_cast<QDialog&>(modal).reject(); });
    Item("SaveAs1").trigger();
    AnswerNextModal([](QWidget& modal) { dynamic_cast<QDialog&>(modal).reject(); });
    Item("SetFont1").trigger();
    // The colour is asked only after a font is chosen.
    EXPECT_EQ(counts(), (Counts{1, 1, 0})) << "use " << use;
  }
}

TEST_F(KvtintTest, FontIsChosenWithItsColourOrLeftAsItWas) {
  const QFont before = window.Memo1Font();
  AnswerNextModal([](QWidget& modal) { dynamic_cast<QDialog&>(modal).reject(); });
  Item("SetFont1").trigger();
  // Cancelling the font dialog leaves the font as it was.
  EXPECT_EQ(window.Memo1Font(), before);

  QFont larger = before;
  // Far enough from the old size that the change cannot be mistaken for rounding.
  larger.setPointSize(before.pointSize() + 10);
  larger.setUnderline(true);
  AnswerNextModal([&](QWidget& modal) {
    auto& dialog = dynamic_cast<QFontDialog&>(modal);
    // The dialog opens with the font in use, so accepting it unchanged would change nothing.
    EXPECT_EQ(dialog.currentFont().family(), before.family());
    dialog.setCurrentFont(larger);
    // The colour dialog opens once the font is accepted, so its answer has to be queued before
    // accept() is called below.
    AnswerNextModal([](QWidget& colour_modal) {
      auto& colours = dynamic_cast<QColorDialog&>(colour_modal);
      colours.setCurrentColor(Qt::red);
      colours.accept();
    });
    dialog.accept();
  });
  Item("SetFont1").trigger();
  EXPECT_EQ(window.Memo1Font().pointSize(), larger.pointSize());
  EXPECT_TRUE(window.Memo1Font().underline());
  EXPECT_EQ(window.Memo1FontColor(), QColor(Qt::red));
}

// Adds a temporary folder and the steps of a save through the dialog. What the dialog offered and
// whether it asked to replace a file are kept for the test to check.
class KvtintSaveTest : public KvtintTest {
 protected:
  // Answers the save dialog with `name`, and a replace question with Yes.
  void SaveAs(const QString& name) {
    AnswerNextModal([this, name](QWidget& modal) {
      auto& dialog = dynamic_cast<QFileDialog&>(modal);
      // Read before the name is typed over, so it is the name the program proposed.
      offered = dialog.selectedFiles().value(0);
      EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("txt"));
      EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
      const auto* type_list = dialog.findChild<QWidget*>(QStringLiteral("fileTypeCombo"));
      // Either there is no list of file types or it is hidden; both count as not offering one.
      EXPECT_TRUE(type_list == nullptr || !type_list->isVisible());
      // Typed by the operator into the dialog's name field.
      dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
      // The name the dialog will arrive at: one typed without a suffix gets the default one, so
      // "records" becomes "records.txt".
      const QString file = QFileInfo(name).suffix().isEmpty() ? name + ".txt" : name;
      asked_to_replace = false;
      if (QFileInfo::exists(file)) {
        // Queued only when the file exists, because only then does a question follow; left
        // waiting, this answer could meet a later box.
        AnswerNextModal<QMessageBox>([this](QMessageBox& question) {
          asked_to_replace = true;
          question.button(QMessageBox::Yes)->click();
        });
      }
      // QFileDialog narrows the access to accept(), so it is called through the base class. It is
      // virtual, and the file dialog's own version still runs.
      static_cast<QDialog&>(dialog).accept();
    });
    Item("SaveAs1").trigger();
    QCoreApplication::processEvents();
  }
  // A file that cannot be opened gives a marker text, so a missing file is not taken for an empty
  // one.
  QByteArray ContentOf(const QString& name) {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }

  QTemporaryDir folder;
  QString offered;
  bool asked_to_replace = false;
};

TEST_F(KvtintSaveTest, SavesTheWholeTextByteForByteAndOffersThePathNextTime) {
  window.Memo1AppendLine("14:05\t21/03/2004\t21.5\xB0");
  window.Memo1AppendLine(std::string(300, 'w'));  // wraps on screen, one line in the file
  Memo1().moveCursor(QTextCursor::End);
  // Text without a line end, as an operator may leave it; the file must not gain one.
  Memo1().insertPlainText(QStringLiteral("typed"));

  SaveAs(folder.filePath(QStringLiteral("records")));
  EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("qz.txt"));
  // One line of 300 characters and no break where the screen wraps it. The degree sign stays a
  // single byte.
  const QByteArray expected =
      "14:05\t21/03/2004\t21.5\xB0\r\n" + QByteArray(300, 'w') + "\r\ntyped";
  EXPECT_EQ(ContentOf(QStringLiteral("records.txt")), expected);

  // Saving the empty notepad over the first file shows that the old content is replaced and not
  // kept or added to.
  window.Memo1Clear();
  SaveAs(folder.filePath(QStringLiteral("records.txt")));
  // The path of the last save is offered, with the suffix that was added to it.
  EXPECT_EQ(offered, folder.filePath(QStringLiteral("records.txt")));
  EXPECT_TRUE(asked_to_replace);
  EXPECT_EQ(ContentOf(QStringLiteral("records.txt")), QByteArray());
}

TEST_F(KvtintSaveTest, FailedWriteShowsTheErrorAndKeepsTheOldFile) {
  // The notepad is empty at this point, so this leaves an existing file of no bytes, the old file
  // of the test's name.
  SaveAs(folder.filePath(QStringLiteral("qz.txt")));
  window.Memo1AppendLine(std::string(5000, 'r'));
  QString error;
  {
    // The limit of 1000 bytes is below the 5000 to be written, so the write fails on the way. The
    // inner block lifts the limit before the results are read.
    const testing::FileSizeLimit full_disk(1000);
    AnswerNextModal<QFileDialog>([&error](QFileDialog& dialog) {
      // The replace question first, then the error box.
      AnswerNextModal<QMessageBox>([&error](QMessageBox& question) {
        // Each answer is queued just before the step that opens its box: accepting the dialog
        // brings the replace question, and Yes brings the error.
        AnswerNextModal<QMessageBox>([&error](QMessageBox& failure) {
          error = failure.text();
          failure.button(QMessageBox::Ok)->click();
        });
        question.button(QMessageBox::Yes)->click();
      });
      static_cast<QDialog&>(dialog).accept();
    });
    Item("SaveAs1").trigger();
  }
  EXPECT_EQ(error, QStringLiteral("Stream write error."));
  // Still empty and still there: neither the marker for a missing file nor the part that fitted
  // within the limit.
  EXPECT_EQ(ContentOf(QStringLiteral("qz.txt")), QByteArray());
}

TEST_F(KvtintSaveTest, CancelledSaveTouchesNothing) {
  window.Memo1AppendLine("x");
  AnswerNextModal([](QWidget& modal) { dynamic_cast<QDialog&>(modal).reject(); });
  Item("SaveAs1").trigger();
  // Not even an empty file may be left behind after a cancelled dialog.
  EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(KvtintTest, ResizeChecksTheDirectoryAndNamesItsFolderAndReason) {
  // Start-up may have left entries already, so only the growth is compared.
  const auto checks = bench.directory_log.size();
  window.resize(700, 500);
  EXPECT_EQ(bench.directory_log.size(), checks + 1);
  EXPECT_EQ(bench.directory_log.back(), "enter /home/operator");

  // A folder that cannot be made is named in the box, its characters as they are.
  window.SetEdit1Text(
      "/nowhere/donn\xC3\xA9"
      "es");
  QString detail;
  AnswerNextModal([&](QWidget& modal) {
    detail = AsBox(modal).informativeText();
    AsBox(modal).button(QMessageBox::Ok)->click();
  });
  // A different width, because a resize to the present size would cause no event. The directory
  // check runs inside this call, so the answer to its box is queued above.
  window.resize(710, 500);
  EXPECT_EQ(detail, QString::fromUtf8("/nowhere/donn\u00E9es: No such file or directory"));
}

// A window whose settings cannot be written, which is what makes closing it ask a question. Tests
// that need a working save reset the failure first.
class KvtintCloseTest : public KvtintTest {
 protected:
  // Runs after the base class is built, so start-up has had its settings without this failure.
  KvtintCloseTest() {
    bench.settings.file_name = "/home/j\xC3\xA9r\xC3\xB4me/.config/tempovik/KVT.INI";
    bench.settings.write_failure =
        SettingsWriteFailure{.path = "/home/j\xC3\xA9r\xC3\xB4me/.config/tempovik",
                             .reason = "Permission denied",
                             .give_back_command = "sudo chown -R \"$USER\" ~/.config/tempovik"};
  }

  // Closes the window, answering the box, if one opens, with `button`; the box as shown.
  struct Shown {
    bool closed = false;
    QString title, text, detail;
    QList<QMessageBox::StandardButton> buttons;
  };
  // Returns what the box showed and whether the window closed. When no box opens, the texts and
  // the list of buttons stay empty.
  Shown CloseAnswering(QMessageBox::StandardButton button) {
    Shown shown;
    AnswerNextModal([&](QWidget& modal) {
      QMessageBox& box = AsBox(modal);
      shown.title = box.windowTitle();
      shown.text = box.text();
      shown.detail = box.informativeText();
      // Stored as standard buttons and not as texts, since Qt decides their order and wording by
      // platform.
      for (QAbstractButton* each : box.buttons()) shown.buttons.append(box.standardButton(each));
      box.button(button)->click();
    });
    // close() returns false when the window refuses, which is how Cancel shows here.
    shown.closed = window.close();
    return shown;
  }
};

TEST_F(KvtintCloseTest, UnwritableSettingsAskToCloseWithoutThemOrKeepTheWindow) {
  // Cancel has to come first, as the same window is closed for good with the second answer.
  const Shown cancelled = CloseAnswering(QMessageBox::Cancel);
  EXPECT_FALSE(cancelled.closed);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(cancelled.title, QStringLiteral("Tempovik"));
  EXPECT_EQ(
      cancelled.text,
      QString::fromUtf8("Unable to write to /home/j\u00E9r\u00F4me/.config/tempovik/KVT.INI."));
  EXPECT_EQ(cancelled.detail,
            QString::fromUtf8("/home/j\u00E9r\u00F4me/.config/tempovik: Permission denied.\n\n"
                              "The folder belongs to another user, as after a run with sudo. To "
                              "give it back, run: sudo chown -R \"$USER\" ~/.config/tempovik\n\n"
                              "Close without saving the settings?"));
  EXPECT_EQ(cancelled.buttons.size(), 2);
  EXPECT_TRUE(cancelled.buttons.contains(QMessageBox::Close));
  EXPECT_TRUE(cancelled.buttons.contains(QMessageBox::Cancel));

  const Shown closed = CloseAnswering(QMessageBox::Close);
  EXPECT_TRUE(closed.closed);
  EXPECT_FALSE(window.isVisible());
  // The program remembers that it ended without saving.
  EXPECT_TRUE(bench.program.startup().ClosedUnsaved());
}

TEST_F(KvtintCloseTest, WritableSettingsCloseWithoutABox) {
  bench.settings.write_failure.reset();
  // A change made before the close, so that the saved date order differs from the one at the
  // start.
  Item("mmdd1").trigger();
  EXPECT_TRUE(window.close());
  EXPECT_EQ(bench.settings.values["Configuration/Datemode"], "MMDD");
  EXPECT_EQ(bench.settings.values["Configuration/Port"], "COM2");
}

TEST_F(KvtintCloseTest, UnattendedCloseDismissesTheOpenBoxAndAsksNothing) {
  bench.settings.write_failure.reset();
  // The program is told to end while a box waits for the operator.
  bool box_seen = false;
  // The box is left unanswered on purpose. CloseUnattended has to dismiss it, or ShowMessage below
  // would not return.
  AnswerNextModal([&](QWidget&) {
    box_seen = true;
    window.CloseUnattended();
  });
  window.ShowMessage(MessageKind::Warning, "waiting", "");
  EXPECT_TRUE(box_seen);
  EXPECT_FALSE(window.isVisible());
  // An unattended close still saves the settings when they can be written.
  EXPECT_EQ(bench.settings.values["Configuration/Port"], "COM2");
}

TEST_F(KvtintCloseTest, AfterTheSessionEndsNoCloseAsks) {
  // Any box would stop this test: none may open.
  QTimer guard;
  bool box_seen = false;
  // Looks for an open dialog and rejects it, so that an unexpected box fails the test and does not
  // leave it waiting.
  guard.callOnTimeout([&] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      box_seen = true;
      modal->reject();
    }
  });
  // Runs every 10 milliseconds whenever an event loop turns, the one of a modal box included.
  guard.start(10);

  window.SessionEnding();
  // The end of the session by itself does not close the window; that is a separate step.
  EXPECT_TRUE(window.isVisible());
  // The settings still cannot be written, yet the close goes through without the question it would
  // otherwise bring.
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(box_seen);
  EXPECT_TRUE(bench.program.startup().ClosedUnsaved());
  // Once when the session manager asked, once at the close.
  ASSERT_EQ(bench.log_lines.size(), 2U);
  // With no box to show it, the failure goes to the log. Only the start is compared, up to the
  // first letter outside ASCII.
  EXPECT_TRUE(bench.log_lines[0].starts_with("Unable to write to /home/j")) << bench.log_lines[0];
}

}  // namespace
}  // namespace tempovik
