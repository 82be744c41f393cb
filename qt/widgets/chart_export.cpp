// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/chart_export.h"

#include <QDir>
#include <QFileDialog>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

#include "qt/output_file.h"

namespace tempovik {
namespace {

// Saves a widget as it looks to a PNG or PDF file, and asks the user for the path. Both savers
// open an OutputFile, write through its device, flush it and only then commit; an empty result
// means the commit succeeded.
constexpr int kPdfResolution = 300;

}  // namespace

std::optional<QString> SaveWidgetPng(QWidget& shown, const QString& path) {
  OutputFile file(path);
  if (!file.open()) return file.errorString();
  // The flush is tried only after the image was encoded, and a failure of either cancels the
  // writing before commit is reached.
  if (!shown.grab().save(&file.device(), "PNG") || !file.flush()) {
    file.cancelWriting();
    return file.errorString();
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

std::optional<QString> SaveWidgetPdf(QWidget& shown, const QString& title, const QString& path) {
  OutputFile file(path);
  if (!file.open()) return file.errorString();
  {
    // This block ends the painter and then the writer, so the PDF is complete on the device before
    // the flush below.
    QPdfWriter writer(&file.device());
    writer.setResolution(kPdfResolution);
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setTitle(title);
    QPainter painter(&writer);
    if (!painter.isActive()) return QStringLiteral("the PDF could not be started");
    const QRect page = painter.viewport();
    const QRect title_area = painter.boundingRect(page, Qt::AlignLeft | Qt::AlignTop, title);
    painter.drawText(title_area, Qt::AlignLeft | Qt::AlignTop, title);
    // The smaller ratio keeps the proportions and fits both ways: a 1000 x 500 widget on a 3000 x
    // 2000 page with a title 100 high gets min(3.0, 3.8) = 3.0.
    const double scale =
        std::min(page.width() / static_cast<double>(shown.width()),
                 (page.height() - title_area.height()) / static_cast<double>(shown.height()));
    // Moved before scaling, since the title's height is in page units.
    painter.translate(0, title_area.height());
    painter.scale(scale, scale);
    shown.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  if (!file.flush()) {
    file.cancelWriting();
    return file.errorString();
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

std::optional<QString> AskChartPath(QWidget& parent, const QString& suffix,
                                    const QString& file_stem) {
  QFileDialog dialog(&parent, QStringLiteral("Save the chart"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(suffix);
  dialog.setNameFilter(suffix.toUpper() + QStringLiteral(" files (*.") + suffix + u')');
  dialog.setDirectory(QDir::home());
  dialog.selectFile(file_stem + QStringLiteral("_chart.") + suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

}  // namespace tempovik
