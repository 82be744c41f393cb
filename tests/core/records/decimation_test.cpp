// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/decimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tempovik {
namespace {

constexpr std::int64_t kInterval = 600;  // ten minutes
// A number of readings, not a time: 263,000 times 600 seconds is about 1,826 days.
constexpr std::int64_t kFiveYears = 263'000;

// Five years of readings at ten minutes around 4.0, with one spike up and one dip down.
std::vector<Sample> FiveYears(std::int64_t spike_at, std::int64_t dip_at) {
  std::vector<Sample> samples;
  samples.reserve(kFiveYears);
  for (std::int64_t i = 0; i < kFiveYears; ++i) {
    // The other readings run from 4.0 to 4.6, so 25.0 and -18.0 can only come from the spike and
    // the dip.
    const double value = i == spike_at ? 25.0
                         : i == dip_at ? -18.0
                                       : 4.0 + 0.1 * static_cast<double>(i % 7);
    samples.push_back({.seconds = i * kInterval, .value = value});
  }
  return samples;
}

TEST(DecimationTest, ASingleSpikeAndDipStayOnTheChartAtEveryZoom) {
  constexpr std::int64_t kSpike = 170'001;
  constexpr std::int64_t kDip = 9;  // beside the first reading
  const std::vector<Sample> samples = FiveYears(kSpike, kDip);
  constexpr int kColumns = 1200;
  // Zooming in on the spike by halves, down to an hour, and the whole again.
  std::int64_t half_width = kFiveYears * kInterval;
  while (half_width >= 1800) {
    SCOPED_TRACE(half_width);
    // Moves the centre to the right of the spike, so that the spike lies a third of the way into
    // the window at each zoom. The widest windows reach past the ends of the data.
    const std::int64_t centre = kSpike * kInterval + half_width / 3;
    const std::vector<Sample> drawn =
        DecimatedForColumns(samples, centre - half_width, centre + half_width, kColumns);
    // The 2 allows for one reading beyond each edge of the window.
    EXPECT_LE(drawn.size(), std::size_t{kSamplesPerColumnDrawnWhole} * kColumns + 2);
    const auto highest = std::max_element(drawn.begin(), drawn.end(),
                                          [](auto& a, auto& b) { return a.value < b.value; });
    EXPECT_EQ(highest->value, 25.0);
    // Points must stay in time order, or the line on the chart would run backwards.
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(),
                               [](auto& a, auto& b) { return a.seconds < b.seconds; }));
    half_width /= 2;
  }
  // Each column covers about 329 readings here. The dip at reading 9 shares the first column with
  // the first reading and must still come through.
  const std::vector<Sample> whole = DecimatedForColumns(samples, 0, samples.back().seconds, 800);
  const auto [lowest, highest] = std::minmax_element(
      whole.begin(), whole.end(), [](auto& a, auto& b) { return a.value < b.value; });
  EXPECT_EQ(lowest->value, -18.0);
  EXPECT_EQ(highest->value, 25.0);
}

TEST(DecimationTest, FewReadingsAreDrawnWholeWithOneBeyondEachEdge) {
  std::vector<Sample> samples;
  for (std::int64_t i = 0; i < 100; ++i) samples.push_back({.seconds = i * 60, .value = 1.0});
  const std::vector<Sample> drawn = DecimatedForColumns(samples, 600, 1200, 400);
  // Both edges are included: 600 to 1200 in steps of 60 is 11 readings, and one more on each side
  // makes 13.
  ASSERT_EQ(drawn.size(), 13u);  // 10:00 to 20:00, and 9:00 and 21:00 beyond the edges
  EXPECT_EQ(drawn.front().seconds, 540);
  EXPECT_EQ(drawn.back().seconds, 1260);
  EXPECT_TRUE(DecimatedForColumns({}, 0, 100, 10).empty());
}

}  // namespace
}  // namespace tempovik
