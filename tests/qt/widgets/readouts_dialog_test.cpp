// SPDX-License-Identifier: GPL-3.0-or-later
// Archive → "Read-outs..." on the window program with a real SQLite archive: read-outs run
// through the dialogue are archived, listed, filtered, opened into the notepad, withdrawn and
// exported from the dialog, offscreen.
#include "qt/widgets/readouts_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/archive/readout_archiver.h"
#include "core/dialogue/date_time.h"
#include "qt/sql_alarm_acknowledgements.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"
#include "qt/sql_history_readings.h"
#include "qt/sql_logger_registry.h"
#include "qt/widgets/audit_trail_dialog.h"
#include "qt/widgets/chart_window.h"
#include "qt/widgets/overlay_window.h"
#include "qt/widgets/readouts_model.h"
#include "qt/widgets/unit_chart.h"
#include "tests/support/archive_fakes.h"
#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

using testing::AnswerNextModal;
using testing::WindowBench;

// Logger 417's memory: the last record with a fourth field and a byte outside ASCII.
constexpr std::string_view kLogger417[] = {"14:05 21/03/04 21.5C\r\n", "14:35 21/03/04 -02.0C\r\n",
                                           "09:10 01/04/04 19.5F \xb0"
                                           "12 7\r\n"};

// Runs the window program against a real SQLite archive in a temporary folder. SetUp plugs the
// archive, the audit trail and the alarm store into the program's archive browser, and the
// archiver into its dialogue. A test then plays the logger with ReadOut, whose replies pass
// through the dialogue into the archive, opens the dialog from the menu and works its widgets by
// object name. Modal boxes block the click that raises them, so their answers are set up before
// that click. What the dialog shows is checked against the table, the notepad, exported files or
// the archive itself.
class ReadoutsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
    // folder or an archive that did not open.
    ASSERT_TRUE(folder.isValid());
    ArchiveSettings settings;
    settings.file = ArchiveFile().toStdString();
    auto opened = SqlArchive::Open(settings);
    ASSERT_TRUE(opened.ok()) << opened.error();
    archive = std::move(opened).value();
    archiver = std::make_unique<ReadoutArchiver>(
        archive.get(), notices, [] { return QDateTime::currentMSecsSinceEpoch(); });
    // The archiver has to be attached before the first ReadOut, or the replies would reach the
    // window and leave nothing in the archive to list.
    bench.program.ahead_of_window().Add(*archiver);
    bench.program.archive_browser().UseArchive(archive.get(), "");
    trail = std::make_unique<SqlAuditTrail>(*archive);
    // One trail object fills both roles the browser asks for, so the entries the program writes
    // are the ones a test reads back through `trail`.
    bench.program.archive_browser().UseAuditTrail(trail.get(), trail.get());
    // Acknowledgements go into the archive and also leave an entry in the trail, hence both are
    // needed here and must outlive this object.
    alarms = std::make_unique<SqlAlarmAcknowledgements>(*archive, *trail);
    bench.program.archive_browser().UseAlarms(alarms.get());
  }

  // The path is shared with the seal test, which opens the same file over a connection of its own.
  QString ArchiveFile() const { return folder.filePath(QStringLiteral("archive.sqlite")); }

  // Read/Start and the logger's replies; `complete` ends with the logger's "No".
  void ReadOut(std::string_view serial, std::initializer_list<std::string_view> records,
               bool complete = true) {
    // The order is the logger's: the request first, then the serial number, the logger's clock,
    // the records and the closing "No records". With `complete` false the replies simply stop, and
    // the read-out stays "in progress" in the list.
    bench.program.dialogue().Getdata();
    Deliver(std::string(serial) + "\r\n");
    Deliver("09:41 15/06/04\r\n");
    for (const std::string_view record : records) Deliver(record);
    if (complete) Deliver("No records\r\n");
  }
  // Hands the reply over as one received block, with its length given apart, so bytes outside
  // ASCII such as 0xB0 pass unchanged.
  void Deliver(std::string_view reply) {
    bench.program.dialogue().Comm1Rx(reply.data(), static_cast<std::int32_t>(reply.size()));
  }

  // The menu item returns with the dialog still open, so the test goes on working it directly;
  // only the boxes it raises later need an answer set up in advance.
  ReadoutsDialog& OpenDialog() {
    bench.Find<QAction>("Readouts1")->trigger();
    ReadoutsDialog* dialog = bench.program.archive_browser().Dialog();
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  static QTableView& Table(ReadoutsDialog& dialog) {
    return *dialog.findChild<QTableView*>(QStringLiteral("ReadoutTable"));
  }
  // Reads through the view's own model, so `row` counts the rows as listed now, newest first and
  // after filtering, and not the order in which they were archived.
  static QString Cell(ReadoutsDialog& dialog, int row, int column) {
    return Table(dialog).model()->index(row, column).data().toString();
  }
  // The button's handler runs inside this call. When it raises a modal box, the call returns only
  // after that box is closed.
  static void Click(ReadoutsDialog& dialog, const char* button) {
    dialog.findChild<QPushButton*>(QLatin1StringView(button))->click();
  }
  // Answers the next message box with `button`, keeping its text.
  static void AnswerNextBox(QMessageBox::StandardButton button, QString& text) {
    // `text` is filled while the box is open, which is after this function has returned, so the
    // caller's string must still exist at the click that raises the box. `button` is copied for
    // the same reason.
    AnswerNextModal<QMessageBox>([button, &text](QMessageBox& box) {
      text = box.text();
      box.button(button)->click();
    });
  }

  // Members are destroyed from the last to the first: the alarms before the trail and the archive
  // they were built on, and the archive before the folder that holds its file.
  QTemporaryDir folder;
  WindowBench bench;
  testing::Log notices_log;
  testing::RecordingNotices notices{notices_log};
  std::unique_ptr<SqlArchive> archive;
  std::unique_ptr<ReadoutArchiver> archiver;
  std::unique_ptr<SqlAuditTrail> trail;
  std::unique_ptr<SqlAlarmAcknowledgements> alarms;
};

// The second read-out of 417 repeats the first one's records, so it counts 3 read but 0 new.
// Logger 512's lacks the closing reply and is therefore in progress, and as the latest it comes
// first.
TEST_F(ReadoutsDialogTest, ListsNewestFirstAndFiltersBySerialNumber) {
  ReadOut("417", {kLogger417[0], kLogger417[1], kLogger417[2]});
  ReadOut("417", {kLogger417[0], kLogger417[1], kLogger417[2]});
  ReadOut("512", {"08:00 02/01/05 04.0C\r\n"}, false);

  ReadoutsDialog& dialog = OpenDialog();
  ASSERT_EQ(Table(dialog).model()->rowCount(), 3);
  const struct {
    int row;
    const char* serial;
    const char* records;
    const char* new_records;
    const char* state;
  } rows[] = {
      {0, "512", "1", "1", "in progress"},
      {1, "417", "3", "0", "complete"},
      {2, "417", "3", "3", "complete"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    EXPECT_EQ(Cell(dialog, row.row, 0), row.serial);
    EXPECT_EQ(Cell(dialog, row.row, 2), row.records);
    EXPECT_EQ(Cell(dialog, row.row, 3), row.new_records);
    EXPECT_EQ(Cell(dialog, row.row, 5), row.state);
  }
  // The simulated logger's clock reads 2004 against the bench's 2026.
  EXPECT_TRUE(Cell(dialog, 1, 4).endsWith(" behind")) << Cell(dialog, 1, 4).toStdString();

  // The filter takes the whole serial number: "417" leaves its two read-outs, while "41", though
  // it begins that number, leaves none.
  dialog.findChild<QLineEdit*>(QStringLiteral("SerialFilter"))->setText(QStringLiteral("417"));
  EXPECT_EQ(Table(dialog).model()->rowCount(), 2);
  dialog.findChild<QLineEdit*>(QStringLiteral("SerialFilter"))->setText(QStringLiteral("41"));
  EXPECT_EQ(Table(dialog).model()->rowCount(), 0);
}

// Three read-outs for the three states of the seal: 417 left as archived, 512 changed in the file,
// and 600 never finished and so without a seal to compare.
TEST_F(ReadoutsDialogTest, ShowsEachReadoutAsVerifiedOrAlteredBySeal) {
  ReadOut("417", {kLogger417[0]});
  ReadOut("512", {"08:00 02/01/05 04.0C\r\n"});
  ReadOut("600", {"08:00 02/01/05 05.0C\r\n"}, false);
  {
    // Logger 512's temperature changed behind the program's back, as with sqlite3.
    QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "tempovik-test-tamper");
    database.setDatabaseName(ArchiveFile());
    ASSERT_TRUE(database.open());
    QSqlQuery update(database);
    // The text 04.0 occurs in 512's record alone, so exactly one row must change. The count
    // checked next proves that the change took place; otherwise "altered" would be tested against
    // an untouched archive.
    ASSERT_TRUE(update.exec(
        "UPDATE records SET temperature_text = '14.0' WHERE temperature_text = '04.0'"));
    ASSERT_EQ(update.numRowsAffected(), 1);
  }
  // Qt wants no QSqlDatabase or QSqlQuery of a connection left when it is removed, which is why
  // both live in the block closed just above.
  QSqlDatabase::removeDatabase("tempovik-test-tamper");

  ReadoutsDialog& dialog = OpenDialog();
  ASSERT_EQ(Table(dialog).model()->rowCount(), 3);
  EXPECT_EQ(Table(dialog).model()->headerData(6, Qt::Horizontal).toString(), "Seal");
  // Newest first, so row 0 is logger 600, row 1 is 512 and row 2 is 417.
  EXPECT_EQ(Cell(dialog, 0, 6), "not sealed yet");
  EXPECT_EQ(Cell(dialog, 1, 6), "altered");
  EXPECT_EQ(Cell(dialog, 2, 6), "verified");
}

TEST_F(ReadoutsDialogTest, OpensAReadOutIntoTheNotepadInTheCurrentDateOrder) {
  ReadOut("417", {kLogger417[0], kLogger417[1], kLogger417[2]});
  // The live read-out has already filled the notepad. Its text is kept for comparison and the
  // notepad cleared, so that what appears after Open can have come only from the archive.
  const std::string read_in_day_first_order = bench.window.Memo1Text();
  bench.window.Memo1Clear();

  ReadoutsDialog& dialog = OpenDialog();
  Click(dialog, "OpenButton");
  EXPECT_EQ(bench.window.Memo1Text(), read_in_day_first_order);
  // Pins the text itself, as two equal but wrong texts would pass the comparison above. Two-digit
  // years become four, the unit letter is dropped, and of the last record's tail the field after
  // 0xB0 stays while the 7 goes. The literal is split after \xb0 because the digits 12 would
  // otherwise be read as part of the hex escape.
  EXPECT_EQ(read_in_day_first_order,
            "14:05\t21/03/2004\t21.5\r\n14:35\t21/03/2004\t-02.0\r\n"
            "09:10\t01/04/2004\t19.5\t\xb0"
            "12\r\n");

  // The order applies when a read-out is opened, not when it was archived: the same record turns
  // from 21/03/2004 into 03/21/2004 without another read-out. The notepad then holds only the new
  // text, so Open replaces what was there.
  bench.program.dialogue().SetDateMode(DateOrder::MMDD);
  Click(dialog, "OpenButton");
  EXPECT_EQ(bench.window.Memo1Text(),
            "14:05\t03/21/2004\t21.5\r\n14:35\t03/21/2004\t-02.0\r\n"
            "09:10\t04/01/2004\t19.5\t\xb0"
            "12\r\n");
}

// Goes through the refusals first, a running read-out, a cancelled question and a blank reason,
// checking after each that both rows remain, and only then withdraws one for good.
TEST_F(ReadoutsDialogTest, WithdrawsOnlyWithAReasonKeepsTheReadOutAndNeverARunningOne) {
  ReadOut("417", {kLogger417[0], kLogger417[1]});
  ReadOut("417", {kLogger417[0]}, false);
  ReadoutsDialog& dialog = OpenDialog();
  ASSERT_EQ(Cell(dialog, 0, 5), "in progress");

  QString said;
  AnswerNextBox(QMessageBox::Ok, said);
  // No row has been chosen yet, so the button acts on the one selected when the dialog opened, row
  // 0, the read-out in progress. It is refused before a reason is asked for.
  Click(dialog, "WithdrawButton");
  EXPECT_TRUE(said.contains(QStringLiteral("still being read"))) << said.toStdString();
  EXPECT_EQ(Table(dialog).model()->rowCount(), 2);

  // Cancelled, then a reason of blanks: nothing is withdrawn.
  const auto answer_reason = [&](std::optional<QString> reason) {
    // `reason` is copied because the question opens after answer_reason has returned; `said`
    // belongs to the test and outlives it. No value stands for Cancel, which differs from a reason
    // that is given but blank.
    AnswerNextModal<QInputDialog>([reason, &said](QInputDialog& question) {
      said = question.labelText();
      if (!reason) {
        question.reject();
        return;
      }
      question.setTextValue(*reason);
      question.accept();
    });
  };
  // Row 1 is the older, complete read-out. It is selected again for each attempt, so no attempt
  // depends on the selection the one before it left behind.
  Table(dialog).selectRow(1);
  answer_reason(std::nullopt);
  Click(dialog, "WithdrawButton");
  EXPECT_TRUE(said.startsWith(QStringLiteral("Why withdraw the read-out of Logger 417 started ")))
      << said.toStdString();
  EXPECT_EQ(Table(dialog).model()->rowCount(), 2);
  Table(dialog).selectRow(1);
  // One click raises two modals in turn, the question and then the refusal, so both answers are
  // set up before it. Spaces and a tab count as no reason.
  answer_reason(QStringLiteral("  \t "));
  QString refused;
  AnswerNextBox(QMessageBox::Ok, refused);
  Click(dialog, "WithdrawButton");
  EXPECT_EQ(refused, QStringLiteral("A reason must be given: it stays in the audit trail."));
  EXPECT_EQ(Table(dialog).model()->rowCount(), 2);

  Table(dialog).selectRow(1);
  answer_reason(QStringLiteral("probe out of its holder"));
  Click(dialog, "WithdrawButton");
  // The withdrawn read-out leaves the list at once, and the running one is what remains.
  ASSERT_EQ(Table(dialog).model()->rowCount(), 1);
  EXPECT_EQ(Cell(dialog, 0, 5), "in progress");
  // Kept, and listed again with the reason when asked for.
  dialog.findChild<QCheckBox*>(QStringLiteral("ShowWithdrawn"))->setChecked(true);
  ASSERT_EQ(Table(dialog).model()->rowCount(), 2);
  EXPECT_EQ(Cell(dialog, 1, 5), "complete, withdrawn: probe out of its holder");
  // Exactly one entry, although Withdraw was pressed four times: the refused and cancelled
  // attempts left none of this kind. An empty result from VerifyChain means that the chain holds.
  AuditFilter withdrawals;
  withdrawals.action = AuditAction::ReadoutWithdrawn;
  ASSERT_EQ(trail->List(withdrawals).value().size(), 1U);
  EXPECT_TRUE(trail->VerifyChain().value().empty());
}

// The two read-outs of 417 share two records. Exported as read-outs, the shared ones appear in
// both, 2 + 3 = 5 rows; as the logger's history each appears once, 3 rows.
TEST_F(ReadoutsDialogTest, ExportsChosenReadOutsOrTheLoggersHistoryEachRecordOnce) {
  ReadOut("417", {kLogger417[0], kLogger417[1]});
  ReadOut("417", {kLogger417[0], kLogger417[1], kLogger417[2]});
  ReadoutsDialog& dialog = OpenDialog();
  Table(dialog).selectAll();

  const struct {
    bool whole_history;
    int rows;
  } cases[] = {{false, 2 + 3}, {true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole_history);
    dialog.findChild<QCheckBox*>(QStringLiteral("WholeHistory"))->setChecked(c.whole_history);
    const QString path = folder.filePath(QStringLiteral("export.csv"));
    // Both passes write to the same name. Without the removal the second could pass on the file
    // the first one left, or be held up by a question about overwriting.
    QFile::remove(path);
    AnswerNextModal<QFileDialog>([&](QFileDialog& file_dialog) {
      // QFileDialog::selectFile leaves the name field as it is while that field has the focus in a
      // visible dialog, so the focus is taken away before the path is set.
      if (QWidget* focused = file_dialog.focusWidget()) focused->clearFocus();
      file_dialog.selectFile(path);
      // QFileDialog makes accept() protected, while it is public in QDialog; the call through the
      // base class still reaches the override.
      static_cast<QDialog&>(file_dialog).accept();
    });
    Click(dialog, "ExportButton");
    QFile exported(path);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // Splitting at the line feed gives one piece more than there are lines: 1 + 5 + 1 = 7 pieces
    // for the read-outs and 1 + 3 + 1 = 5 for the history.
    const QList<QByteArray> lines = exported.readAll().split('\n');
    // The header, the rows, and nothing after the last CR LF.
    EXPECT_EQ(lines.size(), 1 + c.rows + 1);
    EXPECT_TRUE(lines.value(1).startsWith("417,2004-03-21T14:05,21.5,C,,"));
  }

  // The last pass left WholeHistory ticked and both rows selected, so this charts the history of
  // one logger, which the window's title names.
  Click(dialog, "ChartButton");
  auto* chart = bench.window.findChild<ChartWindow*>();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->windowTitle().contains(QStringLiteral("Logger 417")))
      << chart->windowTitle().toStdString();
}

// A logger's whole history is charted from what the archive holds at each zoom and pan, as
// from the Loggers window: a reading archived after the chart opened is drawn once zoomed.
TEST_F(ReadoutsDialogTest, AWholeHistoryChartReadsEachZoomFromTheArchive) {
  SqlHistoryReadings readings(*archive);
  // The source of readings is handed over before the chart is opened, as the chart is to fetch
  // from it on each later zoom.
  bench.program.archive_browser().UseHistoryReadings(&readings);
  ReadOut("417",
          {"14:05 21/03/04 21.5C\r\n", "14:35 21/03/04 22.0C\r\n", "15:05 21/03/04 21.0C\r\n"});
  ReadoutsDialog& dialog = OpenDialog();
  Table(dialog).selectRow(0);
  dialog.findChild<QCheckBox*>(QStringLiteral("WholeHistory"))->setChecked(true);
  Click(dialog, "ChartButton");
  auto* window = bench.window.findChild<ChartWindow*>();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* view = window->findChild<ZoomableChartView*>();
  ASSERT_NE(view, nullptr);
  QChart& chart = *view->chart();
  auto* time_axis = chart.findChild<QCategoryAxis*>(QStringLiteral("time axis"));
  ASSERT_NE(time_axis, nullptr);
  QLineSeries* line = nullptr;
  for (QAbstractSeries* series : chart.series()) {
    // The line is found by its series name, since the chart may hold other series too. The pointer
    // is kept through the zoom, so the chart must refill this series and not replace it.
    if (series->name() == QStringLiteral("Run 1")) line = qobject_cast<QLineSeries*>(series);
  }
  ASSERT_NE(line, nullptr);

  // Another read-out of the same logger, written behind the chart's back.
  const std::int64_t added_at = SecondsSinceEpoch({2004, 3, 21, 14, 20, 0});
  {
    // Written over the archive's own connection but past the archiver, so nothing tells the chart
    // of it. Ids 99 and 999 keep clear of the low ones given to the read-out above, and the
    // logger's id is looked up by serial number.
    const auto database = archive->SharedConnection();
    ASSERT_TRUE(database.ok());
    QSqlQuery query(database.value());
    ASSERT_TRUE(query.exec(
        "INSERT INTO readouts (id, logger_id, started_by, started_utc_ms, started_local, "
        "device_path, workstation, records_read, new_records, ended_how, ended_utc_ms) "
        "SELECT 99, id, 'read-start', 0, '2004-03-22T00:00:00', '/dev/ttyUSB0', 'lab', 1, 1, "
        "'complete', 0 FROM loggers WHERE serial_number = '417'"));
    ASSERT_TRUE(query.exec(
        "INSERT INTO records (id, logger_id, taken_at, temperature_text, temperature, unit, "
        "fourth_field, time_word, day_word, month_word, year_word) "
        "SELECT 999, id, '2004-03-21T14:20:00', '-40.0', -40.0, 'C', '', '', '', '', '' "
        "FROM loggers WHERE serial_number = '417'"));
    // Ties record 999 to read-out 99; the two rows inserted before do not refer to each other.
    ASSERT_TRUE(query.exec("INSERT INTO readout_records VALUES (99, 1, 999, 1, 0)"));
  }
  // Fetches the points afresh at each call, so it sees the line as it is then. The axis counts
  // milliseconds, hence the factor of 1000; whole milliseconds of this size and -40.0 are exact in
  // a double, so == is enough.
  const auto drawn_at = [&line](std::int64_t seconds) {
    const QList<QPointF> points = line->points();
    return std::any_of(points.begin(), points.end(), [seconds](const QPointF& point) {
      return point.x() == static_cast<double>(seconds) * 1000.0 && point.y() == -40.0;
    });
  };
  EXPECT_FALSE(drawn_at(added_at)) << "the whole is drawn from the history given";
  const double at_ms = static_cast<double>(added_at) * 1000.0;
  // Ten minutes to either side of 14:20 show 14:10 to 14:30, which leaves out the neighbours at
  // 14:05 and 14:35. No event loop runs before the next check, so the line must be refilled within
  // this call.
  time_axis->setRange(at_ms - 600'000.0, at_ms + 600'000.0);
  EXPECT_TRUE(drawn_at(added_at));
}

// Each chosen read-out a line, or each of their loggers' whole history, named in the legend by
// the logger's name or serial number; records in two units make a line per unit.
TEST_F(ReadoutsDialogTest, OverlaysTheChosenReadOutsOrTheirLoggersHistories) {
  ReadOut("417", {kLogger417[0], kLogger417[1]});
  ReadOut("417", {kLogger417[0], kLogger417[1], kLogger417[2]});
  // Three read-outs give four lines, as the second one of 417 holds both Celsius and Fahrenheit.
  // Their histories give three: one for 512 and two for 417.
  ReadOut("512", {"08:00 21/03/04 04.0C\r\n", "08:30 21/03/04 04.5C\r\n"});
  SqlLoggerRegistry registry(*archive);
  LoggerDescription cold_room;
  cold_room.name = "Cold room";
  // Only 512 gets a name, so the legend must show "Cold room" for it and fall back to the serial
  // number for 417.
  ASSERT_TRUE(registry.DescribeLogger("512", cold_room).ok());
  bench.program.archive_browser().UseLoggerRegistry(&registry, {}, [] { return ComputerTime{}; });
  ReadoutsDialog& dialog = OpenDialog();
  Table(dialog).selectAll();

  // The unit stands in a label only where it tells two lines apart: read-out 2 of 417 carries it,
  // read-out 1, all in Celsius, does not. Read-outs are listed newest first, as in the table.
  const struct {
    bool whole_history;
    QStringList legend;
  } cases[] = {
      {false,
       {"Cold room, read-out 3, 2026-12-14 07:05", "417, read-out 2, 2026-12-14 07:05 (\u00B0C)",
        "417, read-out 2, 2026-12-14 07:05 (\u00B0F)", "417, read-out 1, 2026-12-14 07:05"}},
      {true, {"Cold room", "417 (\u00B0C)", "417 (\u00B0F)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole_history);
    dialog.findChild<QCheckBox*>(QStringLiteral("WholeHistory"))->setChecked(c.whole_history);
    Click(dialog, "OverlayButton");
    auto* window = bench.window.findChild<OverlayWindow*>();
    ASSERT_NE(window, nullptr);
    QStringList legend;
    for (const QLegendMarker* marker :
         window->findChild<QChartView*>()->chart()->legend()->markers()) {
      // A series can be on the chart with its legend marker hidden; only the markers a user would
      // see are compared.
      if (marker->isVisible()) legend << marker->label();
    }
    EXPECT_EQ(legend, c.legend);
    window->close();
    QCoreApplication::processEvents();
    // The closed window must be gone before the next pass, or findChild could return it in place
    // of the new one. Deferred deletions are sent explicitly because processEvents alone does not
    // carry them out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The letter after a single '&' in `caption`, lower case; none for a caption without one
// ("&&" is a literal ampersand).
std::optional<QChar> AccessLetter(const QString& caption) {
  // Stops one short of the end, so a lone '&' at the end marks nothing and an empty caption is
  // passed over. The size is signed, so the comparison holds at zero as well.
  for (qsizetype at = 0; at + 1 < caption.size(); ++at) {
    if (caption[at] != u'&') continue;
    if (caption[at + 1] != u'&') return caption[at + 1].toLower();
    // Steps over the second half of "&&", which would otherwise be taken for a marker itself. In
    // "Save && &Open" the pair is skipped and the result is 'o', not the space after the pair.
    ++at;
  }
  return std::nullopt;
}

// Collects the captions by their letter and expects one caption under each; two sharing a letter
// would leave Alt plus that letter without a clear target.
TEST_F(ReadoutsDialogTest, EveryAccessLetterIsUnique) {
  ReadoutsDialog& dialog = OpenDialog();
  // Buttons and check boxes take their own letter; a label's letter goes to its buddy.
  QStringList captions;
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    captions << button->text();
  }
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    // A label without a buddy has nothing to pass the focus to, so its text is left out.
    if (label->buddy() != nullptr) captions << label->text();
  }
  std::map<QChar, QStringList> captions_by_letter;
  for (const QString& caption : captions) {
    if (const auto letter = AccessLetter(caption)) captions_by_letter[*letter] << caption;
  }
  // Guards against an empty pass: if the captions or their markers were not found, the loop below
  // would have nothing to check.
  EXPECT_GE(captions_by_letter.size(), 8U) << captions.join(u'|').toStdString();
  for (const auto& [letter, sharing] : captions_by_letter) {
    EXPECT_EQ(sharing.size(), 1) << "Alt+" << QString(letter).toStdString() << ": "
                                 << sharing.join(QStringLiteral(", ")).toStdString();
  }
}

TEST_F(ReadoutsDialogTest, TheAuditTrailIsFilteredSaysWhetherItHoldsAndExportsWhatItShows) {
  // Entries 1 to 3 are laid out so that neither filter is enough alone: serial number 512 leaves
  // entries 2 and 3, clock-set leaves 1 and 3, and both together leave only 3.
  for (const auto& [action, serial] :
       {std::pair{AuditAction::ClockSet, "417"}, std::pair{AuditAction::ExportWritten, "512"},
        std::pair{AuditAction::ClockSet, "512"}}) {
    ASSERT_TRUE(trail->Append({.action = action, .serial_number = serial, .details = "=1+2"}).ok());
  }
  bench.Find<QAction>("AuditTrail1")->trigger();
  AuditTrailDialog* dialog = bench.program.archive_browser().AuditDialog();
  ASSERT_NE(dialog, nullptr);
  auto& table = *dialog->findChild<QTableWidget*>(QStringLiteral("EntryTable"));
  ASSERT_EQ(table.rowCount(), 3);
  EXPECT_EQ(table.item(0, 6)->text(), QStringLiteral("clock-set"));
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("ChainState"))->text(),
            QStringLiteral("The chain of entries holds: none was changed or removed."));

  dialog->findChild<QLineEdit*>(QStringLiteral("SerialFilter"))->setText(QStringLiteral("512"));
  EXPECT_EQ(table.rowCount(), 2);
  auto& action = *dialog->findChild<QComboBox*>(QStringLiteral("ActionFilter"));
  action.setCurrentIndex(action.findText(QStringLiteral("clock-set")));
  ASSERT_EQ(table.rowCount(), 1);
  EXPECT_EQ(table.item(0, 0)->text(), QStringLiteral("3"));
  // Every entry was written today: yesterday alone shows none.
  auto& dates = *dialog->findChild<QCheckBox*>(QStringLiteral("DateFilter"));
  dialog->findChild<QDateEdit*>(QStringLiteral("FromDate"))->setDate(QDate::currentDate());
  dates.setChecked(true);
  EXPECT_EQ(table.rowCount(), 1);
  // From today to yesterday would be an empty range in itself, so the start is moved back as well
  // and the check is made on yesterday as a whole day.
  dialog->findChild<QDateEdit*>(QStringLiteral("UntilDate"))
      ->setDate(QDate::currentDate().addDays(-1));
  dialog->findChild<QDateEdit*>(QStringLiteral("FromDate"))
      ->setDate(QDate::currentDate().addDays(-1));
  EXPECT_EQ(table.rowCount(), 0);
  // Brings entry 3 back while the serial and action filters stay set, so the export below has
  // exactly one row to write.
  dates.setChecked(false);

  // The export holds what is shown; a field that a spreadsheet would compute stays text.
  const QString exported = folder.filePath(QStringLiteral("audit.csv"));
  // Called directly with a path, which leaves the file dialog out. No value returned means
  // success; otherwise it holds the error.
  ASSERT_EQ(dialog->ExportTo(exported), std::nullopt);
  QFile file(exported);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> rows = file.readAll().split('\n');
  ASSERT_EQ(rows.size(), 3);  // header, the entry, the empty rest
  EXPECT_TRUE(rows[1].startsWith("3,")) << rows[1].toStdString();
  // The details "=1+2" come out with an apostrophe in front and in quotes, which keeps a
  // spreadsheet from computing 3 from them.
  EXPECT_TRUE(rows[1].contains(",512,clock-set,\"'=1+2\",")) << rows[1].toStdString();
}

// Takes the guard through its cases in turn: no serial number known, a complete read-out in the
// archive, and one cut short. The confirmation is answered with No throughout, so the clear
// command is not to be sent.
TEST_F(ReadoutsDialogTest, ClearMemoryWarnsFirstWhenTheArchiveLacksAReadOutSinceTheLastClear) {
  bench.program.clear_guard().UseArchive(archive.get());
  auto& clear = *bench.Find<QPushButton>("ResetMemory");
  const auto sent_clear = [this] {
    return std::count(bench.line_log.begin(), bench.line_log.end(), "send \"C\"");
  };
  // Answers the warning with the button `choice`, and then the confirmation, if it comes,
  // with No; keeps what each said.
  QString warned;
  QString confirmation;
  // Both texts are emptied first, so one that is still empty after the click shows that its box
  // did not come up.
  const auto answer = [&](const char* choice) {
    warned.clear();
    confirmation.clear();
    // `choice` is copied because the box opens after this lambda has returned; the strings are the
    // test's own and still exist then.
    AnswerNextModal<QMessageBox>([&, choice](QMessageBox& box) {
      // Either box may come first. When the archive is complete there is no warning, and the first
      // box is already the confirmation.
      if (box.objectName() != QStringLiteral("ClearWarning")) {
        confirmation = box.text();
        box.button(QMessageBox::No)->click();
        return;
      }
      warned = box.text();
      if (std::string_view(choice) == "Cancel") {
        box.button(QMessageBox::Cancel)->click();
        return;
      }
      // The choices other than Cancel are not standard buttons and are found by object name, so
      // `choice` must match that name exactly.
      box.findChild<QPushButton*>(QLatin1StringView(choice))->click();
      if (std::string_view(choice) == "ClearAnyway") {
        // The confirmation follows only from "Clear anyway", so its answer is set up from within
        // the first box's, once that button has been pressed.
        AnswerNextModal<QMessageBox>([&](QMessageBox& next) {
          confirmation = next.text();
          next.button(QMessageBox::No)->click();
        });
      }
    });
  };

  // Nothing read yet: no serial number to look for.
  answer("Cancel");
  clear.click();
  EXPECT_TRUE(warned.startsWith(QStringLiteral("No serial number has been read")))
      << warned.toStdString();
  EXPECT_EQ(confirmation, QString());

  // A whole read-out of 417 archived: the confirmation alone, as it always was.
  ReadOut("417", {kLogger417[0]});
  // The choice has no effect here: the box that comes is the confirmation, which is answered with
  // No before `choice` is looked at.
  answer("Cancel");
  clear.click();
  EXPECT_EQ(warned, QString());
  EXPECT_EQ(confirmation, QStringLiteral("Clear Tempovik Memory: Are You Sure?"));

  // 512's read-out was cut short: the warning names it; "Clear anyway" leads to the same
  // confirmation, "Read out first" to a read-out.
  ReadOut("512", {"08:00 02/01/05 04.0C\r\n"}, false);
  answer("ClearAnyway");
  clear.click();
  EXPECT_EQ(warned, QStringLiteral("The archive holds no complete read-out of logger 512 since "
                                   "its memory was last cleared. Clearing now loses every record "
                                   "logged since then that was never archived."));
  EXPECT_EQ(confirmation, QStringLiteral("Clear Tempovik Memory: Are You Sure?"));
  // Starting the read-outs above may have logged "N" as well. Emptying the log makes the wait
  // below count only the one that "Read out first" starts.
  bench.line_log.clear();
  answer("ReadOutFirst");
  clear.click();
  EXPECT_EQ(confirmation, QString());
  // The read-out starts once the box has closed and the event loop runs again.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return std::count(bench.line_log.begin(), bench.line_log.end(), "send \"N\"") == 1; },
      5000));
  EXPECT_EQ(sent_clear(), 0);
}

// Passing null puts the program in the state of an archive that failed to open. The reason given
// with it must appear as the box's detail, and no dialog may be created.
TEST_F(ReadoutsDialogTest, WithoutAnArchiveTheMenuSaysWhy) {
  bench.program.archive_browser().UseArchive(nullptr, "the archive file /x is damaged");
  QString said;
  QString detail;
  AnswerNextModal<QMessageBox>([&](QMessageBox& box) {
    said = box.text();
    detail = box.informativeText();
    box.accept();
  });
  bench.Find<QAction>("Readouts1")->trigger();
  EXPECT_EQ(said, QStringLiteral("The archive is not open."));
  EXPECT_EQ(detail, QStringLiteral("the archive file /x is damaged"));
  EXPECT_EQ(bench.program.archive_browser().Dialog(), nullptr);
}

TEST_F(ReadoutsDialogTest, CountsUnacknowledgedAlarmsAndAcknowledgesThemOnlyWithAComment) {
  ReadOut("417", {kLogger417[0]});
  ReadOut("512", {"08:00 02/01/05 04.0C\r\n"});
  // The alarm has to be attached to a stored read-out, so its id is fetched from the archive; the
  // filter leaves just the one of 512.
  const auto of_512 = archive->ListReadouts(
      ReadoutFilter{.serial_number = "512", .limit = std::nullopt, .include_withdrawn = false});
  ASSERT_TRUE(of_512.ok() && of_512.value().size() == 1U);
  const std::vector<ReadoutWarning> warnings = {
      {WarningKind::ClockOffset, "Clock 21 years off."},
      {WarningKind::LimitAlarm, "Alarm of limit profile Fridge: alarm above 2 C instant."},
  };
  // Added before the dialog is opened, so its first listing already counts the alarm. Of the two
  // warnings only the limit alarm counts, hence "1" and not "2" in the column.
  ASSERT_TRUE(archive->AddReadoutWarnings(of_512.value().front().id, warnings).ok());

  ReadoutsDialog& dialog = OpenDialog();
  ASSERT_EQ(Cell(dialog, 0, 0), "512");
  EXPECT_EQ(Cell(dialog, 0, ReadoutsModel::Alarms), "1");
  EXPECT_EQ(Cell(dialog, 1, ReadoutsModel::Alarms), "");
  // An alarm is numbered by its read-out's id and its place among that read-out's warnings,
  // counted from 1. The clock warning takes .1, so this alarm is .2.
  const QString alarm_id = QString::number(of_512.value().front().id) + ".2";
  // The chart of the read-out says so too, until it is acknowledged.
  const auto charted_alarms = [&] {
    // Each click opens another chart window and leaves the earlier ones open, so the last child is
    // the one just made. The early return stands in for ASSERT, which cannot be used in a lambda
    // that returns a value.
    Click(dialog, "ChartButton");
    const auto charts = bench.window.findChildren<ChartWindow*>();
    EXPECT_FALSE(charts.isEmpty());
    return charts.isEmpty()
               ? QString()
               : charts.last()->findChild<QLabel*>(QStringLiteral("alarm_states"))->text();
  };
  EXPECT_EQ(charted_alarms(), "Alarm " + alarm_id + ": unacknowledged");

  // A blank comment is refused in the dialog, which stays open; a comment acknowledges.
  QStringList shown;
  QString refusal;
  // Plays both attempts within one opening of the dialog: the blank comment must leave it visible
  // with its refusal, and only the second press may close it and let the Click below return.
  AnswerNextModal<QDialog>([&](QDialog& question) {
    auto* list = question.findChild<QTableWidget*>(QStringLiteral("AlarmList"));
    for (int column = 0; column < list->columnCount(); ++column) {
      shown << list->item(0, column)->text();
    }
    auto* comment = question.findChild<QPlainTextEdit*>(QStringLiteral("AlarmComment"));
    auto* acknowledge = question.findChild<QPushButton*>(QStringLiteral("AcknowledgeButton"));
    comment->setPlainText(QStringLiteral(" \n\t "));
    acknowledge->click();
    refusal = question.findChild<QLabel*>(QStringLiteral("CommentRefused"))->text();
    EXPECT_TRUE(question.isVisible());
    comment->setPlainText(QStringLiteral("Fridge door was open; stock checked."));
    acknowledge->click();
  });
  Click(dialog, "AcknowledgeButton");
  EXPECT_EQ(shown, (QStringList{QString::number(of_512.value().front().id) + ".2",
                                "Alarm of limit profile Fridge: alarm above 2 C instant.",
                                "unacknowledged"}));
  EXPECT_TRUE(refusal.startsWith(QStringLiteral("An acknowledgement needs a comment")))
      << refusal.toStdString();
  // The count goes blank without the dialog being opened again, so acknowledging must refresh the
  // list.
  EXPECT_EQ(Cell(dialog, 0, ReadoutsModel::Alarms), "");
  const auto listed = alarms->ListAlarms({});
  ASSERT_TRUE(listed.ok() && listed.value().size() == 1U);
  ASSERT_TRUE(listed.value().front().acknowledged);
  EXPECT_EQ(listed.value().front().acknowledged->comment, "Fridge door was open; stock checked.");
  AuditFilter acknowledgements;
  acknowledgements.action = AuditAction::AlarmAcknowledged;
  // One entry for two presses of the button: the refused blank comment left no trace of an
  // acknowledgement.
  EXPECT_EQ(trail->List(acknowledgements).value().size(), 1U);
  EXPECT_TRUE(trail->VerifyChain().value().empty());

  // Shown again, it says who acknowledged it, and nothing is left to acknowledge.
  bool can_acknowledge = true;
  AnswerNextModal<QDialog>([&](QDialog& question) {
    // Replaces the list gathered earlier with the state column alone, so shown.front() below is
    // the alarm's new state.
    shown = {question.findChild<QTableWidget*>(QStringLiteral("AlarmList"))->item(0, 2)->text()};
    can_acknowledge =
        question.findChild<QPushButton*>(QStringLiteral("AcknowledgeButton"))->isEnabled();
    // With its button disabled the dialog cannot be closed by acknowledging, so it is dismissed,
    // which lets the Click below return.
    question.reject();
  });
  Click(dialog, "AcknowledgeButton");
  EXPECT_TRUE(shown.front().startsWith(QStringLiteral("acknowledged by ")));
  EXPECT_FALSE(can_acknowledge);
  EXPECT_TRUE(charted_alarms().startsWith("Alarm " + alarm_id + ": acknowledged by "));

  QString said;
  // Row 1 is 417's read-out, which was given no warnings here, so a message box comes in place of
  // the acknowledgement dialog.
  Table(dialog).selectRow(1);
  AnswerNextBox(QMessageBox::Ok, said);
  Click(dialog, "AcknowledgeButton");
  EXPECT_EQ(said, QStringLiteral("This read-out raised no alarm."));
}

}  // namespace
}  // namespace tempovik
