// 10,000 record lines printed in three columns to PDF: through the print layout and the
// Qt canvas, against the same rows drawn with one plain QPainter::drawText call each.
#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/print_layout.h"
#include "qt/qt_print_canvas.h"

namespace {

constexpr int kRecordLines = 10000;
const tempovik::PrintFont kFont{"DejaVu Sans Mono", 10};

std::vector<std::string> ThreeColumnRows() {
  std::vector<std::string> lines;
  for (int i = 0; i < kRecordLines; ++i) {
    lines.push_back("1" + std::to_string(i % 10) + ":" + std::to_string(10 + i % 50) +
                    "\t21/03/2004\t" + std::to_string(i % 40) + "." + std::to_string(i % 10));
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

void ToPdf(QPrinter& printer, const QTemporaryDir& dir) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("rows.pdf"));
}

void BM_ThreeColumnsThroughPrintCanvas(benchmark::State& state) {
  const std::vector<std::string> rows = ThreeColumnRows();
  QTemporaryDir dir;
  for (auto _ : state) {
    QPrinter printer(QPrinter::HighResolution);
    ToPdf(printer, dir);
    tempovik::PrintOutput output(std::make_unique<tempovik::QtPrintCanvas>(printer));
    output.SelectFont(kFont);
    for (const std::string& row : rows) {
      output.WriteLine(row);
    }
    output.Close();
  }
}
BENCHMARK(BM_ThreeColumnsThroughPrintCanvas)->Unit(benchmark::kMillisecond);

void BM_ThreeColumnsPlainDrawText(benchmark::State& state) {
  QStringList rows;
  for (const std::string& row : ThreeColumnRows()) {
    rows.push_back(QString::fromLatin1(row.data(), static_cast<qsizetype>(row.size())));
  }
  QTemporaryDir dir;
  for (auto _ : state) {
    QPrinter printer(QPrinter::HighResolution);
    ToPdf(printer, dir);
    QPainter painter(&printer);
    QFont font(QString::fromStdString(kFont.face));
    font.setPointSizeF(kFont.point_size);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int row_height = metrics.height() + 2;
    int y = 0;
    for (const QString& row : rows) {
      painter.drawText(0, y + metrics.ascent(), row);
      y += row_height;
      if (y > printer.height() - 2 * row_height) {
        printer.newPage();
        y = 0;
      }
    }
    painter.end();
  }
}
BENCHMARK(BM_ThreeColumnsPlainDrawText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
