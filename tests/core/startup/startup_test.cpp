// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <ostream>
#include <string>

#include "core/startup/port_choice.h"
#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using testing::FakeDirectory;
using testing::FakePortDriver;
using testing::Log;
using testing::MemorySettingsFile;
using testing::RecordingWindow;
using Values = std::map<std::string, std::string>;

// The complete file written when nothing was changed. It is compared as a whole map, so a key too
// many or too few fails a test just as a wrong value does.
const Values kDefaultFile = {
    {"Configuration/Port", "COM2"},     {"Configuration/Directory", "/home/op"},
    {"Configuration/Datemode", "DDMM"}, {"Configuration/Bits", "2"},
    {"Configuration/FastReadout", "0"}, {"Ports/COM1", "/dev/ttyS0"},
    {"Ports/COM2", "/dev/ttyS1"},       {"Ports/COM3", "/dev/ttyS2"},
    {"Ports/COM4", "/dev/ttyS3"},
};

class StartupTest : public ::testing::Test {
 protected:
  // FormShow is not called here, so each test can first fill the settings or take ports away. The
  // handler closes the port before it changes the number and connects last, so the connection is
  // made on the newly chosen port.
  StartupTest() {
    window.edit1 = "C:\\";
    window.port_button_handler = [this](TComPortNumber port) {
      driver.ClosePort();
      driver.SetComPort(port);
      ConnectPort();
    };
  }

  // Logs each attempt apart from what the driver logs, so a test can tell a connect that opened a
  // port from one that found it open already.
  void ConnectPort() {
    log.push_back("connect");
    driver.OpenPort();
  }

  // Counts only lines equal to `line` as a whole; a line that merely contains the text is not
  // counted.
  int CountOf(const std::string& line) const {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }

  Log log;
  RecordingWindow window{log};
  FakePortDriver driver{log};
  MemorySettingsFile settings;
  FakeDirectory directory{log};
  DateOrder date_mode = DateOrder::DDMM;  // as handed over to the dialogue
  PortDevicePaths devices_given;
  // The callbacks capture `this` and write to the members above, so tests can check both what
  // start-up handed over and when.
  Startup startup{StartupParts{
      .window = window,
      .driver = driver,
      .settings = settings,
      .directory = directory,
      .use_date_order = [this](DateOrder order) { date_mode = order; },
      .connect_port = [this] { ConnectPort(); },
      .use_port_devices =
          [this](const PortDevicePaths& devices) {
            devices_given = devices;
            log.push_back("devices");
          },
      .default_directory = "/home/op",
      .log = [this](std::string_view line) { log.push_back("log " + testing::Quoted(line)); },
      .first_start = false,
      .list_serial_ports = {}}};
};

TEST_F(StartupTest, FirstRunOpensCom2InHomeAndWritesDefaultsAtClose) {
  startup.FormShow();

  // The device paths are handed over before anything opens, since the driver needs them to open a
  // port. Checking COM2 causes no connect because its button is already checked, so the only
  // attempt is the one at the end.
  EXPECT_EQ(log, (Log{"devices", "check Com2RadioButton", "enter /home/op", "clear Memo1",
                      "connect", "open COM2"}));
  EXPECT_TRUE(window.IsPortButtonChecked(TComPortNumber::pnCOM2));
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::ddmm1));
  EXPECT_FALSE(window.IsMenuChecked(MenuItem::mmdd1));
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::N2stopbits1));
  EXPECT_FALSE(window.IsMenuChecked(MenuItem::N1stopbit1));
  EXPECT_EQ(driver.ComPortStopBits(), TComPortStopBits::sb2BITS);
  EXPECT_EQ(window.Edit1Text(), "/home/op");
  // The index is the port number less one, so 3 is COM4.
  EXPECT_EQ(devices_given[3], "/dev/ttyS3");

  EXPECT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values, kDefaultFile);
}

TEST_F(StartupTest, EverySavedSettingComesBackUnchanged) {
  // Port, date order, stop bits, fast readout and the paths of COM1, COM3 and COM4 all differ from
  // the defaults. A setting that was ignored on reading would therefore come back changed at
  // close.
  settings.values = {
      {"Configuration/Port", "COM3"},     {"Configuration/Directory", "/home/op"},
      {"Configuration/Datemode", "MMDD"}, {"Configuration/Bits", "1"},
      {"Configuration/FastReadout", "1"}, {"Ports/COM1", "/dev/ttyUSB0"},
      {"Ports/COM2", "/dev/ttyS1"},       {"Ports/COM3", "/dev/pts/7"},
      {"Ports/COM4", "/dev/ttyACM0"},
  };
  // Closing writes into `settings.values`, so the comparison needs a copy taken beforehand.
  const Values saved = settings.values;

  startup.FormShow();
  EXPECT_EQ(driver.ComPort(), TComPortNumber::pnCOM3);
  EXPECT_EQ(date_mode, DateOrder::MMDD);
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::mmdd1));
  EXPECT_FALSE(window.IsMenuChecked(MenuItem::ddmm1));
  EXPECT_EQ(devices_given[2], "/dev/pts/7");
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::FastReadout1));
  EXPECT_EQ(driver.Framing(), ReplyFraming::LineEnd);

  EXPECT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values, saved);
}

TEST_F(StartupTest, ValuesWithoutMeaningBehaveAsDefaultsAndAreWrittenBackAsSuch) {
  // Names are compared exactly: "com4" and "mmdd" fail on their case, "01" is not "1", and "yes"
  // is not "1". The empty directory and the empty COM2 path fall back just as missing keys do.
  settings.values = {
      {"Configuration/Port", "com4"},       {"Configuration/Directory", ""},
      {"Configuration/Datemode", "mmdd"},   {"Configuration/Bits", "01"},
      {"Configuration/FastReadout", "yes"}, {"Ports/COM2", ""},
  };

  startup.FormShow();
  // Unlike the run with no settings at all, an unknown port name does not even check a button;
  // COM2 stays selected as the window was created.
  EXPECT_EQ(log, (Log{"devices", "enter /home/op", "clear Memo1", "connect", "open COM2"}));
  EXPECT_EQ(date_mode, DateOrder::DDMM);
  EXPECT_EQ(driver.ComPortStopBits(), TComPortStopBits::sb2BITS);

  EXPECT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values, kDefaultFile);
}

TEST_F(StartupTest, UnreadFileIsToldOnceWithTheSettingsThatDidReadInEffect) {
  settings.values = {{"Configuration/Port", "COM3"}, {"Configuration/Bits", "1"}};
  settings.file_name = "/home/op/.config/tempovik/KVT.INI";
  // `what` may hold several lines, one for each problem found. An empty `not_kept_because` means
  // the copy was made, so the warning names the copy instead of a reason.
  settings.unread = UnreadSettings{
      .what = "line 3 in [Configuration]: not UTF-8 text\nline 9 in [Ports]: holds a NUL byte",
      .kept_as = "/home/op/.config/tempovik/KVT.INI.bad",
      .not_kept_because = ""};
  startup.FormShow();

  // After the port of the settings opened, before the directory check: a close while the
  // box is open writes back what was read.
  EXPECT_EQ(log,
            (Log{"devices", "check N1stopbit1", "uncheck N2stopbits1", "stop bits 1",
                 "check Com3RadioButton", "connect", "open COM3",
                 "warning \"The settings file /home/op/.config/tempovik/KVT.INI could not be "
                 "read whole. The settings it did not give start from their defaults, and a "
                 "clean file replaces it when the window closes. The file as it was is kept "
                 "as /home/op/.config/tempovik/KVT.INI.bad.\" \"line 3 in [Configuration]: not "
                 "UTF-8 text\\nline 9 in [Ports]: holds a NUL byte\"",
                 "enter /home/op", "clear Memo1", "connect"}));

  // A resize repeats the directory check, hence the second "enter", but not the warning about the
  // settings file.
  startup.FormResize();
  EXPECT_EQ(CountOf("enter /home/op"), 2);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.starts_with("warning"); }),
            1);
}

TEST_F(StartupTest, UnreadFileThatCouldNotBeKeptSaysWhy) {
  // With a reason in `not_kept_because`, the warning gives the path of the copy that failed and
  // that reason, in place of the sentence saying that the file is kept.
  settings.unread = UnreadSettings{.what = "/cfg/KVT.INI: Permission denied",
                                   .kept_as = "/cfg/KVT.INI.bad",
                                   .not_kept_because = "Permission denied"};
  startup.FormShow();

  const auto warning = std::find_if(
      log.begin(), log.end(), [](const std::string& line) { return line.starts_with("warning "); });
  // This must stop the test when no warning was logged, because the next lines read through the
  // iterator.
  ASSERT_NE(warning, log.end());
  EXPECT_NE(warning->find("The file as it was could not be kept as /cfg/KVT.INI.bad: "
                          "Permission denied.\" \"/cfg/KVT.INI: Permission denied\""),
            std::string::npos)
      << *warning;
}

// One saved port name and the port that start-up must then use. `expected` is COM2 wherever
// `saved` is not exactly one of the four names.
struct PortCase {
  const char* name;  // the case's stable test name
  const char* saved;
  TComPortNumber expected;
};

// Names the case in test lists instead of dumping its bytes, which change from run to run.
void PrintTo(const PortCase& port_case, std::ostream* out) { *out << port_case.name; }

class SavedPortTest : public StartupTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(SavedPortTest, SelectsAndOpensOnlyAnExactPortName) {
  // The suite covers reading, opening and writing back. A saved "COM5" opens COM2 and is replaced
  // by "COM2" at close, so a name without meaning does not survive the run.
  settings.values["Configuration/Port"] = GetParam().saved;
  startup.FormShow();

  const auto expected = GetParam().expected;
  EXPECT_EQ(driver.ComPort(), expected);
  EXPECT_TRUE(driver.IsPortOpen());
  EXPECT_TRUE(window.IsPortButtonChecked(expected));
  // Only a button that was not checked yet runs its handler and connects before the end.
  EXPECT_EQ(CountOf("connect"), expected == TComPortNumber::pnCOM2 ? 1 : 2);

  ASSERT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values["Configuration/Port"], testing::PortName(expected));
}

// The last four values are near misses: wrong case, a trailing space, a number past COM4 and an
// empty text. Each must lead to COM2 and not to the port it resembles.
INSTANTIATE_TEST_SUITE_P(
    PortNames, SavedPortTest,
    ::testing::Values(PortCase{"Com1", "COM1", TComPortNumber::pnCOM1},
                      PortCase{"Com2", "COM2", TComPortNumber::pnCOM2},
                      PortCase{"Com3", "COM3", TComPortNumber::pnCOM3},
                      PortCase{"Com4", "COM4", TComPortNumber::pnCOM4},
                      PortCase{"LowerCaseCom4", "com4", TComPortNumber::pnCOM2},
                      PortCase{"Com4TrailingSpace", "COM4 ", TComPortNumber::pnCOM2},
                      PortCase{"Com5", "COM5", TComPortNumber::pnCOM2},
                      PortCase{"Empty", "", TComPortNumber::pnCOM2}),
    [](const ::testing::TestParamInfo<PortCase>& port_case) {
      // GoogleTest allows only letters, digits and underscores in these names, and they must be
      // unique. The saved values cannot serve, as one holds a space and one is empty.
      return std::string(port_case.param.name);
    });

TEST_F(StartupTest, SavedCom4OpensBeforeDirectoryCheckAndNotepadClear) {
  settings.values["Configuration/Port"] = "COM4";
  startup.FormShow();

  // The last connect finds the port open already and opens nothing.
  EXPECT_EQ(log, (Log{"devices", "check Com4RadioButton", "connect", "open COM4", "enter /home/op",
                      "clear Memo1", "connect"}));
}

TEST_F(StartupTest, SavedPortThatFailsIsTriedAtSelectionAndAgainAtTheEnd) {
  settings.values["Configuration/Port"] = "COM4";
  // With no working port, both the attempt from the button's handler and the one at the end fail.
  // The second is made because the first left the port closed.
  driver.working_ports = {};
  startup.FormShow();

  EXPECT_EQ(CountOf("open COM4 fails"), 2);
  EXPECT_FALSE(driver.IsPortOpen());
}

TEST_F(StartupTest, OneStopBitIsStoredBeforeThePortOpens) {
  settings.values["Configuration/Bits"] = "1";
  startup.FormShow();

  EXPECT_TRUE(window.IsMenuChecked(MenuItem::N1stopbit1));
  EXPECT_FALSE(window.IsMenuChecked(MenuItem::N2stopbits1));
  EXPECT_EQ(driver.ComPortStopBits(), TComPortStopBits::sb1BITS);
  EXPECT_EQ(startup.StopBits(), StopBitsSetting::One);
}

TEST_F(StartupTest, ClosingWritesTheStopBitsOfTheMenuNotThoseRead) {
  settings.values["Configuration/Bits"] = "1";
  driver.working_ports = {};
  startup.FormShow();
  // The operator chose "&2 stop bits"; reopening the port failed but the check moved.
  window.SetMenuChecked(MenuItem::N1stopbit1, false);
  window.SetMenuChecked(MenuItem::N2stopbits1, true);

  ASSERT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values["Configuration/Bits"], "2");
  EXPECT_EQ(startup.StopBits(), StopBitsSetting::Two);
}

// `failure` is what the settings file reports when it is written, and `detail` is the text the
// operator must see for it, with line breaks and quotes escaped as the log shows them.
struct WriteFailureCase {
  const char* name;
  SettingsWriteFailure failure;
  const char* detail;  // what the box says below "Unable to write to KVT.INI."
};

void PrintTo(const WriteFailureCase& failure_case, std::ostream* out) { *out << failure_case.name; }

class UnwritableSettingsTest : public StartupTest,
                               public ::testing::WithParamInterface<WriteFailureCase> {
 protected:
  // COM3 is saved but COM1 is then selected, so the state in effect differs from the file. A write
  // that got through in spite of the failure would show as a changed port. The failure is set only
  // after start-up, and the log is cleared so that it holds just the closing.
  UnwritableSettingsTest() {
    settings.values = {{"Configuration/Port", "COM3"}};
    startup.FormShow();
    window.CheckPortButton(TComPortNumber::pnCOM1);
    settings.write_failure = GetParam().failure;
    log.clear();
  }
};

TEST_P(UnwritableSettingsTest, OperatorClosesWithoutTheSettingsOrKeepsTheWindow) {
  const std::string asked =
      std::string("ask close \"Unable to write to KVT.INI.\" \"") + GetParam().detail + "\"";

  // Cancel keeps the window open, and ClosedUnsaved stays false because nothing has been given up
  // yet.
  window.close_anyway_answer = false;
  EXPECT_EQ(startup.FormClose(), CloseOutcome::StayOpen);
  EXPECT_EQ(log, (Log{asked, "answer Cancel"}));
  EXPECT_FALSE(startup.ClosedUnsaved());

  window.close_anyway_answer = true;
  EXPECT_EQ(startup.FormClose(), CloseOutcome::ClosedUnsaved);
  // The log is not cleared between the two closes, so it holds both questions. Each close tries to
  // write again and asks again.
  EXPECT_EQ(log, (Log{asked, "answer Cancel", asked, "answer Close"}));
  EXPECT_TRUE(startup.ClosedUnsaved());
  // The refused writes left the file as it was, with COM3 and no other keys.
  EXPECT_EQ(settings.values, (Values{{"Configuration/Port", "COM3"}}));

  // Once the folder is back, the next close writes the state in effect.
  settings.write_failure.reset();
  EXPECT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values["Configuration/Port"], "COM1");
  // A close that saves also takes back the mark left by the earlier unsaved one.
  EXPECT_FALSE(startup.ClosedUnsaved());
}

TEST_P(UnwritableSettingsTest, UnattendedCloseAsksNoOneAndLogsWhy) {
  // An unattended close ends unsaved without a question, since no one is there to answer. The
  // single log line shows that no box was opened.
  EXPECT_EQ(startup.FormClose(CloseRequest::Unattended), CloseOutcome::ClosedUnsaved);
  ASSERT_EQ(log.size(), 1U);
  // Only the start of the line is compared, because the rest may depend on the kind of failure.
  EXPECT_TRUE(log[0].starts_with("log \"Unable to write to KVT.INI. " + GetParam().failure.path +
                                 ": " + GetParam().failure.reason +
                                 ". The settings of this run are not saved."))
      << log[0];
  // The log shows a line break as a backslash and an "n", so finding that pair would mean that the
  // message spans several lines.
  EXPECT_EQ(log[0].find("\\n"), std::string::npos) << "one line: " << log[0];
  EXPECT_EQ(settings.values, (Values{{"Configuration/Port", "COM3"}}));

  // Saving without closing fails for the same reason: it returns false and adds one more line to
  // the log, again without asking.
  EXPECT_FALSE(startup.SaveUnattended());
  EXPECT_EQ(log.size(), 2U);
}

// The first two cases differ only in the reason passed on. The third also carries a command, and
// the box then adds a paragraph that explains the ownership and quotes the command. Its quotes are
// escaped twice, once for C++ and once for the log.
INSTANTIATE_TEST_SUITE_P(
    Reasons, UnwritableSettingsTest,
    ::testing::Values(
        WriteFailureCase{"NotAFolder",
                         {"/home/op/.config/tempovik", "Not a directory", ""},
                         "/home/op/.config/tempovik: Not a directory.\\n\\n"
                         "Close without saving the settings?"},
        WriteFailureCase{"ReadOnlyFileSystem",
                         {"/home/op/.config/tempovik", "Read-only file system", ""},
                         "/home/op/.config/tempovik: Read-only file system.\\n\\n"
                         "Close without saving the settings?"},
        WriteFailureCase{
            "OwnedByAnotherUser",
            {"/home/op/.config/tempovik", "Permission denied",
             "sudo chown -R \"$USER\" ~/.config/tempovik"},
            "/home/op/.config/tempovik: Permission denied.\\n\\nThe folder belongs to another "
            "user, as after a run with sudo. To give it back, run: sudo chown -R \\\"$USER\\\" "
            "~/.config/tempovik\\n\\nClose without saving the settings?"}),
    [](const ::testing::TestParamInfo<WriteFailureCase>& failure_case) {
      return std::string(failure_case.param.name);
    });

TEST_F(StartupTest, SavingUnattendedWritesTheStateInEffectAndKeepsRunning) {
  startup.FormShow();
  // The date order is changed after start-up, so the saved value can come only from the state in
  // effect. The close afterwards still saves as usual, since saving unattended does not end the
  // run.
  startup.mmdd1Click();
  EXPECT_TRUE(startup.SaveUnattended());
  EXPECT_EQ(settings.values["Configuration/Datemode"], "MMDD");
  EXPECT_EQ(startup.FormClose(CloseRequest::Unattended), CloseOutcome::Saved);
}

TEST_F(StartupTest, MissingDirectoryWithExistingParentIsCreatedAndEntered) {
  // Only the last level is missing and /home/op exists, so creating one level is enough, and the
  // new directory is then entered.
  settings.values["Configuration/Directory"] = "/home/op/logs";
  startup.FormShow();

  EXPECT_EQ(directory.current, "/home/op/logs");
  EXPECT_EQ(CountOf("create /home/op/logs"), 1);
  EXPECT_EQ(CountOf("warning \"Cannot create directory\" \"/home/op/logs\""), 0);
}

TEST_F(StartupTest, DirectoryWithMissingParentWarnsAtStartAndAtEveryResize) {
  settings.values["Configuration/Directory"] = "/nowhere/logs";
  startup.FormShow();
  const std::string warning =
      "warning \"Cannot create directory\" \"/nowhere/logs: No such file or directory\"";
  // Start-up warns once and each of the two resizes once more, which gives the three counted
  // below. The current directory stays at "/" throughout, as nothing could be entered.
  EXPECT_EQ(CountOf(warning), 1);
  EXPECT_EQ(directory.current, "/");

  startup.FormResize();
  startup.FormResize();
  EXPECT_EQ(CountOf(warning), 3);
  EXPECT_EQ(directory.current, "/");
  // The setting is kept for the next run, when the parent may be back.
  ASSERT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values["Configuration/Directory"], "/nowhere/logs");
}

// The framing reaches the driver before the port opens, so that the first reply is framed
// as the operator chose.
TEST_F(StartupTest, FastReadoutIsAppliedBeforeThePortOpensAndItsItemTogglesIt) {
  settings.values["Configuration/FastReadout"] = "1";
  startup.FormShow();
  // `find` returns the end when a line is missing, and the end is not less than any position, so
  // this also fails if the framing was never set.
  EXPECT_LT(std::find(log.begin(), log.end(), "framing line end"),
            std::find(log.begin(), log.end(), "open COM2"));
  EXPECT_TRUE(startup.FastReadout());

  log.clear();
  startup.FastReadout1Click();
  // One click turns the saved "1" off: the menu item loses its check and the driver goes back to
  // framing by the poll interval. Both must change together, as the menu shows what the driver
  // does.
  EXPECT_EQ(log, (Log{"uncheck FastReadout1", "framing poll interval"}));
  EXPECT_EQ(driver.Framing(), ReplyFraming::PollInterval);
  ASSERT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values["Configuration/FastReadout"], "0");

  // FormClose leaves the object usable, so a second click and a second close can show the way back
  // to "1" in the same test.
  startup.FastReadout1Click();
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::FastReadout1));
  EXPECT_EQ(driver.Framing(), ReplyFraming::LineEnd);
  ASSERT_EQ(startup.FormClose(), CloseOutcome::Saved);
  EXPECT_EQ(settings.values["Configuration/FastReadout"], "1");
}

TEST_F(StartupTest, DateOrderMenuMovesCheckAndDateMode) {
  // No FormShow is needed, as the handlers act on the menu and the callback alone. MMDD comes
  // first because DDMM is the value `date_mode` starts with, so a handler that did nothing would
  // be noticed.
  startup.mmdd1Click();
  EXPECT_EQ(date_mode, DateOrder::MMDD);
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::mmdd1));
  EXPECT_FALSE(window.IsMenuChecked(MenuItem::ddmm1));

  startup.ddmm1Click();
  EXPECT_EQ(date_mode, DateOrder::DDMM);
  EXPECT_TRUE(window.IsMenuChecked(MenuItem::ddmm1));
  EXPECT_FALSE(window.IsMenuChecked(MenuItem::mmdd1));
}

// An empty `by_id` leaves the list of names empty instead of storing an empty name in it, which is
// how an adapter without a by-id link is made. The pointer itself must not be null.
SerialPortEntry UsbAdapter(const char* device, const char* by_id, const char* description) {
  SerialPortEntry adapter;
  adapter.device = device;
  adapter.description = description;
  if (by_id[0] != '\0') adapter.by_id = {by_id};
  adapter.vendor_id = 0x0403;
  adapter.product_id = 0x6001;
  return adapter;
}

// On the first start with one USB adapter present, COM1 becomes that adapter and is the
// port selected, so that a technician who plugs in, installs and starts can read at once,
// and the next start finds both in the settings. Anything else leaves the defaults alone.
TEST(FirstStartTest, OneUsbAdapterBecomesTheSelectedCom1AndTheStatusLineSaysSoOnce) {
  const char* kFtdiById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const SerialPortEntry ftdi = UsbAdapter("/dev/ttyUSB0", kFtdiById, "FT232R USB UART");
  SerialPortEntry on_board;
  on_board.device = "/dev/ttyS0";
  const char* kFound =
      "COM1 is the USB serial adapter found (FT232R USB UART): power up "
      "Tempovik, then click Read button";
  // No note of its own: the port choice's word on the open port stands.
  const char* kNoNote = "";
  struct Case {
    const char* name;
    bool first_start;
    std::vector<SerialPortEntry> present;
    bool com1_opens;
    const char* com1;    // the device of COM1 afterwards
    const char* port;    // the port written at close
    std::string status;  // the note start-up leaves on the status line
  };
  // The by-id name is taken where there is one and the device name otherwise. An adapter that
  // fails to open is still chosen and saved, but the note says so. Two adapters leave no clear
  // choice, and an existing settings file rules out the search, so both keep /dev/ttyS0 for COM1
  // and COM2 as the selected port.
  const Case cases[] = {
      {"adapter", true, {ftdi}, true, kFtdiById, "COM1", kFound},
      {"adapter and on-board port", true, {on_board, ftdi}, true, kFtdiById, "COM1", kFound},
      {"adapter without udev's by-id name",
       true,
       {UsbAdapter("/dev/ttyUSB3", "", "FT232R USB UART")},
       true,
       "/dev/ttyUSB3",
       "COM1",
       kFound},
      {"adapter that does not open",
       true,
       {ftdi},
       false,
       kFtdiById,
       "COM1",
       "COM1 is the USB serial adapter found (FT232R USB UART), which did not open"},
      {"two adapters",
       true,
       {ftdi, UsbAdapter("/dev/ttyUSB1", "/dev/serial/by-id/b", "CP2102")},
       true,
       "/dev/ttyS0",
       "COM2",
       kNoNote},
      {"no adapter", true, {on_board}, true, "/dev/ttyS0", "COM2", kNoNote},
      {"settings file there", false, {ftdi}, true, "/dev/ttyS0", "COM2", kNoNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything is built anew for each case, since the status line, the settings and the driver's
    // open port would otherwise carry over into the next one.
    Log log;
    RecordingWindow window{log};
    FakePortDriver driver{log};
    // Taking COM1 out of the working ports lets the adapter be found and selected while the
    // attempt to open it fails.
    if (!c.com1_opens) driver.working_ports.erase(TComPortNumber::pnCOM1);
    MemorySettingsFile settings;
    FakeDirectory directory{log};
    PortChoice port_choice{window, driver};
    window.port_button_handler = [&](TComPortNumber port) {
      driver.ClosePort();
      driver.SetComPort(port);
      port_choice.ConnectPort();
    };
    PortDevicePaths devices_given;
    Startup startup{StartupParts{
        .window = window,
        .driver = driver,
        .settings = settings,
        .directory = directory,
        .use_date_order = [](DateOrder) {},
        .connect_port = [&] { port_choice.ConnectPort(); },
        .use_port_devices = [&](const PortDevicePaths& devices) { devices_given = devices; },
        .default_directory = "/home/op",
        .log = [&](std::string_view line) { log.push_back("log " + std::string(line)); },
        .first_start = c.first_start,
        .list_serial_ports = [&] { return c.present; },
    }};

    startup.FormShow();
    // The path is checked as handed over at start and, below, as written at close: the choice must
    // take effect in this run and also reach the next one.
    EXPECT_EQ(devices_given[0], c.com1);
    // For cases without a note the status must be empty, so a leftover or unwanted note fails here
    // too.
    EXPECT_EQ(window.status, c.status);
    ASSERT_EQ(startup.FormClose(), CloseOutcome::Saved);
    EXPECT_EQ(settings.values["Ports/COM1"], c.com1);
    EXPECT_EQ(settings.values["Configuration/Port"], c.port);
  }
}

}  // namespace
}  // namespace tempovik
