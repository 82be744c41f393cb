// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/report_painter.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <algorithm>

#include "core/printing/report_layout.h"
#include "core/records/temperature_series.h"
#include "qt/widgets/unit_chart.h"

namespace tempovik {
namespace {

// Lays a report out into pages and paints them item by item, moving down the page by each item's
// rows. The grid of rows and characters is measured from the fonts on the device itself, handed to
// LayOutReport, and then used again to place what comes back, so layout and painting must keep to
// the same fonts and row height. Charts are drawn by UnitChart in a scene of their own and scaled
// into their rows. A failure ends the work with a reason, and pages already painted are not taken
// back.
constexpr qreal kBodyPoints = 9;
constexpr qreal kTablePoints = 8;
constexpr qreal kTitlePoints = 14;
constexpr qreal kRowSpacing = 1.2;
constexpr qreal kScreenDpi = 96;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text); }

// The chart of each unit, one above the other in `area`, laid out at the size a screen
// would show so that its lines and labels keep their proportions on paper.
void PaintCharts(QPainter& painter, const QRectF& area, const SeriesByUnit& split,
                 const TemperatureLimits& limits, int device_dpi) {
  // The height is shared equally: two series in an area 3000 units high get 1500 each.
  const qreal each = area.height() / static_cast<qreal>(split.series.size());
  // At 1200 dpi this is 12.5, so a target 9000 units wide is laid out as a chart 720 wide and then
  // enlarged.
  const qreal to_device = device_dpi / kScreenDpi;
  for (std::size_t i = 0; i < split.series.size(); ++i) {
    QGraphicsScene scene;
    auto* chart = new UnitChart(split.series[i], limits);
    // The scene takes ownership of the chart and deletes it at the end of each round.
    scene.addItem(chart);
    const QRectF target(area.left(), area.top() + each * static_cast<qreal>(i), area.width(), each);
    const QRectF screen_rect(0, 0, target.width() / to_device, target.height() / to_device);
    chart->setGeometry(screen_rect);
    // A layout is normally worked out once the event loop runs, which does not happen before the
    // rendering below, so it is forced here.
    chart->layout()->activate();
    scene.setSceneRect(screen_rect);
    // Source and target have the same proportions, so the scaling fills the target without
    // distortion or empty edges.
    scene.render(&painter, target, screen_rect);
  }
}

}  // namespace

std::optional<QString> PaintReport(QPagedPaintDevice& device, const RecordSet& set,
                                   const StatisticsOptions& options) {
  QFont body(QStringLiteral("DejaVu Sans"));
  body.setPointSizeF(kBodyPoints);
  QFont bold = body;
  bold.setBold(true);
  QFont title = bold;
  title.setPointSizeF(kTitlePoints);
  // The characters in a row are counted from the width of one digit, which holds for the table
  // only because this font gives each character the same width.
  QFont table = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  table.setPointSizeF(kTablePoints);
  QFont table_head = table;
  table_head.setBold(true);
  QFont footer = body;
  footer.setPointSizeF(kTablePoints);

  // Measured for the device, the fonts' sizes come in the same units as its width and height;
  // screen metrics would give a wrong count of rows.
  const QFontMetricsF body_metrics(body, &device);
  const QFontMetricsF table_metrics(table, &device);
  const qreal row_height = body_metrics.height() * kRowSpacing;
  const QRectF page(0, 0, device.width(), device.height());
  const ReportPageSize size{
      .rows = static_cast<int>(page.height() / row_height),
      .row_characters = static_cast<int>(page.width() / table_metrics.horizontalAdvance(u'0')),
  };
  const std::vector<ReportPage> pages = LayOutReport(set, options, size);
  // The layout is done before the painter begins, so a page that is too small fails without a
  // print job being started.
  if (pages.empty()) return QStringLiteral("The page is too small for the report");
  const SeriesByUnit split = SplitByUnit(set.records);
  // Values start to the right of this label's width plus a gap of three letters, so that they line
  // up in one column.
  const qreal value_column =
      body_metrics.horizontalAdvance(QStringLiteral("Mean kinetic temperature")) +
      body_metrics.horizontalAdvance(QStringLiteral("MMM"));

  QPainter painter;
  if (!painter.begin(&device)) return QStringLiteral("The printer could not start the report");
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // Beginning to paint already gives the first page, so only later ones are asked for. On an
    // early return the painter's destructor ends the painting.
    if (p > 0 && !device.newPage()) return QStringLiteral("The printer refused a new page");
    qreal y = 0;
    // Set anew for each page and narrowed by a table header, so rows get their columns only from a
    // header that comes before them on the same page.
    qreal column_width = page.width();
    for (const ReportItem& item : pages[p].items) {
      const qreal height = row_height * item.rows;
      const QRectF row(0, y, page.width(), height);
      const auto draw = [&](const QFont& font, const QRectF& where, const QString& text,
                            Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
        painter.setFont(font);
        painter.drawText(where, static_cast<int>(alignment), text);
      };
      switch (item.kind) {
        case ReportItemKind::Title:
          draw(title, row, FromUtf8(item.text));
          break;
        case ReportItemKind::Heading:
          draw(bold, row, FromUtf8(item.text), Qt::AlignLeft | Qt::AlignBottom);
          break;
        case ReportItemKind::Field:
          draw(body, row, FromUtf8(item.text));
          draw(body, row.adjusted(value_column, 0, 0, 0), FromUtf8(item.value));
          break;
        case ReportItemKind::Text:
          draw(body, row, FromUtf8(item.text));
          break;
        case ReportItemKind::Chart:
          PaintCharts(painter, row, split, options.limits, device.logicalDpiY());
          break;
        case ReportItemKind::TableHeader:
        case ReportItemKind::TableRow: {
          if (item.kind == ReportItemKind::TableHeader) {
            column_width =
                page.width() / static_cast<qreal>(std::max<std::size_t>(1, item.cells.size()));
          }
          for (std::size_t c = 0; c < item.cells.size(); ++c) {
            const QRectF cell(column_width * static_cast<qreal>(c), y, column_width, height);
            draw(item.kind == ReportItemKind::TableHeader ? table_head : table, cell,
                 FromUtf8(item.cells[c]));
          }
          break;
        }
        case ReportItemKind::Footer:
          // The footer ignores y and sits in the last row height of the page, however little
          // stands above it.
          draw(footer, QRectF(0, page.height() - row_height, page.width(), row_height),
               FromUtf8(item.text), Qt::AlignHCenter | Qt::AlignVCenter);
          break;
      }
      y += height;
    }
  }
  painter.end();
  return std::nullopt;
}

}  // namespace tempovik
