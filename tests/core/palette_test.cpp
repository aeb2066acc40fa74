// Palettes: the standard contents, classification, and nearest-colour queries checked against
// a brute-force search.
#include "core/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/palette_lookup.h"
#include "core/random.h"
#include "platform/allocation.h"
#include "rip/library.h"
#include "support/handles.h"

namespace rip {
namespace {

using Palette = PaletteHandle;

// The handle owns the palette and is empty when creation is refused. The count matters only for
// types without a fixed size, hence the default of 0.
Palette Make(PALETTETYPE type, int count = 0) {
  return Palette(RIPCreatePalette(type, static_cast<int16_t>(count)));
}

// Colours become entries in list order, so a position in the list is the palette index that
// queries answer. The palette is created as kPaletteColor whatever the colours are.
Palette FromRgb(const std::vector<std::array<int, 3>>& colours) {
  Palette palette = Make(kPaletteColor, static_cast<int>(colours.size()));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& [r, g, b] = colours[i];
    RIPSetPaletteEntry(palette.get(), static_cast<uint16_t>(i), static_cast<uint8_t>(r),
                       static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  }
  return palette;
}

// The entry with the smallest squared distance, the first one on a tie.
int BruteNearest(const RPALETTE& palette, int r, int g, int b) {
  int answer = 0;
  long best = -1;
  for (int i = 0; i < palette.count; ++i) {
    const RPALETTEENTRY& e = palette.entries[i];
    const long d =
        long{e.red - r} * (e.red - r) + long{e.green - g} * (e.green - g) + long{e.blue - b} * (e.blue - b);
    // A negative best means that no entry has been looked at yet. The strict comparison keeps the
    // earlier entry when distances are equal, the rule that the library's answers are held to.
    if (best < 0 || d < best) {
      best = d;
      answer = i;
    }
  }
  return answer;
}

// Draws from the calling thread's generator, so a new thread has to seed its own before using
// this.
int Byte() { return static_cast<int>(NextRandom() & 0xFF); }

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitialize(), 1u);
    // Seeding for each test gives it the same random colours whichever tests ran before it.
    SeedRandom(20240611);
  }
  void TearDown() override { RIPShutdown(); }
};

TEST_F(PaletteTest, DisplayPaletteIsTheCubeThenTwentyGrays) {
  Palette palette = Make(kPaletteDisplay);
  ASSERT_TRUE(palette);
  // 6 * 6 * 6 = 216 cube colours and 20 greys make 236.
  ASSERT_EQ(RIPGetPaletteSize(palette.get()), 236);
  EXPECT_EQ(RIPGetPaletteType(palette.get()), kPaletteDisplay);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        uint8_t red, green, blue;
        // Blue varies fastest: index 180 is 36 * 5, pure red.
        ASSERT_EQ(
            RIPGetPaletteEntry(palette.get(), &red, &green, &blue, static_cast<uint16_t>(36 * r + 6 * g + b)),
            1);
        EXPECT_EQ(red, 51 * r);
        EXPECT_EQ(green, 51 * g);
        EXPECT_EQ(blue, 51 * b);
      }
  // Level k is 255 * k / 19 rounded down, so k = 1 gives 13 (from 13.4) and k = 14 gives 187 (from
  // 187.9).
  const int greys[20] = {0,   13,  26,  40,  53,  67,  80,  93,  107, 120,
                         134, 147, 161, 174, 187, 201, 214, 228, 241, 255};
  for (int k = 0; k < 20; ++k) {
    const RPALETTEENTRY& e = palette->entries[216 + k];
    EXPECT_TRUE(e.red == greys[k] && e.green == greys[k] && e.blue == greys[k]) << k;
  }
}

TEST_F(PaletteTest, CreateMakesTheStandardContents) {
  // Unknown types are refused even with a usable count, and types sized by the caller need a count
  // above zero.
  EXPECT_FALSE(Make(PALETTETYPE{7}));
  EXPECT_FALSE(Make(PALETTETYPE{0}, 4));
  EXPECT_FALSE(Make(kPaletteGray, 0));
  EXPECT_FALSE(Make(kPaletteColor, -3));

  // Types with standard contents ignore the count asked for: 5 becomes 256 here, and 9 becomes 2
  // for black and white.
  Palette ramp = Make(kPaletteGrayRamp, 5);
  ASSERT_EQ(RIPGetPaletteSize(ramp.get()), 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(ramp->entries[i].green, i);

  Palette bw = Make(kPaletteBlackWhite, 9);
  ASSERT_EQ(RIPGetPaletteSize(bw.get()), 2);
  EXPECT_EQ(bw->entries[0].red, 0);
  EXPECT_EQ(bw->entries[1].blue, 255);

  // Index bit 0 red, bit 1 green, bit 2 blue; 128 below 8, 255 from 9; 8 is silver.
  Palette sixteen = Make(kPaletteStandard16);
  ASSERT_EQ(RIPGetPaletteSize(sixteen.get()), 16);
  for (int i = 0; i < 16; ++i) {
    const int level = i < 8 ? 128 : 255;
    const RPALETTEENTRY& e = sixteen->entries[i];
    // By the bit rule index 8 would be black a second time, as its three low bits are clear;
    // silver takes that place.
    if (i == 8) {
      EXPECT_TRUE(e.red == 192 && e.green == 192 && e.blue == 192);
    } else {
      EXPECT_EQ(e.red, i & 1 ? level : 0) << i;
      EXPECT_EQ(e.green, i & 2 ? level : 0) << i;
      EXPECT_EQ(e.blue, i & 4 ? level : 0) << i;
    }
  }

  Palette copy(RIPDuplicatePalette(sixteen.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(RIPGetPaletteType(copy.get()), kPaletteStandard16);
  EXPECT_TRUE(PalettesEqual(copy.get(), sixteen.get()));
  EXPECT_EQ(copy->lookup, nullptr);
  // A single changed entry is enough to make two palettes unequal, and changing the copy must not
  // reach the source.
  RIPSetPaletteEntry(copy.get(), 15, 1, 2, 3);
  EXPECT_FALSE(PalettesEqual(copy.get(), sixteen.get()));
  EXPECT_TRUE(PalettesEqual(nullptr, nullptr));
  EXPECT_FALSE(PalettesEqual(copy.get(), nullptr));
}

TEST_F(PaletteTest, DetermineTypeClassifiesByEntries) {
  std::vector<std::array<int, 3>> display;
  for (const RPALETTEENTRY& e : DisplayPaletteEntries()) display.push_back({e.red, e.green, e.blue});
  std::vector<std::array<int, 3>> display_but_one = display;
  // Entry 100 is 36 * 2 + 6 * 4 + 4, the colour (102, 204, 204). Flipping the lowest bit of its
  // green gives 205, the smallest change that must stop it from counting as the display palette.
  display_but_one[100][1] ^= 1;
  std::vector<std::array<int, 3>> sixteen;
  for (const RPALETTEENTRY& e : Standard16Entries()) sixteen.push_back({e.red, e.green, e.blue});
  std::vector<std::array<int, 3>> ramp300;
  for (int i = 0; i < 256; ++i) ramp300.push_back({i, i, i});
  // This makes 257 entries: a full ramp and one more grey, too many for a ramp.
  ramp300.push_back({3, 3, 3});

  // Order and count decide as much as colour. Black then white is the black and white type, but
  // white then black is only grey. Greys 0 1 2 3 are the start of a ramp, while the two entries 0
  // 1 are not classed as one.
  const struct {
    const char* name;
    std::vector<std::array<int, 3>> entries;
    PALETTETYPE expected;
  } cases[] = {
      {"black, white", {{0, 0, 0}, {255, 255, 255}}, kPaletteBlackWhite},
      {"white, black", {{255, 255, 255}, {0, 0, 0}}, kPaletteGray},
      {"two ramp greys", {{0, 0, 0}, {1, 1, 1}}, kPaletteGray},
      {"red, black", {{255, 0, 0}, {0, 0, 0}}, kPaletteColor},
      {"greys 0 1 2 3", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, kPaletteGrayRamp},
      {"greys 0 2 4 6", {{0, 0, 0}, {2, 2, 2}, {4, 4, 4}, {6, 6, 6}}, kPaletteGray},
      {"one grey", {{0, 0, 0}}, kPaletteGrayRamp},
      {"ramp and more", ramp300, kPaletteGray},
      {"display", display, kPaletteDisplay},
      {"display but one byte", display_but_one, kPaletteColor},
      {"sixteen", sixteen, kPaletteStandard16},
  };
  for (const auto& c : cases) {
    // FromRgb starts each palette as kPaletteColor, so an expected type other than that can only
    // come from the classification.
    Palette palette = FromRgb(c.entries);
    ASSERT_EQ(RIPDeterminePaletteType(palette.get()), 1) << c.name;
    EXPECT_EQ(RIPGetPaletteType(palette.get()), c.expected) << c.name;
  }
}

TEST_F(PaletteTest, NearestEqualsBruteForceForEveryPaletteType) {
  // Entries on a coarse lattice, with repeats, make many colours equally near to two or
  // more entries.
  std::vector<std::array<int, 3>> lattice;
  // Rounding down to multiples of 34 leaves eight levels, 0 to 238, in each channel.
  for (int i = 0; i < 200; ++i) lattice.push_back({Byte() / 34 * 34, Byte() / 34 * 34, Byte() / 34 * 34});
  std::vector<std::array<int, 3>> greys;
  for (int i = 0; i < 40; ++i) {
    // Multiples of 10 from 0 to 250 are 26 levels, so 40 entries must contain repeats, and the
    // lowest index has to win among them.
    const int v = Byte() / 10 * 10;
    greys.push_back({v, v, v});
  }
  std::vector<std::array<int, 3>> random256;
  for (int i = 0; i < 256; ++i) random256.push_back({Byte(), Byte(), Byte()});

  // Besides the random palettes, the list holds the standard types, two greys out of order and a
  // single entry, so each way of answering a query is compared with the same brute-force rule.
  std::vector<Palette> palettes;
  palettes.push_back(Make(kPaletteBlackWhite));
  palettes.push_back(FromRgb(greys));
  palettes.push_back(Make(kPaletteGrayRamp));
  palettes.push_back(FromRgb(lattice));
  palettes.push_back(FromRgb(random256));
  palettes.push_back(Make(kPaletteDisplay));
  palettes.push_back(Make(kPaletteStandard16));
  palettes.push_back(FromRgb({{14, 14, 14}, {0, 0, 0}}));
  palettes.push_back(FromRgb({{90, 10, 200}}));

  for (const Palette& palette : palettes) {
    ASSERT_TRUE(palette);
    for (int n = 0; n < 10000; ++n) {
      const int r = Byte(), g = Byte(), b = Byte();
      // Random queries may attach a lookup and fill it as they go, so early and late answers are
      // both held to the brute-force result.
      ASSERT_EQ(RIPGetNearestPalIndex(palette.get(), r, g, b), BruteNearest(*palette, r, g, b))
          << "count " << palette->count << " colour " << r << "," << g << "," << b;
    }
  }
}

TEST_F(PaletteTest, ResetLookupsAnswerTheNewEntriesOfRandomPalettes) {
  // Palettes of random sizes, each asked the same colours before and after its entries change
  // and its lookup is reset: a cell kept from the old entries would answer an old nearest.
  // The colours include whole runs along blue, so that cells sharing storage are built together.
  std::vector<std::array<int, 3>> queries;
  for (int n = 0; n < 1500; ++n) queries.push_back({Byte(), Byte(), Byte()});
  // Red stays in the upper half and green is fixed at 40 while blue runs through all its values.
  for (int b = 0; b < 256; ++b) queries.push_back({Byte() | 0x80, 40, b});
  for (int round = 0; round < 12; ++round) {
    // Gives 1 to 256 entries, which takes in both the single-entry palette and the full one.
    const int count = 1 + static_cast<int>(NextRandom() % 256);
    std::vector<std::array<int, 3>> colours;
    for (int i = 0; i < count; ++i) colours.push_back({Byte(), Byte(), Byte()});
    Palette palette = FromRgb(colours);
    ASSERT_TRUE(palette);
    // The first pass fills the lookup from the old entries; the second asks the same colours after
    // the change, which is when a stale cell would show.
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& [r, g, b] : queries)
        ASSERT_EQ(RIPGetNearestPalIndex(palette.get(), r, g, b), BruteNearest(*palette, r, g, b))
            << "round " << round << " pass " << pass << " count " << count;
      for (int i = 0; i < count; ++i)
        RIPSetPaletteEntry(palette.get(), static_cast<uint16_t>(i), static_cast<uint8_t>(Byte()),
                           static_cast<uint8_t>(Byte()), static_cast<uint8_t>(Byte()));
      // Answers 1 because the queries above have attached a lookup; on a palette without one the
      // reset answers 0.
      ASSERT_EQ(RIPResetPalLookup(palette.get()), 1);
    }
  }
}

TEST_F(PaletteTest, NearestResolvesTheKnownCases) {
  // Equally near to both entries: the lower index.
  Palette tie = FromRgb({{14, 14, 14}, {0, 0, 0}});
  // Both entries are 3 * 49 = 147 away.
  EXPECT_EQ(RIPGetNearestPalIndex(tie.get(), 7, 7, 7), 0);
  Palette sixteen = Make(kPaletteStandard16);
  // Silver is 3 * 64 = 192 away, white 3 * 3025 = 9075, so index 8 wins clearly.
  EXPECT_EQ(RIPGetNearestPalIndex(sixteen.get(), 200, 200, 200), 8);
  EXPECT_EQ(RIPGetNearestPalIndex(sixteen.get(), 0, 0, 0), 0);
  Palette ramp = Make(kPaletteGrayRamp);
  // The nearest grey on a full ramp is the mean of the channels: (10 + 20 + 60) / 3 = 30.
  EXPECT_EQ(RIPGetNearestPalIndex(ramp.get(), 10, 20, 60), 30);
  Palette one = FromRgb({{1, 2, 3}});
  EXPECT_EQ(RIPGetNearestPalIndex(one.get(), 255, 255, 255), 0);

  // Colours are passed here as bytes with blue first, unlike the r, g, b arguments of the index
  // query; this is the same colour as the ramp query above.
  const uint8_t colour[3] = {60, 20, 10};  // blue, green, red
  uint8_t out[3] = {};
  ASSERT_EQ(RIPGetNearestPalColor(ramp.get(), colour, out), 1);
  EXPECT_TRUE(out[0] == 30 && out[1] == 30 && out[2] == 30);

  // A changed entry is answered after a reset.
  EXPECT_EQ(RIPGetNearestPalIndex(sixteen.get(), 10, 200, 30), 10);
  ASSERT_EQ(RIPSetPaletteEntry(sixteen.get(), 3, 10, 200, 30), 1);
  // The query above may have left its answer in the lookup, so the entries alone are not enough:
  // the reset makes the new entry 3 count.
  ASSERT_EQ(RIPResetPalLookup(sixteen.get()), 1);
  EXPECT_EQ(RIPGetNearestPalIndex(sixteen.get(), 10, 200, 30), 3);
}

TEST_F(PaletteTest, LookupsAreAttachedReplacedAndDestroyed) {
  Palette palette = Make(kPaletteDisplay);
  EXPECT_EQ(RIPResetPalLookup(palette.get()), 0);  // no lookup yet
  ASSERT_EQ(RIPCreatePalLookup(palette.get(), kPaletteLookupInverse), 1);
  EXPECT_EQ(palette->lookup_kind, kPaletteLookupInverse);
  // Kept only to compare addresses: a failed creation must leave this very lookup attached.
  PALETTELOOKUP* first = palette->lookup;
  ASSERT_NE(first, nullptr);

  // A lookup that cannot be made leaves the current one.
  for (int64_t n = 0; n < 3; ++n) {
    // Lets n requests succeed before the failures begin, so each round stops the creation at a
    // later point. Once a creation succeeds the old lookup has been replaced, and the loop ends
    // without comparing it.
    testing::FailAllocationsAfter(n);
    const int32_t result = RIPCreatePalLookup(palette.get(), kPaletteLookupInverse);
    // Switched off before the checks, so that nothing but the creation runs under failing
    // allocations.
    testing::StopFailingAllocations();
    if (result) break;
    EXPECT_EQ(palette->lookup, first);
  }
  // An unknown kind is refused.
  EXPECT_EQ(RIPCreatePalLookup(palette.get(), PALETTELOOKUPKIND{2}), 0);
  ASSERT_EQ(RIPDestroyPalLookup(palette.get()), 1);
  EXPECT_EQ(palette->lookup, nullptr);
  EXPECT_EQ(palette->lookup_kind, kPaletteLookupNone);

  // A query attaches a lookup of its own.
  EXPECT_EQ(RIPGetNearestPalIndex(palette.get(), 255, 0, 0), 180);
  EXPECT_EQ(palette->lookup_kind, kPaletteLookupInverse);

  Palette big = Make(kPaletteColor, 300);
  // A palette of 300 entries gets no inverse lookup, yet the query still answers.
  EXPECT_EQ(RIPCreatePalLookup(big.get(), kPaletteLookupInverse), 0);
  EXPECT_EQ(RIPGetNearestPalIndex(big.get(), 1, 2, 3), 0);
}

TEST_F(PaletteTest, CellsThatCannotBeBuiltStillAnswerTheNearestEntry) {
  // Entry 0 is never the nearest to the bright colours asked for here, so a lookup that fell
  // back on index 0 would show.
  Palette palette = FromRgb({{0, 0, 0}, {200, 0, 0}, {0, 200, 0}, {250, 250, 250}});
  // Made while memory is still available, so that only the building of cells meets the failures.
  ASSERT_EQ(RIPCreatePalLookup(palette.get(), kPaletteLookupInverse), 1);
  // The arena's first block serves the first cells; those beyond it need memory.
  testing::ResetAllocationCount();
  testing::FailAllocationsAfter(0);
  // Asks 16 * 16 = 256 colours, spread over red and green so that they need more cells than the
  // first block holds.
  for (int r = 128; r < 256; r += 8)
    for (int g = 128; g < 256; g += 8)
      ASSERT_EQ(RIPGetNearestPalIndex(palette.get(), r, g, 250), BruteNearest(*palette, r, g, 250));
  testing::StopFailingAllocations();
  // Refused requests are counted too, as all of them were refused here. Without this check the
  // test could pass with no cell ever having needed memory.
  EXPECT_GT(testing::AllocationCount(), 0) << "no cell asked for memory";
  // The same colours again with memory back: a cell that could not be built must not have left a
  // wrong answer behind.
  for (int r = 128; r < 256; r += 8)
    for (int g = 128; g < 256; g += 8)
      ASSERT_EQ(RIPGetNearestPalIndex(palette.get(), r, g, 250), BruteNearest(*palette, r, g, 250));
}

TEST_F(PaletteTest, ErrorBoundHoldsOnAGridOverTheCube) {
  Palette palette = Make(kPaletteStandard16);
  ASSERT_EQ(RIPCreatePalLookup(palette.get(), kPaletteLookupInverse), 1);
  const int32_t bound = GetPalLookupErrorBound(palette->lookup, palette->entries);
  int32_t worst = 0;
  // Steps of 3 reach both 0 and 255, so the corners of the cube are among the 86 * 86 * 86 colours
  // tried.
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 3) {
        const RPALETTEENTRY& e = palette->entries[BruteNearest(*palette, r, g, b)];
        worst = std::max(
            worst, (e.red - r) * (e.red - r) + (e.green - g) * (e.green - g) + (e.blue - b) * (e.blue - b));
      }
  // The bound speaks for every colour and the grid only samples them, so it may exceed the worst
  // distance found but never fall below it.
  EXPECT_GE(bound, worst);
  // 195075 is the squared distance from black to white. A bound that merely returned this maximum
  // would hold but say nothing about the palette.
  EXPECT_LT(bound, 3 * 255 * 255);
  // The completed octree still answers as before.
  for (int n = 0; n < 2000; ++n) {
    const int r = Byte(), g = Byte(), b = Byte();
    ASSERT_EQ(RIPGetNearestPalIndex(palette.get(), r, g, b), BruteNearest(*palette, r, g, b));
  }
  // Without a lookup there is nothing to derive a bound from, and the answer is the constant for
  // no bound.
  EXPECT_EQ(GetPalLookupErrorBound(nullptr, palette->entries), kNoDistanceBound);
}

TEST_F(PaletteTest, ThreadsQueryingOnePaletteAgreeWithBruteForce) {
  std::vector<std::array<int, 3>> colours;
  for (int i = 0; i < 256; ++i) colours.push_back({Byte(), Byte(), Byte()});
  // No query is made before the threads start, so they also meet while the lookup is first
  // attached and filled.
  Palette palette = FromRgb(colours);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, and the slots are read after the joins, so no lock is
  // needed.
  std::array<int, 8> mismatches{};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // The generator belongs to the thread, so the fixture's seed does not reach here; seeds 1 to
      // 8 give each thread different colours.
      SeedRandom(static_cast<uint64_t>(t) + 1);
      for (int n = 0; n < 4000; ++n) {
        const int r = Byte(), g = Byte(), b = Byte();
        mismatches[t] += RIPGetNearestPalIndex(palette.get(), r, g, b) != BruteNearest(*palette, r, g, b);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

TEST_F(PaletteTest, SmallColourToIndexFunctions) {
  // The system column is a display palette index. Grey 200 gives 231, which is 216 + 15, the level
  // 201. Grey 60 lies 7 from both 53 and 67 and takes the lower index, 220. Exact black gives 0,
  // while (1, 1, 1) gives 216, the first of the greys.
  const struct {
    int r, g, b, sixteen, system;
  } cases[] = {
      {200, 200, 200, 8, 231}, {100, 20, 20, 1, 72},    {250, 250, 10, 11, 210},
      {60, 60, 60, 0, 220},    {128, 128, 128, 7, 226}, {250, 250, 250, 15, 215},
      {0, 0, 0, 0, 0},         {255, 0, 0, 9, 180},     {1, 1, 1, 0, 216},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindNearest16ColorIndex(c.r, c.g, c.b), c.sixteen) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(MapRGBToSystemPaletteIndex(c.r, c.g, c.b), c.system) << c.r << "," << c.g << "," << c.b;
  }
  std::array<uint32_t, 511> squares{};
  // The table is indexed by differences from -255 to 255, so the pointer passed is to its middle,
  // and squares[0] is the square of -255.
  BuildSquaresTable(squares.data() + 255);
  EXPECT_EQ(squares[0], 255u * 255u);
  for (int n = 0; n < 20000; ++n) {
    const int r = Byte(), g = Byte(), b = Byte();
    ASSERT_EQ(FindNearest16ColorIndexByTable(squares.data() + 255, r, g, b),
              FindNearest16ColorIndex(r, g, b));
  }
  // Unsorted and with 30 twice. Level 25 lies 5 from both 20 and 30 and must give index 1, the
  // lower one, although 20 is the darker grey; level 15 gives index 0.
  Palette greys = FromRgb({{10, 10, 10}, {30, 30, 30}, {20, 20, 20}, {30, 30, 30}});
  for (int level = 0; level < 256; ++level)
    EXPECT_EQ(FindNearestGrayPaletteIndex(*greys, level), BruteNearest(*greys, level, level, level)) << level;
}

}  // namespace
}  // namespace rip
