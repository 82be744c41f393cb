// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window, offscreen: the charts and series it builds, the limit band, the
// statistics beside them, bad input, the limits set and kept, and the charts saved.
#include "qt/widgets/chart_window.h"

#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "qt/widgets/unit_chart.h"
#include "tests/core/records/archived_records.h"
#include "tests/support/pdf_text.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

using testing::AnswerNextModal;
using testing::At;
using testing::Reading;

// Readings every 10 minutes from `from`, `count` of them, cycling through `values`.
std::vector<ArchivedRecord> Every10Minutes(const char* from, int count, std::vector<double> values,
                                           const std::string& unit) {
  std::vector<ArchivedRecord> records;
  const std::int64_t start = SecondsSinceEpoch(At(from));
  for (int i = 0; i < count; ++i) {
    // Steps of 600 seconds: from 01:00 with a count of 19 the last reading, i = 18, is at 04:00.
    // With two values the even readings take the first and the odd ones the second.
    records.push_back(Reading(ToIsoMinutes(FromSecondsSinceEpoch(start + 600 * i)),
                              values[static_cast<std::size_t>(i) % values.size()], unit));
  }
  return records;
}

// Where a chart plots a moment: milliseconds of the logger's wall-clock seconds.
qreal PlottedAt(const char* iso) { return static_cast<qreal>(SecondsSinceEpoch(At(iso))) * 1000.0; }

// The series of a chart by name, with their points.
std::map<QString, QList<QPointF>> SeriesOf(QChartView& view) {
  // Keyed by name, so a test can ask for a line without knowing the order in which the chart added
  // it. An area has no points of its own, only two bounding lines, so "Limit band" is entered as
  // "Limit band upper" and "Limit band lower".
  std::map<QString, QList<QPointF>> found;
  for (QAbstractSeries* series : view.chart()->series()) {
    if (auto* line = qobject_cast<QLineSeries*>(series)) found[line->name()] = line->points();
    if (auto* band = qobject_cast<QAreaSeries*>(series)) {
      found[band->name() + " upper"] = band->upperSeries()->points();
      found[band->name() + " lower"] = band->lowerSeries()->points();
    }
  }
  return found;
}

// Finds the category axis, which carries the written time marks, among the view's children or else
// among the chart's horizontal axes. A chart without such an axis gives an empty list.
QStringList TimeLabels(QChartView& view) {
  auto* axis = view.findChild<QCategoryAxis*>();
  if (axis == nullptr) {
    for (QAbstractAxis* any : view.chart()->axes(Qt::Horizontal)) {
      axis = qobject_cast<QCategoryAxis*>(any);
    }
  }
  return axis == nullptr ? QStringList() : axis->categoriesLabels();
}

// Holds one chart window and the settings it works on. The settings are declared before the
// window, so they are destroyed after it and the window never outlives them.
class ChartWindowTest : public ::testing::Test {
 protected:
  // Builds a window for the records and shows it, replacing the one from an earlier call. The
  // settings stay the same object, so a second call sees what the first window stored.
  ChartWindow& Open(std::vector<ArchivedRecord> records) {
    window =
        std::make_unique<ChartWindow>(RecordSet{"Logger 417", std::move(records), -462}, settings);
    // The unique_ptr owns the window; if closing it also deleted it, it would be destroyed twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // Lets the show and layout events run before a test looks at the charts.
    QCoreApplication::processEvents();
    return *window;
  }
  QList<QChartView*> Views() { return window->findChildren<QChartView*>(); }
  // The chart's object name is "chart " followed by the unit as it is shown, degree sign included,
  // so "C" alone would not find it.
  QChartView& View(const char* unit) {
    auto* view = window->findChild<QChartView*>(QStringLiteral("chart ") + QString::fromUtf8(unit));
    EXPECT_NE(view, nullptr) << unit;
    return *view;
  }
  // Joins the titles and labels of the statistics boxes into one text, so that tests search for a
  // phrase and do not depend on which label holds it. The name prefix takes in the boxes of
  // several units at once.
  QString StatisticsText() {
    QString text;
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
      if (!box->objectName().startsWith(QStringLiteral("statistics"))) continue;
      text += box->title() + u'\n';
      for (QLabel* label : box->findChildren<QLabel*>()) text += label->text() + u'\n';
    }
    return text;
  }
  // Types both limits and presses the button. When the limits are refused a message box opens
  // inside click(), so its answer has to be queued before this is called.
  void TypeLimits(const QString& low, const QString& high) {
    window->findChild<QLineEdit*>(QStringLiteral("low_limit"))->setText(low);
    window->findChild<QLineEdit*>(QStringLiteral("high_limit"))->setText(high);
    window->findChild<QPushButton*>(QStringLiteral("set_limits"))->click();
    QCoreApplication::processEvents();
  }

  testing::MemorySettingsFile settings;
  std::unique_ptr<ChartWindow> window;
  QTemporaryDir folder;
};

TEST_F(ChartWindowTest, OneLinePerGapFreeRunOnTheLoggersOwnWallClock) {
  // The computer in a zone that springs forward at 02:00 that night: the logger's clock does
  // not, and the chart shows its 02:00 to 02:50 as they were read.
  const QByteArray saved_zone = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  // The C library takes up a changed TZ here.
  tzset();
  // Nineteen readings run from 01:00 to 04:00 and so cross the hour that Berlin skips that night.
  std::vector<ArchivedRecord> records = Every10Minutes("2004-03-28T01:00", 19, {3, 4}, "C");
  // Nothing was read between 04:00 and 08:00, which ends the first run and starts a second.
  for (ArchivedRecord& record : Every10Minutes("2004-03-28T08:00", 2, {5}, "C")) {
    records.push_back(record);
  }
  Open(records);
  ASSERT_EQ(Views().size(), 1);
  const auto series = SeriesOf(View("\u00B0C"));
  EXPECT_EQ(series.size(), 2U);  // no limits: no band
  ASSERT_EQ(series.count("Run 1"), 1U);
  ASSERT_EQ(series.at("Run 1").size(), 19);
  EXPECT_EQ(series.at("Run 1").front(), QPointF(PlottedAt("2004-03-28T01:00"), 3.0));
  // The nineteenth reading has the even index 18 and so the first of the two values, 3.
  EXPECT_EQ(series.at("Run 1").back(), QPointF(PlottedAt("2004-03-28T04:00"), 3.0));
  EXPECT_EQ(series.at("Run 2").size(), 2);
  // A conversion through the computer's zone could not give this label, since 02:00 does not exist
  // there on that date.
  EXPECT_TRUE(TimeLabels(View("\u00B0C")).contains(QStringLiteral("28 Mar 02:00")))
      << TimeLabels(View("\u00B0C")).join(u',').toStdString();
  EXPECT_EQ(View("\u00B0C").chart()->axes(Qt::Vertical).front()->titleText(),
            QStringLiteral("\u00B0C"));
  EXPECT_TRUE(StatisticsText().contains(QStringLiteral("2004-03-28 08:10")));
  // A null value means that TZ was not set at all, which differs from being set to nothing, so it
  // has to be removed again. Later tests in the same process would otherwise run in the Berlin
  // zone.
  if (saved_zone.isNull()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", saved_zone);
  }
  tzset();
}

TEST_F(ChartWindowTest, MixedUnitsGetAChartEachWithTheLimitBandInTheirUnit) {
  // The low limit, the high limit and their unit, separated by semicolons.
  settings.values["Limits/417"] = "2;8;C";
  std::vector<ArchivedRecord> records = Every10Minutes("2004-03-21T00:00", 4, {3, 9}, "C");
  for (ArchivedRecord& record : Every10Minutes("2004-03-21T01:00", 3, {40}, "F")) {
    records.push_back(record);
  }
  Open(records);
  ASSERT_EQ(Views().size(), 2);
  const auto celsius = SeriesOf(View("\u00B0C"));
  const auto fahrenheit = SeriesOf(View("\u00B0F"));
  EXPECT_EQ(celsius.at("Limit band upper").front().y(), 8.0);
  EXPECT_EQ(celsius.at("Limit band lower").front().y(), 2.0);
  EXPECT_EQ(celsius.at("High limit").front().y(), 8.0);
  // The stored Celsius limits converted: 8 * 9 / 5 + 32 = 46.4, and 2 * 9 / 5 + 32 = 35.6.
  EXPECT_EQ(fahrenheit.at("Limit band upper").front().y(), 46.4);
  EXPECT_EQ(fahrenheit.at("Limit band lower").front().y(), 35.6);
  EXPECT_EQ(celsius.at("Run 1").size(), 4);
  EXPECT_EQ(fahrenheit.at("Run 1").size(), 3);
  // Each value axis holds its readings and its limits, never the other unit's.
  auto* celsius_axis =
      qobject_cast<QValueAxis*>(View("\u00B0C").chart()->axes(Qt::Vertical).front());
  // Between 9, the highest Celsius reading, and 20: if the Fahrenheit 40 or the converted limits
  // had entered this axis, its maximum would be above 35.
  EXPECT_LT(celsius_axis->max(), 20);
  EXPECT_GT(celsius_axis->max(), 9);

  const QString statistics = StatisticsText();
  EXPECT_TRUE(statistics.contains(QStringLiteral("Statistics, \u00B0C")));
  EXPECT_TRUE(statistics.contains(QStringLiteral("Statistics, \u00B0F")));
  // The Celsius readings are 3, 9, 3, 9. Two of them lie above the limit of 8, and at ten minutes
  // each they make 20 minutes.
  EXPECT_TRUE(statistics.contains(QStringLiteral("2 records, 20 min"))) << statistics.toStdString();
  // isVisibleTo asks for the label's own state within the window, whether or not the window is on
  // screen.
  EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("left_out"))->isVisibleTo(window.get()));
}

TEST_F(ChartWindowTest, NothingToChartSaysSoAndCountsWhatWasLeftOut) {
  ArchivedRecord no_time = Reading("2004-03-21T00:00", 21.5);
  // A complete record with one field taken away, so that the missing field is the one reason to
  // leave it out.
  no_time.timestamp.reset();
  ArchivedRecord no_value = Reading("2004-03-21T00:00", 0);
  no_value.temperature.reset();
  struct Case {
    std::vector<ArchivedRecord> records;
    QString left_out;
  };
  // Without records there is nothing to count and the text stays empty. In the second case each
  // record is counted under its own reason: two without a time and one without a temperature make
  // three.
  const Case cases[] = {
      {{}, QString()},
      {{no_time, no_time, no_value},
       QStringLiteral("3 records left out: 2 without a timestamp, 1 without a temperature")},
  };
  for (const Case& c : cases) {
    Open(c.records);
    EXPECT_TRUE(Views().isEmpty());
    auto* nothing = window->findChild<QLabel*>(QStringLiteral("nothing_to_chart"));
    ASSERT_NE(nothing, nullptr);
    EXPECT_TRUE(nothing->isVisible());
    EXPECT_EQ(nothing->text(), QStringLiteral("Nothing to chart"));
    auto* left_out = window->findChild<QLabel*>(QStringLiteral("left_out"));
    EXPECT_EQ(left_out->text(), c.left_out);
    // The label takes part in the window only when it has something to say.
    EXPECT_EQ(left_out->isVisible(), !c.left_out.isEmpty());
  }
  // Some charted, some left out.
  Open({Reading("2004-03-21T00:00", 4), no_time});
  EXPECT_EQ(Views().size(), 1);
  // One record gives the singular "record", and a reason that did not occur is not mentioned.
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("left_out"))->text(),
            QStringLiteral("1 record left out: 1 without a timestamp"));
}

TEST_F(ChartWindowTest, LimitsSetInTheViewAreKeptAndRedrawTheChart) {
  // An unrelated key, which has to survive when the limits are written.
  settings.values["Configuration/Port"] = "COM2";
  Open(Every10Minutes("2004-03-21T00:00", 6, {3, 9}, "C"));
  // Without stored limits no band is drawn, so the band found below comes from the limits typed
  // in.
  EXPECT_EQ(SeriesOf(View("\u00B0C")).count("Limit band upper"), 0U);

  TypeLimits(QStringLiteral("2"), QStringLiteral("8"));
  // Written in the same form that is read at opening, with the unit of the chart.
  EXPECT_EQ(settings.values["Limits/417"], "2;8;C");
  EXPECT_EQ(settings.values["Configuration/Port"], "COM2");
  EXPECT_EQ(SeriesOf(View("\u00B0C")).at("Limit band upper").front().y(), 8.0);
  EXPECT_TRUE(StatisticsText().contains(QStringLiteral("Above high limit")));

  // An entry that must be turned down: the two texts typed, whether the settings can be written,
  // and the message expected.
  struct Refusal {
    QString low;
    QString high;
    bool writable;
    QString message;
  };
  // One case for each stage: limits in the wrong order, text that is no number, and good limits
  // that fail only when they are written.
  const Refusal refusals[] = {
      {QStringLiteral("9"), QStringLiteral("8"), true,
       QStringLiteral("The low limit must be below the high limit.")},
      {QStringLiteral("cold"), QString(), true,
       QStringLiteral("A limit is a temperature, such as 2 or -18.5, or left empty.")},
      {QStringLiteral("0"), QStringLiteral("4"), false,
       QStringLiteral("Unable to write to KVT.INI.")},
  };
  for (const Refusal& refusal : refusals) {
    // Cleared on each pass, so that a failure set for one case does not reach the next.
    settings.write_failure.reset();
    if (!refusal.writable) {
      settings.write_failure = SettingsWriteFailure{
          .path = "/cfg", .reason = "Permission denied", .give_back_command = {}};
    }
    QString shown;
    // Queued first, since the click in TypeLimits does not return until the box is answered.
    AnswerNextModal<QMessageBox>([&shown](QMessageBox& box) {
      shown = box.text();
      box.accept();
    });
    TypeLimits(refusal.low, refusal.high);
    EXPECT_EQ(shown, refusal.message);
    // A refusal leaves both the stored limits and those in use as they were. In the third case 0
    // and 4 are valid, but the high limit stays 8 because they could not be saved.
    EXPECT_EQ(settings.values["Limits/417"], "2;8;C");
    EXPECT_EQ(window->Limits().High(), 8.0);
  }

  // Opened again, the logger's limits are there.
  settings.write_failure.reset();
  Open(Every10Minutes("2004-03-21T00:00", 6, {3, 9}, "C"));
  EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("high_limit"))->text(),
            QStringLiteral("8"));
  EXPECT_EQ(SeriesOf(View("\u00B0C")).count("Limit band upper"), 1U);
}

// The logger's own profile: 9 °C at 00:10 and 00:20 breaks the alarm above 8 °C; 7 °C from
// 00:40 to 01:10 and the 9s before hold above the warning's 6 °C for 20 and 30 minutes.
TEST_F(ChartWindowTest, ProfileThresholdsAreDrawnExcursionsShadedAndListed) {
  // The logger's entry names the profile, the list declares it, and the section with the profile's
  // name holds its rules.
  settings.values["Profiles/417"] = "Fridge";
  settings.values["Profile list/Profile1"] = "Fridge";
  settings.values["Profile Fridge/Rule1"] = "alarm above 8 C instant";
  settings.values["Profile Fridge/Rule2"] = "warning above 6 C consecutive 20min";
  Open(Every10Minutes("2004-03-21T00:00", 12, {5, 9, 9, 5, 7, 7, 7, 5, 5, 5, 5, 5}, "C"));
  ASSERT_TRUE(window->Profile().has_value());

  const auto series = SeriesOf(View("\u00B0C"));
  // The x positions of a series in drawing order, which show where the shading begins and ends.
  const auto xs = [&](const QString& name) {
    QList<qreal> found;
    for (const QPointF& point : series.at(name)) found.append(point.x());
    return found;
  };
  ASSERT_EQ(series.count("Rule 1 threshold"), 1U);
  EXPECT_EQ(series.at("Rule 1 threshold").front().y(), 8.0);
  EXPECT_EQ(series.at("Rule 2 threshold").front().y(), 6.0);
  const qreal at_0010 = PlottedAt("2004-03-21T00:10");
  const qreal at_0030 = PlottedAt("2004-03-21T00:30");
  const qreal at_0040 = PlottedAt("2004-03-21T00:40");
  const qreal at_0110 = PlottedAt("2004-03-21T01:10");
  // An excursion is shaded as a rectangle, so its start and its end appear twice each. The 9s at
  // 00:10 and 00:20 reach to 00:30, the time of the next reading, which is back at 5.
  EXPECT_EQ(xs("Alarm excursions upper"), (QList<qreal>{at_0010, at_0010, at_0030, at_0030}));
  // Two separate excursions above 6: the 9s from 00:10 to 00:30, and the 7s from 00:40 to 01:10.
  // The 5 read at 00:30 parts them.
  EXPECT_EQ(xs("Warning excursions upper"),
            (QList<qreal>{at_0010, at_0010, at_0030, at_0030, at_0040, at_0040, at_0110, at_0110}));

  const QString verdicts = window->findChild<QLabel*>(QStringLiteral("verdicts"))->text();
  EXPECT_TRUE(verdicts.startsWith(QStringLiteral("Profile Fridge: alarm\n")))
      << verdicts.toStdString();
  // The rule needs 20 minutes in a row: counted from 00:10 they are complete at 00:30, so that is
  // the moment of the break and not 00:10.
  EXPECT_TRUE(verdicts.contains(QStringLiteral(
      "Rule 2 (warning above 6 C consecutive 20min): warning, broken at 2004-03-21 00:30")))
      << verdicts.toStdString();
  auto* table = window->findChild<QTableWidget*>(QStringLiteral("excursions"));
  ASSERT_NE(table, nullptr);
  // Each table row becomes one line of text, so a failure prints whole rows.
  QStringList rows;
  for (int row = 0; row < table->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column) {
      cells.append(table->item(row, column)->text());
    }
    rows.append(cells.join(QStringLiteral(" | ")));
  }
  // The same two 9s break both rules and are listed under each. The last column holds the highest
  // reading of the excursion.
  EXPECT_EQ(rows, (QStringList{
                      QStringLiteral("Rule 1 | 2004-03-21 00:10 | 20 min | 9.0 \u00B0C"),
                      QStringLiteral("Rule 2 | 2004-03-21 00:10 | 20 min | 9.0 \u00B0C"),
                      QStringLiteral("Rule 2 | 2004-03-21 00:40 | 30 min | 7.0 \u00B0C"),
                  }));
}

TEST_F(ChartWindowTest, LimitsCannotBeSetForRecordsOfSeveralLoggers) {
  std::vector<ArchivedRecord> records = Every10Minutes("2004-03-21T00:00", 2, {3}, "C");
  // Limits are kept under a single serial number, so with a second logger among the records there
  // is no one key to store them under.
  records[1].serial_number = "5120";
  Open(records);
  EXPECT_FALSE(window->findChild<QGroupBox*>(QStringLiteral("limits"))->isEnabled());
}

TEST_F(ChartWindowTest, KeysAndTheWheelZoomAndHomeShowsTheWhole) {
  Open(Every10Minutes("2004-03-21T00:00", 100, {3, 4, 5}, "C"));
  QChartView& view = View("\u00B0C");
  auto* axis = qobject_cast<QValueAxis*>(view.chart()->axes(Qt::Horizontal).front());
  // The range at opening is the measure for all the zoom steps below.
  const double whole = axis->max() - axis->min();
  QTest::keyClick(&view, Qt::Key_Plus);
  // At least a tenth narrower, so the test does not depend on the exact zoom factor.
  EXPECT_LT(axis->max() - axis->min(), whole * 0.9);
  const QStringList zoomed_labels = TimeLabels(view);
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_DOUBLE_EQ(axis->max() - axis->min(), whole);
  EXPECT_NE(TimeLabels(view), zoomed_labels);  // the marks follow the range

  // An angle delta of 120 is one notch of an ordinary wheel, turned away from the user.
  QWheelEvent wheel(QPointF(200, 150), view.mapToGlobal(QPointF(200, 150)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // A scroll area receives wheel events through its viewport, not through the view itself.
  QCoreApplication::sendEvent(view.viewport(), &wheel);
  EXPECT_LT(axis->max() - axis->min(), whole * 0.9);
  window->findChild<QPushButton*>(QStringLiteral("reset_zoom"))->click();
  EXPECT_DOUBLE_EQ(axis->max() - axis->min(), whole);
}

TEST_F(ChartWindowTest, SavesTheChartsAsPngAndPdf) {
  Open(Every10Minutes("2004-03-21T00:00", 30, {3, 4, 5}, "C"));
  const QString png = folder.filePath(QStringLiteral("chart.png"));
  // An empty result means that the file was saved; otherwise it holds a value.
  EXPECT_EQ(window->SavePng(png), std::nullopt);
  const QImage image(png);
  EXPECT_FALSE(image.isNull());
  EXPECT_GT(image.width(), 100);

  const QString pdf = folder.filePath(QStringLiteral("chart.pdf"));
  EXPECT_EQ(window->SavePdf(pdf), std::nullopt);
  const QStringList rows = testing::PdfRows(pdf);
  // The PDF is read back as text, so the title and the time marks must be in it as text and not
  // only as a picture.
  EXPECT_TRUE(rows.contains(QStringLiteral("Logger 417"))) << rows.join(u'|').toStdString();
  EXPECT_TRUE(rows.join(u' ').contains(QStringLiteral("21 Mar"))) << rows.join(u'|').toStdString();

  // The folder "missing" was never made, so neither file can be opened and both calls must report
  // it.
  EXPECT_NE(window->SavePng(folder.filePath(QStringLiteral("missing/chart.png"))), std::nullopt);
  EXPECT_NE(window->SavePdf(folder.filePath(QStringLiteral("missing/chart.pdf"))), std::nullopt);
}

}  // namespace
}  // namespace tempovik
