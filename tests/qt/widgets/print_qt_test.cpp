// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "core/printing/print_commands.h"
#include "qt/qt_print_canvas.h"
#include "qt/widgets/qt_printer.h"
#include "tests/support/pdf_text.h"
#include "tests/support/print_fakes.h"

namespace tempovik {
namespace {

using testing::Log;
using testing::PdfPages;
using testing::PdfRows;
using testing::RecordingWindow;

// Prints notepad text through PrintCommands into PDF files, then reads the PDFs back to check
// rows, pages and order. Some tests use a printer whose dialogs answer yes at once; others use the
// real dialogs, which a timer accepts while the print command is still running. The output file
// has to be set before the command starts. Errors shown by the window land in the log, so an empty
// log means that none was shown.
const PrintFont kMonoFont{"DejaVu Sans Mono", 10};

// Dialogs confirmed at once; each job goes to the given QPrinter.
class ConfirmingPrinter : public Printer {
 public:
  explicit ConfirmingPrinter(QPrinter& printer) : printer_(printer) {}
  bool ShowPrinterSetupDialog() override { return true; }
  bool ShowPrintDialog() override { return true; }
  std::unique_ptr<PrintCanvas> StartJob() override {
    return std::make_unique<QtPrintCanvas>(printer_);
  }

 private:
  // Not owned: the QPrinter must outlive this object and the jobs started on it.
  QPrinter& printer_;
};

void PrintToPdf(QPrinter& printer, const QString& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
}

std::string RecordLine(int i) {
  return "10:" + std::to_string(10 + i % 50) + "\t02/03/2004\t" + std::to_string(100 + i) + ".5";
}

// The File menu's print commands on the real printer and its dialogs.
struct MenuPrinting {
  explicit MenuPrinting(PrintSourceWindow& window) : commands(window, printer) {}
  // Declared before commands because members are built in this order and commands is given the
  // printer.
  QtPrinter printer{nullptr};
  PrintCommands commands;
};

class PrintQtTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Declared before window, which is given it on construction.
  Log log;
  RecordingWindow window{log};
};

TEST_F(PrintQtTest, ThreeColumnPdfShowsRowsInOrderOverPages) {
  // A multiple of three, so the last row is full: 300 lines make 100 rows.
  constexpr int kLines = 300;
  for (int i = 0; i < kLines; ++i) {
    window.memo += RecordLine(i) + "\r\n";
  }
  const QString path = dir.filePath("three.pdf");
  QPrinter printer(QPrinter::HighResolution);
  PrintToPdf(printer, path);
  ConfirmingPrinter confirming(printer);
  PrintCommands(window, confirming).Print3columns1Click(kMonoFont);
  ASSERT_TRUE(log.empty()) << log.front();

  ASSERT_GE(PdfPages(path).size(), 2u);
  const QStringList rows = PdfRows(path);
  ASSERT_EQ(rows.size(), kLines / 3);
  for (int r = 0; r < kLines / 3; ++r) {
    QStringList cells;
    for (int i = 3 * r; i < 3 * r + 3; ++i) {
      cells.push_back(QString::fromStdString(RecordLine(i)).simplified().replace('\t', ' '));
    }
    EXPECT_EQ(rows[r], cells.join(" | ")) << "row " << r;
  }
}

TEST_F(PrintQtTest, PrinterFontPointSizeFollowsPrinterResolution) {
  auto char_height_at = [&](int dots_per_inch) {
    QPrinter printer(QPrinter::HighResolution);
    PrintToPdf(printer, dir.filePath("size.pdf"));
    // Set before the canvas is made, so that the font is measured at this resolution.
    printer.setResolution(dots_per_inch);
    QtPrintCanvas canvas(printer);
    canvas.SelectFont(kMonoFont);
    const int height = canvas.CharHeight();
    canvas.EndJob();
    return height;
  };
  const int high = char_height_at(1200);
  const int low = char_height_at(300);
  // A 10 point font is about 167 px high at 1200 dpi, before the line's leading.
  EXPECT_GT(high, 150);
  // 1200 / 300 = 4. Heights are whole pixels, about 42 at 300 dpi, so one pixel of rounding shifts
  // the ratio by about 0.1.
  EXPECT_NEAR(static_cast<double>(high) / low, 4.0, 0.2);
}

TEST_F(PrintQtTest, UnwritablePdfFileShowsErrorBox) {
  window.SetLines({"line"});
  QPrinter printer(QPrinter::HighResolution);
  // The subfolder is never created, so the file cannot be opened.
  PrintToPdf(printer, dir.filePath("missing-folder/out.pdf"));
  ConfirmingPrinter confirming(printer);
  PrintCommands(window, confirming).Print1Click(kMonoFont);
  EXPECT_EQ(log, (Log{"error \"The printer cannot start a print job.\""}));
}

TEST(PrintFontFromNotepadTest, TakesFaceStyleColourAndPoints) {
  QFont font("DejaVu Serif");
  // A font sized in pixels reports no point size, so the points must be worked out: 16 * 72 / 96 =
  // 12.
  font.setPixelSize(16);
  font.setBold(true);
  font.setItalic(true);
  font.setUnderline(true);
  font.setStrikeOut(true);
  const PrintFont print_font = PrintFontFromNotepad(font, QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(print_font.face, "DejaVu Serif");
  EXPECT_DOUBLE_EQ(print_font.point_size, 12.0);  // 16 px at 96 px per inch
  EXPECT_TRUE(print_font.bold && print_font.italic && print_font.underline && print_font.strikeout);
  EXPECT_EQ(print_font.rgb, 0x123456u);

  // This replaces the pixel size, and the half point must survive.
  font.setPointSizeF(10.5);
  EXPECT_DOUBLE_EQ(PrintFontFromNotepad(font, Qt::black).point_size, 10.5);
}

// The whole path from the menu handler: the print dialog (confirmed as an operator would)
// and the current printer, here printing to a PDF file.
TEST_F(PrintQtTest, MenuHandlerPrintsThroughConfirmedDialog) {
  window.SetLines({"first\tline", "second\tline", "third"});
  MenuPrinting handlers(window);
  const QString path = dir.filePath("menu.pdf");
  PrintToPdf(handlers.printer.printer(), path);

  // The dialog holds up the print command in its own event loop, where this timer still fires. It
  // has to be started before the command.
  QTimer confirm;
  QObject::connect(&confirm, &QTimer::timeout, [] {
    // Ticks with no dialog open do nothing, so the timer simply tries again 50 ms later.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialog->accept();
    }
  });
  confirm.start(50);
  handlers.commands.Print2columns1Click(
      PrintFontFromNotepad(QFont("DejaVu Sans Mono", 10), Qt::black));
  confirm.stop();

  ASSERT_TRUE(log.empty()) << log.front();
  const std::vector<QString> pages = PdfPages(path);
  ASSERT_EQ(pages.size(), 1u);
  const QStringList rows = pages[0].trimmed().split('\n');
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].simplified(), "first line | second line");
  // The third line has no partner, yet its row keeps the separator.
  EXPECT_EQ(rows[1].simplified(), "third |");
}

// Events that wait while pages go out are handled, as the serial link's polls would be:
// here one empties the notepad, and the rows still to come print as separators only.
TEST_F(PrintQtTest, EventsHandledBetweenPagesSeeNotepadEmptied) {
  constexpr int kLines = 200;
  for (int i = 0; i < kLines; ++i) {
    window.memo += "line" + std::to_string(i) + "\r\n";
  }
  MenuPrinting handlers(window);
  const QString path = dir.filePath("emptied.pdf");
  PrintToPdf(handlers.printer.printer(), path);

  bool handled_while_printing = false;
  QTimer confirm;
  QObject::connect(&confirm, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialog->accept();
      // Queued rather than called here, so it runs when events are next handled, after accept()
      // has returned.
      QTimer::singleShot(0, [&] {
        // Read before the notepad is emptied, to prove that the job was still running at that
        // moment.
        handled_while_printing = handlers.commands.IsPrinting();
        window.EmptyNotepad();
      });
    }
  });
  confirm.start(50);
  handlers.commands.Print2columns1Click(
      PrintFontFromNotepad(QFont("DejaVu Sans Mono", 10), Qt::black));
  confirm.stop();

  EXPECT_TRUE(handled_while_printing);
  const std::vector<QString> pages = PdfPages(path);
  ASSERT_GE(pages.size(), 2u);
  int row = 0;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    for (const QString& text : pages[page].split('\n')) {
      if (text.trimmed().isEmpty()) {
        continue;
      }
      // The first page went out before the emptying, so its row 3 reads "line6 | line7". Later
      // pages have bare separators.
      const QString expected =
          page == 0 ? QString("line%1 | line%2").arg(2 * row).arg(2 * row + 1) : QString("|");
      EXPECT_EQ(text.simplified(), expected) << "page " << page << " row " << row;
      ++row;
    }
  }
  // Emptying the notepad does not shorten the job: 200 lines still give 100 rows.
  EXPECT_EQ(row, kLines / 2);
}

TEST_F(PrintQtTest, DialogsConfirmedWhilePrintingLeaveJobUnchanged) {
  constexpr int kLines = 100;
  for (int i = 0; i < kLines; ++i) {
    window.memo += "line" + std::to_string(i) + "\r\n";
  }
  MenuPrinting handlers(window);
  const QString path = dir.filePath("busy.pdf");
  PrintToPdf(handlers.printer.printer(), path);
  const QFont font("DejaVu Sans Mono", 10);

  bool nested_started = false;
  QTimer confirm;
  QObject::connect(&confirm, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialog->accept();
      // The timer goes on accepting dialogs, including any that the nested commands open, so this
      // flag keeps those commands from being queued again.
      if (!nested_started) {
        nested_started = true;
        QTimer::singleShot(0, [&] {
          handlers.commands.PrinterSetup1Click();
          handlers.commands.Print3columns1Click(PrintFontFromNotepad(font, Qt::black));
        });
      }
    }
  });
  confirm.start(50);
  handlers.commands.Print1Click(PrintFontFromNotepad(font, Qt::black));
  confirm.stop();

  // One entry for the setup command and one for the three-column print, both refused while the
  // first job runs.
  EXPECT_EQ(log, (Log{"error \"Printing in progress.\"", "error \"Printing in progress.\""}));
  const QStringList rows = PdfRows(path);
  ASSERT_EQ(rows.size(), kLines);
  // The first job stays in one column, with its 100 lines complete and in order.
  for (int i = 0; i < kLines; ++i) {
    EXPECT_EQ(rows[i], QString("line%1").arg(i));
  }
}

}  // namespace
}  // namespace tempovik
