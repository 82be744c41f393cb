// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/printing/report_layout.h"

#include <algorithm>

#include "core/dialogue/text.h"
#include "core/records/corrected_values.h"
#include "core/records/limit_verdicts.h"
#include "core/records/records_text.h"
#include "core/records/temperature_series.h"

namespace tempovik {
namespace {

// Turns a record set into a list of report pages made of typed items, and does no drawing itself.
// The records are split by unit once, and checked against a limit profile where that applies. The
// summary, chart, excursion table and record table are then appended in that order to one shared
// flow, which counts rows and breaks pages. The order of those calls is therefore the order on
// paper. Footers come last, because their text needs the final page count.
constexpr int kTitleRows = 2;
constexpr int kCellGap = 3;
constexpr std::size_t kMomentWidth = 16;      // "2004-03-21 14:05"
constexpr std::size_t kTemperatureWidth = 7;  // "-105.2", right-aligned

// Gives a title two rows and everything else one, with no cells. Callers that need table cells or
// a taller chart set them on the returned item before adding it, since the flow reads `rows` at
// that moment.
ReportItem Item(ReportItemKind kind, std::string text, std::string value = {}) {
  return ReportItem{
      kind, std::move(text), std::move(value), {}, kind == ReportItemKind::Title ? kTitleRows : 1};
}

// Places items on pages top down, a new page when the next one does not fit; the footer
// row of each page is kept free and filled in at the end.
class PageFlow {
 public:
  // One row is held back for the footer. The first page exists from the start, so `pages_.back()`
  // is valid before any item is added.
  explicit PageFlow(int rows) : usable_rows_(rows - 1) { pages_.emplace_back(); }

  int RowsLeft() const { return usable_rows_ - used_; }
  int UsableRows() const { return usable_rows_; }

  void Add(ReportItem item) {
    // An item is never split: with one row left, a two-row title moves to the next page and the
    // row stays blank. The test on `used_` keeps an item taller than a whole page from leaving an
    // empty page before it; such an item is placed anyway.
    if (item.rows > RowsLeft() && used_ > 0) NewPage();
    used_ += item.rows;
    pages_.back().items.push_back(std::move(item));
  }

  void NewPage() {
    pages_.emplace_back();
    used_ = 0;
  }

  // Footers bypass `Add`, as their row was never part of the usable rows. The pages are moved out,
  // so this must be the last call on the flow.
  std::vector<ReportPage> Finish(const std::string& footer_prefix) {
    const std::size_t count = pages_.size();
    for (std::size_t i = 0; i < count; ++i) {
      pages_[i].items.push_back(
          Item(ReportItemKind::Footer,
               footer_prefix + "Page " + std::to_string(i + 1) + " of " + std::to_string(count)));
    }
    return std::move(pages_);
  }

 private:
  int usable_rows_;
  int used_ = 0;
  std::vector<ReportPage> pages_;
};

// A text already as wide as `width` or wider comes back uncut. The comparison also keeps the
// unsigned subtraction from wrapping round.
std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string PadLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// The column heads, aligned with the cells.
std::string TableHead() {
  return PadRight("Time", kMomentWidth) + "  " + PadLeft("Temp.", kTemperatureWidth) + " Unit";
}

// Takes the first and last sample of each series as its earliest and latest, so it relies on every
// series having samples and on their being in time order. The result spans all units together.
std::string Period(const SeriesByUnit& split) {
  if (split.series.empty()) return "no record with a time";
  std::int64_t first = split.series.front().samples.front().seconds;
  std::int64_t last = split.series.front().samples.back().seconds;
  for (const UnitSeries& series : split.series) {
    first = std::min(first, series.samples.front().seconds);
    last = std::max(last, series.samples.back().seconds);
  }
  return FormatMoment(FromSecondsSinceEpoch(first)) + " to " +
         FormatMoment(FromSecondsSinceEpoch(last));
}

// `std::to_string` writes six decimals: 83.5 becomes "83.500000", is cut to "83.500", and loses
// its zeros to give "83.5".
std::string EnergyText(double kj_per_mol) {
  std::string text = std::to_string(kj_per_mol);
  // Up to three decimals, as the energy is usually written: "83.144".
  text.erase(std::min(text.size(), text.find('.') + 4));
  while (text.back() == '0') text.pop_back();
  // The decimal point stops the loop above, so zeros of the whole part survive: "100.000" shrinks
  // to "100." and then to "100".
  if (text.back() == '.') text.pop_back();
  return text + " kJ/mol";
}

void AddVerdicts(PageFlow& flow, const LimitProfile& profile, const ProfileOutcome& outcome) {
  flow.Add(Item(ReportItemKind::Heading, "Limit check"));
  flow.Add(Item(ReportItemKind::Field, "Profile", profile.name));
  flow.Add(Item(ReportItemKind::Field, "Verdict", std::string(VerdictName(outcome.verdict))));
  // Rules and outcomes are paired by index; the double bound stops at the shorter of the two
  // lists.
  for (std::size_t i = 0; i < profile.rules.size() && i < outcome.rules.size(); ++i) {
    flow.Add(Item(ReportItemKind::Text, RuleVerdictLine(i, profile.rules[i], outcome.rules[i])));
  }
  if (const std::string left_out = CheckLeftOutText(outcome); !left_out.empty()) {
    flow.Add(Item(ReportItemKind::Text, left_out));
  }
}

// Every excursion of every rule, as a table of rule, start, duration and extreme.
void AddExcursionTable(PageFlow& flow, const LimitProfile& profile, const ProfileOutcome& outcome) {
  const std::vector<ExcursionEntry> entries = ExcursionsByStart(outcome);
  if (entries.empty()) return;
  ReportItem head = Item(ReportItemKind::TableHeader, "");
  head.cells = {"Rule", "Start", "Duration", "Extreme"};
  // The heading and the column heads stay together with a first row.
  if (flow.RowsLeft() < 3) flow.NewPage();
  flow.Add(Item(ReportItemKind::Heading, "Excursions by rule"));
  // Added as a copy, because the same head is needed again on each following page.
  flow.Add(head);
  for (const ExcursionEntry& entry : entries) {
    // The page is broken here rather than left to `Add`, which would start the new page without
    // column heads.
    if (flow.RowsLeft() < 1) {
      flow.NewPage();
      flow.Add(head);
    }
    ExcursionCells cells = ExcursionRowCells(profile, entry);
    ReportItem row = Item(ReportItemKind::TableRow, "");
    row.cells = {std::move(cells.rule), std::move(cells.start), std::move(cells.duration),
                 std::move(cells.extreme)};
    flow.Add(std::move(row));
  }
}

void AddSummary(PageFlow& flow, const RecordSet& set, const StatisticsOptions& options,
                const SeriesByUnit& split, const std::optional<ProfileOutcome>& profile_outcome) {
  const std::optional<std::string> serial = CommonSerialNumber(set.records);
  flow.Add(Item(ReportItemKind::Title, set.title));
  flow.Add(Item(ReportItemKind::Field, "Logger",
                serial                ? Latin1ToUtf8(*serial)
                : set.records.empty() ? "-"
                                      : "several loggers"));
  flow.Add(Item(ReportItemKind::Field, "Period", Period(split)));
  flow.Add(Item(ReportItemKind::Field, "Records", std::to_string(set.records.size())));
  flow.Add(Item(ReportItemKind::Field, "Clock at read-out",
                ClockDifferenceText(set.clock_difference_seconds)));
  // With a profile outcome, the verdict block below takes the place of this line.
  if (!profile_outcome) flow.Add(Item(ReportItemKind::Field, "Limits", LimitsText(options.limits)));
  if (set.calibration) {
    const Calibration& calibration = *set.calibration;
    flow.Add(Item(
        ReportItemKind::Field, "Calibration",
        (calibration.certificate_number.empty() ? std::string("certificate without a number")
                                                : "certificate " + calibration.certificate_number) +
            ", calibrated " + ToIsoDate(calibration.calibrated) + ", due " +
            ToIsoDate(calibration.due)));
    // One row each: a longer text would be cut at the page's edge.
    flow.Add(Item(ReportItemKind::Field, "Offset",
                  OffsetText(calibration.offset) + " (corrected = stored reading + offset)"));
    flow.Add(Item(ReportItemKind::Field, "Stored readings", "unchanged; corrected values apart"));
  }
  if (const std::string left_out = LeftOutText(split); !left_out.empty()) {
    flow.Add(Item(ReportItemKind::Field, "Left out", left_out));
  }
  // An outcome exists only when `options.profile` is set, so both can be dereferenced here.
  if (profile_outcome) AddVerdicts(flow, *options.profile, *profile_outcome);
  flow.Add(Item(ReportItemKind::Field, "MKT activation energy",
                EnergyText(options.activation_energy_kj_per_mol)));
  for (const UnitSeries& series : split.series) {
    const std::optional<SeriesStatistics> statistics = ComputeStatistics(series, options);
    // Skips the rest of this unit too, its corrected figures and excursions included.
    if (!statistics) continue;
    flow.Add(Item(ReportItemKind::Heading, "Statistics, " + UnitSymbol(series.unit)));
    for (StatisticsRow& row : StatisticsRows(*statistics, options.limits)) {
      flow.Add(Item(ReportItemKind::Field, std::move(row.label), std::move(row.value)));
    }
    if (set.calibration) {
      const UnitSeries corrected = CorrectedSeries(series, set.calibration->offset);
      if (const auto corrected_statistics = ComputeStatistics(corrected, options)) {
        flow.Add(
            Item(ReportItemKind::Heading, "Statistics, " + UnitSymbol(series.unit) + " corrected"));
        for (StatisticsRow& row : StatisticsRows(*corrected_statistics, options.limits)) {
          flow.Add(Item(ReportItemKind::Field, std::move(row.label), std::move(row.value)));
        }
      }
    }
    // Searched in the stored readings with the general limits, not in the corrected series and not
    // with the profile's rules.
    const std::vector<Excursion> excursions = FindExcursions(series, options.limits);
    if (excursions.empty()) continue;
    flow.Add(Item(ReportItemKind::Heading, "Excursions, " + UnitSymbol(series.unit)));
    const std::size_t listed = std::min<std::size_t>(excursions.size(), kReportExcursionLines);
    for (std::size_t i = 0; i < listed; ++i) {
      flow.Add(Item(ReportItemKind::Text, ExcursionText(excursions[i])));
    }
    if (excursions.size() > listed) {
      flow.Add(Item(ReportItemKind::Text,
                    "and " + std::to_string(excursions.size() - listed) + " more"));
    }
  }
}

void AddChart(PageFlow& flow, const SeriesByUnit& split) {
  if (split.series.empty()) {
    flow.Add(Item(ReportItemKind::Text, "Nothing to chart"));
    return;
  }
  // Half a page reads well beside the figures; the rest of a short first page is used whole.
  const int wanted = std::max(kReportChartMinRows, flow.UsableRows() / 2);
  // Say the minimum is 10 rows and 59 are usable, so 29 are wanted: with 20 rows left the chart
  // takes 20, with 8 left it takes 29. In the second case it is taller than what is left, so `Add`
  // moves it to a new page.
  const int rows = flow.RowsLeft() >= kReportChartMinRows ? std::min(flow.RowsLeft(), wanted)
                                                          : std::min(flow.UsableRows(), wanted);
  ReportItem chart = Item(ReportItemKind::Chart, "");
  chart.rows = rows;
  flow.Add(std::move(chart));
}

void AddTable(PageFlow& flow, const RecordSet& set, ReportPageSize page) {
  if (set.records.empty()) return;
  const bool several_loggers = !CommonSerialNumber(set.records).has_value();
  std::vector<std::string> cells;
  cells.reserve(set.records.size());
  const std::string head_text = TableHead();
  // Starts from the head's width, so a column is never narrower than its own heading.
  std::size_t widest = head_text.size();
  for (const ArchivedRecord& record : set.records) {
    std::string cell = ReportTableCell(record);
    if (several_loggers) cell = Latin1ToUtf8(record.serial_number).append(" ").append(cell);
    widest = std::max(widest, cell.size());
    cells.push_back(std::move(cell));
  }
  // The gap is added to the row as well because n columns need only n - 1 gaps. With cells 30 wide
  // and a row of 96 characters, (96 + 3) / 33 gives 3 columns, exactly 3 * 30 + 2 * 3. A cell
  // wider than the row still gets one column.
  const int columns =
      std::max(1, (page.row_characters + kCellGap) / static_cast<int>(widest + kCellGap));
  const int rows_per_page = flow.UsableRows() - 2;  // the heading and the column heads
  // Without this, `per_page` could be zero and the loop below would never advance.
  if (rows_per_page < 1) return;
  const std::size_t per_page =
      static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows_per_page);
  for (std::size_t first = 0; first < cells.size(); first += per_page) {
    // Every table page starts fresh, so the heading, the column heads and `rows_per_page` rows
    // fill it exactly and `Add` never breaks it in between.
    flow.NewPage();
    flow.Add(Item(ReportItemKind::Heading, "Records"));
    ReportItem head = Item(ReportItemKind::TableHeader, "");
    head.cells.assign(static_cast<std::size_t>(columns), head_text);
    flow.Add(std::move(head));
    const std::size_t on_page = std::min(per_page, cells.size() - first);
    // Filled down each column; a last page's columns are balanced.
    const std::size_t rows =
        (on_page + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
    for (std::size_t row = 0; row < rows; ++row) {
      ReportItem line = Item(ReportItemKind::TableRow, "");
      // Steps by `rows` to read across columns that are filled downwards. Seven cells in three
      // columns give (7 + 2) / 3 = 3 rows: row 0 takes cells 0, 3 and 6, row 1 takes 1 and 4, row
      // 2 takes 2 and 5.
      for (std::size_t index = row; index < on_page; index += rows) {
        line.cells.push_back(cells[first + index]);
      }
      flow.Add(std::move(line));
    }
  }
}

}  // namespace

// Uses the same widths and blanks as `TableHead`; change both together or the heads no longer
// stand over the values. A missing or invalid time gives "(no time)", so the record still gets its
// cell.
std::string ReportTableCell(const ArchivedRecord& record) {
  std::string moment = record.timestamp && IsValid(*record.timestamp)
                           ? FormatMoment(*record.timestamp)
                           : std::string("(no time)");
  return PadRight(std::move(moment), kMomentWidth) + "  " +
         PadLeft(Latin1ToUtf8(record.temperature_text), kTemperatureWidth) + " " +
         Latin1ToUtf8(record.unit);
}

// A page too low for the minimum layout gives an empty list, which callers must expect. The check
// also ensures that a chart of the fewest rows fits on a fresh page.
std::vector<ReportPage> LayOutReport(const RecordSet& set, const StatisticsOptions& options,
                                     ReportPageSize page) {
  // The title, the footer and a chart of the fewest rows must fit on a page.
  if (page.rows < kTitleRows + 1 + kReportChartMinRows) return {};
  const SeriesByUnit split = SplitByUnit(set.records);
  PageFlow flow(page.rows);
  // A profile applies to one logger's records, so the report of several loggers gives none.
  std::optional<ProfileOutcome> profile_outcome;
  // When no profile is checked, `profile_outcome` stays empty, which makes the summary show the
  // general limits and drops the table of excursions by rule.
  if (options.profile && CommonSerialNumber(set.records)) {
    profile_outcome = CheckProfile(set.records, *options.profile);
  }
  AddSummary(flow, set, options, split, profile_outcome);
  AddChart(flow, split);
  if (profile_outcome) AddExcursionTable(flow, *options.profile, *profile_outcome);
  AddTable(flow, set, page);
  const std::optional<std::string> serial = CommonSerialNumber(set.records);
  // Each part ends in ", " because `Finish` appends "Page 1 of 3" directly. With neither a common
  // serial number nor a seal, the footer is the page number alone.
  std::string footer = serial ? "Logger " + Latin1ToUtf8(*serial) + ", " : std::string();
  // Whoever holds the printout can compare the seal with the archive's.
  if (set.seal) {
    // Only the first 16 characters of the seal are printed, so a comparison covers that beginning;
    // a shorter seal is printed whole.
    footer += "read-out " + std::to_string(set.seal->readout) + ", seal " +
              set.seal->seal.substr(0, 16) +
              (set.seal->unchanged ? ", data unchanged since read out, "
                                   : ", DATA CHANGED SINCE READ OUT, ");
  }
  return flow.Finish(footer);
}

}  // namespace tempovik
