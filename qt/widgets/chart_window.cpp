// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/chart_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <variant>

#include "core/records/corrected_values.h"
#include "core/records/decimation.h"
#include "core/records/limit_profile_settings.h"
#include "core/records/limit_verdicts.h"
#include "core/records/limits_settings.h"
#include "core/records/records_text.h"
#include "core/warnings/alarm_text.h"
#include "qt/output_file.h"
#include "qt/widgets/chart_export.h"
#include "qt/widgets/message_box.h"
#include "qt/widgets/unit_chart.h"

namespace tempovik {
namespace {

// Shows temperature readings as one chart per unit, with statistics, a limits editor and a limit
// check around them. Both public constructors lead to a private one, which loads the settings,
// builds the fixed widgets, checks the profile and calls Rebuild. Rebuild makes the charts,
// statistics and verdicts anew from the members, so a change to the limits, profile or outcome
// shows only after it. New limits are parsed, validated and saved before the window takes them
// over, checks the profile again and rebuilds.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text); }

// The format is fixed as plain text because QLabel otherwise guesses, and a name or value that
// looks like markup would be rendered as such.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setText(text);
  return label;
}

// takeAt hands over the item without deleting it or its widget, so both are deleted here. The
// widgets go at once, not through deleteLater, so this must not run from a signal of a widget it
// deletes.
void DeleteItems(QLayout& layout) {
  while (QLayoutItem* item = layout.takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// A limit as typed: empty for none, otherwise a number in the desktop's way or in C's.
std::optional<std::optional<double>> ReadLimit(const QString& typed) {
  const QString text = typed.trimmed();
  // Absence has two levels: an empty field gives a filled outer optional with nothing inside,
  // while a bare nullopt means the text could not be read.
  if (text.isEmpty()) return std::optional<double>();
  bool ok = false;
  double value = QLocale().toDouble(text, &ok);
  // Where the comma is the decimal sign, "-18,5" is read by the first attempt and "-18.5" by this
  // one. The desktop's reading wins when both would succeed.
  if (!ok) value = QLocale::c().toDouble(text, &ok);
  if (!ok) return std::nullopt;
  return value;
}

// The counterpart of ReadLimit: no limit becomes an empty field, and a number is written in the
// desktop's locale with up to six significant digits.
QString LimitText(std::optional<double> limit) {
  return limit ? QLocale().toString(*limit, 'g', 6) : QString();
}

// Binds one unit to the window's fetch. Both are captured by copy, so the chart's function does
// not depend on the life of the arguments.
UnitChart::ReadingsFetch FetchOf(const ChartWindow::ReadingsOfUnit& fetch,
                                 const std::string& unit) {
  return [fetch, unit](std::int64_t from_seconds, std::int64_t to_seconds, int columns) {
    return fetch(unit, from_seconds, to_seconds, columns);
  };
}

}  // namespace

// The records are passed on only for the profile check during construction; no pointer to them is
// kept.
ChartWindow::ChartWindow(const RecordSet& records, SettingsFile& settings, QWidget* parent)
    : ChartWindow(ChartContentOf(records), &records.records, settings, parent) {}

// The null pointer makes the first profile check use the charted readings instead of records.
ChartWindow::ChartWindow(ChartContent content, SettingsFile& settings, QWidget* parent)
    : ChartWindow(std::move(content), nullptr, settings, parent) {}

ChartWindow::ChartWindow(ChartContent content, const std::vector<ArchivedRecord>* records,
                         SettingsFile& settings, QWidget* parent)
    : QWidget(parent, Qt::Window),
      settings_(settings),
      serial_number_(std::move(content.serial_number)),
      has_records_(content.has_records),
      file_stem_(std::move(content.file_stem)),
      split_(std::move(content.split)) {
  // The calibration and title were not moved out by the initializers above, so they can still be
  // read from `content`.
  if (content.calibration) {
    offset_ = content.calibration->offset;
    correction_ = CorrectionStatement(*content.calibration);
  }
  setObjectName(QStringLiteral("ChartWindow"));
  // Closing deletes the window, so it must be created with new, and a pointer kept elsewhere
  // dangles after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(FromUtf8(content.title));
  options_.activation_energy_kj_per_mol = LoadActivationEnergy(settings_);
  // Needed before BuildLimitsEditor, which fills its fields from options_.limits. Without a single
  // serial number the limits stay at their defaults.
  if (serial_number_) options_.limits = LoadLimits(settings_, *serial_number_);

  charts_ = new QWidget(this);
  charts_->setObjectName(QStringLiteral("charts"));
  charts_layout_ = new QVBoxLayout(charts_);
  charts_->setAutoFillBackground(true);

  auto* side = new QWidget(this);
  auto* side_layout = new QVBoxLayout(side);
  statistics_ = new QWidget(side);
  statistics_layout_ = new QVBoxLayout(statistics_);
  statistics_layout_->setContentsMargins(0, 0, 0, 0);
  side_layout->addWidget(statistics_);
  if (!correction_.empty()) {
    QLabel* correction = PlainLabel(FromUtf8(correction_), side);
    correction->setObjectName(QStringLiteral("correction"));
    correction->setWordWrap(true);
    side_layout->addWidget(correction);
  }
  left_out_ = PlainLabel(FromUtf8(LeftOutText(split_)), side);
  left_out_->setObjectName(QStringLiteral("left_out"));
  left_out_->setWordWrap(true);
  left_out_->setVisible(!left_out_->text().isEmpty());
  side_layout->addWidget(left_out_);
  side_layout->addWidget(BuildLimitsEditor());

  auto* reset = new QPushButton(QStringLiteral("&Reset zoom"), side);
  reset->setObjectName(QStringLiteral("reset_zoom"));
  auto* png = new QPushButton(QStringLiteral("Save as P&NG..."), side);
  png->setObjectName(QStringLiteral("save_png"));
  auto* pdf = new QPushButton(QStringLiteral("Save as P&DF..."), side);
  pdf->setObjectName(QStringLiteral("save_pdf"));
  for (QPushButton* button : {reset, png, pdf}) side_layout->addWidget(button);
  side_layout->addStretch();
  // Looks the views up at each click, because Rebuild replaces them.
  connect(reset, &QPushButton::clicked, this, [this] {
    for (ZoomableChartView* view : views_) view->ResetZoom();
  });
  connect(png, &QPushButton::clicked, this, [this] { SaveAsClick(QStringLiteral("png")); });
  connect(pdf, &QPushButton::clicked, this, [this] { SaveAsClick(QStringLiteral("pdf")); });

  auto* main_column = new QVBoxLayout;
  main_column->addWidget(charts_, 1);
  main_column->addWidget(BuildVerdicts(), 0);
  auto* columns = new QHBoxLayout(this);
  columns->addLayout(main_column, 1);
  columns->addWidget(side, 0);
  // The outcome must be there before Rebuild, which shades the excursions and writes the verdicts
  // from it. The verdict widgets must exist by then too, which is why BuildVerdicts is called
  // above.
  if (records != nullptr) {
    CheckProfile(*records);
  } else {
    CheckProfileOfReadings();
  }
  Rebuild();
  resize(1100, 650);
}

QWidget* ChartWindow::BuildLimitsEditor() {
  auto* box = new QGroupBox(QStringLiteral("Limits of this logger"), this);
  box->setObjectName(QStringLiteral("limits"));
  auto* form = new QFormLayout(box);
  low_limit_ = new QLineEdit(LimitText(options_.limits.Low()), box);
  low_limit_->setObjectName(QStringLiteral("low_limit"));
  high_limit_ = new QLineEdit(LimitText(options_.limits.High()), box);
  high_limit_->setObjectName(QStringLiteral("high_limit"));
  limits_unit_ = new QComboBox(box);
  limits_unit_->setObjectName(QStringLiteral("limits_unit"));
  // SetLimitsClick reads index 1 as Fahrenheit and anything else as Celsius, so the order of these
  // two items matters.
  limits_unit_->addItem(QStringLiteral("\u00B0C"));
  limits_unit_->addItem(QStringLiteral("\u00B0F"));
  // Limits entered before keep their unit; new ones start in the unit of the records.
  const bool fahrenheit = options_.limits.AnySet()
                              ? options_.limits.Unit() == TemperatureUnit::Fahrenheit
                              : !split_.series.empty() && split_.series.front().unit == "F";
  limits_unit_->setCurrentIndex(fahrenheit ? 1 : 0);
  auto* set = new QPushButton(QStringLiteral("&Set limits"), box);
  set->setObjectName(QStringLiteral("set_limits"));
  form->addRow(QStringLiteral("Low:"), low_limit_);
  form->addRow(QStringLiteral("High:"), high_limit_);
  form->addRow(QStringLiteral("Unit:"), limits_unit_);
  form->addRow(set);
  connect(set, &QPushButton::clicked, this, [this] { SetLimitsClick(); });
  connect(low_limit_, &QLineEdit::returnPressed, this, [this] { SetLimitsClick(); });
  connect(high_limit_, &QLineEdit::returnPressed, this, [this] { SetLimitsClick(); });
  // The editor is built even when it cannot be used, so its field pointers are valid; disabling
  // the box disables the fields and the button with it.
  if (!serial_number_) {
    box->setEnabled(false);
    box->setToolTip(QStringLiteral("Limits belong to one logger; these records come from ") +
                    (has_records_ ? QStringLiteral("several") : QStringLiteral("none")));
  }
  return box;
}

// Makes the widgets empty. FillVerdicts writes the lines and the table at each Rebuild, while the
// alarm line stays hidden until ShowAlarms has something for it.
QWidget* ChartWindow::BuildVerdicts() {
  auto* box = new QGroupBox(QStringLiteral("Limit check"), this);
  box->setObjectName(QStringLiteral("limit_check"));
  auto* layout = new QVBoxLayout(box);
  verdict_lines_ = PlainLabel({}, box);
  verdict_lines_->setObjectName(QStringLiteral("verdicts"));
  verdict_lines_->setWordWrap(true);
  layout->addWidget(verdict_lines_);
  excursions_ = new QTableWidget(0, 4, box);
  excursions_->setObjectName(QStringLiteral("excursions"));
  excursions_->setHorizontalHeaderLabels({QStringLiteral("Rule"), QStringLiteral("Start"),
                                          QStringLiteral("Duration"), QStringLiteral("Extreme")});
  excursions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  excursions_->setSelectionBehavior(QAbstractItemView::SelectRows);
  excursions_->verticalHeader()->hide();
  excursions_->horizontalHeader()->setStretchLastSection(true);
  // A longer table scrolls within this height instead of taking room from the charts above it.
  excursions_->setMaximumHeight(160);
  layout->addWidget(excursions_);
  alarm_states_ = PlainLabel({}, box);
  alarm_states_->setObjectName(QStringLiteral("alarm_states"));
  alarm_states_->setWordWrap(true);
  alarm_states_->hide();
  layout->addWidget(alarm_states_);
  return box;
}

// Each call replaces the earlier lines. Rebuild leaves this label alone, so the alarms stay shown
// after the limits change.
void ChartWindow::ShowAlarms(const std::vector<ArchivedAlarm>& alarms) {
  QStringList lines;
  for (const ArchivedAlarm& alarm : alarms) {
    lines << FromUtf8("Alarm " + AlarmIdText(alarm.id) + ": " + AcknowledgementText(alarm));
  }
  alarm_states_->setText(lines.join(QLatin1Char('\n')));
  alarm_states_->setVisible(!alarms.empty());
}

bool ChartWindow::LoadProfile() {
  // The profile and outcome are cleared together, since the verdicts and shaded spans pair them;
  // an old outcome must not be read against a new profile.
  options_.profile.reset();
  outcome_ = {};
  if (serial_number_) options_.profile = LoadLoggerProfile(settings_, *serial_number_).profile;
  return options_.profile.has_value();
}

void ChartWindow::CheckProfile(std::span<const ArchivedRecord> records) {
  // The namespace is spelled out because the member of the same name hides the free function.
  if (LoadProfile()) outcome_ = tempovik::CheckProfile(records, *options_.profile);
}

void ChartWindow::CheckProfileOfReadings() {
  if (LoadProfile()) outcome_ = tempovik::CheckProfile(ChartedReadings(), *options_.profile);
}

// The readings charted as records again, for a check after the window was opened: it keeps
// the readings, not the records. Each series keeps the records' order; series of two units
// are merged by time, compared as plain seconds.
std::vector<ArchivedRecord> ChartWindow::ChartedReadings() const {
  struct Reading {
    std::int64_t seconds;
    double value;
    // Points at the unit in split_, which does not change while this runs, to avoid a string per
    // reading.
    const std::string* unit;
  };
  std::vector<Reading> merged;
  for (const UnitSeries& series : split_.series) {
    for (const Sample& sample : series.samples) {
      merged.push_back({sample.seconds, sample.value, &series.unit});
    }
  }
  // A single series is left unsorted, so its readings are checked in the order held even if the
  // clock went back.
  if (split_.series.size() > 1) {
    // Stable, so readings of the same second keep the order of their series: C at 100 and 160 with
    // F at 100 gives C 100, F 100, C 160.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Reading& a, const Reading& b) { return a.seconds < b.seconds; });
  }
  std::vector<ArchivedRecord> readings;
  readings.reserve(merged.size());
  for (const Reading& reading : merged) {
    ArchivedRecord record;
    // The fallback is not reached from CheckProfileOfReadings, as a profile is loaded only when
    // there is a serial number.
    record.serial_number = serial_number_.value_or(std::string());
    record.timestamp = FromSecondsSinceEpoch(reading.seconds);
    record.temperature = reading.value;
    record.unit = *reading.unit;
    readings.push_back(std::move(record));
  }
  return readings;
}

void ChartWindow::FillVerdicts() {
  // Emptied before the early return, so that excursions of an earlier profile do not stay when
  // there is none now.
  excursions_->setRowCount(0);
  if (!options_.profile) {
    verdict_lines_->setText(serial_number_ ? QStringLiteral("No limits set for this logger.")
                                           : QStringLiteral("Limits belong to one logger."));
    return;
  }
  QStringList lines{
      QStringLiteral("Profile %1: %2")
          .arg(FromUtf8(options_.profile->name), QLatin1StringView(VerdictName(outcome_.verdict)))};
  // Rule and outcome are matched by index; the loop ends at the shorter list.
  for (std::size_t i = 0; i < options_.profile->rules.size() && i < outcome_.rules.size(); ++i) {
    lines.append(FromUtf8(RuleVerdictLine(i, options_.profile->rules[i], outcome_.rules[i])));
  }
  verdict_lines_->setText(lines.join(u'\n'));
  const std::vector<ExcursionEntry> entries = ExcursionsByStart(outcome_);
  // The rows must exist first, because the table does not show an item set outside its row count.
  excursions_->setRowCount(static_cast<int>(entries.size()));
  for (std::size_t row = 0; row < entries.size(); ++row) {
    const ExcursionCells cells = ExcursionRowCells(*options_.profile, entries[row]);
    int column = 0;
    for (const std::string* cell : {&cells.rule, &cells.start, &cells.duration, &cells.extreme}) {
      excursions_->setItem(static_cast<int>(row), column++, new QTableWidgetItem(FromUtf8(*cell)));
    }
  }
}

void ChartWindow::Rebuild() {
  // These are raw pointers to widgets that the next line deletes, so they are dropped first.
  views_.clear();
  DeleteItems(*charts_layout_);
  DeleteItems(*statistics_layout_);
  // With no series the label takes the place of the charts and the loop below does nothing, but
  // the verdicts are still filled at the end.
  if (split_.series.empty()) {
    QLabel* nothing = PlainLabel(QStringLiteral("Nothing to chart"), charts_);
    nothing->setObjectName(QStringLiteral("nothing_to_chart"));
    nothing->setAlignment(Qt::AlignCenter);
    QFont large = nothing->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    nothing->setFont(large);
    charts_layout_->addWidget(nothing);
  }
  for (const UnitSeries& series : split_.series) {
    const QString unit = FromUtf8(UnitSymbol(series.unit));
    ChartVerdicts verdicts;
    if (options_.profile) {
      // A pointer into options_, not a copy: once LoadProfile has replaced the profile, the charts
      // made here have to be rebuilt.
      verdicts.profile = &*options_.profile;
      verdicts.warning_spans = ShadedSpans(*options_.profile, outcome_, RuleLevel::Warning);
      verdicts.alarm_spans = ShadedSpans(*options_.profile, outcome_, RuleLevel::Alarm);
    }
    auto* chart = new UnitChart(series, options_.limits, verdicts, offset_);
    // Charts made by a later Rebuild get the fetch again here, so a change of limits does not
    // return them to the readings held.
    if (fetch_) chart->FetchReadingsWith(FetchOf(fetch_, series.unit));
    auto* view = new ZoomableChartView(chart, charts_);
    view->setObjectName(QStringLiteral("chart ") + unit);
    charts_layout_->addWidget(view, 1);
    // Appended in the order of split_.series, which FetchReadingsWith relies on to match each view
    // with its unit.
    views_.push_back(view);

    // Used for the series as read and for the corrected one, so both are summed up with the same
    // options and limits. A series without statistics gets no box.
    const auto add_statistics = [&](const UnitSeries& summed, const QString& name) {
      const std::optional<SeriesStatistics> statistics = ComputeStatistics(summed, options_);
      if (!statistics) return;
      auto* box = new QGroupBox(QStringLiteral("Statistics, ") + name, statistics_);
      box->setObjectName(QStringLiteral("statistics ") + name);
      auto* form = new QFormLayout(box);
      for (const StatisticsRow& row : StatisticsRows(*statistics, options_.limits)) {
        form->addRow(PlainLabel(FromUtf8(row.label), box), PlainLabel(FromUtf8(row.value), box));
      }
      statistics_layout_->addWidget(box);
    };
    add_statistics(series, unit);
    // Tests whether there is an offset, not its value, so a calibration with an offset of 0 still
    // gets its second box.
    if (offset_)
      add_statistics(CorrectedSeries(series, *offset_), unit + QStringLiteral(" corrected"));
  }
  FillVerdicts();
}

// Stores the fetch for charts still to be made and hands it to those already shown, so it can be
// called at any time after construction.
void ChartWindow::FetchReadingsWith(ReadingsOfUnit fetch) {
  fetch_ = std::move(fetch);
  // One view per series, in the same order.
  for (std::size_t i = 0; i < views_.size() && i < split_.series.size(); ++i) {
    // The cast holds because Rebuild alone fills views_, each time with a view made around a
    // UnitChart.
    static_cast<UnitChart*>(views_[i]->chart())
        ->FetchReadingsWith(FetchOf(fetch_, split_.series[i].unit));
  }
}

// `readings` is captured by reference and must outlive its use by the charts; the serial number is
// moved into the function, which owns it.
void ChartWindow::FetchHistoryFrom(HistoryReadings& readings, std::string serial_number) {
  FetchReadingsWith([&readings, serial = std::move(serial_number)](
                        const std::string& unit, std::int64_t from_seconds, std::int64_t to_seconds,
                        int columns) -> std::optional<std::vector<Sample>> {
    auto drawn = DecimatedReadings(readings, serial, unit, from_seconds, to_seconds, columns);
    // A failed read is not reported to the user.
    if (!drawn.ok()) return std::nullopt;
    return std::move(drawn).value();
  });
}

void ChartWindow::SetLimitsClick() {
  const auto low = ReadLimit(low_limit_->text());
  const auto high = ReadLimit(high_limit_->text());
  // Only unreadable text stops here. An empty field passes, as its outer optional is filled, and
  // so removes that limit.
  if (!low || !high) {
    ShowError(QStringLiteral("A limit is a temperature, such as 2 or -18.5, or left empty."));
    return;
  }
  // The typed numbers are taken in the unit now selected, without conversion: 2 entered under
  // Celsius and then switched to Fahrenheit is 2 °F.
  const TemperatureUnit unit =
      limits_unit_->currentIndex() == 1 ? TemperatureUnit::Fahrenheit : TemperatureUnit::Celsius;
  const auto made = TemperatureLimits::Make(*low, *high, unit);
  // `limits` points into `made`, so it stays valid when options_.limits is overwritten below.
  const auto* limits = std::get_if<TemperatureLimits>(&made);
  if (limits == nullptr) {
    ShowError(std::get<LimitsProblem>(made) == LimitsProblem::LowNotBelowHigh
                  ? QStringLiteral("The low limit must be below the high limit.")
                  : QStringLiteral("A limit is a temperature, such as 2 or -18.5, or left empty."));
    return;
  }
  // The serial number is tested before it is dereferenced. Nothing in the window has changed yet,
  // so a failed save leaves the limits and charts as they were.
  if (!serial_number_ || !SaveLimits(settings_, *serial_number_, *limits)) {
    ShowError(QStringLiteral("Unable to write to %1.").arg(FromUtf8(settings_.FileName())));
    return;
  }
  // Copied now because the next line overwrites it and the listener is told both.
  const TemperatureLimits before = options_.limits;
  options_.limits = *limits;
  // Without a profile of its own the logger's limits are its profile, which has now changed.
  CheckProfileOfReadings();
  if (limits_saved_) limits_saved_(*serial_number_, before, *limits);
  // Can run from the button's own click, since the editor lies outside the two layouts that
  // Rebuild empties.
  Rebuild();
}

void ChartWindow::SaveAsClick(const QString& suffix) {
  const std::optional<QString> path = AskChartPath(*this, suffix, FromUtf8(file_stem_));
  // Cancelling the dialog is not an error and ends quietly.
  if (!path) return;
  // Any suffix other than "png" is written as a PDF.
  const auto failure = suffix == QStringLiteral("png") ? SavePng(*path) : SavePdf(*path);
  if (failure) ShowError(QStringLiteral("Cannot save %1: %2.").arg(*path, *failure));
}

std::optional<QString> ChartWindow::SavePng(const QString& path) {
  // Only the charts are saved, without the statistics beside them or the limit check below.
  return SaveWidgetPng(*charts_, path);
}

std::optional<QString> ChartWindow::SavePdf(const QString& path) {
  // The window's title is both the heading on the page and the title of the PDF document.
  return SaveWidgetPdf(*charts_, windowTitle(), path);
}

void ChartWindow::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QLatin1StringView(kApplicationTitle), text,
                  QMessageBox::Ok, this);
  // The text can contain a path or a system message, which must appear literally even if it looks
  // like markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace tempovik
