// The colour ramps of the tile-walking fountains against models: the edge pad's colour
// lists, the integral of the colour function over equal windows, the midpoint colour and
// the box filter of smooth ramps.
#include "fill/dispatch/fill_ramp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fill/fill_fixture.h"

namespace rip::test {
namespace {

class FillRamp : public FillTest {};

FILLMODE MakeFill(FILLKIND kind, std::uint32_t steps, const std::vector<std::uint8_t>& greys,
                  const std::vector<std::uint32_t>& positions, std::uint32_t pad = 0) {
  FILLMODE fill{};
  fill.kind = kind;
  fill.steps = steps;
  fill.kind_value = pad;
  fill.midpoint = 50;
  fill.color_count = std::uint32_t(greys.size());
  for (std::size_t i = 0; i < greys.size(); ++i) {
    fill.colors[i] = RgbSpec(greys[i], greys[i], greys[i]);
    fill.positions[i] = positions[i];
  }
  return fill;
}

TEST_F(FillRamp, EdgePadLaysTheEndColoursOn) {
  // Linear: both ends padded by q = 100 * 10 / 80 = 12.
  bool evenly = false;
  FILLMODE fill = MakeFill(kFillKindLinear, 50, {0, 255}, {0, 100}, 10);
  RampColors list = PaddedRampColors(fill, kFillKindLinear, evenly);
  EXPECT_EQ(list.positions, (std::vector<std::uint32_t>{0, 12, 112, 124}));
  EXPECT_EQ(list.colors[1].components.bytes[0], 0);
  EXPECT_EQ(list.colors[3].components.bytes[0], 255);
  // Radial: the whole pad at the start.
  list = PaddedRampColors(fill, kFillKindRadial, evenly);
  EXPECT_EQ(list.positions, (std::vector<std::uint32_t>{0, 24, 124}));
  // Steps 2 on a linear fill ignore the pad.
  fill.steps = 2;
  EXPECT_EQ(PaddedRampColors(fill, kFillKindLinear, evenly).positions, (std::vector<std::uint32_t>{0, 100}));
  // An evenly spaced list is expanded colour by colour: q copies, each colour r times, q copies.
  evenly = true;
  FILLMODE even = MakeFill(kFillKindLinear, 3, {0, 100, 200}, {0, 1, 2}, 20);
  list = PaddedRampColors(even, kFillKindLinear, evenly);
  // r = 101 / 2 = 50 capped at (25600 - 10200) / 300 = 51: 50; c = 149, q = 149 * 20 / 60 = 49.
  ASSERT_EQ(list.colors.size(), std::size_t(150 + 2 * 49));
  EXPECT_TRUE(evenly);
  EXPECT_EQ(list.steps, 248u);
  EXPECT_EQ(list.colors[48].components.bytes[0], 0);
  EXPECT_EQ(list.colors[49 + 50].components.bytes[0], 100);
  EXPECT_EQ(list.colors[247].components.bytes[0], 200);
  // A core that passes the most entries a ramp holds takes no pad.
  FILLMODE wide = MakeFill(kFillKindLinear, 50, {0, 255}, {0, 70000}, 10);
  evenly = false;
  EXPECT_EQ(PaddedRampColors(wide, kFillKindLinear, evenly).positions,
            (std::vector<std::uint32_t>{0, 70000}));
}

// The mean of the piecewise-linear colour function over each window, truncated.
std::vector<std::int64_t> ModelRamp(const std::vector<double>& c, const std::vector<double>& p,
                                    std::uint32_t m) {
  std::vector<std::int64_t> out(m);
  out[0] = std::int64_t(c.front());
  out[m - 1] = std::int64_t(c.back());
  const double delta = p.back() / double(m - 1);
  double a = delta / 2;
  for (std::uint32_t j = 1; j + 1 < m; ++j, a += delta) {
    double sum = 0;
    if (a < p[0]) sum += c[0] * (std::min(a + delta, p[0]) - a);
    for (std::size_t k = 0; k + 1 < c.size(); ++k) {
      if (!(p[k] < p[k + 1]) || p[k + 1] <= a || p[k] >= a + delta) continue;
      const double lo = std::max(a - p[k], 0.0), hi = std::min(a + delta, p[k + 1]) - p[k];
      sum += (2.0 * c[k] + (c[k + 1] - c[k]) * (lo + hi) / (p[k + 1] - p[k])) * (hi - lo) / 2.0;
    }
    out[j] = std::int64_t(std::trunc(sum / delta));
  }
  return out;
}

TEST_F(FillRamp, EntriesAreMeansOverEqualWindows) {
  struct Case {
    std::vector<std::uint8_t> greys;
    std::vector<std::uint32_t> positions;
    std::uint32_t steps;
  };
  const Case cases[] = {
      {{0, 255}, {0, 100}, 10},
      {{10, 250, 30}, {0, 37, 100}, 57},
      {{200, 0, 90, 255}, {20, 21, 60, 61}, 33},  // the first position above 0: flat below it
      {{0, 255, 0}, {0, 50, 50}, 9},              // a step of no width
  };
  for (const Case& c : cases) {
    const FILLMODE fill = MakeFill(kFillKindLinear, c.steps, c.greys, c.positions);
    bool evenly = false;
    const RampColors list = PaddedRampColors(fill, kFillKindLinear, evenly);
    const std::vector<RampEntry> ramp = InterpolateRamp(list, c.steps, kColorModelGray, false, nullptr);
    std::vector<double> values(c.greys.begin(), c.greys.end()), pos(c.positions.begin(), c.positions.end());
    const std::vector<std::int64_t> want = ModelRamp(values, pos, c.steps);
    ASSERT_EQ(ramp.size(), want.size());
    for (std::size_t j = 0; j < want.size(); ++j)
      EXPECT_EQ(ramp[j].c[0], want[j]) << c.steps << " entry " << j;
    // Reversed, and asked for more entries than steps: the nearest lower entry repeats.
    const std::vector<RampEntry> back = InterpolateRamp(list, c.steps, kColorModelGray, true, nullptr);
    for (std::size_t j = 0; j < want.size(); ++j) EXPECT_EQ(back[want.size() - 1 - j].c[0], want[j]);
    const std::uint32_t more = c.steps * 3 + 1;
    const std::vector<RampEntry> longer = InterpolateRamp(list, more, kColorModelGray, false, nullptr);
    double r = double(c.steps - 1) / double(more - 1), step = r;
    for (std::uint32_t i = 1; i + 1 < more; ++i, r += step) EXPECT_EQ(longer[i].c[0], want[std::size_t(r)]);
  }
  // One colour is that colour everywhere; evenly spaced colours are the ramp itself.
  const FILLMODE one = MakeFill(kFillKindLinear, 5, {77}, {30});
  bool evenly = false;
  for (const RampEntry& e :
       InterpolateRamp(PaddedRampColors(one, kFillKindLinear, evenly), 5, kColorModelGray, false, nullptr))
    EXPECT_EQ(e.c[0], 77);
  const FILLMODE even = MakeFill(kFillKindLinear, 3, {9, 200, 4}, {0, 5, 10});
  EXPECT_TRUE(IsEvenlySpacedRamp(even));
  evenly = true;
  const std::vector<RampEntry> copied =
      InterpolateRamp(PaddedRampColors(even, kFillKindLinear, evenly), 3, kColorModelGray, false, nullptr);
  EXPECT_EQ(copied[1].c[0], 200);
}

TEST_F(FillRamp, MidpointPutsTheMeanBetweenTheFirstDifferentPair) {
  FILLMODE fill = MakeFill(kFillKindLinear, 21, {0, 200}, {0, 100});
  fill.midpoint = 25;
  bool evenly = false;
  const RampColors list = PaddedRampColors(fill, kFillKindLinear, evenly);
  const std::vector<RampEntry> ramp = BuildRampWithMidpoint(list, 21, kColorModelGray, false, nullptr);
  const std::vector<std::int64_t> want = ModelRamp({0, 100, 200}, {0, 25, 100}, 21);
  for (std::size_t j = 0; j < want.size(); ++j) EXPECT_EQ(ramp[j].c[0], want[j]) << j;
  // An evenly spaced list with a midpoint gets its colour in a copy, not over its last entry.
  FILLMODE even = MakeFill(kFillKindLinear, 2, {0, 200}, {0, 1});
  even.midpoint = 25;
  evenly = true;
  const RampColors even_list = PaddedRampColors(even, kFillKindLinear, evenly);
  const std::vector<RampEntry> two = BuildRampWithMidpoint(even_list, 2, kColorModelGray, false, nullptr);
  EXPECT_EQ(two[0].c[0], 0);
  EXPECT_EQ(two[1].c[0], 200);
  EXPECT_EQ(even_list.colors.size(), 2u);
}

TEST_F(FillRamp, SmoothingAveragesEachWindow) {
  std::vector<RampEntry> entries(40);
  std::mt19937 rng(3);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].c[0] = std::uint16_t(i < 4 ? 17 : rng() % 1000);
  const std::vector<RampEntry> before = entries;
  SmoothRamp(entries, 4, 1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(entries[i].c[0], before[i].c[0]);
  for (std::size_t i = 0; i + 4 < 40; ++i) {
    std::int64_t sum = 0;
    for (std::size_t k = i + 1; k <= i + 4; ++k) sum += before[k].c[0];
    EXPECT_EQ(entries[4 / 2 + 1 + i].c[0], sum / 4) << i;
  }
}

}  // namespace
}  // namespace rip::test
