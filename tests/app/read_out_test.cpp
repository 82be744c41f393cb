// SPDX-License-Identifier: GPL-3.0-or-later
// Whole exchanges from the window against tempovik-sim on a real pseudo-terminal, offscreen:
// the program as built, with the operator's moves made from the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/application.h"
#include "app/window_driver.h"
#include "tests/support/simulator_process.h"

namespace tempovik {
namespace {

namespace drive = window_driver;

constexpr int kReplyTimeoutMs = 20'000;

// Records as the logger sends them; the last one in Fahrenheit and with a fourth field that
// holds a byte outside ASCII, which must reach the saved file unchanged.
constexpr char kRecords[] =
    "14:05 21/03/04 21.5C\n"
    "14:35 21/03/04 22.0C\n"
    "14:40 21/03/04 19.5F \xb0"
    "12 7\n";

class ReadOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("config/tempovik"));
    WriteFile("records.txt", kRecords);
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
    // Fast read-out against a logger without pacing: these tests are about what the window
    // does with the replies, not about the pace of the line, which tests/qt/ checks.
    WriteFile("config/tempovik/KVT.INI", "[Configuration]\nDirectory=" + dir_.path().toUtf8() +
                                             "\nFastReadout=1\n[Ports]\nCOM2=" + Logger().toUtf8() +
                                             "\n");
    CloseStrayModals();
  }

  void TearDown() override {
    program_.reset();
    sim_.reset();
    QDir::setCurrent(start_directory_);
    EXPECT_TRUE(stray_modals_.isEmpty())
        << "unexpected boxes: " << stray_modals_.join(" | ").toStdString();
  }

  // Starts the simulated logger and the program, and waits for the port to open.
  void Start(const QStringList& sim_options = {"--no-pacing", "--records-file", "records.txt"}) {
    // The logger's clock is the computer's, so that the status line keeps the dialogue's own
    // words instead of the archive's notice of a clock that is off.
    // It moves on in whole minutes from the start of the simulator, so a read-out within a
    // minute of it shows this very time.
    logger_clock_ = QDateTime::currentDateTime();
    sim_ = std::make_unique<testing::SimulatorProcess>(
        QStringList{"--link", Logger(), "--clock", logger_clock_.toString("yyyy-MM-dd HH:mm")} +
            sim_options,
        dir_.path());
    ASSERT_FALSE(sim_->DevicePath().empty()) << "tempovik-sim did not start";
    program_ = std::make_unique<Application>();
    program_->kvtint().show();
    ASSERT_TRUE(drive::WaitUntil([&] { return drive::IsEnabled(Window(), "ReadButton"); }, 5000))
        << Caption("Label1");
  }

  void ReadOut() {
    drive::Click(Window(), "ReadButton");
    ASSERT_TRUE(drive::WaitUntil([&] { return IsEnabled("StationButton"); }, kReplyTimeoutMs))
        << Caption("Label1");
  }

  bool WaitForStatus(const QString& status) {
    return drive::WaitUntil([&] { return drive::Caption(Window(), "Label1") == status; },
                            kReplyTimeoutMs);
  }

  QWidget& Window() { return program_->kvtint(); }
  std::string Caption(const char* label) { return drive::Caption(Window(), label).toStdString(); }
  bool IsEnabled(const char* name) { return drive::IsEnabled(Window(), name); }
  QByteArray NotepadText() { return QByteArray::fromStdString(program_->kvtint().Memo1Text()); }
  template <typename T>
  T& Control(const char* name) {
    T* control = Window().findChild<T*>(name);
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return *control;
  }

  // Every byte the logger has received, in order.
  QByteArray ReceivedByLogger() { return QByteArray::fromStdString(sim_->Received()); }

  QString Logger() const { return dir_.filePath("logger"); }

  void WriteFile(const QString& name, const QByteArray& content) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  // A box nobody answers would hang the test: close it after a while, and fail.
  void CloseStrayModals() {
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (modal != open_modal_) {
        open_modal_ = modal;
        modal_seen_.start();
        return;
      }
      if (modal == nullptr || modal_seen_.elapsed() < 5000) return;
      const auto* box = qobject_cast<QMessageBox*>(modal);
      stray_modals_ << modal->windowTitle() + ": " + (box ? box->text() : QString());
      modal->reject();
    });
    watchdog_.start(250);
  }

  QTemporaryDir dir_;
  QString start_directory_ = QDir::currentPath();
  std::unique_ptr<testing::SimulatorProcess> sim_;
  std::unique_ptr<Application> program_;
  QDateTime logger_clock_;
  QStringList stray_modals_;
  QTimer watchdog_;
  QPointer<QDialog> open_modal_;
  QElapsedTimer modal_seen_;
};

TEST_F(ReadOutTest, ReadStartFillsTheWindowAndSaveAsWritesTheRecordLines) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ReadOut());

  EXPECT_EQ(Caption("SerialLabel"), "417");
  EXPECT_EQ(Caption("TimeDateLabel"), logger_clock_.toString("HH:mm\tdd/MM/yyyy").toStdString());
  EXPECT_EQ(Caption("UnitsLabel"), "F");
  EXPECT_EQ(Caption("VersionLabel"), "E12:05");
  EXPECT_EQ(Caption("CapacityLabel"), "500");
  EXPECT_EQ(Caption("StationsLabel"), "3:25");
  EXPECT_EQ(Caption("Label1"), "3 Records Found");
  EXPECT_TRUE(IsEnabled("ReadButton"));
  EXPECT_TRUE(IsEnabled("SetButton"));
  EXPECT_EQ(ReceivedByLogger(), "#27NTOOOOVE");

  const QByteArray expected =
      "14:05\t21/03/2004\t21.5\r\n"
      "14:35\t21/03/2004\t22.0\r\n"
      "14:40\t21/03/2004\t19.5\t\xb0"
      "12\r\n";
  EXPECT_EQ(NotepadText(), expected);
  const QString saved = dir_.filePath("records/qz.txt");
  ASSERT_TRUE(QDir(dir_.path()).mkpath("records"));
  drive::SaveNotepadAs(Window(), saved);
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), expected);
}

TEST_F(ReadOutTest, MonthFirstOrderChosenInTheMenuShowsInTheNextReadOut) {
  ASSERT_NO_FATAL_FAILURE(Start());
  drive::Choose(Window(), "mmdd1");
  ASSERT_NO_FATAL_FAILURE(ReadOut());

  EXPECT_EQ(Caption("TimeDateLabel"), logger_clock_.toString("HH:mm\tMM/dd/yyyy").toStdString());
  EXPECT_TRUE(NotepadText().startsWith("14:05\t03/21/2004\t21.5\r\n")) << NotepadText().data();
}

TEST_F(ReadOutTest, ClearMemoryClearsTheLoggerOnlyAfterYes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Read out and archived first, so that the confirmation comes without a warning before it.
  ASSERT_NO_FATAL_FAILURE(ReadOut());
  const QByteArray read_out = ReceivedByLogger();
  QString question;
  drive::AnswerNextMessageBox(QMessageBox::No, &question);
  drive::Click(Window(), "ResetMemory");
  EXPECT_EQ(question, "Clear Tempovik Memory: Are You Sure?");
  EXPECT_EQ(Caption("Label1"), " ");
  // A command sent after "No" but still on its way would show at the start of what the
  // logger has received once it has cleared, below.
  EXPECT_EQ(ReceivedByLogger(), read_out);

  drive::AnswerNextMessageBox(QMessageBox::Yes);
  drive::Click(Window(), "ResetMemory");
  EXPECT_TRUE(WaitForStatus("Tempovik memory is empty !")) << Caption("Label1");
  EXPECT_TRUE(ReceivedByLogger().mid(read_out.size()).startsWith("C#27N"))
      << ReceivedByLogger().data();
}

TEST_F(ReadOutTest, SetTimeSetsTheLoggerClockFromTheComputer) {
  ASSERT_NO_FATAL_FAILURE(Start());
  drive::Click(Window(), "Settimebutton");
  ASSERT_TRUE(WaitForStatus("Time and date stored in Tempovik OK")) << Caption("Label1");

  const QDate today = QDate::currentDate();
  ASSERT_NO_FATAL_FAILURE(ReadOut());
  EXPECT_TRUE(drive::Caption(Window(), "TimeDateLabel").endsWith(today.toString("dd/MM/yyyy")))
      << Caption("TimeDateLabel");
}

TEST_F(ReadOutTest, StationAndSetChoicesAreStoredAndReadBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ReadOut());

  drive::Click(Window(), "StationButton");
  auto& station_edit = Control<QLineEdit>("StationEdit");
  ASSERT_TRUE(station_edit.isVisible());
  station_edit.setFocus(Qt::MouseFocusReason);
  QTest::keyClicks(&station_edit, "40");
  Control<QCheckBox>("CheckBox1").setFocus(Qt::MouseFocusReason);  // "Accept" takes the focus
  ASSERT_TRUE(drive::WaitUntil([&] { return Caption("StationsLabel") == "3:40"; }, kReplyTimeoutMs))
      << Caption("StationsLabel") << " / " << Caption("Label1");
  EXPECT_EQ(Caption("Label1"), "Number of stations has been set");

  drive::Click(Window(), "SetButton");
  drive::Click(Window(), "alphaButton");
  auto& sets = Control<QListWidget>("SetListBox");
  QTest::mouseClick(sets.viewport(), Qt::LeftButton, {},
                    sets.visualItemRect(sets.item(5)).center());
  EXPECT_TRUE(
      drive::WaitUntil([&] { return Caption("StationsLabel") == "a5:40"; }, kReplyTimeoutMs))
      << Caption("StationsLabel") << " / " << Caption("Label1");
}

TEST_F(ReadOutTest, ClickInTheNotepadStopsTheReadOut) {
  // At the line's pace, so that the read-out is still running when the click comes.
  ASSERT_NO_FATAL_FAILURE(Start({"--records", "25"}));
  drive::Click(Window(), "ReadButton");
  auto& notepad = Control<QPlainTextEdit>("Memo1");
  ASSERT_TRUE(drive::WaitUntil([&] { return notepad.blockCount() >= 3; }, kReplyTimeoutMs));
  QTest::mouseClick(notepad.viewport(), Qt::LeftButton, {}, QPoint(5, 5));

  const QByteArray stopped_at = NotepadText();
  QTest::qWait(1000);  // any reply still on its way (a record takes 220 ms) is dropped
  EXPECT_EQ(NotepadText(), stopped_at);
  EXPECT_FALSE(IsEnabled("StationButton"));
  EXPECT_FALSE(ReceivedByLogger().contains("V")) << ReceivedByLogger().data();
}

TEST_F(ReadOutTest, RecoverMemoryThenReadStartReadsWithoutWakingTheLogger) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ReadOut());
  drive::Choose(Window(), "Recovermemory1");
  ASSERT_NO_FATAL_FAILURE(ReadOut());

  EXPECT_EQ(Caption("Label1"), "3 Records Found");
  EXPECT_TRUE(ReceivedByLogger().endsWith("EMNTOOOOVE")) << ReceivedByLogger().data();
  EXPECT_TRUE(NotepadText().startsWith("14:05\t21/03/2004\t21.5\r\n")) << NotepadText().data();
}

}  // namespace
}  // namespace tempovik
