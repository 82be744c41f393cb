// SPDX-License-Identifier: GPL-3.0-or-later
// The read-out just made through the main window's File and View items: the CSV export, the
// chart window and the report, on the window program with a read-out run through its
// dialogue; and the report's pages read back from PDF.
#include "qt/widgets/record_views.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <string>

#include "qt/widgets/chart_window.h"
#include "qt/widgets/report_painter.h"
#include "tests/core/records/archived_records.h"
#include "tests/support/pdf_text.h"
#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

using testing::AnswerNextModal;
using testing::PdfPages;
using testing::PdfRows;
using testing::WindowBench;

// Runs the window program's CSV export, chart and report items and checks what they leave behind:
// files, message boxes, chart windows and PDF pages. The fixture plays the logger by handing reply
// strings to the dialogue; a test then triggers a menu action and inspects the result. The answer
// to a modal dialog has to be armed before the action is triggered, because the trigger call
// returns only after the dialog has closed. The last test does without the window and paints a
// long report straight to a PDF. A file that cannot be opened reads as "(missing)", so a failed
// comparison says why.
QByteArray ContentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The bench and the folder are made anew for each test, so limits set under "Limits/417" or a
// read-out in one test cannot reach the next.
class RecordViewsTest : public ::testing::Test {
 protected:
  // Read/Start and the logger's replies, as the serial link delivers them.
  void ReadOut(std::initializer_list<std::string_view> replies) {
    // The request has to come first: the replies that follow are taken as answers to it, in the
    // order given.
    bench.program.dialogue().Getdata();
    for (const std::string_view reply : replies) {
      bench.program.dialogue().Comm1Rx(reply.data(), static_cast<std::int32_t>(reply.size()));
    }
  }
  // Gives two records with a usable time and one without: 30/02/04 is no calendar date, so the
  // third record keeps its 19.5 but gets no timestamp. The tests below rely on this split of two
  // and one. "No records" ends the list.
  void ReadThreeRecords() {
    ReadOut({"417\r\n", "09:41 15/06/04\r\n", "14:05 21/03/04 21.5C\r\n",
             "14:15 21/03/04 -02.0C\r\n", "14:25 30/02/04 19.5C\r\n", "No records\r\n"});
  }
  void Trigger(const char* item) { bench.Find<QAction>(item)->trigger(); }
  // The text of the next message box, which is then closed.
  void CatchNextMessage(QString& text) {
    // The text is written through a reference while the box is open, so the caller's string must
    // live until the triggered action has returned.
    AnswerNextModal<QMessageBox>([&text](QMessageBox& box) {
      text = box.text();
      box.accept();
    });
  }
  // Confirms the next print dialog for a PDF file at `path`.
  void PrintNextTo(const QString& path, bool* shown = nullptr) {
    // The path and the pointer are copied into the handler, since this method returns before the
    // dialog opens. What `shown` points to must still exist then.
    AnswerNextModal([path, shown](QWidget& modal) {
      if (shown != nullptr) *shown = qobject_cast<QPrintDialog*>(&modal) != nullptr;
      // The field is looked up by its object name inside the dialog. If it is absent the dialog is
      // still accepted, so the test goes on to fail on its checks instead of waiting in an open
      // dialog.
      if (auto* file_name = modal.findChild<QLineEdit*>("filename")) file_name->setText(path);
      static_cast<QDialog&>(modal).accept();
    });
  }

  WindowBench bench;
  QTemporaryDir folder;
};

// Each filter picks two things at once: the separator with its decimal sign, and whether the
// "Beyond rules" column is written. The decimal comma is paired with semicolons, so 21,5 stays one
// field.
TEST_F(RecordViewsTest, ExportCsvOffersTheLoggersNameAndWritesInTheChosenConvention) {
  // Low limit 0, high limit 20: 21.5 breaks the upper one and -2.0 the lower one. The 19.5 lies
  // between them and its verdict field stays empty.
  bench.settings.values["Limits/417"] = "0;20;C";
  ReadThreeRecords();
  struct Case {
    const char* filter;
    QByteArray content;
  };
  const Case cases[] = {
      {"CSV, comma and decimal point (*.csv)",
       "Serial number,Timestamp,Temperature,Unit,Fourth field,Read-out (UTC)\r\n"
       "417,2004-03-21T14:05,21.5,C,,1970-01-01T00:00:00Z\r\n"
       "417,2004-03-21T14:15,-2.0,C,,1970-01-01T00:00:00Z\r\n"
       "417,,19.5,C,,1970-01-01T00:00:00Z\r\n"},
      {"CSV, semicolon and decimal comma (*.csv)",
       "Serial number;Timestamp;Temperature;Unit;Fourth field;Read-out (UTC)\r\n"
       "417;2004-03-21T14:05;21,5;C;;1970-01-01T00:00:00Z\r\n"
       "417;2004-03-21T14:15;-2,0;C;;1970-01-01T00:00:00Z\r\n"
       "417;;19,5;C;;1970-01-01T00:00:00Z\r\n"},
      {"CSV with verdicts, comma and decimal point (*.csv)",
       "Serial number,Timestamp,Temperature,Unit,Fourth field,Read-out (UTC),Beyond rules\r\n"
       "417,2004-03-21T14:05,21.5,C,,1970-01-01T00:00:00Z,alarm above 20 C instant\r\n"
       "417,2004-03-21T14:15,-2.0,C,,1970-01-01T00:00:00Z,alarm below 0 C instant\r\n"
       "417,,19.5,C,,1970-01-01T00:00:00Z,\r\n"},
      {"CSV with verdicts, semicolon and decimal comma (*.csv)",
       "Serial number;Timestamp;Temperature;Unit;Fourth field;Read-out (UTC);Beyond rules\r\n"
       "417;2004-03-21T14:05;21,5;C;;1970-01-01T00:00:00Z;alarm above 20 C instant\r\n"
       "417;2004-03-21T14:15;-2,0;C;;1970-01-01T00:00:00Z;alarm below 0 C instant\r\n"
       "417;;19,5;C;;1970-01-01T00:00:00Z;\r\n"},
  };
  for (const Case& c : cases) {
    const QString path = folder.filePath(QStringLiteral("export"));
    // The cases share one path. A file left by the case before could pass for the new one, or make
    // the dialog ask about overwriting it.
    QFile::remove(path + QStringLiteral(".csv"));
    QString offered;
    AnswerNextModal<QFileDialog>([&](QFileDialog& dialog) {
      // The proposed name has to be read before selectFile below puts the test's own path in its
      // place.
      offered = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      dialog.selectNameFilter(QLatin1StringView(c.filter));
      // With the focus in the name field the dialog would ignore selectFile.
      if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
      // The path carries no suffix, yet the content is looked for under ".csv", so the check also
      // covers the adding of the suffix.
      dialog.selectFile(path);
      // QFileDialog declares accept as protected. Through the base class it can be called, and
      // being virtual it still runs the file dialog's own version.
      static_cast<QDialog&>(dialog).accept();
    });
    Trigger("ExportCsv1");
    // The name is made of the serial number and the date of the read-out, the same date that
    // stands in the file's "Read-out (UTC)" column.
    EXPECT_EQ(offered, QStringLiteral("417_1970-01-01.csv"));
    EXPECT_EQ(ContentOf(path + QStringLiteral(".csv")), c.content) << c.filter;
  }
}

TEST_F(RecordViewsTest, AFailedExportNamesTheFileAndTheReason) {
  ReadThreeRecords();
  const QString path = folder.filePath(QStringLiteral("no such folder/417.csv"));
  QString error;
  AnswerNextModal<QFileDialog>([&](QFileDialog& dialog) {
    // Armed from within the file dialog's handler, so that waiting for the message box starts only
    // when the file dialog has been reached.
    CatchNextMessage(error);
    if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
    dialog.selectFile(path);
    static_cast<QDialog&>(dialog).accept();
  });
  Trigger("ExportCsv1");
  // Only the start and the end are compared, because the temporary folder's path between them
  // differs from run to run.
  EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot export to ")));
  EXPECT_TRUE(error.endsWith(QStringLiteral("/no such folder/417.csv: No such file or directory.")))
      << error.toStdString();
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(RecordViewsTest, ChartShowsTheReadoutJustMadeAndEachNewOneReplacesIt) {
  ReadThreeRecords();
  Trigger("Chart1");
  QCoreApplication::processEvents();
  auto* chart = bench.window.findChild<ChartWindow*>();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->isVisible());
  EXPECT_EQ(chart->windowTitle(), QStringLiteral("Logger 417, read out 2026-12-14 07:05"));
  ASSERT_EQ(chart->Series().series.size(), 1U);
  // Two of the three records can be placed on a time axis; the third is only counted as having no
  // timestamp.
  EXPECT_EQ(chart->Series().series[0].samples.size(), 2U);
  EXPECT_EQ(chart->Series().without_timestamp, 1);

  // This read-out has a serial number and a clock but no records, so a chart left over from logger
  // 417 would show up by its series.
  ReadOut({"5120\r\n", "09:41 15/06/04\r\n", "No records\r\n"});
  Trigger("Chart1");
  QCoreApplication::processEvents();  // the window before is deleted once closed
  // processEvents alone does not carry out deleteLater outside a running event loop. Without this
  // call the closed window would still be found as a child and the count below would be 2.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QList<ChartWindow*> charts = bench.window.findChildren<ChartWindow*>();
  ASSERT_EQ(charts.size(), 1);
  EXPECT_TRUE(charts.front()->Series().series.empty());
  EXPECT_NE(charts.front()->findChild<QWidget*>(QStringLiteral("nothing_to_chart")), nullptr);
}

TEST_F(RecordViewsTest, ReportPrintsThroughThePrintDialogAndReadsBack) {
  bench.settings.values["Limits/417"] = "0;20;C";
  ReadThreeRecords();
  const QString path = folder.filePath(QStringLiteral("report.pdf"));
  bool dialog_shown = false;
  PrintNextTo(path, &dialog_shown);
  Trigger("Report1");
  EXPECT_TRUE(dialog_shown);

  const std::vector<QString> pages = PdfPages(path);
  // The summary and the chart fill the first page, the excursions the second.
  ASSERT_EQ(pages.size(), 3U);
  // Runs of blanks and line breaks shrink to one space, so that table cells and wrapped lines can
  // be searched as plain phrases. The mean shows which records count: (21.5 - 2.0) / 2 = 9.75,
  // whereas with the untimed 19.5 it would be 13.0.
  const QString first = pages[0].simplified() + u' ' + pages[1].simplified();
  for (const char* expected : {
           "Logger 417, read out 2026-12-14 07:05",
           "Logger 417",
           "Period 2004-03-21 14:05 to 2004-03-21 14:15",
           "Records 3",
           // The logger's limits are checked as a profile of two instant alarms.
           "Limits of logger 417",  // after "Profile", which a ligature may join
           "Verdict alarm",
           "Rule 1 (alarm above 20 C instant): alarm, broken at 2004-03-21 14:05, 10 min counted",
           "Rule 2 (alarm below 0 C instant): alarm, broken at 2004-03-21 14:15, 10 min counted",
           "1 record left out of the limit check: 1 without a timestamp",
           "MKT activation energy 83.144 kJ/mol",
           "Left out 1 record left out: 1 without a timestamp",
           "Minimum -2.0 \u00B0C at 2004-03-21 14:15",
           "Maximum 21.5 \u00B0C at 2004-03-21 14:05",
           "Mean 9.75 \u00B0C",
           "Below low limit 1 record, 10 min",
           "Above high limit 1 record, 10 min",
           "Excursions 2",
           "Excursions by rule Rule Start Duration Extreme",
           "Rule 1 2004-03-21 14:05 10 min 21.5 \u00B0C",
           "Rule 2 2004-03-21 14:15 10 min -2.0 \u00B0C",
           "Page 1 of 3",
           "Page 2 of 3",
       }) {
    EXPECT_TRUE(first.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                             << first.toStdString();
  }
  // The clock difference: the logger's 2004 against the bench's 2026.
  EXPECT_TRUE(first.contains(QStringLiteral("behind the computer")));
  // The table keeps the logger's own spelling, "-02.0", where the summary prints -2.0. The untimed
  // record is listed too, with "(no time)" in place of its timestamp.
  const QString last = pages[2].simplified();
  for (const char* expected : {"Records", "2004-03-21 14:05 21.5 C", "2004-03-21 14:15 -02.0 C",
                               "(no time) 19.5 C", "Page 3 of 3"}) {
    EXPECT_TRUE(last.contains(QLatin1StringView(expected))) << expected << "\n"
                                                            << last.toStdString();
  }
}

TEST_F(RecordViewsTest, WithoutRecordsTheItemsSaySoAndTheChartHasNothingToChart) {
  QString export_message;
  CatchNextMessage(export_message);
  Trigger("ExportCsv1");
  EXPECT_EQ(export_message, QStringLiteral("No records to export."));
  QString report_message;
  CatchNextMessage(report_message);
  Trigger("Report1");
  EXPECT_EQ(report_message, QStringLiteral("No records to report."));
  // Unlike the other two items, the chart opens without a message and shows a placeholder widget
  // in its window.
  Trigger("Chart1");
  auto* chart = bench.window.findChild<ChartWindow*>();
  ASSERT_NE(chart, nullptr);
  EXPECT_NE(chart->findChild<QWidget*>(QStringLiteral("nothing_to_chart")), nullptr);
}

// A long read-out's report, painted straight to a PDF: the table goes on over the pages.
TEST(ReportPainterTest, ALongReadoutsTableRunsOverAsManyPagesAsNeeded) {
  std::vector<ArchivedRecord> records;
  const std::int64_t start = SecondsSinceEpoch(testing::At("2004-03-21T00:00"));
  for (int i = 0; i < 1000; ++i) {
    // One reading every 600 s, with values cycling from 4.0 to 4.9. The last, i = 999, lies 599400
    // s or 6 days 22 h 30 min after the start: 2004-03-27 22:30 with 4.9, which is looked for on
    // the last page.
    records.push_back(testing::Reading(ToIsoMinutes(FromSecondsSinceEpoch(start + 600 * i)),
                                       4.0 + (i % 10) * 0.1));
  }
  const QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("report.pdf"));
  {
    // The inner scope destroys the writer before the PDF is read back, so the file is complete by
    // then.
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    // The 30 is the clock difference in seconds, which the first page states as the logger being
    // ahead. An empty result means that painting reported no error.
    ASSERT_EQ(PaintReport(pdf, {"Logger 417", records, 30}, {}), std::nullopt);
  }
  const std::vector<QString> pages = PdfPages(path);
  ASSERT_GE(pages.size(), 3U);
  const QString last = pages.back().simplified();
  EXPECT_TRUE(last.contains(QStringLiteral("2004-03-27 22:30 4.9 C"))) << last.toStdString();
  // arg replaces both places marked %1, so the last page must give its own number as the total.
  EXPECT_TRUE(last.contains(QStringLiteral("Page %1 of %1").arg(pages.size())));
  EXPECT_TRUE(pages.front().simplified().contains(
      QStringLiteral("Clock at read-out logger 30 s ahead of the computer")));
  // Every record once, after the first page.
  qsizetype cells = 0;
  // The first page is left out because its summary also prints dates of the period. The records
  // run from 21 to 27 March, so the prefix matches once for each table row.
  for (std::size_t p = 1; p < pages.size(); ++p)
    cells += pages[p].count(QStringLiteral("2004-03-"));
  EXPECT_EQ(cells, 1000);
}

}  // namespace
}  // namespace tempovik
