// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace tempovik {

// Charts saved as they are shown, by the chart window and the overlay window alike. Each
// returns why the file could not be written, or nothing; a failure leaves any file there
// as it was.

// `shown` as a PNG image of its size on screen.
std::optional<QString> SaveWidgetPng(QWidget& shown, const QString& path);
// `shown` scaled to a landscape page, under `title`.
std::optional<QString> SaveWidgetPdf(QWidget& shown, const QString& title, const QString& path);

// Asks where to save a chart as `suffix` ("png" or "pdf"), offering `file_stem`_chart in the
// home folder; none when the user cancels.
std::optional<QString> AskChartPath(QWidget& parent, const QString& suffix,
                                    const QString& file_stem);

}  // namespace tempovik
