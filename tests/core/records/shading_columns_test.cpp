// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/shading_columns.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tempovik {
namespace {

using Edges = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Pairs are used because GoogleTest can compare and print them, so a failure shows the edges.
Edges Shown(const std::vector<ShadedSpan>& spans, std::int64_t from, std::int64_t to, int columns) {
  Edges edges;
  for (const ShadedSpan& span : ShadedForColumns(spans, from, to, columns)) {
    edges.emplace_back(span.start_seconds, span.end_seconds);
  }
  return edges;
}

// 0 to 1000 s on 100 columns: a column is 10 s.
TEST(ShadingColumnsTest, SpansAreShadedAsTheColumnsCanShowThem) {
  // With 10 s columns, 500 to 502 grows from its start to 510. A gap of 5 s is closed and one of
  // exactly 10 s stays. The span 995 to 1005 crosses the end of the range and is not cut at 1000.
  const struct {
    const char* what;
    std::vector<ShadedSpan> spans;
    Edges shown;
  } cases[] = {
      {"wide and far apart: exact edges", {{100, 150}, {300, 420}}, {{100, 150}, {300, 420}}},
      {"narrower than a column: widened to one", {{500, 502}}, {{500, 510}}},
      {"less than a column apart: joined", {{100, 150}, {155, 200}}, {{100, 200}}},
      {"a column apart: kept apart", {{100, 150}, {160, 200}}, {{100, 150}, {160, 200}}},
      {"outside the range: left out, the one at its edge kept",
       {{-500, -400}, {995, 1005}, {2000, 2100}},
       {{995, 1005}}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Shown(c.spans, 0, 1000, 100), c.shown);
  }
}

TEST(ShadingColumnsTest, HundredsOfSliversLessThanAColumnApartAreOneSpan) {
  std::vector<ShadedSpan> spans;
  for (std::int64_t i = 0; i < 500; ++i) spans.push_back({i * 14, i * 14 + 3});
  // The slivers are 11 s apart, more than a column, but widened to 10 s they are only 4 s apart
  // and join. The last starts at 499 * 14 = 6986 and is widened to 6996.
  EXPECT_EQ(Shown(spans, 0, 7000, 700), (Edges{{0, 6996}}));
  // Zoomed in on them, each is wide enough to stand alone again.
  const Edges zoomed = Shown(spans, 0, 140, 700);
  // A column is now 0.2 s. Starts from 0 to 140 in steps of 14 make eleven, including the one on
  // the end of the range.
  ASSERT_EQ(zoomed.size(), 11U);
  EXPECT_EQ(zoomed[1], (std::pair<std::int64_t, std::int64_t>{14, 17}));
}

}  // namespace
}  // namespace tempovik
