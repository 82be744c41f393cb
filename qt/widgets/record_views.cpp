// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/record_views.h"

#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>

#include "core/audit/audit_notes.h"
#include "core/records/limit_profile_settings.h"
#include "core/records/limits_settings.h"
#include "qt/csv_file.h"
#include "qt/sql_audit_trail.h"
#include "qt/widgets/message_box.h"
#include "qt/widgets/qt_printer.h"
#include "qt/widgets/report_painter.h"

namespace tempovik {
namespace {

// The file types of the export dialog name the two conventions.
const QString kCommaFilter = QStringLiteral("CSV, comma and decimal point (*.csv)");
// ExportCsv recognises the operator's choice by comparing these texts with the selected filter, so
// the four must differ from one another.
const QString kSemicolonFilter = QStringLiteral("CSV, semicolon and decimal comma (*.csv)");
// The same with a last column naming the rules of the logger's profile each record is beyond.
const QString kCommaVerdictsFilter =
    QStringLiteral("CSV with verdicts, comma and decimal point (*.csv)");
const QString kSemicolonVerdictsFilter =
    QStringLiteral("CSV with verdicts, semicolon and decimal comma (*.csv)");

}  // namespace

// `shown` is kept as a function and called at each menu click, so the menu items work on the
// records of that moment and not on those present at construction.
RecordViews::RecordViews(QWidget& dialog_parent, SettingsFile& settings, QtPrinter& printer,
                         Source shown)
    : dialog_parent_(dialog_parent),
      settings_(settings),
      printer_(printer),
      shown_(std::move(shown)) {}

// Runs in a fixed order: ask for the path and convention, write the file, then hash it and note it
// in the audit trail. Cancelling the dialog ends it with no message and no note.
void RecordViews::ExportCsv(const RecordSet& set) {
  if (set.records.empty()) {
    ShowMessage(false, QStringLiteral("No records to export."));
    return;
  }
  QFileDialog dialog(&dialog_parent_, QStringLiteral("Export CSV"));
  dialog.setObjectName(QStringLiteral("ExportCsvDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.setNameFilters(
      {kCommaFilter, kSemicolonFilter, kCommaVerdictsFilter, kSemicolonVerdictsFilter});
  // The locale picks only the filter selected at first, and of the two without verdicts; the
  // operator's own choice decides the convention.
  dialog.selectNameFilter(CsvConventionFor(QLocale()) == CsvConvention::SemicolonAndDecimalComma
                              ? kSemicolonFilter
                              : kCommaFilter);
  // The folder is used if it is there already and is not created; otherwise the dialog opens in
  // the home folder.
  const QDir records_folder(QDir::home().filePath(QStringLiteral("tempovik")));
  dialog.setDirectory(records_folder.exists() ? records_folder : QDir::home());
  dialog.selectFile(QString::fromStdString(DefaultFileStem(set.records)) + QStringLiteral(".csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

  const QString path = dialog.selectedFiles().constFirst();
  const QString filter = dialog.selectedNameFilter();
  const CsvConvention convention = filter == kSemicolonFilter || filter == kSemicolonVerdictsFilter
                                       ? CsvConvention::SemicolonAndDecimalComma
                                       : CsvConvention::CommaAndDecimalPoint;
  // Left unset for the two plain filters. For the verdict filters it looks up a logger's profile
  // in the settings by serial number.
  ProfileOfLogger profile_of;
  if (filter == kCommaVerdictsFilter || filter == kSemicolonVerdictsFilter) {
    profile_of = [this](std::string_view serial_number) {
      return LoadLoggerProfile(settings_, serial_number).profile;
    };
  }
  // The result is the reason for a failure, so a value here means that no export is noted. The
  // offset is passed on only for a set that has a calibration.
  if (const auto failure = ExportCsvFile(
          set.records, convention, path, profile_of,
          set.calibration ? std::optional<double>(set.calibration->offset) : std::nullopt)) {
    ShowMessage(true, QStringLiteral("Cannot export to %1: %2.").arg(path, *failure));
    return;
  }
  // The hash below serves the audit trail alone, so without a trail the export is finished here.
  if (audit_trail_ == nullptr) return;
  const QString done = QStringLiteral("The records are exported to %1").arg(path);
  // The hash is taken from the file on disk after writing, so the note describes what was really
  // stored. If it cannot be read back, the export stays but goes unrecorded, and the message says
  // both.
  const Result<std::string> sha256 = FileSha256Hex(path);
  if (!sha256.ok()) {
    ShowMessage(true, done +
                          QStringLiteral(", but the file cannot be read back for the audit "
                                         "trail: ") +
                          QString::fromStdString(sha256.error()) + u'.');
    return;
  }
  // Where CommonSerialNumber gives no serial number, the note carries an empty one.
  Audit(ExportWrittenNote(CommonSerialNumber(set.records).value_or(""), path.toStdString(),
                          sha256.value(), set.records.size()),
        done);
}

ChartWindow& RecordViews::ShowChart(const RecordSet& set) {
  // chart_ is a QPointer, which turns null by itself when its window is destroyed, so this test
  // also covers a window that is already gone.
  if (chart_ != nullptr) chart_->close();
  return Shown(new ChartWindow(set, settings_, &dialog_parent_));
}

ChartWindow& RecordViews::ShowChart(ChartContent content) {
  if (chart_ != nullptr) chart_->close();
  return Shown(new ChartWindow(std::move(content), settings_, &dialog_parent_));
}

// Both ShowChart overloads end here, so that each new window has its saved limits audited. The
// callback is set before the window is shown and holds `this`, so this object must still exist
// whenever limits are saved.
ChartWindow& RecordViews::Shown(ChartWindow* chart) {
  chart_ = chart;
  chart_->OnLimitsSaved([this](const std::string& serial_number, const TemperatureLimits& before,
                               const TemperatureLimits& after) {
    Audit(LimitsChangedNote(serial_number, before, after), QStringLiteral("The limits are saved"));
  });
  chart_->show();
  return *chart_;
}

OverlayWindow& RecordViews::ShowOverlay(OverlaySet set) {
  // The overlay has a pointer of its own, so opening one leaves the chart window open.
  if (overlay_ != nullptr) overlay_->close();
  overlay_ = new OverlayWindow(std::move(set), &dialog_parent_);
  overlay_->show();
  return *overlay_;
}

void RecordViews::PrintReport(const RecordSet& set) {
  if (set.records.empty()) {
    ShowMessage(false, QStringLiteral("No records to report."));
    return;
  }
  // When the print dialog returns false, nothing is painted, shown or noted.
  if (!printer_.ShowPrintDialog()) return;
  StatisticsOptions options;
  options.activation_energy_kj_per_mol = LoadActivationEnergy(settings_);
  // Limits and profile are stored for each logger, so they are loaded only when the records share
  // one serial number. Otherwise the report is made with the default options, apart from the
  // activation energy, which depends on no logger.
  if (const auto serial = CommonSerialNumber(set.records)) {
    options.limits = LoadLimits(settings_, *serial);
    options.profile = LoadLoggerProfile(settings_, *serial).profile;
  }
  if (const auto failure = PaintReport(printer_.printer(), set, options)) {
    // PaintReport gives its reasons without a full stop, so one is added here.
    ShowMessage(true, *failure + u'.');
    return;
  }
  const QPrinter& printer = printer_.printer();
  // QPrinter has an output file name when it prints to a file and an empty one when it prints to a
  // printer, which tells the two apart for the note.
  const QString printed_to = printer.outputFileName().isEmpty()
                                 ? QStringLiteral("the printer ") + printer.printerName()
                                 : QStringLiteral("the file ") + printer.outputFileName();
  Audit(ReportPrintedNote(CommonSerialNumber(set.records).value_or(""), set.records.size(),
                          printed_to.toStdString()),
        QStringLiteral("The report is printed"));
}

// Called after the work is done, so a failure here undoes nothing. `done` must be a sentence
// without its full stop, because the message continues it: "The report is printed, but the audit
// trail could not record it: ...".
void RecordViews::Audit(const AuditNote& note, const QString& done) {
  if (audit_trail_ == nullptr) return;
  const Result<Done> written = audit_trail_->Append(note);
  if (!written.ok()) {
    ShowMessage(true, done + QStringLiteral(", but the audit trail could not record it: ") +
                          QString::fromStdString(written.error()) + u'.');
  }
}

void RecordViews::ShowMessage(bool error, const QString& text) {
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                  error ? QLatin1StringView(kApplicationTitle) : QStringLiteral("Information"),
                  text, QMessageBox::Ok, &dialog_parent_);
  // The text can hold paths and error messages; without this, Qt would render anything in them
  // that looks like markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace tempovik
