// The soft-mask filters cut into tasks give the bytes of one task, at every thread limit, tiled
// and in one block; their progress still rises to the total, and a stop stops every piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/task_split.h"
#include "rip/rip.h"
#include "support/paint_fixture.h"
#include "support/progress_watch.h"
#include "support/small_pieces.h"
#include "support/started_library.h"
#include "tiles/tile_manager.h"

namespace rip::test {
namespace {

using SoftSplitTest = StartedLibraryTest<5>;

// Large enough for several pieces each way of three tiles by three, small enough to check.
constexpr std::int32_t kW = 700, kH = 620;

// Blobs of 255 with soft flanks, stretches of 0 between them and some noise: every filter has
// edges, plateaus and specks to work on.
std::vector<std::uint8_t> Input(std::int32_t w = kW, std::int32_t h = kH) {
  std::mt19937 rng(21);
  std::vector<std::uint8_t> bytes(std::size_t(w) * std::size_t(h));
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int32_t dx = x % 173 - 80, dy = y % 151 - 70, d = dx * dx + dy * dy;
      std::uint8_t v = d < 50 * 50 ? 255 : d < 60 * 60 ? std::uint8_t(255 - (d - 2500) / 5) : 0;
      if (rng() % 61 == 0) v = std::uint8_t(rng());
      bytes[std::size_t(y) * std::size_t(w) + std::size_t(x)] = v;
    }
  }
  return bytes;
}

ImageHandle Make(const std::vector<std::uint8_t>& bytes, IMAGESTORAGE storage) {
  ImageHandle image(RIPCreateImageEx(kImageSoftMask8, kW, kH, 0, 0, storage, nullptr, 0));
  if (image) WriteAll(*image, bytes);
  return image;
}

using Filter = std::function<std::int32_t(_tag_RS*, _rimage*)>;

struct Case {
  std::string name;
  Filter run;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const FEATHERMODE modes[] = {kFeatherInwards, kFeatherBothWays, kFeatherOutwards, kFeatherBlur};
  const FEATHERKIND kinds[] = {kFeatherLinear, kFeatherSCurve, kFeatherFlat, kFeatherGaussian};
  for (const FEATHERMODE mode : modes) {
    for (const FEATHERKIND kind : kinds) {
      for (const std::int32_t width : {2, 9}) {
        // The image's edges count as edges for the wider one.
        const std::int32_t border = width > 2;
        cases.push_back({"feather mode " + std::to_string(mode) + " kind " + std::to_string(kind) +
                             " width " + std::to_string(width),
                         [=](_tag_RS* rs, _rimage* soft) {
                           return RIPFeatherSoftMask(rs, soft, width, mode, kind, border, nullptr);
                         }});
      }
    }
  }
  const RRECT part{90, 500, 610, 130};
  cases.push_back({"feather part", [part](_tag_RS* rs, _rimage* soft) {
                     return RIPFeatherSoftMask(rs, soft, 5, kFeatherOutwards, kFeatherQuadratic, 0, &part);
                   }});
  // Inwards and both ways work on a copy of the part, which shares no tile's block when the
  // part starts and ends inside tiles.
  for (const FEATHERMODE mode : {kFeatherInwards, kFeatherBothWays}) {
    const RRECT odd{37, 190, 6000, 3};
    cases.push_back({"feather part mode " + std::to_string(mode), [odd, mode](_tag_RS* rs, _rimage* soft) {
                       return RIPFeatherSoftMask(rs, soft, 5, mode, kFeatherQuadratic, 0, &odd);
                     }});
  }
  cases.push_back({"average", [](_tag_RS* rs, _rimage* soft) { return RIPAverageSoftMask(rs, soft, 4); }});
  for (const std::int32_t r : {1, 5})
    cases.push_back({"median " + std::to_string(r),
                     [r](_tag_RS* rs, _rimage* soft) { return RIPSmoothSoftMask(rs, soft, r); }});
  cases.push_back({"grow", [](_tag_RS* rs, _rimage* soft) { return RIPExpandSoftMaskBorder(rs, soft, 6); }});
  cases.push_back(
      {"shrink", [](_tag_RS* rs, _rimage* soft) { return RIPReduceSoftMaskBorder(rs, soft, 6); }});
  // The noise leaves low specks inside the blobs, holes to fill.
  cases.push_back(
      {"holes", [](_tag_RS* rs, _rimage* soft) { return RIPRemoveSoftMaskHoles(rs, soft, 120); }});
  return cases;
}

struct Filtered {
  std::int32_t answer;
  std::vector<std::uint8_t> pixels;
};

Filtered FilterCopy(const Filter& filter, _tag_RS* rs, const std::vector<std::uint8_t>& input,
                    IMAGESTORAGE storage, std::int32_t limit) {
  EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
  ImageHandle soft = Make(input, storage);
  if (!soft) return {-1, {}};
  const std::int32_t answer = filter(rs, soft.get());
  return {answer, ReadAll(*soft)};
}

TEST_F(SoftSplitTest, ManyTasksGiveTheBytesOfOne) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  const std::vector<std::uint8_t> input = Input();
  for (const Case& c : Cases()) {
    for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      // A host's call without a render state, and one with a render state of its own.
      RenderStateHandle rs(storage == kImageStorageTiled ? RIPCreateRS() : nullptr);
      const Filtered want = FilterCopy(c.run, rs.get(), input, storage, 0);
      ASSERT_EQ(want.answer, 1) << c.name;
      ASSERT_NE(want.pixels, input) << c.name;
      for (const std::int32_t limit : {1, 2, 3, -1}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", storage " << storage << ", limit " << limit);
        const Filtered got = FilterCopy(c.run, rs.get(), input, storage, limit);
        ASSERT_EQ(got.answer, 1);
        ASSERT_EQ(got.pixels, want.pixels);
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

// The filters hold a tile row or column of the soft mask at a time; a store too small for that
// (the smallest budget, some 13 free blocks, under rows of 24 tiles) makes them lock a tile at
// a time instead, with the bytes of a store that holds the rows. Such a store also lends a split
// no more tasks than it has blocks for, however many threads the pool may run: with a task for
// each of 24 tile columns, their locks would find it full of each other's tiles.
TEST_F(SoftSplitTest, AStoreTooSmallForATileRowGivesTheSameBytes) {
  constexpr std::int32_t kWide = 24 * 256, kLow = 200;
  const std::vector<std::uint8_t> input = Input(kWide, kLow);
  const auto filter = [&](const Case& c) {
    ImageHandle soft(RIPCreateImageEx(kImageSoftMask8, kWide, kLow, 0, 0, kImageStorageTiled, nullptr, 0));
    if (!soft) return std::vector<std::uint8_t>{};
    WriteAll(*soft, input);
    return c.run(nullptr, soft.get()) == 1 ? ReadAll(*soft) : std::vector<std::uint8_t>{};
  };
  const std::vector<Case> cases = Cases();
  std::vector<std::vector<std::uint8_t>> want;
  for (const Case& c : cases) {
    want.push_back(filter(c));
    ASSERT_EQ(want.back().size(), input.size()) << c.name;
  }
  RIPShutdownTileManager();
  ASSERT_TRUE(Start());
  MTSetThreadLimit(4 * std::max<std::int32_t>(MTGetCPUCount(), 8), kThreadModeOversubscribe);
  EXPECT_LE(std::uint64_t(SplitTaskCount()) * kBlocksATaskHolds, MemoryBudgetBytes(0) / 65536);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(filter(cases[i]), want[i]) << cases[i].name;
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
  RIPShutdownTileManager();
  EXPECT_GE(SplitTaskCount(), std::min<std::int32_t>(MTGetCPUCount(), 8));
}

// A chroma key reads an RGB image beneath the soft mask, whose tiles lie on another grid.
TEST_F(SoftSplitTest, ChromaKeysGiveTheBytesOfOneTask) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  std::mt19937 rng(4);
  std::vector<std::uint8_t> rgb_pixels(std::size_t(kW) * kH * 3);
  for (std::size_t i = 0; i < rgb_pixels.size(); ++i)
    rgb_pixels[i] = std::uint8_t(i % 3 == 0 ? rng() % 256 : 90 + rng() % 40);
  // By the raw channels, and by hue, saturation and brightness, which each pixel converts to.
  const CLR_COLORSPEC rgb[3] = {{kColorModelRgb, kColorSpecFormat, 0, 0, {{30, 20, 10, 0}}},
                                {kColorModelRgb, kColorSpecFormat, 0, 0, {{100, 100, 100, 0}}},
                                {kColorModelRgb, kColorSpecFormat, 0, 0, {{60, 25, 40, 0}}}};
  const auto hsb = [](int hue, int saturation, int brightness) {
    CLR_COLORSPEC spec{};
    spec.model = kColorModelHsb;
    spec.format = kColorSpecFormat;
    spec.components.hsb = CLR_HSB{std::uint16_t(hue), std::uint8_t(saturation), std::uint8_t(brightness)};
    return spec;
  };
  const CLR_COLORSPEC by_hsb[3] = {hsb(40, 60, 50), hsb(200, 120, 110), hsb(60, 60, 50)};
  const struct {
    CHROMAMODE mode;
    const CLR_COLORSPEC* specs;
  } modes[] = {{kChromaAutomatic, rgb}, {kChromaHsb, by_hsb}, {kChromaHue, by_hsb}};
  const std::vector<std::uint8_t> input = Input();
  for (const auto& m : modes) {
    for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
      ImageHandle image(RIPCreateImageEx(kImageRgb24, kW, kH, 0, 0, storage, nullptr, 0));
      ASSERT_TRUE(image);
      WriteAll(*image, rgb_pixels);
      const Filter chroma = [&](_tag_RS* rs, _rimage* soft) {
        CLR_COLORSPEC lower = m.specs[0], key = m.specs[1], upper = m.specs[2];
        return RIPSetChromaSoftMask(rs, soft, image.get(), &lower, &key, &upper, 1, 60, 1, m.mode);
      };
      const Filtered want = FilterCopy(chroma, nullptr, input, storage, 0);
      ASSERT_EQ(want.answer, 1);
      ASSERT_NE(std::count(want.pixels.begin(), want.pixels.end(), 0), 0);
      ASSERT_NE(std::count(want.pixels.begin(), want.pixels.end(), 0), std::ptrdiff_t(want.pixels.size()));
      for (const std::int32_t limit : {1, 2, 3, -1}) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << m.mode << ", storage " << storage << ", limit " << limit);
        const Filtered got = FilterCopy(chroma, nullptr, input, storage, limit);
        ASSERT_EQ(got.answer, 1);
        ASSERT_EQ(got.pixels, want.pixels);
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

// Colour masks by ranges and by tolerance tables, over an image three 1-bit tiles high (their
// pieces are the 1-bit image's tile rows), the similar-colour mask within a clip rectangle that
// cuts into the first and last of them.
TEST_F(SoftSplitTest, ColourSelectionsGiveTheBytesOfOneTask) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  constexpr std::int32_t kCw = 900, kCh = 1500;
  std::mt19937 rng(12);
  std::vector<std::uint8_t> rgb(std::size_t(kCw) * kCh * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = std::uint8_t(i % 3 == 1 ? rng() % 256 : 100 + rng() % 60);
  std::vector<std::uint32_t> storage(3 * 256);
  COLORTOLERANCE tables{};
  for (int c = 0; c < 3; ++c) {
    tables.table[c] = &storage[std::size_t(c) * 256];
    for (int v = 0; v < 256; ++v) tables.table[c][v] = (v * (c + 3)) % 7 < 4;
  }
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  for (const IMAGESTORAGE kind : {kImageStorageTiled, kImageStorageOneBlock}) {
    ImageHandle image(RIPCreateImageEx(kImageRgb24, kCw, kCh, 0, 0, kind, nullptr, 0));
    ASSERT_TRUE(image);
    WriteAll(*image, rgb);
    const auto select = [&](std::int32_t limit, bool similar) {
      EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
      ImageHandle bits;
      if (similar) {
        const RRECT clip{30, 1400, 880, 100};
        RIPSetClipRect(nullptr, image.get(), &clip);
        MaskHandle mask(RIPCreateSimilarColorMask(nullptr, image.get(), &tables));
        const RRECT whole{0, kCh - 1, kCw - 1, 0};
        RIPSetClipRect(nullptr, image.get(), &whole);
        if (mask) bits.reset(RIPCreateBWImageFromMask(mask.get()));
      } else {
        CLR_COLORSPEC lows[2] = {{kColorModelRgb, kColorSpecFormat, 0, 0, {{100, 0, 100, 0}}},
                                 {kColorModelRgb, kColorSpecFormat, 0, 0, {{140, 200, 0, 0}}}};
        CLR_COLORSPEC highs[2] = {{kColorModelRgb, kColorSpecFormat, 0, 0, {{130, 90, 150, 0}}},
                                  {kColorModelRgb, kColorSpecFormat, 0, 0, {{160, 255, 255, 0}}}};
        bits.reset(RIPCreateColorMask(rs.get(), image.get(), lows, highs, 2, 1));
      }
      return bits ? ReadAll(*bits) : std::vector<std::uint8_t>{};
    };
    for (const bool similar : {false, true}) {
      const std::vector<std::uint8_t> want = select(0, similar);
      ASSERT_EQ(want.size(), std::size_t(kCw) * kCh);
      const auto set = std::count(want.begin(), want.end(), 1);
      ASSERT_GT(set, 0);
      ASSERT_LT(set, std::ptrdiff_t(want.size()));
      for (const std::int32_t limit : {1, 2, 3, -1}) {
        SCOPED_TRACE(::testing::Message()
                     << "storage " << kind << ", similar " << similar << ", limit " << limit);
        ASSERT_EQ(select(limit, similar), want);
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

// The mask of where two images differ, the second read at an offset, so that its tiles lie on
// another grid than the new soft mask's.
TEST_F(SoftSplitTest, DifferenceMasksGiveTheBytesOfOneTask) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  std::mt19937 rng(9);
  std::vector<std::uint8_t> rgb(std::size_t(kW) * kH * 3);
  for (std::uint8_t& v : rgb) v = std::uint8_t(rng() % 4);
  constexpr std::int32_t kDx = 7, kDy = 5, kW2 = kW - kDx, kH2 = kH - kDy;
  for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
    ImageHandle first(RIPCreateImageEx(kImageRgb24, kW, kH, 0, 0, storage, nullptr, 0));
    ImageHandle second(RIPCreateImageEx(kImageRgb24, kW, kH, 0, 0, storage, nullptr, 0));
    ASSERT_TRUE(first && second);
    WriteAll(*first, rgb);
    WriteAll(*second, rgb);
    const auto differ = [&](std::int32_t limit) {
      EXPECT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
      ImageHandle soft(RIPConstructDifferenceSoftmask(first.get(), 0, 0, second.get(), kDx, kDy, kW2, kH2));
      return soft ? ReadAll(*soft) : std::vector<std::uint8_t>{};
    };
    const std::vector<std::uint8_t> want = differ(0);
    ASSERT_EQ(want.size(), std::size_t(kW2) * kH2);
    // 255 exactly where the pixel at (x, y) differs from the one at (x + 7, y + 5).
    std::size_t differing = 0;
    for (std::int32_t y = 0; y < kH2; ++y) {
      for (std::int32_t x = 0; x < kW2; ++x) {
        const std::uint8_t* a = &rgb[(std::size_t(y) * kW + std::size_t(x)) * 3];
        const std::uint8_t* b = &rgb[(std::size_t(y + kDy) * kW + std::size_t(x + kDx)) * 3];
        differing += !std::equal(a, a + 3, b);
      }
    }
    ASSERT_EQ(std::size_t(std::count(want.begin(), want.end(), 255)), differing);
    for (const std::int32_t limit : {1, 2, 3, -1}) {
      SCOPED_TRACE(::testing::Message() << "storage " << storage << ", limit " << limit);
      ASSERT_EQ(differ(limit), want);
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

TEST_F(SoftSplitTest, PiecesReportRisingProgressAndAllStop) {
  const SmallPieces small_pieces;
  if (MTGetCPUCount() < 2) GTEST_SKIP() << "one processor: no split";
  RenderStateHandle rs(RIPCreateRS());
  ASSERT_TRUE(rs);
  ProgressWatch watch;
  rs->progress = &ProgressWatch::Hear;
  rs->progress_data = &watch;
  const std::vector<std::uint8_t> input = Input();
  for (const Case& c : Cases()) {
    if (c.name.find("width 9") == std::string::npos && c.name.find("feather") == 0) continue;
    for (const std::int32_t limit : {1, 3, -1}) {
      for (const bool stop : {false, true}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", limit " << limit << ", stop " << stop);
        watch = ProgressWatch{{}, stop};
        const Filtered filtered = FilterCopy(c.run, rs.get(), input, kImageStorageTiled, limit);
        ASSERT_FALSE(watch.seen.empty());
        if (stop) {
          // Failure, and no word after the callback's 0.
          EXPECT_EQ(filtered.answer, 0);
          EXPECT_EQ(watch.seen.size(), 1u);
          continue;
        }
        EXPECT_EQ(filtered.answer, 1);
        watch.ExpectRisingToTheTotal();
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip::test
