// SPDX-License-Identifier: GPL-3.0-or-later
// What goes on which page of the report.
#include "core/printing/report_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "tests/core/records/archived_records.h"

namespace tempovik::testing {
namespace {

using Kind = ReportItemKind;

// Make answers with a variant, and std::get throws std::bad_variant_access if that holds anything
// but the limits. A pair that Make turns down therefore stops the test here instead of laying out
// a report without limits.
TemperatureLimits Limits(std::optional<double> low, std::optional<double> high) {
  return std::get<TemperatureLimits>(TemperatureLimits::Make(low, high, TemperatureUnit::Celsius));
}

// `count` readings every 10 minutes from 2004-03-21 00:00, between 1 and 9 °C.
std::vector<ArchivedRecord> Readings(int count, const std::string& unit = "C") {
  std::vector<ArchivedRecord> records;
  const std::int64_t start = SecondsSinceEpoch(At("2004-03-21T00:00"));
  for (int i = 0; i < count; ++i) {
    // The value is 1 + i % 9: reading 0 is 1.0, reading 8 at 01:20 is 9.0, and reading 9 at 01:30
    // starts again at 1.0. The tests below work out their excursions, periods and page counts from
    // this cycle, so changing the step or the cycle changes the texts they expect.
    records.push_back(
        Reading(ToIsoMinutes(FromSecondsSinceEpoch(start + 600 * i)), 1 + i % 9, unit));
  }
  return records;
}

// Keeps the page's order. An item with neither text nor value still adds an empty entry, so an
// empty result means the page holds no item of that kind. Text and value are joined by a colon, as
// in "Records: 200".
std::vector<std::string> Texts(const ReportPage& page, Kind kind) {
  std::vector<std::string> texts;
  for (const ReportItem& item : page.items) {
    if (item.kind == kind)
      texts.push_back(item.value.empty() ? item.text : item.text + ": " + item.value);
  }
  return texts;
}

// Adds up the heights the layout itself gives its items, footer included, so the sum can be held
// against the whole page height.
int RowsOf(const ReportPage& page) {
  int rows = 0;
  for (const ReportItem& item : page.items) rows += item.rows;
  return rows;
}

// Every page fits, ends with its footer, and numbers itself.
void ExpectPagesFit(const std::vector<ReportPage>& pages, ReportPageSize size) {
  // No pages at all pass this loop, so a test that goes on to index the pages has to check their
  // number itself.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_LE(RowsOf(pages[i]), size.rows) << "page " << i + 1;
    // Guards the calls to back() below. A failed ASSERT returns from this helper only, and the
    // calling test carries on.
    ASSERT_FALSE(pages[i].items.empty());
    EXPECT_EQ(pages[i].items.back().kind, Kind::Footer);
    EXPECT_NE(pages[i].items.back().text.find("Page " + std::to_string(i + 1) + " of " +
                                              std::to_string(pages.size())),
              std::string::npos);
  }
}

TEST(ReportLayoutTest, FirstPageSumsUpThenTheTableFillsDownEachColumn) {
  // The clock difference is in seconds, logger minus computer: -462 is -(7 * 60 + 42), printed
  // below as 7 min 42 s behind.
  const RecordSet set{"Logger 417, read out 2004-06-15 09:48", Readings(200), -462};
  const ReportPageSize size{.rows = 50, .row_characters = 100};
  const std::vector<ReportPage> pages = LayOutReport(set, {.limits = Limits(2, 8)}, size);
  ExpectPagesFit(pages, size);

  // 30-character cells three across, 47 rows under the heading and the column heads: 141 a
  // page, so 200 records take two pages after the first.
  ASSERT_EQ(pages.size(), 3U);
  const ReportPage& first = pages[0];
  EXPECT_EQ(Texts(first, Kind::Title), (std::vector<std::string>{set.title}));
  const std::vector<std::string> fields = Texts(first, Kind::Field);
  // The range below reads the first five fields through begin() + 5, which needs at least that
  // many. Fields after the fifth are left open.
  ASSERT_GE(fields.size(), 6U);
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 5),
            (std::vector<std::string>{
                "Logger: 417",
                "Period: 2004-03-21 00:00 to 2004-03-22 09:10",
                "Records: 200",
                "Clock at read-out: logger 7 min 42 s behind the computer",
                "Limits: Low 2.0 \u00B0C, high 8.0 \u00B0C",
            }));
  EXPECT_EQ(Texts(first, Kind::Heading),
            (std::vector<std::string>{"Statistics, \u00B0C", "Excursions, \u00B0C"}));
  // 1 °C and 9 °C once every nine readings: 45 excursions, five of them listed.
  const std::vector<std::string> lines = Texts(first, Kind::Text);
  // Readings 0, 9 ... 198 are 1.0, which makes 23 below the low limit; readings 8, 17 ... 197 are
  // 9.0, which makes 22 above the high one. Readings of exactly 2.0 and 8.0 count as within. The
  // sixth line stands for the 40 not listed.
  ASSERT_EQ(lines.size(), 6U);
  // A reading holds until the next one, so a single record at 00:00 makes an excursion of 10
  // minutes.
  EXPECT_EQ(lines[0], "Below 2004-03-21 00:00 to 00:10, 10 min, 1 record");
  EXPECT_EQ(lines[1], "Above 2004-03-21 01:20 to 01:30, 10 min, 1 record");
  EXPECT_EQ(lines[5], "and 40 more");
  // The footer is the last item, so the chart is the one before it, and it must get at least its
  // minimum height from the rows left over.
  EXPECT_EQ(first.items[first.items.size() - 2].kind, Kind::Chart);
  EXPECT_GE(first.items[first.items.size() - 2].rows, kReportChartMinRows);
  EXPECT_EQ(first.items.back().text, "Logger 417, Page 1 of 3");

  // An archived read-out's seal, on every page, and whether it held when printed.
  for (const bool unchanged : {true, false}) {
    // Works on a copy, so that the unsealed set stays as it was for the comparison of the table
    // cells below.
    RecordSet sealed = set;
    sealed.seal = ReadoutSealMark{
        .readout = 12, .seal = "0123456789abcdef0123456789abcdef", .unchanged = unchanged};
    const auto sealed_pages = LayOutReport(sealed, {.limits = Limits(2, 8)}, size);
    ASSERT_FALSE(sealed_pages.empty());
    // The footer shows the first 16 of the seal's 32 characters. The seal adds no page: the last
    // one is still page 3 of 3.
    EXPECT_EQ(sealed_pages.back().items.back().text,
              std::string("Logger 417, read-out 12, seal 0123456789abcdef, ") +
                  (unchanged ? "data unchanged since read out" : "DATA CHANGED SINCE READ OUT") +
                  ", Page 3 of 3");
  }

  // Down the first column, then the next; the last page's columns balanced: 59 in 20 rows.
  std::vector<std::string> cells_in_reading_order;
  for (std::size_t p = 1; p < pages.size(); ++p) {
    EXPECT_EQ(Texts(pages[p], Kind::Heading), (std::vector<std::string>{"Records"}));
    std::vector<std::vector<std::string>> rows;
    for (const ReportItem& item : pages[p].items) {
      if (item.kind == Kind::TableHeader) {
        EXPECT_EQ(item.cells.size(), 3U);
      }
      if (item.kind == Kind::TableRow) rows.push_back(item.cells);
    }
    // Index 1 is the second page, full with 47 rows of three cells. The 59 records left over need
    // 20 rows, in columns of 20, 20 and 19.
    EXPECT_EQ(rows.size(), p < 2 ? 47U : 20U) << "page " << p + 1;
    // Reads the table back column by column. The first row is as wide as any, because only the
    // columns at the end run short.
    for (std::size_t column = 0; column < rows.front().size(); ++column) {
      for (const auto& row : rows) {
        // On the last page the third column has 19 cells, so the twentieth row has just two.
        // Without this check the loop would read past its end.
        if (column < row.size()) cells_in_reading_order.push_back(row[column]);
      }
    }
  }
  // Equal counts show that no record was dropped or printed twice, and they keep the indexing
  // below within bounds.
  ASSERT_EQ(cells_in_reading_order.size(), set.records.size());
  for (std::size_t i = 0; i < set.records.size(); ++i) {
    EXPECT_EQ(cells_in_reading_order[i], ReportTableCell(set.records[i])) << i;
  }
  EXPECT_EQ(cells_in_reading_order[0], "2004-03-21 00:00      1.0 C");
}

TEST(ReportLayoutTest, BadInputAndMixedUnits) {
  ArchivedRecord no_time = Reading("2004-03-21T00:00", 21.5);
  no_time.timestamp.reset();
  ArchivedRecord no_value = Reading("2004-03-21T00:00", 0);
  no_value.temperature.reset();
  no_value.temperature_text = "--.-";
  std::vector<ArchivedRecord> mixed = Readings(3);
  // The loop may take references into the result of Readings because the range-based for keeps
  // that temporary alive until it ends.
  for (ArchivedRecord& record : Readings(2, "F")) mixed.push_back(record);
  mixed.push_back(no_time);
  mixed.push_back(no_value);

  struct Case {
    const char* name;
    std::vector<ArchivedRecord> records;
    std::vector<std::string> headings;
    std::vector<std::string> texts;
    // The whole field as Texts joins it, label first; empty when the report must not have such a
    // field.
    std::string left_out;
  };
  // A record without a timestamp still gets its row under "Records" while it is left out of the
  // statistics and the chart. With two units there are statistics for each, and the records left
  // out are counted by reason.
  const Case cases[] = {
      {"empty", {}, {}, {"Nothing to chart"}, ""},
      {"nothing with a time",
       {no_time},
       {"Records"},
       {"Nothing to chart"},
       "Left out: 1 record left out: 1 without a timestamp"},
      {"mixed units",
       mixed,
       {"Statistics, \u00B0C", "Statistics, \u00B0F", "Records"},
       {},
       "Left out: 2 records left out: 1 without a timestamp, 1 without a temperature"},
  };
  const ReportPageSize size{.rows = 60, .row_characters = 90};
  for (const Case& c : cases) {
    // The missing clock difference must be printed as not known, which the loop below checks, and
    // the empty options set neither limits nor a profile.
    const std::vector<ReportPage> pages = LayOutReport({"t", c.records, std::nullopt}, {}, size);
    ExpectPagesFit(pages, size);
    std::vector<std::string> headings;
    std::vector<std::string> texts;
    std::string left_out;
    for (const ReportPage& page : pages) {
      for (const std::string& h : Texts(page, Kind::Heading)) headings.push_back(h);
      for (const std::string& t : Texts(page, Kind::Text)) texts.push_back(t);
      for (const std::string& f : Texts(page, Kind::Field)) {
        // rfind with position 0 matches only at the start of the text, so this is a test for a
        // prefix.
        if (f.rfind("Left out", 0) == 0) left_out = f;
        if (f.rfind("Clock", 0) == 0) {
          EXPECT_EQ(f, "Clock at read-out: not known");
        }
      }
    }
    EXPECT_EQ(headings, c.headings) << c.name;
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_EQ(left_out, c.left_out) << c.name;
  }
  // Both cells are 27 characters wide, like one with a time and a number: the time is padded on
  // the right and the temperature on the left, so the columns line up even where a part is
  // missing.
  EXPECT_EQ(ReportTableCell(no_time), "(no time)            21.5 C");
  EXPECT_EQ(ReportTableCell(no_value), "2004-03-21 00:00     --.- C");
}

// Twelve readings from 1 to 9 °C and back, every 10 minutes: 9 °C at 01:20 breaks the
// instant alarm above 8 °C; 7, 8 and 9 °C from 01:00 hold above 6 °C for 30 minutes, which
// breaks the warning at 01:20. A record without a unit is left out and counted.
TEST(ReportLayoutTest, ProfileGivesAVerdictPerRuleAndTheExcursionTable) {
  std::vector<ArchivedRecord> records = Readings(12);
  records.push_back(Reading("2004-03-21T02:00", 5, ""));
  StatisticsOptions options;
  options.profile = LimitProfile{"Fridge",
                                 {ParseRule("alarm above 8 C instant").value(),
                                  ParseRule("warning above 6 C consecutive 20min").value()}};
  options.activation_energy_kj_per_mol = 90.5;
  const ReportPageSize size{.rows = 60, .row_characters = 90};
  const std::vector<ReportPage> pages = LayOutReport({"t", records, std::nullopt}, options, size);
  ExpectPagesFit(pages, size);
  ASSERT_FALSE(pages.empty());
  const std::vector<std::string> fields = Texts(pages[0], Kind::Field);
  // Checks for a subset, so that other fields may stand beside these. The overall verdict is the
  // graver of the two rules' results, alarm over warning.
  EXPECT_THAT(fields, ::testing::IsSupersetOf<std::string>({"Profile: Fridge", "Verdict: alarm",
                                                            "MKT activation energy: 90.5 kJ/mol"}));
  EXPECT_THAT(fields, ::testing::Not(::testing::Contains(::testing::StartsWith("Limits"))));
  EXPECT_THAT(Texts(pages[0], Kind::Text),
              ::testing::IsSupersetOf<std::string>(
                  {"Rule 1 (alarm above 8 C instant): alarm, broken at 2004-03-21 01:20, "
                   "10 min counted",
                   "Rule 2 (warning above 6 C consecutive 20min): warning, broken at "
                   "2004-03-21 01:20, 30 min counted",
                   "1 record left out of the limit check: 1 without a unit"}));
  std::vector<std::vector<std::string>> excursion_rows;
  // Declared outside the page loop, so that a table running on to another page would still be
  // collected.
  bool in_excursions = false;
  for (const ReportPage& page : pages) {
    for (const ReportItem& item : page.items) {
      // The table of records uses the same item kinds, so the last heading seen decides whose rows
      // these are.
      if (item.kind == Kind::Heading) in_excursions = item.text == "Excursions by rule";
      if (in_excursions && (item.kind == Kind::TableHeader || item.kind == Kind::TableRow)) {
        excursion_rows.push_back(item.cells);
      }
    }
  }
  // Rows go by start and not by rule number: rule 2 is exceeded from 01:00, rule 1 only from
  // 01:20. Both end at 01:30, when the reading falls back to 1.0.
  EXPECT_EQ(excursion_rows, (std::vector<std::vector<std::string>>{
                                {"Rule", "Start", "Duration", "Extreme"},
                                {"Rule 2", "2004-03-21 01:00", "30 min", "9.0 \u00B0C"},
                                {"Rule 1", "2004-03-21 01:20", "10 min", "9.0 \u00B0C"},
                            }));

  // A profile is one logger's: the report of several gives no verdict and says the limits.
  records.back().serial_number = "5120";
  // The options still carry the profile. One record with another serial number is enough to drop
  // the verdict, even this one without a unit.
  const std::vector<ReportPage> several = LayOutReport({"t", records, std::nullopt}, options, size);
  ASSERT_FALSE(several.empty());
  EXPECT_THAT(Texts(several[0], Kind::Field), ::testing::Contains("Limits: None set"));
  EXPECT_THAT(Texts(several[0], Kind::Field),
              ::testing::Not(::testing::Contains(::testing::StartsWith("Verdict"))));
}

TEST(ReportLayoutTest, AChartThatNoLongerFitsStartsTheNextPageAndTinyPagesGiveNone) {
  std::vector<ArchivedRecord> mixed = Readings(3);
  for (ArchivedRecord& record : Readings(2, "F")) mixed.push_back(record);
  const ReportPageSize size{.rows = 30, .row_characters = 40};
  const std::vector<ReportPage> pages = LayOutReport({"t", mixed, std::nullopt}, {}, size);
  ExpectPagesFit(pages, size);
  ASSERT_GE(pages.size(), 2U);
  // Both units' statistics fill the first page; the chart heads the second.
  EXPECT_EQ(Texts(pages[0], Kind::Heading),
            (std::vector<std::string>{"Statistics, \u00B0C", "Statistics, \u00B0F"}));
  // Texts adds an entry for a chart even if it has no text, so an empty result proves that no
  // chart is on this page.
  EXPECT_TRUE(Texts(pages[0], Kind::Chart).empty());
  EXPECT_EQ(pages[1].items.front().kind, Kind::Chart);

  // With 14 rows the layout gives back no pages at all, rather than pages with parts missing.
  EXPECT_TRUE(
      LayOutReport({"t", mixed, std::nullopt}, {}, {.rows = 14, .row_characters = 40}).empty());
}

}  // namespace
}  // namespace tempovik::testing
