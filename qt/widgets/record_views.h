// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <functional>

#include "core/ports/audit_trail.h"
#include "core/ports/settings_file.h"
#include "core/records/record_set.h"
#include "qt/widgets/chart_window.h"
#include "qt/widgets/overlay_window.h"

class QWidget;

namespace tempovik {

class QtPrinter;

// The views of records: the CSV export, the chart window and the report. The main window's
// File and View items use them on the read-out just made; a dialog of the archive can hand
// them any set of records.
class RecordViews {
 public:
  using Source = std::function<const RecordSet&()>;

  // `shown` gives the records the menu items work on. Everything given must outlive this.
  RecordViews(QWidget& dialog_parent, SettingsFile& settings, QtPrinter& printer, Source shown);

  // File → "Export CSV...", View → "Chart", File → "Report...".
  void ExportCsv1Click() { ExportCsv(shown_()); }
  void Chart1Click() { ShowChart(shown_()); }
  void Report1Click() { PrintReport(shown_()); }

  // Asks where to and in which convention, then writes `set` as CSV; a failure keeps any
  // file there as it was and is shown naming the file and the reason.
  void ExportCsv(const RecordSet& set);
  // Opens a chart window on `set`, in place of the one opened before.
  ChartWindow& ShowChart(const RecordSet& set);
  // The same on readings given as they are, as a logger's whole history is.
  ChartWindow& ShowChart(ChartContent content);
  // Opens an overlay chart of `set`'s lines, in place of the one opened before.
  OverlayWindow& ShowOverlay(OverlaySet set);
  // Prints the report of `set` through the print dialog, to a printer or a PDF file.
  void PrintReport(const RecordSet& set);

  // Where exports, reports and limits are written down; none without an archive. It must
  // outlive this.
  void UseAuditTrail(AuditTrail* trail) { audit_trail_ = trail; }

 private:
  // Keeps `chart` as the one shown, its limits audited, and shows it.
  ChartWindow& Shown(ChartWindow* chart);
  void ShowMessage(bool error, const QString& text);
  // Writes `note` to the audit trail; a failure is shown, saying what was done all the same.
  void Audit(const AuditNote& note, const QString& done);

  QWidget& dialog_parent_;
  SettingsFile& settings_;
  QtPrinter& printer_;
  Source shown_;
  QPointer<ChartWindow> chart_;
  QPointer<OverlayWindow> overlay_;
  AuditTrail* audit_trail_ = nullptr;
};

}  // namespace tempovik
