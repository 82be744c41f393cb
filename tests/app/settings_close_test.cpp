// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on settings it cannot read and folders it cannot write, driven from
// outside as an operator or the session would: offscreen through tempovik-demo, which prints
// and answers its boxes, and under a virtual display with a window manager whose close
// request goes to the real `tempovik`. Each run has a home folder of its own.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/damaged_settings.h"
#include "tests/support/session_manager.h"
#include "tests/support/simulator_process.h"
#include "tests/support/virtual_display.h"
#include "tests/support/x_close_request.h"

namespace {

using tempovik::testing::DamagedSettings;
using tempovik::testing::kGoodSections;

constexpr int kRunMs = 60'000;

// The part of kGoodSections that no one writes: it must come back byte for byte.
const QByteArray kArchiveSection =
    "[Archive]\n; where the read-outs go\nDriver = QSQLITE\nFile=\"lab "
    "data/archive.sqlite\"\n";

// What a finished run left: its exit, its boxes and its log.
struct Ended {
  QProcess::ExitStatus exit_status = QProcess::CrashExit;
  int exit_code = -1;
  QStringList boxes;  // "title|text|detail", as tempovik-demo prints them
  QString log;        // standard error
};

class SettingsCloseTest : public ::testing::Test {
 protected:
  SettingsCloseTest() {
    // Another user must be able to reach the program's files for the ownership case.
    QFile::setPermissions(home_.path(), QFile::permissions(home_.path()) | QFile::ReadOther |
                                            QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
  }

  QString Folder() const { return home_.filePath(".config/tempovik"); }
  QString Path() const { return Folder() + "/KVT.INI"; }
  QString KeptPath() const { return Path() + ".bad"; }

  void Write(const QString& path, const QByteArray& content) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
  }
  static QByteArray ContentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QProcessEnvironment Environment(QProcessEnvironment environment) const {
    environment.insert("HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    environment.insert("XDG_DATA_HOME", home_.filePath(".local/share"));
    return environment;
  }

  // Starts `command` (a program with its arguments, perhaps behind a wrapper) offscreen.
  void Start(QProcess& process, const QStringList& command,
             QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(Environment(environment));
    process.setWorkingDirectory(home_.path());
    process.start(command.front(), command.mid(1));
    ASSERT_TRUE(process.waitForStarted());
  }

  // Blocks on the program's output until a line starting with `prefix` comes.
  static bool WaitForLine(QProcess& process, const QString& prefix, QStringList& seen) {
    while (true) {
      while (process.canReadLine()) {
        seen << QString::fromUtf8(process.readLine()).trimmed();
        if (seen.back().startsWith(prefix)) return true;
      }
      if (!process.waitForReadyRead(kRunMs)) return false;
    }
  }

  static Ended Finish(QProcess& process, QStringList seen = {}) {
    Ended run;
    if (!process.waitForFinished(kRunMs)) {
      process.kill();
      process.waitForFinished();
    }
    run.exit_status = process.exitStatus();
    run.exit_code = process.exitCode();
    seen << QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : seen) {
      if (line.startsWith("box|")) run.boxes << line.mid(4);
    }
    run.log = QString::fromUtf8(process.readAllStandardError());
    return run;
  }

  QString UnreadBox() const {
    return "Warning|The settings file " + Path() +
           " could not be read whole. The settings it did not give start from their defaults, "
           "and a clean file replaces it when the window closes. The file as it was is kept as " +
           KeptPath() + ".|";
  }
  int CountUnreadBoxes(const Ended& run) const {
    int count = 0;
    for (const QString& box : run.boxes) count += box.startsWith(UnreadBox()) ? 1 : 0;
    return count;
  }

  QTemporaryDir home_;
};

std::ostream& operator<<(std::ostream& out, const Ended& run) {
  return out << "exit " << run.exit_code << "\nboxes:\n"
             << run.boxes.join('\n').toStdString() << "\nlog:\n"
             << run.log.toStdString();
}

class DamagedSettingsCloseTest : public SettingsCloseTest,
                                 public ::testing::WithParamInterface<DamagedSettings> {};

TEST_P(DamagedSettingsCloseTest, IsToldOnceKeptAsItWasAndReplacedByACleanFile) {
  const DamagedSettings& damaged = GetParam();
  Write(Path(), damaged.bytes);

  QProcess first;
  Start(first, {TEMPOVIK_DEMO, "--close-when-shown"});
  const Ended shown = Finish(first);
  EXPECT_EQ(shown.exit_status, QProcess::NormalExit);
  EXPECT_EQ(shown.exit_code, 0) << shown;
  EXPECT_EQ(CountUnreadBoxes(shown), 1) << shown;
  EXPECT_TRUE(ContentOf(KeptPath()) == damaged.bytes);

  const QByteArray clean = ContentOf(Path());
  if (damaged.good_sections_follow) {
    EXPECT_TRUE(clean.startsWith("[Ports]\nCOM1=/dev/ttyUSB0\n")) << clean.toStdString();
    EXPECT_TRUE(clean.contains(kArchiveSection)) << clean.toStdString();
  } else {
    EXPECT_TRUE(clean.startsWith("[Configuration]\n")) << clean.left(200).toStdString();
  }
  for (const char* line : {"Port=COM2\n", "Datemode=DDMM\n", "Bits=2\n", "COM4=/dev/ttyS3\n"}) {
    EXPECT_TRUE(clean.contains(line)) << line;
  }

  QProcess second;
  Start(second, {TEMPOVIK_DEMO, "--close-when-shown"});
  const Ended again = Finish(second);
  EXPECT_EQ(again.exit_code, 0) << again;
  EXPECT_EQ(CountUnreadBoxes(again), 0) << again;
  EXPECT_EQ(ContentOf(Path()), clean);
}

INSTANTIATE_TEST_SUITE_P(Contents, DamagedSettingsCloseTest,
                         ::testing::ValuesIn(tempovik::testing::DamagedSettingsCases()),
                         [](const ::testing::TestParamInfo<DamagedSettings>& damaged) {
                           return std::string(damaged.param.name);
                         });

TEST_F(SettingsCloseTest, AFolderInPlaceOfTheFileIsMovedAsideAndAFileWritten) {
  Write(Path() + "/notes.txt", "kept");

  QProcess program;
  Start(program, {TEMPOVIK_DEMO, "--close-when-shown"});
  const Ended run = Finish(program);
  EXPECT_EQ(run.exit_code, 0) << run;
  EXPECT_TRUE(run.boxes.contains(UnreadBox() + Path() + " is a folder")) << run;
  EXPECT_EQ(ContentOf(KeptPath() + "/notes.txt"), "kept");
  EXPECT_TRUE(ContentOf(Path()).startsWith("[Configuration]\nPort=COM2\n"));
}

// The real program, told to end by SIGTERM while its start-up box about the settings file
// is open, ends at once and writes the settings that did read.
TEST_F(SettingsCloseTest, SigtermEndsTheProgramWithTheSettingsWritten) {
  const auto cases = tempovik::testing::DamagedSettingsCases();
  const auto damaged = std::find_if(cases.begin(), cases.end(), [](const DamagedSettings& each) {
    return std::string(each.name) == "NulByte";
  });
  ASSERT_NE(damaged, cases.end());
  Write(Path(), damaged->bytes);
  QFileSystemWatcher watcher({Folder()});
  QEventLoop kept;
  QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &kept, [&] {
    if (QFile::exists(KeptPath())) kept.quit();
  });
  QTimer::singleShot(kRunMs, &kept, &QEventLoop::quit);

  QProcess program;
  Start(program, {TEMPOVIK_PROGRAM});
  kept.exec();
  ASSERT_TRUE(QFile::exists(KeptPath()));
  program.terminate();
  const Ended run = Finish(program);
  EXPECT_EQ(run.exit_status, QProcess::NormalExit);
  EXPECT_EQ(run.exit_code, 0) << run;
  const QByteArray written = ContentOf(Path());
  EXPECT_TRUE(written.startsWith("[Ports]\nCOM1=/dev/ttyUSB0\n")) << written.toStdString();
  EXPECT_TRUE(written.contains(kArchiveSection)) << written.toStdString();
  EXPECT_TRUE(written.contains("\n[Configuration]\nPort=COM2\n")) << written.toStdString();
}

struct Unwritable {
  const char* name;
  const char* reason;
  bool give_back;  // the box says how to give the folder back
};

void PrintTo(const Unwritable& unwritable, std::ostream* out) { *out << unwritable.name; }

class UnwritableFolderCloseTest : public SettingsCloseTest,
                                  public ::testing::WithParamInterface<Unwritable> {
 protected:
  ~UnwritableFolderCloseTest() override {
    if (immutable_) QProcess::execute("chattr", {"-i", Folder()});
  }

  // Makes the settings folder one the system refuses, for root too, and returns what runs
  // the program there; nothing when this machine cannot.
  std::optional<QStringList> Prepare() {
    const std::string name = GetParam().name;
    const QByteArray before = "[Configuration]\nPort=COM4\n";
    if (name == "FileInPlaceOfTheFolder") {
      Write(Folder(), "a file");
      return QStringList{};
    }
    Write(Path(), before);
    if (name == "ImmutableFolder") {
      immutable_ = QProcess::execute("chattr", {"+i", Folder()}) == 0;
      if (!immutable_) return std::nullopt;
      return QStringList{};
    }
    if (name == "ReadOnlyFileSystem") {
      // A mount namespace of the run's own, where a read-only copy of the folder is mounted
      // over it; the settings file is seen there as it was.
      const QString script =
          "mount -t tmpfs tmpfs \"$1\" && printf '[Configuration]\\nPort=COM4\\n' > \"$1/KVT.INI\""
          " && mount -o remount,ro \"$1\" && shift && exec \"$@\"";
      if (QProcess::execute("unshare", {"-rm", "true"}) != 0) return std::nullopt;
      return QStringList{"unshare", "-rm", "sh", "-c", script, "sh", Folder()};
    }
    // Owned by another user, as after a run with sudo: root owns the folder, and the
    // program runs as nobody.
    if (::geteuid() != 0) return std::nullopt;
    return QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }

  QString ExpectedBox() const {
    QString box = "Tempovik|Unable to write to " + Path() + ".|" + Folder() + ": " +
                  GetParam().reason + ".\\n\\n";
    if (GetParam().give_back) {
      box +=
          "The folder belongs to another user, as after a run with sudo. To give it back, run: "
          "sudo chown -R \"$USER\" ~/.config/tempovik\\n\\n";
    }
    return box + "Close without saving the settings?";
  }

  bool immutable_ = false;
};

TEST_P(UnwritableFolderCloseTest, CancelKeepsTheWindowCloseClosesAndSigtermEndsIt) {
  const std::optional<QStringList> wrapper = Prepare();
  if (!wrapper) GTEST_SKIP() << "this machine cannot make such a folder";
  const QByteArray before = ContentOf(Path());

  // Cancel: the window stays open, until the session ends it.
  QProcess kept_open;
  Start(kept_open,
        *wrapper + QStringList{TEMPOVIK_DEMO, "--close-when-shown", "--answer", "Cancel"});
  QStringList seen;
  ASSERT_TRUE(WaitForLine(kept_open, "close: ", seen)) << seen.join('\n').toStdString();
  EXPECT_EQ(seen.back(), "close: kept open");
  kept_open.terminate();
  const Ended ended = Finish(kept_open, seen);
  EXPECT_EQ(ended.exit_status, QProcess::NormalExit);
  EXPECT_EQ(ended.exit_code, 1) << ended;
  EXPECT_TRUE(ended.boxes.contains(ExpectedBox())) << ended;
  EXPECT_TRUE(ended.log.contains("tempovik: Unable to write to " + Path() + ". " + Folder() + ": " +
                                 GetParam().reason + ". The settings of this run are not saved."))
      << ended;

  // Close: the window closes without the settings.
  QProcess closed;
  Start(closed, *wrapper + QStringList{TEMPOVIK_DEMO, "--close-when-shown", "--answer", "Close"});
  const Ended run = Finish(closed);
  EXPECT_EQ(run.exit_status, QProcess::NormalExit);
  EXPECT_EQ(run.exit_code, 1) << run;
  EXPECT_TRUE(run.boxes.contains(ExpectedBox())) << run;

  EXPECT_EQ(ContentOf(Path()), before);
  EXPECT_FALSE(QFile::exists(KeptPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableFolderCloseTest,
    ::testing::Values(Unwritable{"FileInPlaceOfTheFolder", "Not a directory", false},
                      Unwritable{"ImmutableFolder", "Operation not permitted", false},
                      Unwritable{"ReadOnlyFileSystem", "Read-only file system", false},
                      Unwritable{"OwnedByAnotherUser", "Permission denied", true}),
    [](const ::testing::TestParamInfo<Unwritable>& unwritable) {
      return std::string(unwritable.param.name);
    });

// The real program under a window manager, closed from the title bar. Its COM2 is a
// pseudo-terminal, so that no box about the port comes between.
class WindowManagerCloseTest : public SettingsCloseTest {
 protected:
  void SetUp() override {
    if (!display_.Ready()) GTEST_SKIP() << "no Xvfb with openbox here";
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  QByteArray PortsSection() const { return "[Ports]\nCOM2=" + QByteArray(ttyname(slave_)) + "\n"; }

  void StartShown(QProcess& program) {
    program.setProcessEnvironment(Environment(display_.Environment()));
    program.setWorkingDirectory(home_.path());
    program.start(TEMPOVIK_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted());
  }

  tempovik::testing::VirtualDisplay display_;
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(WindowManagerCloseTest, UnwritableFolderAsksAndCloseEndsWithoutTheSettings) {
  Write(Path(), PortsSection());
  if (QProcess::execute("chattr", {"+i", Folder()}) != 0) {
    GTEST_SKIP() << "this file system has no immutable folders";
  }
  QProcess program;
  StartShown(program);
  const auto window = display_.WaitForWindow("^Tempovik Interface");
  ASSERT_TRUE(window);

  // Escape (Cancel) keeps the window; it asks again at the next close, and Enter closes.
  for (const char* key : {"Escape", "Return"}) {
    ASSERT_TRUE(display_.CloseWindow(*window));
    const auto box = display_.WaitForWindow("^Tempovik$");
    ASSERT_TRUE(box) << key;
    ASSERT_TRUE(display_.Type(*box, key));
    ASSERT_TRUE(display_.WaitUntilGone(*box));
  }
  const Ended run = Finish(program);
  QProcess::execute("chattr", {"-i", Folder()});
  EXPECT_EQ(run.exit_status, QProcess::NormalExit);
  EXPECT_EQ(run.exit_code, 1) << run;
  EXPECT_EQ(ContentOf(Path()), PortsSection());
  // The operator was asked; nothing went to the log.
  EXPECT_FALSE(run.log.contains("Unable to write")) << run;
}

TEST_F(WindowManagerCloseTest, DamagedFileIsToldAndTheCloseWritesACleanOne) {
  const QByteArray damaged = tempovik::testing::RandomBytes(1024 * 1024, 3) + "\n" + PortsSection();
  Write(Path(), damaged);
  QProcess program;
  StartShown(program);
  const auto box = display_.WaitForWindow("^Warning$");
  ASSERT_TRUE(box);
  ASSERT_TRUE(display_.Type(*box, "Return"));
  ASSERT_TRUE(display_.WaitUntilGone(*box));
  const auto window = display_.WaitForWindow("^Tempovik Interface");
  ASSERT_TRUE(window);
  ASSERT_TRUE(display_.CloseWindow(*window));

  const Ended run = Finish(program);
  EXPECT_EQ(run.exit_status, QProcess::NormalExit);
  EXPECT_EQ(run.exit_code, 0) << run;
  EXPECT_TRUE(ContentOf(KeptPath()) == damaged);
  EXPECT_EQ(ContentOf(Path()), PortsSection() +
                                   "COM1=/dev/ttyS0\nCOM3=/dev/ttyS2\nCOM4=/dev/ttyS3\n\n"
                                   "[Configuration]\nPort=COM2\nDirectory=" +
                                   home_.path().toUtf8() +
                                   "\nDatemode=DDMM\nBits=2\nFastReadout=0\n");
}

// The session ends as at a logout: the session manager asks the program to save for a
// shutdown, interaction allowed, and then tells it to die. No box may hold up the logout:
// the settings are written when the manager asks, or the reason goes to the log.
struct Logout {
  const char* name;
  bool writable;
};

void PrintTo(const Logout& logout, std::ostream* out) { *out << logout.name; }

class LogoutTest : public WindowManagerCloseTest, public ::testing::WithParamInterface<Logout> {
 protected:
  void TearDown() override {
    if (immutable_) QProcess::execute("chattr", {"-i", Folder()});
    WindowManagerCloseTest::TearDown();
  }

  bool immutable_ = false;
};

TEST_P(LogoutTest, SavesWithoutAskingAndEnds) {
  Write(Path(), PortsSection());
  if (!GetParam().writable) {
    immutable_ = QProcess::execute("chattr", {"+i", Folder()}) == 0;
    if (!immutable_) GTEST_SKIP() << "this file system has no immutable folders";
  }
  tempovik::testing::SessionManager session;
  ASSERT_FALSE(session.Address().isEmpty());
  QProcessEnvironment environment = Environment(display_.Environment());
  environment.insert("SESSION_MANAGER", QString::fromLatin1(session.Address()));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.setWorkingDirectory(home_.path());
  program.start(TEMPOVIK_PROGRAM, {});
  ASSERT_TRUE(program.waitForStarted());

  ASSERT_TRUE(session.WaitForClient(kRunMs));
  ASSERT_TRUE(display_.WaitForWindow("^Tempovik Interface"));
  ASSERT_TRUE(session.SaveForShutdown(kRunMs));
  EXPECT_FALSE(session.interaction_requested);
  ASSERT_TRUE(session.Die(kRunMs));

  const Ended run = Finish(program);
  EXPECT_EQ(run.exit_status, QProcess::NormalExit);
  EXPECT_EQ(run.exit_code, GetParam().writable ? 0 : 1) << run;
  const QByteArray after = ContentOf(Path());
  if (GetParam().writable) {
    EXPECT_TRUE(after.contains("[Configuration]\nPort=COM2\n")) << after.toStdString();
  } else {
    EXPECT_EQ(after, PortsSection());
    EXPECT_TRUE(run.log.contains("tempovik: Unable to write to " + Path() + ". " + Folder() +
                                 ": Operation not permitted."))
        << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, LogoutTest,
                         ::testing::Values(Logout{"Writable", true}, Logout{"Immutable", false}),
                         [](const ::testing::TestParamInfo<Logout>& logout) {
                           return std::string(logout.param.name);
                         });

// A single close request right after a dialog of the window has gone, from a client with no
// window manager on the display: the window closes and writes its settings, every time. The
// program runs under `timeout`, in a process group of its own, as CI runs it.
struct AfterDialog {
  const char* name;
  const char* item_key;       // the item's access key in the File menu
  const char* title_pattern;  // of the dialog
};

void PrintTo(const AfterDialog& after, std::ostream* out) { *out << after.name; }

class CloseRequestTest : public SettingsCloseTest,
                         public ::testing::WithParamInterface<AfterDialog> {
 protected:
  static constexpr int kRuns = 25;
  static constexpr int kStepMs = 20'000;

  tempovik::testing::VirtualDisplay display_{
      tempovik::testing::VirtualDisplay::WindowManager::None};
};

TEST_P(CloseRequestTest, OneRequestClosesTheWindowEveryTime) {
  if (!display_.Ready()) GTEST_SKIP() << "no Xvfb here";
  tempovik::testing::SimulatorProcess logger({"--no-pacing", "--records", "3"});
  ASSERT_FALSE(logger.DevicePath().empty());
  tempovik::testing::XCloseRequest x(display_.Name());
  ASSERT_TRUE(x.Ok());

  for (int run = 1; run <= kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const QTemporaryDir home;
    const QString settings = home.filePath(".config/tempovik/KVT.INI");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    {
      QFile file(settings);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("[Configuration]\nPort=COM2\nFastReadout=1\nDirectory=" + home.path().toUtf8() +
                 "\n[Ports]\nCOM2=" + QByteArray::fromStdString(logger.DevicePath()) + "\n");
    }
    QProcessEnvironment environment = display_.Environment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    environment.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.start("timeout", {"60", TEMPOVIK_PROGRAM});
    ASSERT_TRUE(program.waitForStarted());

    const auto window = display_.WaitForWindow("^Tempovik Interface");
    ASSERT_TRUE(window);
    // "&Read/Start" shares its access key with "Clea&r Notepad": a click at its place in the
    // window's bottom left corner presses it.
    const auto geometry = display_.Run("xdotool", {"getwindowgeometry", "--shell", *window});
    ASSERT_TRUE(geometry);
    const int height = geometry->section("HEIGHT=", 1).section('\n', 0, 0).toInt();
    ASSERT_TRUE(display_.Run("xdotool", {"mousemove", "--window", *window, "65",
                                         QString::number(height - 19), "click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const std::string sent = logger.Received();
          return std::count(sent.begin(), sent.end(), 'E') >= run;
        },
        kStepMs));

    // The File menu has no access key: a click on the menu bar opens it.
    ASSERT_TRUE(display_.Run("xdotool", {"mousemove", "--window", *window, "20", "10", "click", "1",
                                         "key", GetParam().item_key}));
    const auto dialog = display_.WaitForWindow(GetParam().title_pattern);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(x.Watch(*dialog));
    ASSERT_TRUE(display_.Run("xdotool", {"key", "Return"}));
    ASSERT_TRUE(x.WaitUntilUnmapped(kStepMs));
    ASSERT_TRUE(x.RequestClose(*window));

    const Ended ended = Finish(program);
    EXPECT_EQ(ended.exit_status, QProcess::NormalExit);
    EXPECT_EQ(ended.exit_code, 0) << ended;
    // The close wrote the settings: the file that was given had no "Bits".
    EXPECT_TRUE(ContentOf(settings).contains("\nBits=2\n")) << ContentOf(settings).toStdString();
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CloseRequestTest,
                         ::testing::Values(AfterDialog{"SaveAs", "a", "^Save As"},
                                           AfterDialog{"PrintResults", "r", "^Print"}),
                         [](const ::testing::TestParamInfo<AfterDialog>& after) {
                           return std::string(after.param.name);
                         });

}  // namespace
