/*
 * Checks how one solid colour is painted into tiled images by spans and by rectangles. The first
 * test fills two equal images, one by a span painter row by row and one by a single rectangle
 * call, and compares all their pixels. The second holds edge spans and codes that paint nothing
 * against bytes worked out by hand. The third paints into one locked tile with a kernel that only
 * counts, so it measures how a rectangle is split into runs, not what is painted.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rip/render_state.h"
#include "rip/rop.h"
#include "rop/kernel_types.h"
#include "rop/rop_paint.h"
#include "support/handles.h"
#include "support/paint_fixture.h"

namespace rip::test {
namespace {

using SpanPainterTest = PaintTest;

using RsPtr = RenderStateHandle;
using PainterPtr = Owned<RopSpanPainter, DestroyRopSpanPainter>;

CLR_COLORSPEC Gray(std::uint8_t g) {
  return CLR_COLORSPEC{kColorModelGray, kColorSpecFormat, 0, 0, {{g, 0, 0, 0}}};
}

// Spans painted one row at a time give what one rectangle painted at once gives, under the
// image's mask, alpha image and opacity, and through a working type.
TEST_F(SpanPainterTest, RowsOfSpansEqualOneRectangle) {
  std::mt19937 rng(31);
  struct Case {
    IMAGETYPE type;
    ROPCODE code;
    std::uint32_t opacity;
    bool coverage;  // the image's own mask and alpha image
  };
  for (const Case c :
       {Case{kImageGray8, kRopMultiply, 150, true}, Case{kImageGray8, kRopCopy, 255, false},
        Case{kImageBlackWhite1, kRopMultiplyLightness, 255, false}, Case{kImageRgb24, kRopScreen, 255, true},
        Case{kImageCmyk32, kRopHue, 150, true}, Case{kImageLab24, kRopSaturation, 255, true}}) {
    SCOPED_TRACE(::testing::Message() << c.type << " code " << c.code);
    const ImageTypeFacts& facts = *FindImageType(c.type);
    // A 1-bit type gives 1 / 8 = 0, raised to 1, because its pixels are written here as one byte
    // each, 0 or 1.
    const std::int32_t width = 700, height = 40, bytes = std::max(facts.bits / 8, 1);
    TestImage spans(c.type, width, height), whole(c.type, width, height);
    // The mask bitmap is 680 by 36, the size of mask_rect below: columns 10 to 689 and rows 2 to
    // 37, both ends counted.
    TestImage alpha(kImageSoftMask8, width, height), bits(kImageBlackWhite1, width - 20, height - 4);
    for (TestImage* t : {&spans, &whole, &alpha, &bits})
      ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
    std::vector<std::uint8_t> original(std::size_t(width) * std::size_t(height) * std::size_t(bytes));
    for (auto& b : original) b = std::uint8_t(c.type == kImageBlackWhite1 ? rng() & 1 : rng());
    WriteAll(spans.image, original);
    WriteAll(whole.image, original);
    WriteAll(alpha.image, Stretches(rng, std::size_t(width) * std::size_t(height), 9,
                                    [&] { return std::uint8_t(rng()); }));
    WriteAll(bits.image, Stretches(rng, std::size_t(width - 20) * std::size_t(height - 4), 30,
                                   [&] { return std::uint8_t(rng() & 1); }));
    RMASK* mask = c.coverage ? MaskFrom(bits.image) : nullptr;
    for (TestImage* t : {&spans, &whole}) {
      // The second number is the higher row, the fourth the lower. This clip keeps columns 3 to
      // 696 and rows 1 to 38, so a border stays unpainted in both copies.
      t->image.clip_rect = RRECT{3, height - 2, width - 4, 1};
      if (!c.coverage) continue;
      t->image.mask = mask;
      t->image.mask_rect = RRECT{10, height - 3, width - 11, 2};
      t->image.alpha = &alpha.image;
      t->image.alpha_rect = RRECT{0, height - 1, width - 1, 0};
    }
    RsPtr rs(RIPCreateRS());
    rs->opacity = c.opacity;
    const CLR_COLORSPEC color =
        c.type == kImageBlackWhite1
            ? CLR_COLORSPEC{kColorModelRgb, kColorSpecFormat, 0, 0, {{90, 0, 0, 0}}}
            : CLR_COLORSPEC{kColorModelRgb, kColorSpecFormat, 0, 0, {{90, 180, 30, 0}}};
    // The first work row holds four pixels: longer spans grow it.
    PainterPtr painter(CreateRopSpanPainter(rs.get(), spans.image, 4, color, c.code));
    ASSERT_TRUE(painter);
    // Rows -1 to 40, each from column -5 for 710 pixels, cover the same area as the 710 by 42
    // rectangle below. Spans that overrun the image or miss it whole must still return true.
    for (std::int32_t y = -1; y <= height; ++y)
      ASSERT_TRUE(PaintRopSpan(*painter, rs.get(), -5, y, width + 10));
    ASSERT_EQ(RIPScanlineROP(rs.get(), &whole.image, -5, -1, width + 10, height + 2, nullptr, nullptr,
                             nullptr, nullptr, &color, c.code),
              1);
    EXPECT_EQ(ReadAll(spans.image), ReadAll(whole.image));
    // Without this the test would pass if neither call painted a thing.
    EXPECT_NE(ReadAll(spans.image), original);
    // Both images share one mask, so it is detached from both first; otherwise they would still
    // point at it once it is destroyed.
    for (TestImage* t : {&spans, &whole}) t->image.mask = nullptr, t->image.alpha = nullptr;
    RIPDestroyMask(mask);
  }
}

TEST_F(SpanPainterTest, ShortSpansAtTheEdgesAndCodesThatLeaveTheImage) {
  TestImage image(kImageGray8, 300, 60);
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  const std::vector<std::uint8_t> zeros(300u * 60u, 0);
  WriteAll(image.image, zeros);
  PainterPtr nothing(CreateRopSpanPainter(nullptr, image.image, 10, Gray(99), kRopNothing22));
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->nothing_to_do);
  EXPECT_TRUE(PaintRopSpan(*nothing, nullptr, 0, 5, 300));
  EXPECT_EQ(ReadAll(image.image), zeros);

  EXPECT_EQ(CreateRopSpanPainter(nullptr, image.image, 10, Gray(99), kRopNone), nullptr);
  image.image.clip_rect = RRECT{20, 59, 299, 0};
  PainterPtr copy(CreateRopSpanPainter(nullptr, image.image, 10, Gray(99), kRopCopy));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(PaintRopSpan(*copy, nullptr, 299, 7, 1));  // one pixel at the right edge
  // Columns 0 to 24 meet a clip that starts at 20, so five pixels, 20 to 24, are painted.
  EXPECT_TRUE(PaintRopSpan(*copy, nullptr, 0, 8, 25));   // cut at the clip's left edge
  EXPECT_TRUE(PaintRopSpan(*copy, nullptr, 0, 9, 15));   // wholly outside the clip
  std::vector<std::uint8_t> expected = zeros;
  expected[7 * 300 + 299] = 99;
  for (std::size_t x = 20; x < 25; ++x) expected[8 * 300 + x] = 99;
  EXPECT_EQ(ReadAll(image.image), expected);
}

// The kernel is a plain function with nowhere to keep state, so it reports through these globals.
// last_count holds the latest call only.
int kernel_calls = 0;
std::uint32_t last_count = 0;
void CountingKernel(const ROPSPANARGS&, std::uint32_t count, std::uint8_t*) {
  ++kernel_calls;
  last_count = count;
}

// A part as wide as the tile, of two rows or more, is one run over the tile's rows.
TEST_F(SpanPainterTest, WholeTileWidthsPaintWithOneKernelCall) {
  TestImage image(kImageRgb24, 300, 200);  // tiles of 144 x 151
  ASSERT_TRUE(CreateImageTiles(image.image, kStorageTiled, nullptr, 0));
  TILE& tile = image.Tile(0, 0);
  ScopedTileLock lock(&tile, kLockReadWrite);
  ASSERT_TRUE(lock);
  struct Case {
    RRECT part;
    int calls;
    std::uint32_t count;
  };
  for (const Case c :
       {Case{RRECT{0, 150, 143, 0}, 1, 144u * 151u}, Case{RRECT{0, 60, 143, 20}, 1, 144u * 41u},
        Case{RRECT{0, 20, 143, 20}, 1, 144u}, Case{RRECT{1, 60, 143, 20}, 41, 143u}}) {
    RopPaint paint;
    paint.image = &image.image;
    paint.image_bits = 24;
    paint.solid = CountingKernel;
    paint.tile = &tile;
    paint.part = c.part;
    // The flag is true in all four cases, so the part alone decides the split: 144 columns by rows
    // 20 to 60 make one run of 144 * 41 = 5904 pixels, while starting at column 1 leaves 143
    // columns and takes 41 runs.
    paint.whole_rect = true;
    SeekRopPaintRow(&paint, &c.part);
    kernel_calls = 0;
    PaintRopRect(&paint, 0, 0, c.part.right - c.part.left + 1, nullptr);
    EXPECT_EQ(kernel_calls, c.calls);
    EXPECT_EQ(last_count, c.count);
  }
}

}  // namespace
}  // namespace rip::test
