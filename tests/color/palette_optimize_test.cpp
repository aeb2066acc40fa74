// Palette optimisation: known colour sets come back whole, and the stated roundings and orders.
#include "color/palette_optimize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "core/random.h"
#include "platform/allocation.h"
#include "support/library_start.h"

namespace rip {
namespace {

// A source over one block of pixels (blue, green, red), delivered in bands of `band` rows.
struct BufferSource {
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0, band = 1 << 30, next_row = 0;
  PALETTESOURCE source{};

  BufferSource(std::vector<std::uint8_t> p, int w, int h) : pixels(std::move(p)), width(w), height(h) {
    source.pixel_count = static_cast<std::uint32_t>(w * h);
    source.user_data = this;
    source.Begin = [](PALETTESOURCE* s) -> int32_t {
      static_cast<BufferSource*>(s->user_data)->next_row = 0;
      return 1;
    };
    source.Next = [](PALETTESOURCE* s) -> const uint8_t* {
      auto* self = static_cast<BufferSource*>(s->user_data);
      if (self->next_row >= self->height) return nullptr;
      const int rows = std::min(self->band, self->height - self->next_row);
      s->solid = 0;
      s->block_width = self->width;
      s->block_height = rows;
      s->block_stride = 3 * self->width;
      const uint8_t* first = self->pixels.data() + 3 * self->width * self->next_row;
      self->next_row += rows;
      return first;
    };
    source.End = [](PALETTESOURCE*) -> int32_t { return 1; };
  }
};

using Colour = std::tuple<int, int, int>;  // red, green, blue

BufferSource FromColours(const std::vector<Colour>& colours, int repeat) {
  std::vector<std::uint8_t> p;
  for (int k = 0; k < repeat; ++k) {
    for (const auto& [r, g, b] : colours) {
      p.push_back(std::uint8_t(b));
      p.push_back(std::uint8_t(g));
      p.push_back(std::uint8_t(r));
    }
  }
  return BufferSource(std::move(p), static_cast<int>(colours.size()), repeat);
}

std::set<Colour> AsSet(const RPALETTEENTRY* e, int n) {
  std::set<Colour> s;
  for (int i = 0; i < n; ++i) s.insert({e[i].red, e[i].green, e[i].blue});
  return s;
}

using Method = std::int32_t (*)(PALETTESOURCE&, RPALETTEENTRY*, std::int32_t);
constexpr Method kMethods[] = {OptimizePaletteMedianCut, OptimizePalettePopularity,
                               OptimizePaletteOctreeDefault};

using PaletteOptimize = rip::test::StartedTest;

TEST_F(PaletteOptimize, KnownColourSetsComeBackWhenTheCountSuffices) {
  // Colours on the histogram's grid (multiples of 8 whose level maps back exactly: 0 and 255
  // in every channel) survive median cut and popularity; the octree keeps any colours.
  std::vector<Colour> corners;
  for (int k = 0; k < 8; ++k) corners.emplace_back(k & 1 ? 255 : 0, k & 2 ? 255 : 0, k & 4 ? 255 : 0);
  for (const Method method : kMethods) {
    for (const int count : {8, 20, 256}) {
      BufferSource s = FromColours(corners, 5);
      s.band = 2;
      std::array<RPALETTEENTRY, 256> entries{};
      ASSERT_EQ(method(s.source, entries.data(), count), 8);
      EXPECT_EQ(AsSet(entries.data(), 8), std::set<Colour>(corners.begin(), corners.end()));
    }
  }
  std::vector<Colour> odd;
  for (int k = 0; k < 200; ++k) odd.emplace_back((k * 37) % 256, (k * 91) % 256, (k * 13 + 5) % 256);
  BufferSource s = FromColours(odd, 3);
  std::array<RPALETTEENTRY, 256> entries{};
  ASSERT_EQ(OptimizePaletteOctreeDefault(s.source, entries.data(), 200), 200);
  EXPECT_EQ(AsSet(entries.data(), 200), std::set<Colour>(odd.begin(), odd.end()));
}

TEST_F(PaletteOptimize, RoundingsOrdersAndEmptySources) {
  std::array<RPALETTEENTRY, 4> e{};
  BufferSource one = FromColours({{100, 150, 200}}, 4);
  ASSERT_EQ(OptimizePaletteMedianCut(one.source, e.data(), 4), 1);
  EXPECT_EQ(std::make_tuple(e[0].red, e[0].green, e[0].blue), std::make_tuple(99, 148, 206));
  ASSERT_EQ(OptimizePalettePopularity(one.source, e.data(), 4), 1);
  EXPECT_EQ(std::make_tuple(e[0].red, e[0].green, e[0].blue), std::make_tuple(98, 148, 205));
  ASSERT_EQ(OptimizePaletteOctreeDefault(one.source, e.data(), 4), 1);
  EXPECT_EQ(std::make_tuple(e[0].red, e[0].green, e[0].blue), std::make_tuple(100, 150, 200));

  // The octree's order: blue 0 before blue 1, then green, then red in the top bits.
  BufferSource three = FromColours({{0, 0, 255}, {255, 0, 0}, {0, 0, 0}}, 1);
  ASSERT_EQ(OptimizePaletteOctreeDefault(three.source, e.data(), 4), 3);
  EXPECT_EQ(e[0].red + e[0].green + e[0].blue, 0);
  EXPECT_EQ(e[1].red, 255);
  EXPECT_EQ(e[2].blue, 255);

  // Median cut writes the brightest first.
  BufferSource grey = FromColours({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}}, 2);
  ASSERT_EQ(OptimizePaletteMedianCut(grey.source, e.data(), 3), 3);
  EXPECT_GT(e[0].green, e[1].green);
  EXPECT_GT(e[1].green, e[2].green);

  BufferSource empty(std::vector<std::uint8_t>{}, 0, 0);
  for (const Method method : kMethods) EXPECT_EQ(method(empty.source, e.data(), 4), 0);
}

// The pixels of `inner` after `empties` one-colour blocks of no pixels, each of its own colour.
struct EmptySolidsFirst {
  BufferSource& inner;
  int empties, given = 0;
  PALETTESOURCE source{};

  EmptySolidsFirst(BufferSource& s, int n) : inner(s), empties(n) {
    source.pixel_count = inner.source.pixel_count;
    source.user_data = this;
    source.Begin = [](PALETTESOURCE* s) -> int32_t {
      auto* self = static_cast<EmptySolidsFirst*>(s->user_data);
      self->given = 0;
      return self->inner.source.Begin(&self->inner.source);
    };
    source.Next = [](PALETTESOURCE* s) -> const uint8_t* {
      auto* self = static_cast<EmptySolidsFirst*>(s->user_data);
      if (self->given < self->empties) {
        const int k = self->given++;
        s->solid = 1;
        s->solid_count = 0;
        s->solid_red = std::uint8_t(k * 7), s->solid_green = std::uint8_t(k * 13 + k / 256);
        s->solid_blue = std::uint8_t(k / 37);
        return self->inner.pixels.data();
      }
      PALETTESOURCE& in = self->inner.source;
      const uint8_t* block = in.Next(&in);
      s->solid = in.solid;
      s->block_width = in.block_width, s->block_height = in.block_height, s->block_stride = in.block_stride;
      return block;
    };
    source.End = [](PALETTESOURCE*) -> int32_t { return 1; };
  }
};

TEST_F(PaletteOptimize, OneColourBlocksOfNoPixelsChangeNoPalette) {
  std::vector<Colour> colours;
  for (int k = 0; k < 300; ++k) colours.emplace_back((k * 37) % 256, (k * 91) % 256, (k * 13 + 5) % 256);
  for (const Method method : kMethods) {
    for (const int count : {16, 200, 256}) {
      BufferSource plain = FromColours(colours, 2), padded = FromColours(colours, 2);
      EmptySolidsFirst empties(padded, 2000);
      std::array<RPALETTEENTRY, 256> want{}, got{};
      const std::int32_t n = method(plain.source, want.data(), count);
      ASSERT_GT(n, 0);
      ASSERT_EQ(method(empties.source, got.data(), count), n) << count;
      for (std::int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(std::make_tuple(got[i].red, got[i].green, got[i].blue),
                  std::make_tuple(want[i].red, want[i].green, want[i].blue))
            << "count " << count << " entry " << i;
      }
    }
  }
}

TEST_F(PaletteOptimize, PopularityKeepsTheCommonestAndBreaksTiesByCell) {
  // Counts: black 2, red 2, white 5, blue 1. Asked for 2: white surely, then of the tied pair
  // the lower cell (black), even though white's cell comes last, and whichever of the pair
  // comes first.
  const Colour black{0, 0, 0}, red{255, 0, 0}, white{255, 255, 255}, blue{0, 0, 255};
  for (const bool red_first : {false, true}) {
    const Colour a = red_first ? red : black, b = red_first ? black : red;
    BufferSource s = FromColours({a, a, b, b, white, white, white, white, white, blue}, 1);
    std::array<RPALETTEENTRY, 2> e{};
    ASSERT_EQ(OptimizePalettePopularity(s.source, e.data(), 2), 2);
    EXPECT_EQ(AsSet(e.data(), 2), (std::set<Colour>{black, white})) << red_first;
  }
}

// The mean squared error of the pixels against their nearest entry.
double MeanError(const BufferSource& s, const RPALETTEENTRY* e, int n) {
  double total = 0;
  for (std::size_t k = 0; k < s.pixels.size(); k += 3) {
    int best = 1 << 30;
    for (int i = 0; i < n; ++i) {
      const int db = s.pixels[k] - e[i].blue, dg = s.pixels[k + 1] - e[i].green,
                dr = s.pixels[k + 2] - e[i].red;
      best = std::min(best, db * db + dg * dg + dr * dr);
    }
    total += best;
  }
  return total / static_cast<double>(s.pixels.size() / 3);
}

TEST_F(PaletteOptimize, ManyColoursReduceToTheCountWithASmallError) {
  // Four clusters of noisy colours: median cut and the octree find one entry near each. (The
  // noise spreads a cluster over several histogram cells, so popularity may spend two entries
  // on one cluster; that is the method, not a fault.)
  SeedRandom(5);
  const int centres[4][3] = {{30, 40, 200}, {220, 30, 30}, {40, 210, 60}, {230, 230, 220}};
  std::vector<std::uint8_t> p;
  for (int k = 0; k < 64 * 64; ++k) {
    const auto& c = centres[k % 4];
    for (int ch = 2; ch >= 0; --ch)
      p.push_back(static_cast<std::uint8_t>(c[ch] + static_cast<int>(NextRandom() % 9) - 4));
  }
  for (const Method method : {kMethods[0], kMethods[2]}) {
    BufferSource s(p, 64, 64);
    s.band = 7;
    std::array<RPALETTEENTRY, 4> e{};
    ASSERT_EQ(method(s.source, e.data(), 4), 4);
    EXPECT_LT(MeanError(s, e.data(), 4), 60.0);
  }
  // Far more colours than entries: the octree prunes and merges down to the count.
  std::vector<std::uint8_t> noise(3 * 256 * 256);
  for (auto& b : noise) b = static_cast<std::uint8_t>(NextRandom());
  BufferSource s(noise, 256, 256);
  std::array<RPALETTEENTRY, 16> e{};
  EXPECT_EQ(OptimizePaletteOctreeDefault(s.source, e.data(), 16), 16);
}

TEST_F(PaletteOptimize, WeightingFavoursColoursNearTheCentre) {
  // Nine greys near black and one lonely red; with one entry the red only wins under a boost.
  std::vector<Colour> colours(9, Colour{10, 10, 10});
  colours.emplace_back(250, 0, 0);
  OctreeWeighting weighting;
  weighting.centre.model = kColorModelRgb;
  weighting.centre.format = kColorSpecFormat;
  weighting.centre.components.bytes[0] = 0;
  weighting.centre.components.bytes[1] = 0;
  weighting.centre.components.bytes[2] = 250;
  std::array<RPALETTEENTRY, 1> e{};
  BufferSource plain = FromColours(colours, 1);
  ASSERT_EQ(OptimizePaletteOctree(plain.source, e.data(), 1, weighting), 1);
  EXPECT_LT(e[0].red, 50);
  weighting.boost = 100;
  BufferSource boosted = FromColours(colours, 1);
  ASSERT_EQ(OptimizePaletteOctree(boosted.source, e.data(), 1, weighting), 1);
  EXPECT_GT(e[0].red, 200);
}

// When the palette of exactly the colours found cannot be made, the working palette stands in
// with its count cut to those colours; no entry past them is handed out.
TEST_F(PaletteOptimize, AWorkingPaletteStandsInWithTheCountFound) {
  const std::vector<Colour> three = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  BufferSource s = FromColours(three, 2);
  testing::ResetAllocationCount();
  RPALETTE* whole = RIPGetOptimizedPaletteCallBack(&s.source, kPaletteMethodOctree, 50);
  const std::int64_t allocations = testing::AllocationCount();
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->count, 3);
  RIPDestroyPalette(whole);
  testing::FailAllocationsAfter(allocations - 1);  // the last one is the exact palette
  RPALETTE* stand_in = RIPGetOptimizedPaletteCallBack(&s.source, kPaletteMethodOctree, 50);
  testing::StopFailingAllocations();
  ASSERT_NE(stand_in, nullptr);
  EXPECT_EQ(stand_in->count, 3);
  EXPECT_EQ(AsSet(stand_in->entries, 3), std::set<Colour>(three.begin(), three.end()));
  RIPDestroyPalette(stand_in);
  EXPECT_EQ(RIPGetOptimizedPaletteCallBack(&s.source, kPaletteMethodOctree, 257), nullptr);
  EXPECT_EQ(RIPGetOptimizedPaletteCallBack(&s.source, kPaletteMethodOctree, 0), nullptr);
}

}  // namespace
}  // namespace rip
