// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ports/alarm_acknowledgements.h"
#include "core/ports/history_readings.h"
#include "core/ports/settings_file.h"
#include "core/records/chart_content.h"
#include "core/records/limit_profile.h"
#include "core/records/record_set.h"
#include "core/records/rule_excursions.h"
#include "core/records/statistics.h"
#include "core/records/temperature_series.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace tempovik {

class ZoomableChartView;

// The chart window of a set of records: one chart per unit, never two units on one axis,
// with the statistics of each beside it, how many records were left out, the logger's
// limits to set, and the chart saved as PNG or PDF. "Nothing to chart" when no record has
// both a time and a temperature.
//
// The logger's limit profile is checked against the records: the charts draw its thresholds
// and shade its excursions, and below them each rule's verdict and a table of the excursions
// (rule, start, duration, extreme) are shown.
//
// Limits are the logger's: they are read from and written to `settings` under its serial
// number, and can be set only when all the records come from one logger.
//
// The window keeps the readings it charts, not the records: a long read-out is not held
// twice, and a logger's whole history is given to it as readings (WholeHistoryChart).
class ChartWindow : public QWidget {
  Q_OBJECT

 public:
  ChartWindow(const RecordSet& records, SettingsFile& settings, QWidget* parent = nullptr);
  ChartWindow(ChartContent content, SettingsFile& settings, QWidget* parent = nullptr);

  const SeriesByUnit& Series() const { return split_; }
  // The calibration's offset the corrected lines and statistics add; none without one.
  std::optional<double> Offset() const { return offset_; }
  const TemperatureLimits& Limits() const { return options_.limits; }
  const std::optional<LimitProfile>& Profile() const { return options_.profile; }

  // Told each time the logger's limits are saved: its serial number, the limits before and
  // after.
  using LimitsSaved =
      std::function<void(const std::string& serial_number, const TemperatureLimits& before,
                         const TemperatureLimits& after)>;
  void OnLimitsSaved(LimitsSaved told) { limits_saved_ = std::move(told); }

  // Each chart draws what `fetch` gives for its unit (the records' unit letter) at every
  // zoom and pan, in place of the readings held: for a logger's history, read range by range
  // from the archive. None from `fetch` keeps the readings held.
  using ReadingsOfUnit = std::function<std::optional<std::vector<Sample>>(
      const std::string& unit, std::int64_t from_seconds, std::int64_t to_seconds, int columns)>;
  void FetchReadingsWith(ReadingsOfUnit fetch);
  // FetchReadingsWith the archive's readings of the logger that `serial_number` names.
  void FetchHistoryFrom(HistoryReadings& readings, std::string serial_number);
  // The archived alarms of the read-outs charted, each with its acknowledgement or
  // "unacknowledged", under the verdicts; none hides the line.
  void ShowAlarms(const std::vector<ArchivedAlarm>& alarms);

  // Saves the charts as they are shown; returns why that failed, or nothing.
  std::optional<QString> SavePng(const QString& path);
  std::optional<QString> SavePdf(const QString& path);

 private:
  QWidget* BuildLimitsEditor();
  QWidget* BuildVerdicts();
  // The profile is checked against `records` when given, otherwise against the readings.
  ChartWindow(ChartContent content, const std::vector<ArchivedRecord>* records,
              SettingsFile& settings, QWidget* parent);
  // The logger's profile loaded again, the outcome of the last check forgotten; whether the
  // logger has one.
  bool LoadProfile();
  // The logger's profile, loaded again, against `records`.
  void CheckProfile(std::span<const ArchivedRecord> records);
  // The same against the readings charted, made into records only when there is a profile.
  void CheckProfileOfReadings();
  std::vector<ArchivedRecord> ChartedReadings() const;
  void FillVerdicts();
  void Rebuild();
  void SetLimitsClick();
  void SaveAsClick(const QString& suffix);
  void ShowError(const QString& text);

  SettingsFile& settings_;
  std::optional<std::string> serial_number_;
  bool has_records_;
  std::string file_stem_;  // for the names offered when saving
  SeriesByUnit split_;
  std::optional<double> offset_;
  std::string correction_;  // what the correction is, for the window to say
  StatisticsOptions options_;
  ProfileOutcome outcome_;

  QWidget* charts_ = nullptr;
  QVBoxLayout* charts_layout_ = nullptr;
  QWidget* statistics_ = nullptr;
  QVBoxLayout* statistics_layout_ = nullptr;
  QLabel* left_out_ = nullptr;
  QLabel* verdict_lines_ = nullptr;
  QTableWidget* excursions_ = nullptr;
  QLabel* alarm_states_ = nullptr;
  QLineEdit* low_limit_ = nullptr;
  QLineEdit* high_limit_ = nullptr;
  QComboBox* limits_unit_ = nullptr;
  std::vector<ZoomableChartView*> views_;
  LimitsSaved limits_saved_;
  ReadingsOfUnit fetch_;
};

}  // namespace tempovik
