// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "core/records/record_set.h"
#include "core/records/statistics.h"

namespace tempovik {

// The size of a report page as the layout counts it: rows of body text, and characters of
// the records table's fixed-width font across the page.
struct ReportPageSize {
  int rows = 0;
  int row_characters = 0;
};

enum class ReportItemKind {
  Title,        // the report's title, two rows high
  Heading,      // a section's heading
  Field,        // `text` and its `value` beside it
  Text,         // a line of text
  Chart,        // the chart of the records, `rows` high
  TableHeader,  // the records table's column heads, one per column in `cells`
  TableRow,     // one row of the records table, one record per column in `cells`
  Footer,       // the page's number, on the page's last row
};

struct ReportItem {
  ReportItemKind kind = ReportItemKind::Text;
  std::string text;  // UTF-8
  std::string value;
  std::vector<std::string> cells;
  int rows = 1;

  friend bool operator==(const ReportItem&, const ReportItem&) = default;
};

// The items of one page, top down; each takes its `rows`, the footer the last row.
struct ReportPage {
  std::vector<ReportItem> items;
};

// Rows the chart takes at least; with fewer left on the first page it starts the next.
inline constexpr int kReportChartMinRows = 12;
// Excursions listed one by one per unit; the rest are counted.
inline constexpr int kReportExcursionLines = 5;

// The report of `set`: a first page with the logger, the period, the clock difference at
// read-out, the limits, the statistics and excursions of each unit and the chart; then the
// records in a compact table filled down each column and then across, over as many pages as
// needed. A page too small for anything gives no pages.
std::vector<ReportPage> LayOutReport(const RecordSet& set, const StatisticsOptions& options,
                                     ReportPageSize page);

// A record as the table shows it: "2004-03-21 14:05     -5.2 C", 27 characters (more for a
// temperature text longer than the logger's usual).
std::string ReportTableCell(const ArchivedRecord& record);

}  // namespace tempovik
