// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPagedPaintDevice>
#include <QString>
#include <optional>

#include "core/records/record_set.h"
#include "core/records/statistics.h"

namespace tempovik {

// Paints the report of `set` on `device`, a printer that its print dialog set up or a PDF
// writer, page by page as LayOutReport lays it out: text in the body font, the records
// table in a fixed-width font, the chart as the chart window draws it. Returns why it
// failed, or nothing.
std::optional<QString> PaintReport(QPagedPaintDevice& device, const RecordSet& set,
                                   const StatisticsOptions& options);

}  // namespace tempovik
