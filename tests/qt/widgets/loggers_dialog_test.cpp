// SPDX-License-Identifier: GPL-3.0-or-later
// Archive → "Loggers..." on the window program with a real SQLite archive: loggers read
// through the dialogue and described in the archive are listed, marked, sorted, filtered
// and their history charted from the dialog, offscreen.
#include "qt/widgets/loggers_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest/QTest>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/archive/archive_browsing.h"
#include "core/archive/readout_archiver.h"
#include "core/records/decimation.h"
#include "core/records/limits_settings.h"
#include "qt/sql_archive.h"
#include "qt/sql_history_readings.h"
#include "qt/sql_logger_registry.h"
#include "qt/widgets/chart_window.h"
#include "qt/widgets/overlay_window.h"
#include "qt/widgets/unit_chart.h"
#include "tests/support/archive_fakes.h"
#include "tests/support/pdf_text.h"
#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

using testing::WindowBench;

// Model indexes and sorting take a plain int, so the enumerators double as the table's column
// numbers.
int Column(LoggerColumn column) { return static_cast<int>(column); }

// Runs the window program against an SQLite archive in a temporary folder. Replies fed to the
// dialogue pass through the archiver into the archive, and the registry adds names and
// calibrations to the same archive. The dialog opened from the menu then shows both, and its
// buttons open chart windows under the main window. Tests fill the archive before opening the
// dialog.
class LoggersDialogTest : public ::testing::Test {
 protected:
  // The archive has to be open first, because the registry, the archiver and the archive browser
  // are all given it. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ArchiveSettings settings;
    settings.file = folder.filePath(QStringLiteral("archive.sqlite")).toStdString();
    auto opened = SqlArchive::Open(settings);
    ASSERT_TRUE(opened.ok()) << opened.error();
    archive = std::move(opened).value();
    registry = std::make_unique<SqlLoggerRegistry>(*archive);
    archiver = std::make_unique<ReadoutArchiver>(
        archive.get(), notices, [] { return QDateTime::currentMSecsSinceEpoch(); });
    // Without this the replies would reach the window but leave no records in the archive for the
    // dialog to list.
    bench.program.ahead_of_window().Add(*archiver);
    bench.program.archive_browser().UseArchive(archive.get(), "");
    // The bench's read-outs start at 07:05 on this day.
    bench.program.archive_browser().UseLoggerRegistry(registry.get(), {}, [] {
      // A fixed time keeps the tests independent of the day they run: a calibration due in 2020
      // lies before it and one due in 2099 after it.
      return ComputerTime{.local = {2026, 12, 14, 9, 0, 0}, .utc_ms = 7'020'000};
    });
  }

  // Plays one complete read-out: the request, the serial number, a clock line, the records, then
  // the reply that ends it. The serial number gets its line ending here, but records are delivered
  // as written, so callers must end each with \r\n.
  void ReadOut(std::string_view serial, std::initializer_list<std::string_view> records) {
    bench.program.dialogue().Getdata();
    Deliver(std::string(serial) + "\r\n");
    Deliver("09:41 15/06/04\r\n");
    for (const std::string_view record : records) Deliver(record);
    Deliver("No records\r\n");
  }
  // Hands the reply straight to the dialogue's receive handler, so no port or waiting is involved.
  void Deliver(std::string_view reply) {
    bench.program.dialogue().Comm1Rx(reply.data(), static_cast<std::int32_t>(reply.size()));
  }
  // The calibration date is worked back from the due date, twelve months earlier: due 2020-01-01
  // gives calibrated 2019-01-01.
  void Calibrate(std::string_view serial, CalendarDate due) {
    NewCalibration added;
    added.calibration.certificate_number = "C-1";
    added.calibration.calibrated = AddMonths(due, -12);
    added.calibration.due = due;
    added.calibration.entered_by = "tech@lab";
    ASSERT_TRUE(registry->AddCalibration(serial, added).ok());
  }

  // Goes through the menu action as a user would, then asks the archive browser for the dialog
  // which that opened.
  LoggersDialog& OpenDialog() {
    bench.Find<QAction>("Loggers1")->trigger();
    LoggersDialog* dialog = bench.program.archive_browser().Loggers();
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // Reads through the view's own model, so a row number means the row as currently sorted and
  // filtered, not a fixed logger.
  static QString Cell(LoggersDialog& dialog, int row, LoggerColumn column) {
    return dialog.Table().model()->index(row, Column(column)).data().toString();
  }
  // A row counts as shaded when its first column supplies a background; an invalid variant means
  // the view's default is used.
  static bool Shaded(LoggersDialog& dialog, int row) {
    return dialog.Table().model()->index(row, 0).data(Qt::BackgroundRole).isValid();
  }

  // Declared first and so destroyed last: the archive is closed before the folder holding its file
  // is removed.
  QTemporaryDir folder;
  WindowBench bench;
  testing::Log notices_log;
  testing::RecordingNotices notices{notices_log};
  // Must stay above the registry and the archiver, which are both given this archive and so are
  // destroyed before it.
  std::unique_ptr<SqlArchive> archive;
  std::unique_ptr<SqlLoggerRegistry> registry;
  std::unique_ptr<ReadoutArchiver> archiver;
};

TEST_F(LoggersDialogTest, MarksSortsAndFiltersTheLoggersAndChartsAHistory) {
  // Three records for 417, one for 512 and none for 900 give each logger a different count to sort
  // by.
  ReadOut("417",
          {"14:05 21/03/04 21.5C\r\n", "14:35 21/03/04 -02.0C\r\n", "09:10 01/04/04 19.5C\r\n"});
  ReadOut("512", {"08:00 02/01/05 04.0C\r\n"});
  LoggerDescription fridge;
  fridge.name = "Fridge 2";
  fridge.location = "Pharmacy";
  ASSERT_TRUE(registry->DescribeLogger("417", fridge).ok());
  Calibrate("417", {2020, 1, 1});                                          // overdue
  Calibrate("512", {2099, 1, 1});                                          // in order
  // An empty description is enough to put a logger in the list, with no records behind it.
  ASSERT_TRUE(registry->DescribeLogger("900", LoggerDescription{}).ok());  // never read

  LoggersDialog& dialog = OpenDialog();
  QTableView& table = dialog.Table();
  ASSERT_EQ(table.model()->rowCount(), 3);
  EXPECT_EQ(Cell(dialog, 0, LoggerColumn::SerialNumber), "417");
  EXPECT_EQ(Cell(dialog, 0, LoggerColumn::Name), "Fridge 2");
  EXPECT_EQ(Cell(dialog, 0, LoggerColumn::RecordsHeld), "3");
  EXPECT_TRUE(Cell(dialog, 0, LoggerColumn::Marks).startsWith("calibration overdue"));
  // Only the date is compared, the first ten characters, so the cell may carry more text after it.
  EXPECT_EQ(Cell(dialog, 0, LoggerColumn::CalibrationDue).left(10), "2020-01-01");
  EXPECT_TRUE(Shaded(dialog, 0));
  // A calibration still in order leaves the row unshaded, unlike the overdue one above and the
  // never-read one below.
  EXPECT_EQ(Cell(dialog, 1, LoggerColumn::SerialNumber), "512");
  EXPECT_FALSE(Shaded(dialog, 1));
  EXPECT_EQ(Cell(dialog, 2, LoggerColumn::Marks), "never read");
  EXPECT_TRUE(Shaded(dialog, 2));

  // Records sort as numbers, fewest first.
  table.sortByColumn(Column(LoggerColumn::RecordsHeld), Qt::AscendingOrder);
  EXPECT_EQ(Cell(dialog, 0, LoggerColumn::SerialNumber), "900");
  EXPECT_EQ(Cell(dialog, 2, LoggerColumn::SerialNumber), "417");

  // Any text of a row filters, whatever its case.
  dialog.findChild<QLineEdit*>(QStringLiteral("LoggerFilter"))->setText(QStringLiteral("fridge"));
  // The filter is typed in lower case and matches the name "Fridge 2". Rows that do not match
  // leave the model altogether, so the count drops from 3 to 1.
  ASSERT_EQ(table.model()->rowCount(), 1);
  EXPECT_EQ(Cell(dialog, 0, LoggerColumn::SerialNumber), "417");

  // Row 0 is now 417 only because of the filter; in the sorted table without it, row 0 was 900.
  // The chart's title therefore shows that the selected row is traced back to the right logger.
  table.selectRow(0);
  dialog.findChild<QPushButton*>(QStringLiteral("ChartButton"))->click();
  // The chart window is a child of the main window, so it is not looked for under the dialog.
  auto* chart = bench.window.findChild<ChartWindow*>();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->windowTitle().contains(QStringLiteral("Logger 417")))
      << chart->windowTitle().toStdString();
}

// Years of records at ten minutes: a history's chart reads the range it shows from the
// archive at each zoom, and a single spike among them is drawn at every zoom level.
TEST_F(LoggersDialogTest, AHistoryChartReadsEachZoomFromTheArchiveAndKeepsTheSpike) {
  // At 600 seconds apart, 30,000 readings span 29,999 * 600 = 17,999,400 seconds, about 208 days.
  constexpr int kRecords = 30'000;
  constexpr int kSpikeAt = 17'321;
  constexpr double kSpike = 80.0;
  const std::int64_t first = SecondsSinceEpoch({2004, 1, 1, 0, 0, 0});
  const auto seconds_of = [&](int index) { return first + std::int64_t{index} * 600; };
  {
    // Written as the archive writes them, in one transaction for speed.
    const auto database = archive->SharedConnection();
    ASSERT_TRUE(database.ok());
    QSqlQuery query(database.value());
    // Outside a transaction SQLite commits each insert on its own, which would make 60,000 of them
    // very slow. The logger and the read-out go in first, as the rows after them refer to both.
    ASSERT_TRUE(query.exec("BEGIN"));
    ASSERT_TRUE(query.exec("INSERT INTO loggers (serial_number) VALUES ('700')"));
    ASSERT_TRUE(query.exec(
        "INSERT INTO readouts (id, logger_id, started_by, started_utc_ms, started_local, "
        "device_path, workstation, records_read, new_records, ended_how, ended_utc_ms) "
        "SELECT 1, id, 'read-start', 0, '2010-01-01T00:00:00', '/dev/ttyUSB0', 'lab', 0, 0, "
        "'complete', 0 FROM loggers WHERE serial_number = '700'"));
    ASSERT_TRUE(query.prepare(
        "INSERT INTO records (id, logger_id, taken_at, temperature_text, temperature, unit, "
        "fourth_field, time_word, day_word, month_word, year_word) "
        "VALUES (?, (SELECT id FROM loggers WHERE serial_number = '700'), ?, ?, ?, 'C', '', "
        "'', '', '', '')"));
    QSqlQuery read(database.value());
    ASSERT_TRUE(
        read.prepare("INSERT INTO readout_records (readout_id, position, record_id, "
                     "is_new, read_utc_ms) VALUES (1, ?, ?, 1, 0)"));
    for (int i = 0; i < kRecords; ++i) {
      // The ordinary values cycle from 5.0 to 8.0 in steps of 0.5, so nothing comes near the
      // spike. Index 17,321 would otherwise have been 5.0 + 3 * 0.5 = 6.5.
      const double value = i == kSpikeAt ? kSpike : 5.0 + (i % 7) * 0.5;
      // Values are bound in the order of the placeholders: id, time, text, number. Ids run from 1
      // to 30,000, which leaves 30,001 free for the record added later.
      query.addBindValue(i + 1);
      query.addBindValue(
          QString::fromStdString(ToIsoSeconds(FromSecondsSinceEpoch(seconds_of(i)))));
      query.addBindValue(QString::number(value, 'f', 1));
      query.addBindValue(value);
      ASSERT_TRUE(query.exec());
      read.addBindValue(i + 1);
      read.addBindValue(i + 1);
      ASSERT_TRUE(read.exec());
    }
    ASSERT_TRUE(query.exec("COMMIT"));
  }
  // Has to be handed over before the Chart button is clicked, so that the chart is opened with a
  // source to read its zooms from.
  SqlHistoryReadings readings(*archive);
  bench.program.archive_browser().UseHistoryReadings(&readings);
  LoggersDialog& dialog = OpenDialog();
  dialog.Table().selectRow(0);
  dialog.findChild<QPushButton*>(QStringLiteral("ChartButton"))->click();
  auto* window = bench.window.findChild<ChartWindow*>();
  ASSERT_NE(window, nullptr);
  // The plot area has its real width only once the window is shown and laid out, and the limit on
  // drawn points below is worked out from that width.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* view = window->findChild<ZoomableChartView*>();
  ASSERT_NE(view, nullptr);
  QChart& chart = *view->chart();
  auto* time_axis = chart.findChild<QCategoryAxis*>(QStringLiteral("time axis"));
  ASSERT_NE(time_axis, nullptr);
  QLineSeries* line = nullptr;
  // The chart holds other series besides the readings, so the line is picked by name. The cast
  // gives null if that series is not a line, which the ASSERT catches.
  for (QAbstractSeries* series : chart.series()) {
    if (series->name() == QStringLiteral("Run 1")) line = qobject_cast<QLineSeries*>(series);
  }
  ASSERT_NE(line, nullptr);

  // A record the chart was not given, archived after it opened: only the archive has it.
  const std::int64_t added_at = seconds_of(kSpikeAt) + 300;
  {
    const auto database = archive->SharedConnection();
    QSqlQuery query(database.value());
    // The value of -40.0 is far from the others, so it cannot be mistaken for a reading the chart
    // already had.
    ASSERT_TRUE(query.exec(
        QStringLiteral(
            "INSERT INTO records (id, logger_id, taken_at, temperature_text, temperature, unit, "
            "fourth_field, time_word, day_word, month_word, year_word) "
            "SELECT %1, id, '%2', '-40.0', -40.0, 'C', '', '', '', '', '' FROM loggers "
            "WHERE serial_number = '700'")
            .arg(kRecords + 1)
            .arg(QString::fromStdString(ToIsoSeconds(FromSecondsSinceEpoch(added_at))))));
    // arg() replaces every %1 at once, so 30,001 becomes both the position in the read-out and the
    // record's id.
    ASSERT_TRUE(query.exec(
        QStringLiteral("INSERT INTO readout_records VALUES (1, %1, %1, 1, 0)").arg(kRecords + 1)));
  }

  // The time axis counts milliseconds while the archive side works in seconds, hence the factor of
  // 1000.
  const double spike_ms = static_cast<double>(seconds_of(kSpikeAt)) * 1000.0;
  const double whole_ms = static_cast<double>(seconds_of(kRecords - 1) - first) * 1000.0;
  // Compares exactly on purpose: a point that was averaged or moved to a column's middle would not
  // count as the reading. Both values looked for, 80.0 and -40.0, are exact in a double.
  const auto drawn = [&](double ms, double value) {
    const QList<QPointF> points = line->points();
    return std::any_of(points.begin(), points.end(),
                       [&](const QPointF& p) { return p.x() == ms && p.y() == value; });
  };
  const int columns = static_cast<int>(chart.plotArea().width());
  // A plot area not yet laid out would make the limit on points meaningless, so a plausible width
  // is required first.
  ASSERT_GT(columns, 100);
  // From five years to an hour, halving the range around the spike each step.
  for (double half = whole_ms; half >= 1800.0 * 1000.0; half /= 2) {
    time_axis->setRange(spike_ms - half, spike_ms + half);
    // Names the half range in hours in a failure message, so the zoom level that failed can be
    // told.
    SCOPED_TRACE(half / 3600'000.0);
    EXPECT_TRUE(drawn(spike_ms, kSpike));
    // The whole is drawn from the history the chart was given; any zoom reads the archive.
    if (half < whole_ms) {
      EXPECT_TRUE(drawn(static_cast<double>(added_at) * 1000.0, -40.0));
    }
    // Never more than the pixel columns can show, however many readings the range holds.
    EXPECT_LE(line->count(), kSamplesPerColumnDrawnWhole * columns + 2);
  }
}

// The legend's entries, as shown.
QStringList LegendNames(QChart& chart) {
  QStringList names;
  for (const QLegendMarker* marker : chart.legend()->markers()) {
    if (marker->isVisible()) names << marker->label();
  }
  return names;
}

// The names of the series drawn against the value axis titled `unit`, each once.
QStringList SeriesOnAxis(QChart& chart, const QString& unit) {
  QStringList names;
  for (QAbstractSeries* series : chart.series()) {
    for (QAbstractAxis* axis : series->attachedAxes()) {
      if (axis->orientation() == Qt::Vertical && axis->titleText() == unit &&
          !names.contains(series->name())) {
        names << series->name();
      }
    }
  }
  return names;
}

// Logger 417 (°C, with a gap of eleven days) and 600 (°C) share the °C axis; 512 has no name
// and reads °F on an axis of its own.
TEST_F(LoggersDialogTest, OverlaysTheChosenLoggersWithOneValueAxisPerUnit) {
  ReadOut("417",
          {"14:05 21/03/04 21.5C\r\n", "14:35 21/03/04 22.0C\r\n", "09:10 01/04/04 19.5C\r\n"});
  ReadOut("512", {"08:00 21/03/04 40.0F\r\n", "08:30 21/03/04 41.5F\r\n"});
  ReadOut("600", {"10:00 22/03/04 -18.5C\r\n"});
  LoggerDescription fridge;
  fridge.name = "Fridge 2";
  ASSERT_TRUE(registry->DescribeLogger("417", fridge).ok());
  LoggerDescription freezer;
  freezer.name = "Freezer";
  ASSERT_TRUE(registry->DescribeLogger("600", freezer).ok());
  // A name of nothing but spaces counts as no name, so the legend is expected to fall back on the
  // serial number 512.
  LoggerDescription blank;
  blank.name = "  ";
  ASSERT_TRUE(registry->DescribeLogger("512", blank).ok());

  LoggersDialog& dialog = OpenDialog();
  auto* overlay = dialog.findChild<QPushButton*>(QStringLiteral("OverlayButton"));
  auto* chart_button = dialog.findChild<QPushButton*>(QStringLiteral("ChartButton"));
  // With several rows selected the overlay is offered and the single history is not.
  dialog.Table().selectAll();
  EXPECT_TRUE(overlay->isEnabled());
  EXPECT_FALSE(chart_button->isEnabled()) << "one logger's history at a time";
  overlay->click();

  auto* window = bench.window.findChild<OverlayWindow*>();
  ASSERT_NE(window, nullptr);
  // Lets events still queued by the click be handled before the chart is examined.
  QCoreApplication::processEvents();
  auto* view = window->findChild<QChartView*>();
  ASSERT_NE(view, nullptr);
  QChart& chart = *view->chart();
  EXPECT_EQ(LegendNames(chart), (QStringList{"Fridge 2", "512", "Freezer"}));

  // Three loggers but two units must give two axes: the first on the left, the second on the
  // right.
  const QList<QAbstractAxis*> left = chart.axes(Qt::Vertical);
  ASSERT_EQ(left.size(), 2);
  EXPECT_EQ(left[0]->titleText(), QStringLiteral("\u00B0C"));
  EXPECT_EQ(left[0]->alignment(), Qt::AlignLeft);
  EXPECT_EQ(left[1]->titleText(), QStringLiteral("\u00B0F"));
  EXPECT_EQ(left[1]->alignment(), Qt::AlignRight);
  EXPECT_EQ(SeriesOnAxis(chart, QStringLiteral("\u00B0C")), (QStringList{"Fridge 2", "Freezer"}));
  EXPECT_EQ(SeriesOnAxis(chart, QStringLiteral("\u00B0F")), QStringList{"512"});
  // Each axis spans its own readings only.
  const auto* fahrenheit = qobject_cast<QValueAxis*>(left[1]);
  ASSERT_NE(fahrenheit, nullptr);
  // The bounds must take in 40.0 and 41.5 yet stay above zero. Had the -18.5 of logger 600 been
  // counted in, the lower end would fall below zero.
  EXPECT_LE(fahrenheit->min(), 40.0);
  EXPECT_GE(fahrenheit->max(), 41.5);
  EXPECT_GT(fahrenheit->min(), 0.0);

  const QString png = folder.filePath(QStringLiteral("overlay.png"));
  // The save returns an optional problem, so an empty one means success. Loading the image back
  // shows that a readable file was really written.
  EXPECT_EQ(window->SavePng(png), std::nullopt);
  EXPECT_FALSE(QImage(png).isNull());
  const QString pdf = folder.filePath(QStringLiteral("overlay.pdf"));
  EXPECT_EQ(window->SavePdf(pdf), std::nullopt);
  // Rows are joined into one string so that each text can be searched for without knowing which
  // row it landed on.
  const QString text = testing::PdfRows(pdf).join(u' ');
  for (const char* shown : {"3 loggers overlaid", "Fridge 2", "512", "Freezer", "\u00B0F"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << " in " << text.toStdString();
  }
}

// What a chart window says: its title, every label (statistics, corrected statistics,
// correction, left out, verdicts) and every cell of its excursions, in order.
QStringList WindowTexts(ChartWindow& window) {
  QStringList texts{window.windowTitle()};
  for (const QGroupBox* box : window.findChildren<QGroupBox*>()) texts << box->title();
  for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
  const auto* excursions = window.findChild<QTableWidget*>(QStringLiteral("excursions"));
  for (int row = 0; row < excursions->rowCount(); ++row) {
    for (int column = 0; column < excursions->columnCount(); ++column) {
      texts << excursions->item(row, column)->text();
    }
  }
  return texts;
}

// A history's chart is given the logger's readings, not its records: it must say all that it
// said when it was given the records, corrected statistics and limit verdicts included.
TEST_F(LoggersDialogTest, AHistoryChartFromReadingsSaysWhatItsRecordsSay) {
  // With limits of 2 to 25 °C, 26.0 and 27.5 are too warm. The offset of -0.4 makes them 25.6 and
  // 27.1, still above the limit, so stored and corrected readings both break it.
  ReadOut("417", {"14:05 21/03/04 21.5C\r\n", "14:35 21/03/04 26.0C\r\n",
                  "15:05 21/03/04 27.5C\r\n", "15:35 21/03/04 22.0C\r\n"});
  // The second read-out begins with the record the first one ended on, and its last record is in
  // °F, so the history holds an overlap and a second unit.
  ReadOut("417",
          {"15:35 21/03/04 22.0C\r\n", "16:05 21/03/04 19.5C\r\n", "16:35 21/03/04 20.0F\r\n"});
  NewCalibration added;
  added.calibration.certificate_number = "C-7";
  added.calibration.calibrated = CalendarDate{2004, 1, 10};
  added.calibration.due = CalendarDate{2005, 1, 10};
  added.calibration.offset = -0.4;
  added.calibration.entered_by = "tech@lab";
  ASSERT_TRUE(registry->AddCalibration("417", added).ok());
  const auto limits = TemperatureLimits::Make(2.0, 25.0, TemperatureUnit::Celsius);
  // Saved before either window is made, and both windows are given the same settings, so neither
  // can differ for want of limits. std::get throws if the limits were refused, which fails the
  // test.
  ASSERT_TRUE(SaveLimits(bench.settings, "417", std::get<TemperatureLimits>(limits)));
  SqlHistoryReadings readings(*archive);
  bench.program.archive_browser().UseHistoryReadings(&readings);

  LoggersDialog& dialog = OpenDialog();
  dialog.Table().selectRow(0);
  dialog.findChild<QPushButton*>(QStringLiteral("ChartButton"))->click();
  // Fetched while it is the only chart window under the main window; the one built from records
  // below has no parent.
  auto* from_readings = bench.window.findChild<ChartWindow*>();
  ASSERT_NE(from_readings, nullptr);
  const QStringList shown = WindowTexts(*from_readings);

  auto records = LoggerHistorySet(*archive, "417");
  ASSERT_TRUE(records.ok()) << records.error();
  // The calibration is set by hand because this set is built from the archive alone, while the
  // dialog's chart also has the registry to draw on.
  records.value().calibration = added.calibration;
  ChartWindow from_records(records.value(), bench.settings);
  EXPECT_EQ(shown, WindowTexts(from_records));
  // Not two empty windows alike: both units, corrected, checked against the limits.
  const QString joined = shown.join(u'\n');
  // Equal lists would also result if both windows left something out, so one text is required from
  // each part: both units' statistics, the certificate, the verdict and the warmest excursion.
  for (const char* expected : {"Statistics, \u00B0C corrected", "Statistics, \u00B0F", "C-7",
                               "alarm, broken at", "27.5 \u00B0C at"}) {
    EXPECT_TRUE(joined.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                              << joined.toStdString();
  }
}

// A calibrated logger's line is followed by its corrected line, dashed in the same colour,
// on the same axis; the stored readings stay as they were.
TEST_F(LoggersDialogTest, AnOverlayDrawsACalibratedLoggersCorrectedLineBesideItsStoredOne) {
  ReadOut("417", {"14:05 21/03/04 21.5C\r\n", "14:35 21/03/04 22.0C\r\n"});
  // Logger 600 has no calibration and must get no second line, which the legend's three entries
  // show.
  ReadOut("600", {"10:00 22/03/04 -18.5C\r\n", "10:30 22/03/04 -18.0C\r\n"});
  NewCalibration added;
  added.calibration.certificate_number = "C-1";
  added.calibration.calibrated = CalendarDate{2004, 1, 10};
  added.calibration.due = CalendarDate{2005, 1, 10};
  // The offset is added to the reading: 21.5 is drawn as 21.8 on the corrected line. The legend
  // writes it with its sign and two decimals.
  added.calibration.offset = 0.3;
  added.calibration.entered_by = "tech@lab";
  ASSERT_TRUE(registry->AddCalibration("417", added).ok());

  LoggersDialog& dialog = OpenDialog();
  dialog.Table().selectAll();
  dialog.findChild<QPushButton*>(QStringLiteral("OverlayButton"))->click();
  auto* window = bench.window.findChild<OverlayWindow*>();
  ASSERT_NE(window, nullptr);
  QCoreApplication::processEvents();
  QChart& chart = *window->findChild<QChartView*>()->chart();
  EXPECT_EQ(LegendNames(chart), (QStringList{"417", "417, corrected by +0.30", "600"}));
  // Keyed by name, which works because each line here is one unbroken series; a later series of
  // the same name would replace the earlier. Looking up a missing name gives null, which the
  // ASSERTs below catch.
  std::map<QString, QLineSeries*> lines;
  for (QAbstractSeries* series : chart.series()) {
    lines[series->name()] = qobject_cast<QLineSeries*>(series);
  }
  QLineSeries* stored = lines["417"];
  QLineSeries* corrected = lines["417, corrected by +0.30"];
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(corrected, nullptr);
  // Both counts are settled before the loop, since at(i) needs the point to exist.
  ASSERT_EQ(stored->count(), 2);
  ASSERT_EQ(corrected->count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(corrected->at(i).x(), stored->at(i).x());
    // Times must agree exactly, but the value comes from an addition, so it is compared with a
    // tolerance for rounding.
    EXPECT_DOUBLE_EQ(corrected->at(i).y(), stored->at(i).y() + 0.3);
  }
  EXPECT_DOUBLE_EQ(stored->at(0).y(), 21.5);
  EXPECT_EQ(corrected->pen().style(), Qt::DashLine);
  EXPECT_EQ(stored->pen().style(), Qt::SolidLine);
  // The shared colour shows which logger a corrected line belongs to; only the dashes tell the two
  // apart.
  EXPECT_EQ(corrected->pen().color(), stored->pen().color());
  EXPECT_EQ(SeriesOnAxis(chart, QStringLiteral("\u00B0C")),
            (QStringList{"417", "417, corrected by +0.30", "600"}));
}

TEST_F(LoggersDialogTest, EachControlHasAnAccessLetterOfItsOwn) {
  LoggersDialog& dialog = OpenDialog();
  QSet<QChar> letters;
  QStringList captions;
  // Labels are gathered along with buttons because a label's access letter moves the focus to its
  // field, and so can clash with a button's.
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    captions << button->text();
  }
  for (const QLabel* label : dialog.findChildren<QLabel*>()) captions << label->text();
  for (const QString& caption : captions) {
    // The letter after the first ampersand is the access letter: "&Chart" would give c. Captions
    // without one, or with the ampersand at the very end, are passed over.
    const qsizetype at = caption.indexOf(u'&');
    if (at < 0 || at + 1 >= caption.size()) continue;
    // Access keys ignore case, so "&C" and "&c" would clash and must compare equal.
    const QChar letter = caption[at + 1].toLower();
    EXPECT_FALSE(letters.contains(letter)) << caption.toStdString();
    letters.insert(letter);
  }
  // Guards against passing for nothing: if no caption had a letter, no clash could ever be found.
  EXPECT_GE(letters.size(), 5);
}

}  // namespace
}  // namespace tempovik
