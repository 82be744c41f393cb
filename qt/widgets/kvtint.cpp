// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/kvtint.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtGlobal>
#include <utility>

#include "core/startup/about_text.h"
#include "qt/notepad_file.h"
#include "qt/widgets/archive_browser.h"
#include "qt/widgets/automatic_readout_dialog.h"
#include "qt/widgets/caption_label.h"
#include "qt/widgets/hint_rule.h"
#include "qt/widgets/message_box.h"
#include "qt/widgets/notepad.h"
#include "qt/widgets/notice_bar.h"
#include "qt/widgets/pick_list.h"
#include "qt/widgets/qt_printer.h"
#include "qt/widgets/record_views.h"
#include "qt/widgets/serial_ports_dialog.h"

namespace tempovik {
namespace {

// Builds the main window with its panels, notepad, menus and hidden entry controls, and joins them
// to the handler objects passed to Attach. Control runs from a Qt signal through a lambda made in
// BindEvents to a handler, and comes back through methods that name a widget by enum value, such
// as SetCaption or SetVisible. The expected order is construct, Attach, show: the first show with
// handlers in place runs their FormShow, and later resizes and closes go to them as well. Dialogs
// for saving, fonts, colours and ports are created at first use and then kept.
constexpr int kClientWidth = 573;
constexpr int kClientHeight = 426;
// At the starting size the notepad's column is left with 573 - 129 = 444 pixels of width and 426 -
// 65 - 39 = 322 of height, as the layouts add no margins or spacing.
constexpr int kTopPanelHeight = 65;
constexpr int kBottomPanelHeight = 39;
constexpr int kLeftPanelWidth = 129;
// Set in pixels, not points, because most control rectangles below are fixed in pixels and the
// text has to fit them whatever the screen's resolution.
constexpr int kFontPixels = 14;
// Eight rows take 8 * 16 = 128 of ListBox1's 142 pixels, and ten take 160 of SetListBox's 169, so
// both lists show all their rows without scrolling.
constexpr int kListRowHeight = 16;

// The notepad's lines are the saved file's bytes, one per character.
QString FromLatin1(std::string_view bytes) {
  // Latin-1 maps each byte to the character of the same value, so no byte is lost: 0xB0 becomes
  // the degree sign, where a UTF-8 decoder would reject that byte on its own.
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The inverse of FromLatin1: the degree sign goes back to the single byte 0xB0, while ToUtf8 would
// give the two bytes 0xC2 0xB0 and change the line's length.
std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

// Every other text of the window operations: status, messages, paths.
QString FromUtf8(std::string_view text) {
  // The size is passed along because a string_view need not end in a zero byte.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Pairs with FromUtf8. Notepad lines must not go through this pair, since their bytes above 0x7F
// are not UTF-8.
std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// Returns the pointer with its own type, so a control can be created, named, placed and stored in
// its member in one expression. The rectangle is relative to the control's parent.
template <typename Control>
Control* Place(Control* control, const char* name, QRect geometry) {
  control->setObjectName(QLatin1StringView(name));
  control->setGeometry(geometry);
  return control;
}

// Sets no geometry, unlike Place, because the layouts in the constructor position the panels.
QWidget* Panel(const char* name, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QLatin1StringView(name));
  return panel;
}

// A frame holding one centred label of fixed size.
CaptionLabel* FramedLabel(QWidget* parent, const char* frame_name, QRect frame_geometry,
                          const QString& frame_caption, const char* label_name,
                          QRect label_geometry) {
  // The label is a child of the frame, so its rectangle counts from the frame's corner. Callers
  // get only the label back and reach the frame through parentWidget().
  auto* frame = Place(new QGroupBox(frame_caption, parent), frame_name, frame_geometry);
  return Place(new CaptionLabel(CaptionLabel::Fit::Centred, frame), label_name, label_geometry);
}

// Stores the hint with tips switched on but shows nothing yet; the tool tip itself is set when the
// constructor calls ApplyTips.
QPushButton* Button(QWidget* parent, const char* name, QRect geometry, const QString& caption,
                    const QString& hint) {
  auto* button = Place(new QPushButton(caption, parent), name, geometry);
  SetHint(*button, hint, true);
  return button;
}

// The installed icon's own picture for each size (data/icons, built in), so that a small one
// is as sharp as a large one.
QIcon WindowIcon() {
  // QIcon picks the best picture by size when it draws, so the order in which the iterator finds
  // the files does not matter. With no match the icon stays null and a default is used.
  QIcon icon;
  QDirIterator pictures(QStringLiteral(":/icons/hicolor"), {QStringLiteral("tempovik.png")},
                        QDir::Files, QDirIterator::Subdirectories);
  while (pictures.hasNext()) icon.addFile(pictures.next());
  return icon;
}

}  // namespace

// Creates every permanent widget but connects none of them to a handler; until Attach runs, a
// click on a button has no effect beyond the widget itself.
Tkvtint::Tkvtint(const std::string& default_directory, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("kvtint"));
  setWindowTitle(QStringLiteral("Tempovik Interface v3.1"));
  setWindowIcon(WindowIcon());
  // Set on the window so that the child widgets inherit it; a control that needs another size,
  // such as ClearNotepad, starts from this font and overrides it.
  QFont system_font = font();
  system_font.setPixelSize(kFontPixels);
  setFont(system_font);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);
  QWidget* Panel2 = Panel("Panel2", client);
  QWidget* BottomPanel = Panel("BottomPanel", client);
  QWidget* Panel1 = Panel("Panel1", client);
  Memo1 = new Notepad(client);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  NoticeBar1 = new NoticeBar(client);
  // These three fixed sizes leave the notepad's column as the part that grows and shrinks with the
  // window.
  Panel2->setFixedHeight(kTopPanelHeight);
  BottomPanel->setFixedHeight(kBottomPanelHeight);
  Panel1->setFixedWidth(kLeftPanelWidth);
  // Top and bottom panels span the width; the left panel and the notepad share the rest,
  // the notices' bar, when shown, above the notepad.
  auto* rows = new QVBoxLayout(client);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(Panel2);
  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  middle->addWidget(Panel1);
  auto* notepad_column = new QVBoxLayout;
  notepad_column->setSpacing(0);
  notepad_column->addWidget(NoticeBar1);
  notepad_column->addWidget(Memo1);
  middle->addLayout(notepad_column);
  rows->addLayout(middle);
  rows->addWidget(BottomPanel);

  // The hidden controls come after the panels and the notepad because they are raised above them.
  BuildTopPanel(*Panel2);
  BuildLeftPanel(*Panel1);
  BuildBottomPanel(*BottomPanel);
  BuildHiddenControls(*client, default_directory);
  BuildMenu();
  // Has to follow all the Build calls: ApplyTips reads the stored hints once and copies them into
  // tool tips. A control added or a hint changed later needs another call.
  ApplyTips(*this);

  move(434, 110);
  // The menu bar takes its height from the window, so it is added here to leave the client area
  // its 426 pixels. BuildMenu must have filled the bar first, or the size hint would be too small.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

// Cuts the ties in the body because the child widgets are destroyed only afterwards, by the base
// classes, and may still send signals or focus events then. Deleting bindings_ here also takes it
// off the window's list of children, so it is not deleted twice.
Tkvtint::~Tkvtint() {
  // No control reaches the handlers while the window is taken down.
  StationEdit->removeEventFilter(this);
  // Goes before the reset because the connected lambdas use what handlers_ holds.
  delete bindings_;
  handlers_.reset();
}

// Can be called again to switch handlers: deleting the old context object drops every connection
// made with it, so a click never reaches two sets. The old connections go before handlers_ is
// replaced, and BindEvents comes last because it reads both new values.
void Tkvtint::Attach(const KvtintHandlers& handlers) {
  delete bindings_;
  bindings_ = new QObject(this);
  handlers_.emplace(handlers);
  BindEvents();
}

// Fills the top panel from two tables, one for the framed labels and one for the port buttons.
// Each row ends with the address of the member that receives the new widget, so a new row needs a
// member to go with it.
void Tkvtint::BuildTopPanel(QWidget& panel) {
  struct Field {
    const char* frame;
    QRect frame_geometry;
    const char* caption;
    const char* label;
    QRect label_geometry;
    const char* hint;
    CaptionLabel** target;
  };
  // Each frame rectangle counts from the panel and each label rectangle from its frame:
  // SerialLabel at 6, 19 in a frame at 6, 6 lies at 12, 25 in the panel.
  const Field fields[] = {
      {"SerialBox",
       {6, 6, 72, 46},
       "Serial",
       "SerialLabel",
       {6, 19, 59, 20},
       "Shows serial number read from Tempovik",
       &SerialLabel},
      {"TimeDateBox",
       {83, 6, 148, 46},
       "Tempovik Time/Date",
       "TimeDateLabel",
       {6, 19, 136, 20},
       "Shows time and date of Tempovik clock",
       &TimeDateLabel},
      {"UnitsGroupBox",
       {237, 6, 58, 46},
       "Units",
       "UnitsLabel",
       {6, 19, 46, 20},
       "Shows Celsius or Fahrenheit read from Tempovik",
       &UnitsLabel},
  };
  for (const Field& field : fields) {
    *field.target =
        FramedLabel(&panel, field.frame, field.frame_geometry, QLatin1StringView(field.caption),
                    field.label, field.label_geometry);
    // Frame and label get the same hint, so the tip does not change as the pointer moves from the
    // border to the text.
    SetHint(*(*field.target)->parentWidget(), QLatin1StringView(field.hint), true);
    SetHint(**field.target, QLatin1StringView(field.hint), true);
  }

  auto* ComGroup =
      Place(new QGroupBox(QStringLiteral("COM port"), &panel), "ComGroup", {301, 6, 148, 46});
  // The port buttons are siblings of this frame, not its children, so TipFor never takes this hint
  // for them; each one needs its own from the table.
  SetHint(*ComGroup, QStringLiteral("Selects serial port for Tempovik connection"), true);
  // Children of the panel drawn over the frame: the panel's only radio buttons, one group.
  struct Port {
    const char* name;
    QRect geometry;
    const char* caption;
    const char* hint;
    QRadioButton** target;
  };
  // These rectangles are in panel coordinates, chosen to fall inside ComGroup, which spans x from
  // 301 to 449: the first button starts at 312 and the last ends at 420 + 25 = 445.
  const Port ports[] = {
      {"Com1RadioButton", {312, 26, 25, 20}, "1", "Sets COM1 as interface port", &Com1RadioButton},
      {"Com2RadioButton", {348, 26, 29, 20}, "2", "Sets COM2 as interface port", &Com2RadioButton},
      {"Com3RadioButton", {384, 26, 25, 20}, "3", "Sets COM3 as interface port", &Com3RadioButton},
      {"Com4RadioButton", {420, 26, 25, 20}, "4", "Sets COM4 as interface port", &Com4RadioButton},
  };
  // Besides making the ports exclusive, the group is what radio->group() returns in SetChecked,
  // which uses that pointer without testing it. Every button RadioOf can return therefore has to
  // belong to a group.
  auto* port_group = new QButtonGroup(&panel);
  // The buttons are as narrow as designed: a small mark keeps their digit in view.
  panel.setStyleSheet(QStringLiteral(
      "QRadioButton { spacing: 2px; } QRadioButton::indicator { width: 12px; height: 12px; }"));
  for (const Port& port : ports) {
    *port.target =
        Place(new QRadioButton(QLatin1StringView(port.caption), &panel), port.name, port.geometry);
    SetHint(**port.target, QLatin1StringView(port.hint), true);
    (*port.target)->raise();
    port_group->addButton(*port.target);
  }
  // COM2 is the starting choice. No handler runs for it, since toggled is connected only in
  // Attach, and a later CheckPortButton for COM2 while it is still checked emits nothing either.
  Com2RadioButton->setChecked(true);
}

// Creates the column of command buttons and, below them, three framed labels. All of them are
// placed by fixed coordinates, so changing one height means moving whatever stands below it.
void Tkvtint::BuildLeftPanel(QWidget& panel) {
  Settimebutton = Button(&panel, "Settimebutton", {13, 0, 104, 26}, QStringLiteral("Set &Time"),
                         QStringLiteral("Sets Tempovik clock from computer"));
  ClearNotepad = Button(&panel, "ClearNotepad", {13, 32, 104, 26}, QStringLiteral("Clea&r Notepad"),
                        QStringLiteral("Clears all data from display window"));
  // Starts from the inherited font so that only size and weight differ, 13 pixels in bold instead
  // of the 14 of the other buttons.
  QFont small_bold = ClearNotepad->font();
  small_bold.setPixelSize(13);
  small_bold.setBold(true);
  ClearNotepad->setFont(small_bold);
  QPalette black_text = ClearNotepad->palette();
  // Without a colour group this call sets the active, inactive and disabled colours alike, so the
  // caption stays black in each state.
  black_text.setColor(QPalette::ButtonText, Qt::black);
  ClearNotepad->setPalette(black_text);
  ResetMemory = Button(&panel, "ResetMemory", {13, 64, 104, 26}, QStringLiteral("&Clear Memory"),
                       QStringLiteral("Clears data from Tempovik ready for next session"));
  StationButton =
      Button(&panel, "StationButton", {13, 96, 104, 26}, QStringLiteral("Set &Stations"),
             QStringLiteral("Sets number of stations (per set) for this Tempovik"));
  // Stays disabled until a handler enables it through SetEnabled with Control::StationButton;
  // SetButton below starts the same way.
  StationButton->setEnabled(false);
  SetButton =
      Button(&panel, "SetButton", {13, 128, 104, 24}, QStringLiteral("Set S&ets"),
             QStringLiteral("Sets number of sets of stations in use OR number of alpha stations"));
  SetButton->setEnabled(false);

  // The labels of this panel have no hint of their own; VersionLabel shows no tip itself,
  // so all three show their frame's hint.
  VersionLabel = FramedLabel(&panel, "VersionBox", {13, 176, 104, 41}, QStringLiteral("Version"),
                             "VersionLabel", {8, 16, 88, 16});
  SetHint(*VersionLabel->parentWidget(), QStringLiteral("Shows Tempovik firmware version"), true);
  CapacityLabel = FramedLabel(&panel, "CapacityBox", {13, 224, 104, 41},
                              QStringLiteral("Memory size"), "CapacityLabel", {8, 16, 89, 17});
  SetHint(*CapacityLabel->parentWidget(), QStringLiteral("Shows total memory data record capacity"),
          true);
  // An empty hint with tips on makes TipFor stop at the label, find no text there and move on to
  // the frame, whose hint it returns. VersionLabel has tips off, so its search goes straight to
  // the frame and ends with the same kind of result.
  SetHint(*CapacityLabel, QString(), true);
  StationsLabel = FramedLabel(&panel, "StationBox", {13, 272, 104, 41},
                              QStringLiteral("Sets:Stations"), "StationsLabel", {8, 16, 89, 17});
  SetHint(*StationsLabel->parentWidget(),
          QStringLiteral("Shows the number and type of sets and stations"), true);
  SetHint(*StationsLabel, QString(), true);
}

// Creates the read button and, to its right, a line of text that starts empty. Label1 has no frame
// and resizes with its caption, so only its position is set.
void Tkvtint::BuildBottomPanel(QWidget& panel) {
  ReadButton = Button(&panel, "ReadButton", {13, 7, 104, 27}, QStringLiteral("&Read/Start"),
                      QStringLiteral("Reads serial number, time, date and data from Tempovik"));
  Label1 = new CaptionLabel(CaptionLabel::Fit::SizedToText, &panel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(128, 13);
  Label1->SetCaption(QString());
}

// Creates the controls for entering stations and sets, which stay hidden until SetVisible shows
// them. They are children of the client area but belong to no layout, so they keep these
// coordinates when the window is resized.
void Tkvtint::BuildHiddenControls(QWidget& client, const std::string& default_directory) {
  ListBox1 = Place(new PickList({"1", "2", "3", "4", "5", "6", "7", "8"}, kListRowHeight, &client),
                   "ListBox1", {224, 102, 26, 142});
  // Showing the list is not enough to make it usable: it also has to be enabled through
  // SetEnabled.
  ListBox1->setEnabled(false);

  // Four cells, each an optional digit; a blank cell shows as a space.
  StationEdit = Place(new QLineEdit(&client), "StationEdit", {320, 200, 57, 24});
  // With digits in the first and third cells only, the display text is "1 3 " while text() would
  // drop the blanks and give "13"; StationEditText reads the display text so that positions
  // survive.
  StationEdit->setInputMask(QStringLiteral("0000; "));
  StationEdit->setEnabled(false);
  SetHint(*StationEdit, QStringLiteral("Enter up to 4 digits for stations"), true);

  CheckBox1 =
      Place(new QCheckBox(QStringLiteral("Accept"), &client), "CheckBox1", {376, 200, 81, 25});
  SetHint(*CheckBox1, QStringLiteral("Click here to accept number of stations"), true);

  SetListBox = Place(
      new PickList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, kListRowHeight, &client),
      "SetListBox", {264, 104, 25, 169});
  SetGroup =
      Place(new QGroupBox(QStringLiteral("Set type"), &client), "SetGroup", {296, 120, 129, 81});
  // The window's only radio buttons, a pair of their own drawn over the frame.
  alphaButton = Place(new QRadioButton(QStringLiteral("Alphabetic"), &client), "alphaButton",
                      {312, 144, 100, 17});
  NumerButton = Place(new QRadioButton(QStringLiteral("Numeric"), &client), "NumerButton",
                      {312, 168, 100, 17});
  // Keeps this pair apart from the port buttons, so choosing a set type never unchecks a port.
  // Neither button is checked at the start.
  auto* set_type_group = new QButtonGroup(&client);
  set_type_group->addButton(alphaButton);
  set_type_group->addButton(NumerButton);

  // Each later control lies above the earlier ones, all above the notepad and the panels,
  // and hides what lies beneath it.
  for (QWidget* control : std::initializer_list<QWidget*>{
           ListBox1, StationEdit, CheckBox1, SetListBox, SetGroup, alphaButton, NumerButton}) {
    // A widget such as a check box or radio button paints no background of its own, so without the
    // fill the notepad's text would show through it.
    control->setAutoFillBackground(true);
    control->hide();
    control->raise();
  }
  // Pressing Tab in the station entry goes straight to the Accept box; the focus leaving the entry
  // is also what makes eventFilter report it.
  setTabOrder(StationEdit, CheckBox1);

  // Never shown by this class: the line edit serves as storage for a directory, read and written
  // through Edit1Text and SetEdit1Text.
  Edit1 = Place(new QLineEdit(FromUtf8(default_directory), &client), "Edit1", {0, 77, 110, 24});
  Edit1->hide();
}

// Creates the items and their first check marks only; what each item does is connected in
// BindEvents, so a new item needs an entry in both places.
void Tkvtint::BuildMenu() {
  QMenuBar* Edit = menuBar();
  Edit->setObjectName(QStringLiteral("Edit"));
  const auto add_menu = [Edit](const char* name, const QString& caption) {
    QMenu* menu = Edit->addMenu(caption);
    menu->setObjectName(QLatin1StringView(name));
    return menu;
  };
  // The hint is kept as the item's status tip; the window has no status bar to show it.
  const auto add_item = [](QMenu* menu, const char* name, const QString& caption,
                           const QString& hint) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1StringView(name));
    item->setStatusTip(hint);
    return item;
  };
  // Borrows add_item by reference, which is fine because neither lambda is used after this
  // function returns.
  const auto add_check_item = [&add_item](QMenu* menu, const char* name, const QString& caption,
                                          const QString& hint, bool checked) {
    QAction* item = add_item(menu, name, caption, hint);
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
  };

  QMenu* File1 = add_menu("File1", QStringLiteral("File"));
  SaveAs1 = add_item(File1, "SaveAs1", QStringLiteral("Save &As.."),
                     QStringLiteral("Save notepad contents to a text file"));
  PrinterSetup1 = add_item(File1, "PrinterSetup1", QStringLiteral("Printer &Setup"), QString());
  Print1 = add_item(File1, "Print1", QStringLiteral("Print &Results"),
                    QStringLiteral("Print results in one column"));
  Print2columns1 = add_item(File1, "Print2columns1", QStringLiteral("Print &2 columns"),
                            QStringLiteral("Set font type first if necessary"));
  Print3columns1 = add_item(File1, "Print3columns1", QStringLiteral("Print &3 columns"),
                            QStringLiteral("Set font type first if necessary"));
  File1->addSeparator();
  ExportCsv1 = add_item(File1, "ExportCsv1", QStringLiteral("&Export CSV..."),
                        QStringLiteral("Save the records of the read-out for a spreadsheet"));
  Report1 = add_item(File1, "Report1", QStringLiteral("Re&port..."),
                     QStringLiteral("Print the read-out's statistics, chart and records"));

  QMenu* Edit2 = add_menu("Edit2", QStringLiteral("&Edit"));
  Copy1 = add_item(Edit2, "Copy1", QStringLiteral("&Copy to Clipboard"),
                   QStringLiteral("Allows selected data to be pasted to other applications"));
  SelectAll1 = add_item(Edit2, "SelectAll1", QStringLiteral("Se&lect All"), QString());
  SetFont1 = add_item(Edit2, "SetFont1", QStringLiteral("Set Character &Font"), QString());

  QMenu* View1 = add_menu("View1", QStringLiteral("&View"));
  Chart1 = add_item(View1, "Chart1", QStringLiteral("&Chart"),
                    QStringLiteral("Chart the read-out's temperatures over time"));

  QMenu* Archive1 = add_menu("Archive1", QStringLiteral("&Archive"));
  Readouts1 =
      add_item(Archive1, "Readouts1", QStringLiteral("&Read-outs..."),
               QStringLiteral("List the archived read-outs, open, export or withdraw them"));
  Loggers1 = add_item(Archive1, "Loggers1", QStringLiteral("&Loggers..."),
                      QStringLiteral("Every logger the archive knows: its calibration, last "
                                     "read-out, memory and clock, and its whole history"));
  AuditTrail1 = add_item(Archive1, "AuditTrail1", QStringLiteral("&Audit trail..."),
                         QStringLiteral("Who did what to which logger and to the archive, when"));

  QMenu* memory1 = add_menu("memory1", QStringLiteral("Tempovik &memory"));
  Recovermemory1 =
      add_item(memory1, "Recovermemory1", QStringLiteral("&Recover memory"),
               QStringLiteral("Prepares to read all 682 latest samples (Tempovik Plus only)"));

  QMenu* Options1 = add_menu("Options1", QStringLiteral("&Options"));
  // The date items, like the stop bit items below, are not joined in a QActionGroup, so checking
  // one does not uncheck the other. Whoever changes a choice has to set both marks through
  // SetMenuChecked.
  ddmm1 = add_check_item(Options1, "ddmm1", QStringLiteral("&Date/Month"),
                         QStringLiteral("Prepares to read date in dd/mm/yyyy format"), true);
  mmdd1 = add_check_item(Options1, "mmdd1", QStringLiteral("&Month/Date"),
                         QStringLiteral("Prepares to read date in mm/dd/yyyy format"), false);
  N1stopbit1 =
      add_check_item(Options1, "N1stopbit1", QStringLiteral("&1 stop bit"),
                     QStringLiteral("Special setting in case of USB comms problems"), false);
  N2stopbits1 = add_check_item(Options1, "N2stopbits1", QStringLiteral("&2 stop bits"),
                               QStringLiteral("Normal setting"), true);
  Options1->addSeparator();
  // Stands alone, unlike the pairs above, so its mark simply shows on or off.
  FastReadout1 = add_check_item(
      Options1, "FastReadout1", QStringLiteral("&Fast read-out"),
      QStringLiteral("Take each reply as soon as its line has arrived, not at the next poll"),
      false);
  SerialPorts1 =
      add_item(Options1, "SerialPorts1", QStringLiteral("&Serial ports..."),
               QStringLiteral("Chooses the serial device of each COM port, such as a USB adapter"));
  Limits1 = add_item(Options1, "Limits1", QStringLiteral("&Limits..."),
                     QStringLiteral("Edits the limit profiles and which logger each one checks"));
  AutomaticReadout1 =
      add_item(Options1, "AutomaticReadout1", QStringLiteral("&Automatic read-out..."),
               QStringLiteral("Devices read out when plugged in, their files, and the warnings"));

  QMenu* Help1 = add_menu("Help1", QStringLiteral("&Help"));
  About1 = add_item(Help1, "About1", QStringLiteral("&About tempovik"), QString());
}

// Creates the dialog at the first save and returns the same one afterwards, so the folder and file
// name of the last save are still there. The window owns it as its parent.
QFileDialog& Tkvtint::SaveDialog() {
  if (SaveDialog1 != nullptr) return *SaveDialog1;
  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  // The chooser widgets hidden below exist only in Qt's own dialog; a platform dialog has no such
  // children to find.
  SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  // Allows a name that does not exist yet, which a save needs.
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  // Added when the typed name has no extension: "run7" is saved as "run7.txt", while "run7.csv"
  // stays as it is.
  SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));
  const QDir records_folder(QDir::home().filePath(QStringLiteral("tempovik")));
  // The records folder is used only if it already exists at this moment; it is not created here,
  // and the home directory serves instead.
  SaveDialog1->setDirectory(records_folder.exists() ? records_folder : QDir::home());
  SaveDialog1->selectFile(QStringLiteral("qz.txt"));
  // No file-type list: the dialog's type chooser is hidden.
  for (const char* name : {"fileTypeCombo", "fileTypeLabel"}) {
    // The names are internal to Qt, so a version that renames these widgets leaves the chooser
    // visible instead of failing on a null pointer.
    if (auto* chooser = SaveDialog1->findChild<QWidget*>(QLatin1StringView(name))) chooser->hide();
  }
  return *SaveDialog1;
}

// Kept between uses like the save dialog. SetFont1Click sets the current font before each run, so
// a selection left from last time does not matter.
QFontDialog& Tkvtint::FontDialog() {
  if (FontDialog1 != nullptr) return *FontDialog1;
  FontDialog1 = new QFontDialog(this);
  FontDialog1->setObjectName(QStringLiteral("FontDialog1"));
  FontDialog1->setOption(QFontDialog::DontUseNativeDialog);
  return *FontDialog1;
}

// The font dialog offers no colour; this one follows it.
QColorDialog& Tkvtint::ColorDialog() {
  if (FontColorDialog != nullptr) return *FontColorDialog;
  FontColorDialog = new QColorDialog(this);
  FontColorDialog->setObjectName(QStringLiteral("FontColorDialog"));
  FontColorDialog->setOption(QColorDialog::DontUseNativeDialog);
  return *FontColorDialog;
}

// Cannot be created in the constructor because it needs the serial ports held by handlers_, so
// call it only after Attach.
SerialPortsDialog& Tkvtint::PortsDialog() {
  if (SerialPortsDialog1 == nullptr) {
    SerialPortsDialog1 = new SerialPortsDialog(handlers_->serial_ports, this);
  }
  return *SerialPortsDialog1;
}

// Makes all the connections from widgets to handlers. The local names are references, so a lambda
// that captures one by reference is bound to the handler object itself and stays valid after this
// function returns.
void Tkvtint::BindEvents() {
  Dialogue& dialogue = handlers_->dialogue;
  PortChoice& port_choice = handlers_->port_choice;
  Startup& startup = handlers_->startup;
  PrintCommands& printing = handlers_->printing;
  RecordViews& record_views = handlers_->record_views;
  ArchiveBrowser& archive = handlers_->archive;
  // Used as the context of each connection below, so deleting bindings_ breaks them all at once. A
  // new connection made without it would survive a second Attach and call the old handler.
  QObject* context = bindings_;

  connect(ReadButton, &QPushButton::clicked, context, [&dialogue] { dialogue.Getdata(); });
  // A click in the notepad is a command to stop the records, not just a way to place the cursor.
  connect(Memo1, &Notepad::Clicked, context, [&dialogue] { dialogue.Stoprecords(); });
  connect(Settimebutton, &QPushButton::clicked, context,
          [&dialogue] { dialogue.SettimebuttonClick(); });
  // Handled in the window because it empties only the notepad; the button for the device's memory
  // goes to the dialogue instead.
  connect(ClearNotepad, &QPushButton::clicked, context, [this] { ClearBuffer1Click(); });
  connect(ResetMemory, &QPushButton::clicked, context,
          [&dialogue] { dialogue.Clearmemory1Click(); });
  connect(StationButton, &QPushButton::clicked, context,
          [&dialogue] { dialogue.StationButtonClick(); });
  connect(SetButton, &QPushButton::clicked, context, [&dialogue] { dialogue.SetButtonClick(); });
  connect(ListBox1, &PickList::Picked, context,
          [this, &dialogue] { dialogue.StationCountPicked(ListBox1->ItemIndex()); });
  // The set type is read at the moment of the pick. With neither radio button checked the handler
  // gets false, the same as for Numeric.
  connect(SetListBox, &PickList::Picked, context, [this, &dialogue] {
    dialogue.SetCountPicked(SetListBox->ItemIndex(), alphaButton->isChecked());
  });
  // Leaving the entry has no signal that tells the reason for the focus change, so a filter is
  // used. Installing it again at a second Attach adds no duplicate, as Qt keeps one entry for each
  // filter object.
  StationEdit->installEventFilter(this);

  // A port button's handler runs when the button becomes checked, by a click or from code.
  for (const TComPortNumber port : {TComPortNumber::pnCOM1, TComPortNumber::pnCOM2,
                                    TComPortNumber::pnCOM3, TComPortNumber::pnCOM4}) {
    // The signal is toggled and not clicked so that CheckPortButton takes the same path as the
    // operator. A change from COM2 to COM3 emits it twice, and the test lets only the newly
    // checked button through.
    connect(PortButtonOf(port), &QRadioButton::toggled, context,
            [&port_choice, port](bool checked) {
              if (checked) port_choice.ChoosePort(port);
            });
  }

  connect(SaveAs1, &QAction::triggered, context, [this] { SaveAs1Click(); });
  connect(Copy1, &QAction::triggered, context, [this] { Copy1Click(); });
  connect(SelectAll1, &QAction::triggered, context, [this] { SelectAll1Click(); });
  connect(SetFont1, &QAction::triggered, context, [this] { SetFont1Click(); });
  connect(PrinterSetup1, &QAction::triggered, context,
          [&printing] { printing.PrinterSetup1Click(); });
  // The font and colour are read when the item is chosen, so a change made with SetFont1Click
  // applies to the next print. The two multi-column commands do the same.
  connect(Print1, &QAction::triggered, context, [this, &printing] {
    printing.Print1Click(PrintFontFromNotepad(Memo1Font(), Memo1FontColor()));
  });
  connect(Print2columns1, &QAction::triggered, context, [this, &printing] {
    printing.Print2columns1Click(PrintFontFromNotepad(Memo1Font(), Memo1FontColor()));
  });
  connect(Print3columns1, &QAction::triggered, context, [this, &printing] {
    printing.Print3columns1Click(PrintFontFromNotepad(Memo1Font(), Memo1FontColor()));
  });
  connect(ExportCsv1, &QAction::triggered, context,
          [&record_views] { record_views.ExportCsv1Click(); });
  connect(Report1, &QAction::triggered, context, [&record_views] { record_views.Report1Click(); });
  connect(Chart1, &QAction::triggered, context, [&record_views] { record_views.Chart1Click(); });
  connect(Readouts1, &QAction::triggered, context, [&archive] { archive.Readouts1Click(); });
  connect(Loggers1, &QAction::triggered, context, [&archive] { archive.Loggers1Click(); });
  connect(AuditTrail1, &QAction::triggered, context, [&archive] { archive.AuditTrail1Click(); });
  connect(Recovermemory1, &QAction::triggered, context,
          [&dialogue] { dialogue.Recovermemory1Click(); });
  connect(SerialPorts1, &QAction::triggered, context, [this] { SerialPorts1Click(); });
  // Tested at each click because the callback may be unset; the item then does nothing.
  connect(Limits1, &QAction::triggered, context, [this] {
    if (handlers_->edit_limits) handlers_->edit_limits();
  });
  connect(AutomaticReadout1, &QAction::triggered, context, [this] { AutomaticReadout1Click(); });
  connect(About1, &QAction::triggered, context, [this] { About1Click(); });

  // A click on an option item does not move its check mark; its handler does.
  const std::pair<QAction*, std::function<void()>> options[] = {
      {ddmm1, [&startup] { startup.ddmm1Click(); }},
      {mmdd1, [&startup] { startup.mmdd1Click(); }},
      {N1stopbit1, [&port_choice] { port_choice.N1stopbit1Click(); }},
      {N2stopbits1, [&port_choice] { port_choice.N2stopbits1Click(); }},
      {FastReadout1, [&startup] { startup.FastReadout1Click(); }},
  };
  // Pointer and function are copied into the lambda, since the array is gone once this function
  // returns while the connection lives on.
  for (const auto& option : options) {
    connect(option.first, &QAction::triggered, context,
            [item = option.first, handler = option.second](bool checked) {
              // Qt has already flipped the mark when triggered arrives. If Date/Month is on and
              // clicked, checked is false and this line sets it back to true before the handler
              // decides. setChecked does not emit triggered, so there is no loop.
              item->setChecked(!checked);
              handler();
            });
  }
}

void Tkvtint::ClearBuffer1Click() { Memo1->clear(); }

void Tkvtint::Copy1Click() { Memo1->copy(); }

void Tkvtint::SelectAll1Click() { Memo1->selectAll(); }

// Runs two dialogs in turn, font and then colour, and applies both results in one call at the end.
// Cancelling the first changes nothing; cancelling the second still applies the new font with the
// old colour.
void Tkvtint::SetFont1Click() {
  QFontDialog& font_dialog = FontDialog();
  font_dialog.setCurrentFont(Memo1->font());
  if (font_dialog.exec() != QDialog::Accepted) return;
  const QFont chosen = font_dialog.selectedFont();
  // Holds the present colour as the fallback and is overwritten only if the colour dialog is
  // accepted.
  QColor colour = Memo1->FontColor();
  QColorDialog& colour_dialog = ColorDialog();
  colour_dialog.setCurrentColor(colour);
  if (colour_dialog.exec() == QDialog::Accepted) colour = colour_dialog.selectedColor();
  Memo1->SetFontAndColor(chosen, colour);
}

// Writes the whole notepad, not just a selection, as Latin-1, which turns each character back into
// the byte it came from. The dialog is modal, so the text is taken after the operator has chosen a
// file.
void Tkvtint::SaveAs1Click() {
  QFileDialog& save_dialog = SaveDialog();
  if (save_dialog.exec() != QDialog::Accepted || save_dialog.selectedFiles().isEmpty()) return;
  const QString path = save_dialog.selectedFiles().constFirst();
  // The next save offers the file just chosen.
  save_dialog.selectFile(path);
  // A returned value is the failure's text and an empty optional means success, so the message
  // appears only on failure. The full stop is added here because the text comes without one.
  if (const auto failure = WriteNotepadFile(path, Memo1->WholeText().toLatin1())) {
    ShowMessage(MessageKind::Error, ToUtf8(*failure + u'.'), {});
  }
}

void Tkvtint::SerialPorts1Click() { PortsDialog().exec(); }

// Without settings there is nothing to edit, so the item does nothing. This dialog is built anew
// for each use, so it keeps no entries from an earlier opening.
void Tkvtint::AutomaticReadout1Click() {
  if (handlers_->settings == nullptr) return;
  AutomaticReadoutDialog dialog(*handlers_->settings, this);
  dialog.exec();
}

// Collects the program version, the Qt version in use at run time and the archive's location, and
// leaves the wording to AboutText.
void Tkvtint::About1Click() {
  // The location is asked for at each opening, and an unset callback gives an empty string instead
  // of a call that cannot be made.
  const std::string archive =
      handlers_->archive_location ? handlers_->archive_location() : std::string();
  const std::string text =
      AboutText(ToUtf8(QCoreApplication::applicationVersion()), qVersion(), archive);
  QMessageBox box(QMessageBox::Information, QStringLiteral("About tempovik"), FromUtf8(text),
                  QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.setTextFormat(Qt::PlainText);
  // Replaces the standard information symbol that the box type would show, so it has to come after
  // the box is constructed.
  box.setIconPixmap(windowIcon().pixmap(64, 64));
  box.exec();
}

QFont Tkvtint::Memo1Font() const { return Memo1->font(); }

QColor Tkvtint::Memo1FontColor() const { return Memo1->FontColor(); }

// Translates the enum that handlers use into the widget. There is no default case, so a compiler
// can warn when a new enumerator is left out here.
CaptionLabel* Tkvtint::LabelOf(Label label) const {
  switch (label) {
    case Label::Label1:
      return Label1;
    case Label::SerialLabel:
      return SerialLabel;
    case Label::TimeDateLabel:
      return TimeDateLabel;
    case Label::UnitsLabel:
      return UnitsLabel;
    case Label::VersionLabel:
      return VersionLabel;
    case Label::CapacityLabel:
      return CapacityLabel;
    case Label::StationsLabel:
      return StationsLabel;
  }
  // Reached only with a value outside the enumerators listed; it keeps the result non-null, as
  // callers use the pointer without a test. The other lookups end the same way.
  return Label1;
}

// Returns the common base class because SetEnabled, IsEnabled and SetVisible need nothing more
// specific. Only controls listed here can be reached that way.
QWidget* Tkvtint::ControlOf(Control control) const {
  switch (control) {
    case Control::ReadButton:
      return ReadButton;
    case Control::StationButton:
      return StationButton;
    case Control::SetButton:
      return SetButton;
    case Control::ListBox1:
      return ListBox1;
    case Control::StationEdit:
      return StationEdit;
    case Control::CheckBox1:
      return CheckBox1;
    case Control::SetListBox:
      return SetListBox;
    case Control::SetGroup:
      return SetGroup;
    case Control::alphaButton:
      return alphaButton;
    case Control::NumerButton:
      return NumerButton;
  }
  return ReadButton;
}

PickList* Tkvtint::ListOf(ListBox list) const {
  return list == ListBox::ListBox1 ? ListBox1 : SetListBox;
}

// Covers the ports and the set type pair together, so SetChecked works on either group;
// PortButtonOf is the lookup by port number.
QRadioButton* Tkvtint::RadioOf(RadioButton button) const {
  switch (button) {
    case RadioButton::Com1RadioButton:
      return Com1RadioButton;
    case RadioButton::Com2RadioButton:
      return Com2RadioButton;
    case RadioButton::Com3RadioButton:
      return Com3RadioButton;
    case RadioButton::Com4RadioButton:
      return Com4RadioButton;
    case RadioButton::alphaButton:
      return alphaButton;
    case RadioButton::NumerButton:
      return NumerButton;
  }
  return Com2RadioButton;
}

QRadioButton* Tkvtint::PortButtonOf(TComPortNumber port) const {
  switch (port) {
    case TComPortNumber::pnCOM1:
      return Com1RadioButton;
    case TComPortNumber::pnCOM2:
      return Com2RadioButton;
    case TComPortNumber::pnCOM3:
      return Com3RadioButton;
    case TComPortNumber::pnCOM4:
      return Com4RadioButton;
  }
  // Falls back to the same port that BuildTopPanel checks at the start.
  return Com2RadioButton;
}

bool Tkvtint::IsPortButtonChecked(TComPortNumber port) const {
  return PortButtonOf(port)->isChecked();
}

// Unchecks the others of the group, then reports the change to the handler.
void Tkvtint::CheckPortButton(TComPortNumber port) { PortButtonOf(port)->setChecked(true); }

// Lists only the checkable option items, since the enum serves IsMenuChecked and SetMenuChecked.
QAction* Tkvtint::MenuItemOf(MenuItem item) const {
  switch (item) {
    case MenuItem::ddmm1:
      return ddmm1;
    case MenuItem::mmdd1:
      return mmdd1;
    case MenuItem::N1stopbit1:
      return N1stopbit1;
    case MenuItem::N2stopbits1:
      return N2stopbits1;
    case MenuItem::FastReadout1:
      return FastReadout1;
  }
  return ddmm1;
}

void Tkvtint::SetCaption(Label label, std::string_view text) {
  LabelOf(label)->SetCaption(FromUtf8(text));
}

std::string Tkvtint::Caption(Label label) const { return ToUtf8(LabelOf(label)->Caption()); }

void Tkvtint::SetEnabled(Control control, bool enabled) { ControlOf(control)->setEnabled(enabled); }

bool Tkvtint::IsEnabled(Control control) const { return ControlOf(control)->isEnabled(); }

void Tkvtint::SetVisible(Control control, bool visible) { ControlOf(control)->setVisible(visible); }

int Tkvtint::ItemIndex(ListBox list) const { return ListOf(list)->ItemIndex(); }

void Tkvtint::SetItemIndex(ListBox list, int index) { ListOf(list)->SetItemIndex(index); }

// Returns the entry with its blanks: four empty cells give four spaces, not an empty string, so a
// caller has to test for spaces.
std::string Tkvtint::StationEditText() const { return ToUtf8(StationEdit->displayText()); }

// With an input mask the cursor can stand in any cell, so it is put back to the first one;
// otherwise the next digit could land further right.
void Tkvtint::ClearStationEdit() {
  StationEdit->clear();
  StationEdit->setCursorPosition(0);
}

// The entry has to be enabled and visible first, as Qt gives no focus to a disabled widget.
void Tkvtint::FocusStationEdit() { StationEdit->setFocus(Qt::OtherFocusReason); }

bool Tkvtint::IsChecked(RadioButton button) const { return RadioOf(button)->isChecked(); }

// For a port button, checking one that was off runs ChoosePort through the toggled signal, while
// unchecking runs no handler because the lambda in BindEvents ignores false.
void Tkvtint::SetChecked(RadioButton button, bool checked) {
  QRadioButton* radio = RadioOf(button);
  if (checked) {
    // Unchecks the others of the group, then reports the change to the handler.
    radio->setChecked(true);
    return;
  }
  // A button of an exclusive group is unchecked only with the group rule lifted.
  QButtonGroup* group = radio->group();
  // Needed because an exclusive group refuses to uncheck its checked button. The rule is restored
  // right after, so the group can be left with no button checked, yet the next choice is exclusive
  // again.
  group->setExclusive(false);
  radio->setChecked(false);
  group->setExclusive(true);
}

bool Tkvtint::IsMenuChecked(MenuItem item) const { return MenuItemOf(item)->isChecked(); }

// Moves the mark without running the item's handler, because the handlers are connected to
// triggered, which setChecked does not emit. Handlers can therefore call this while serving a
// click.
void Tkvtint::SetMenuChecked(MenuItem item, bool checked) { MenuItemOf(item)->setChecked(checked); }

std::string Tkvtint::Edit1Text() const { return ToUtf8(Edit1->text()); }

void Tkvtint::SetEdit1Text(std::string_view text) { Edit1->setText(FromUtf8(text)); }

void Tkvtint::Memo1Clear() { Memo1->clear(); }

// The line is raw bytes and not UTF-8, unlike the text given to SetCaption or SetNotice.
void Tkvtint::Memo1AppendLine(std::string_view line) { Memo1->AppendLine(FromLatin1(line)); }

// Both lines go through the same byte-to-character conversion, so the old line can be compared
// with what AppendLine stored. The result tells the caller whether the replacement took place.
bool Tkvtint::Memo1ReplaceLastLine(std::string_view old_line, std::string_view new_line) {
  return Memo1->ReplaceLastLine(FromLatin1(old_line), FromLatin1(new_line));
}

int Tkvtint::Memo1LineCount() const { return Memo1->LineCount(); }

std::string Tkvtint::Memo1Line(int index) const { return ToLatin1(Memo1->Line(index)); }

// Gives back one byte for each character, the same conversion SaveAs1Click applies before writing
// a file.
std::string Tkvtint::Memo1Text() const { return ToLatin1(Memo1->WholeText()); }

// Blocks until the box is answered. Only Yes gives true; No, Escape and a rejection by
// CloseUnattended all count as a refusal.
bool Tkvtint::AskConfirmation(std::string_view text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), FromUtf8(text),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setTextFormat(Qt::PlainText);
  return box.exec() == QMessageBox::Yes;
}

void Tkvtint::ShowMessage(MessageKind kind, std::string_view text, std::string_view detail) {
  ShowMessageBox(this, kind, FromUtf8(text), FromUtf8(detail));
}

void Tkvtint::SetNotice(std::string_view text) { NoticeBar1->SetNotice(FromUtf8(text)); }

// Asks whether to close in spite of a problem, with the details below the main text. It returns
// true only for Close, so a box ended in some other way keeps the window open.
bool Tkvtint::AskCloseAnyway(std::string_view text, std::string_view detail) {
  QMessageBox box(QMessageBox::Critical, QLatin1StringView(kApplicationTitle), FromUtf8(text),
                  QMessageBox::Close | QMessageBox::Cancel, this);
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(FromUtf8(detail));
  // Setting the box's own text format does not reach this second label. Qt creates the label in
  // setInformativeText, so the search has to come after that call, and with an empty detail there
  // may be no label to find.
  if (auto* detail_label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    detail_label->setTextFormat(Qt::PlainText);
  }
  // Enter does what the operator asked for; Escape keeps the window.
  box.setDefaultButton(QMessageBox::Close);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Close;
}

// Closes the window without asking the operator. The flag is set first and stays set, so
// closeEvent reports this and any later close as unattended.
void Tkvtint::CloseUnattended() {
  unattended_ = true;
  // A box waiting for an answer would hold up the end; each returns as if cancelled.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // Only visible dialogs are rejected, as the kept ones, such as the save dialog, stay in the
    // list of top-level widgets while hidden.
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
      dialog->reject();
    }
  }
  // A window closed already, by the operator, has written what it could.
  if (isVisible()) close();
}

// Saves at once and leaves the window open. The flag also marks a close event that follows as
// unattended. Before Attach there is nothing to save through, so only the flag is set.
void Tkvtint::SessionEnding() {
  unattended_ = true;
  if (handlers_) handlers_->startup.SaveUnattended();
}

// Qt sends a show event each time the window is shown again, for example after being minimised, so
// shown_ limits FormShow to one run. A show before Attach does not use up that run.
void Tkvtint::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_ || !handlers_) return;
  // Set before the call so that a resize made within FormShow already counts, and a nested show
  // event does not start it again.
  shown_ = true;
  handlers_->startup.FormShow();
}

// Because shown_ is set only once handlers are present, testing it also covers the use of
// handlers_ below.
void Tkvtint::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Sizes set while the window is being built are no resize by the operator.
  if (shown_) handlers_->startup.FormResize();
}

// Lets FormClose decide: every outcome except StayOpen accepts the event. Without handlers the
// window closes freely, as there is nobody to ask.
void Tkvtint::closeEvent(QCloseEvent* event) {
  const CloseRequest request = unattended_ ? CloseRequest::Unattended : CloseRequest::Operator;
  event->setAccepted(!handlers_ || handlers_->startup.FormClose(request) != CloseOutcome::StayOpen);
}

// Watches StationEdit for BindEvents, which installs it only after handlers_ is filled; that is
// why handlers_ is used here without a test.
bool Tkvtint::eventFilter(QObject* watched, QEvent* event) {
  // The focus leaving the station entry for another control ends the entry; a menu or
  // another window taking the focus for a while does not, nor hiding or disabling it.
  if (watched == StationEdit && event->type() == QEvent::FocusOut) {
    // The cast is valid because Qt delivers FocusOut as a QFocusEvent. Moving on with Tab or
    // clicking another control that takes focus passes the test below and reports the entry.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
        StationEdit->isVisible() && StationEdit->isEnabled()) {
      handlers_->dialogue.StationEditExit(StationEditText());
    }
  }
  // The event is passed on and not swallowed, so the line edit still handles its own loss of
  // focus, such as hiding the cursor.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tempovik
