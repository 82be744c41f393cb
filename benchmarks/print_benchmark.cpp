// SPDX-License-Identifier: GPL-3.0-or-later
// 10,000 record lines printed in three columns to PDF: through the print layout and the
// Qt canvas, against the same rows laid out by hand with plain QPainter calls. Both put
// every tab-separated piece at the layout's tab stops, one row to a line, and start a page
// at the same place, so both PDFs hold the same text; the program checks that with
// pdftotext before it times anything.
#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/printing/print_layout.h"
#include "qt/qt_print_canvas.h"

namespace {

constexpr int kRecordLines = 10000;
const tempovik::PrintFont kFont{"DejaVu Sans Mono", 10};
// The print layout's rules: a tab stop every eight average character widths, and two
// pixels between rows.
constexpr int kCharsPerTabStop = 8;
constexpr int kRowGap = 2;

// The rows of "Print 3 columns": an indent, and three record lines joined by "  |  ".
std::vector<std::string> ThreeColumnRows() {
  std::vector<std::string> lines;
  for (int i = 0; i < kRecordLines; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "1%d:%d\t21/03/2004\t%d.%d", i % 10, 10 + i % 50, i % 40,
                  i % 10);
    lines.emplace_back(line);
  }
  std::vector<std::string> rows;
  for (int row = 0; row < (kRecordLines - 1) / 3 + 1; ++row) {
    std::string text = "  ";
    for (int column = 0; column < 3; ++column) {
      const int index = 3 * row + column;
      text += (column > 0 ? "  |  " : "");
      text += index < kRecordLines ? lines[static_cast<std::size_t>(index)] : "";
    }
    rows.push_back(text);
  }
  return rows;
}

void ToPdf(QPrinter& printer, const QString& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
}

void PrintThroughLayout(const std::vector<std::string>& rows, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  ToPdf(printer, path);
  tempovik::PrintOutput output(std::make_unique<tempovik::QtPrintCanvas>(printer));
  output.SelectFont(kFont);
  for (const std::string& row : rows) output.WriteLine(row);
  output.Close();
}

// Each row split at its tabs, ready for drawText.
std::vector<QStringList> SplitAtTabs(const std::vector<std::string>& rows) {
  std::vector<QStringList> split;
  for (const std::string& row : rows) {
    split.push_back(QString::fromLatin1(row.data(), static_cast<qsizetype>(row.size()))
                        .split(QLatin1Char('\t')));
  }
  return split;
}

// The same rows by hand: one drawText per piece, the next piece at the first tab stop past
// the end of the last plus one pixel, as the layout places it. Every row fits the page
// width, so nothing is cut.
void PrintByHand(const std::vector<QStringList>& rows, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  ToPdf(printer, path);
  QPainter painter(&printer);
  QFont font(QString::fromStdString(kFont.face));
  font.setPointSizeF(kFont.point_size);
  painter.setFont(font);
  const QFontMetrics metrics = painter.fontMetrics();
  const int tab_stop = kCharsPerTabStop * metrics.averageCharWidth();
  const int row_height = metrics.height() + kRowGap;
  int y = 0;
  for (const QStringList& pieces : rows) {
    int x = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i > 0) x = ((x + 1) / tab_stop + 1) * tab_stop;
      painter.drawText(x, y + metrics.ascent(), pieces[i]);
      x += metrics.horizontalAdvance(pieces[i]);
    }
    y += row_height;
    if (y > printer.height() - 2 * row_height) {
      printer.newPage();
      y = 0;
    }
  }
  painter.end();
}

void BM_ThreeColumnsThroughPrintLayout(benchmark::State& state) {
  const std::vector<std::string> rows = ThreeColumnRows();
  QTemporaryDir dir;
  for (auto _ : state) PrintThroughLayout(rows, dir.filePath("layout.pdf"));
}
BENCHMARK(BM_ThreeColumnsThroughPrintLayout)->Unit(benchmark::kMillisecond);

void BM_ThreeColumnsByHandWithQPainter(benchmark::State& state) {
  const std::vector<QStringList> rows = SplitAtTabs(ThreeColumnRows());
  QTemporaryDir dir;
  for (auto _ : state) PrintByHand(rows, dir.filePath("by-hand.pdf"));
}
BENCHMARK(BM_ThreeColumnsByHandWithQPainter)->Unit(benchmark::kMillisecond);

std::optional<QString> PdfText(const QString& path) {
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!pdftotext.waitForFinished(60'000) || pdftotext.exitStatus() != QProcess::NormalExit ||
      pdftotext.exitCode() != 0) {
    return std::nullopt;
  }
  return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The two ways must print the same text, or the comparison says nothing.
bool BothPrintTheSameText() {
  QTemporaryDir dir;
  const std::vector<std::string> rows = ThreeColumnRows();
  PrintThroughLayout(rows, dir.filePath("layout.pdf"));
  PrintByHand(SplitAtTabs(rows), dir.filePath("by-hand.pdf"));
  const std::optional<QString> layout = PdfText(dir.filePath("layout.pdf"));
  const std::optional<QString> by_hand = PdfText(dir.filePath("by-hand.pdf"));
  if (!layout || !by_hand) {
    std::fprintf(stderr, "pdftotext could not read the PDFs back (poppler-utils installed?)\n");
    return false;
  }
  if (*layout != *by_hand) {
    std::fprintf(stderr, "The two PDFs hold different text; the comparison would be unfair\n");
    return false;
  }
  std::printf("Both PDFs hold the same text: %lld rows on %lld pages\n",
              static_cast<long long>(rows.size()),
              static_cast<long long>(layout->count(QLatin1Char('\f'))));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!BothPrintTheSameText()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
