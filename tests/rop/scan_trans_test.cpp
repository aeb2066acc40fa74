/*
 * Paints a colour with RIPScanTrans onto tiled images that have a separate transparency image, and
 * checks both planes byte for byte. The tests fill the images with known or seeded random bytes,
 * make the call, read the images back and compare them with a result worked out apart from it: by
 * the span kernels, the compositing core, the plain raster operation or arithmetic. In the
 * transparency image 0 is empty and 255 is opaque. To bring in a soft mask, a test sets
 * kBlitUseSourceAlpha and passes the mask together with its rectangle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/random.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rop/alpha_composite.h"
#include "rop/kernel_types.h"
#include "support/paint_fixture.h"

namespace rip::test {
namespace {

using ScanTransTest = PaintTest;

CLR_COLORSPEC Gray(std::uint8_t g) {
  return CLR_COLORSPEC{kColorModelGray, kColorSpecFormat, 0, 0, {{g, 0, 0, 0}}};
}

// With no render state and no masks the coverage is full, so nothing of the backdrop of 7 may
// remain. At 300 pixels wide the images take two tile columns, so the paint has to cross a tile
// edge.
TEST_F(ScanTransTest, FullCoverageOverNoTransparencyGivesTheColourOpaque) {
  TestImage image(kImageGray8, 300, 270), transparency(kImageSoftMask8, 300, 270);
  for (TestImage* t : {&image, &transparency})
    ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
  WriteAll(image.image, std::vector<std::uint8_t>(300u * 270u, 7));
  WriteAll(transparency.image, std::vector<std::uint8_t>(300u * 270u, 0));
  const CLR_COLORSPEC color = Gray(200);
  ASSERT_EQ(RIPScanTrans(nullptr, &image.image, &transparency.image, nullptr, 0, 0, 300, 270, nullptr,
                         nullptr, nullptr, nullptr, &color, kRopCopy),
            1);
  EXPECT_EQ(ReadAll(image.image), std::vector<std::uint8_t>(300u * 270u, 200));
  EXPECT_EQ(ReadAll(transparency.image), std::vector<std::uint8_t>(300u * 270u, 255));
}

// Random pixels, transparency and a soft mask: each pixel as the compositing core makes it
// from the colour and the code's result, one pixel at a time.
TEST_F(ScanTransTest, CodesCompositeThroughTheCore) {
  std::mt19937 rng(41);
  TestImage image(kImageRgb24, 300, 160), transparency(kImageSoftMask8, 300, 160),
      soft(kImageSoftMask8, 300, 160);
  for (TestImage* t : {&image, &transparency, &soft})
    ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
  std::vector<std::uint8_t> pixels(300u * 160u * 3u), alpha(300u * 160u);
  for (auto& b : pixels) b = std::uint8_t(rng());
  for (auto& b : alpha) b = std::uint8_t(rng() % 3 == 0 ? 0 : rng());
  // The draw gives 0 for a quarter and 1 to 254 otherwise, never 255, so a painted pixel in this
  // test is always partly covered.
  const auto soft_bytes =
      Stretches(rng, 300u * 160u, 6, [&] { return std::uint8_t(rng() % 4 == 0 ? 0 : 1 + rng() % 254); });
  WriteAll(soft.image, soft_bytes);
  const CLR_COLORSPEC color{kColorModelRgb, kColorSpecFormat, 0, 0, {{30, 140, 250, 0}}};
  for (const ROPCODE code : {kRopCopy, kRopMultiply, kRopDifference}) {
    SCOPED_TRACE(code);
    WriteAll(image.image, pixels);
    WriteAll(transparency.image, alpha);
    // Only the return of 1 is checked here. That the call painted nothing shows in the comparison
    // at the end of the loop, since the expected planes start from the same bytes and take the
    // paint once.
    ASSERT_EQ(RIPScanTrans(nullptr, &image.image, &transparency.image, nullptr, 5, 5, 290, 150, nullptr,
                           nullptr, &soft.image, nullptr, &color, std::uint32_t{code} | kBlitUseSourceAlpha),
              1);  // an alpha image without its rectangle: nothing to do
    // Rectangles are given as left, top, right, bottom with both ends included, so 300 by 160
    // pixels end at 299 and 159.
    const RRECT soft_rect{0, 159, 299, 0};
    ASSERT_EQ(
        RIPScanTrans(nullptr, &image.image, &transparency.image, nullptr, 5, 5, 290, 150, nullptr, nullptr,
                     &soft.image, &soft_rect, &color, std::uint32_t{code} | kBlitUseSourceAlpha),
        1);
    std::vector<std::uint8_t> want = pixels, want_alpha = alpha;
    const RopSpanKernelPair& pair = FindRopSpanKernels(kImageRgb24, 24)[code];
    // The bounds repeat the call: x 5 to 294 and y 5 to 154. Pixels outside them keep their
    // starting bytes in the expected planes, so the full comparison also catches paint beyond the
    // rectangle.
    for (std::int32_t y = 5; y < 155; ++y) {
      for (std::int32_t x = 5; x < 295; ++x) {
        const std::size_t at = std::size_t(y) * 300 + std::size_t(x);
        const std::uint8_t c = soft_bytes[at];
        if (c == 0) continue;
        // The kernel works in place, so it gets a copy of the backdrop; the composite still needs
        // the old pixel in want to blend against.
        std::uint8_t rop[3] = {want[at * 3], want[at * 3 + 1], want[at * 3 + 2]};
        ROPSPANARGS args{nullptr, 0, color, 3};
        if (code != kRopCopy) pair.solid(args, 1, rop);
        // For a copy the code's result is the colour itself, so no separate result is passed; for
        // the other codes the core blends the kernel's output. Going one pixel at a time, with its
        // own coverage byte, keeps the model independent of how the call splits its runs.
        AlphaCompositeRow24(&want[at * 3], &want_alpha[at], color.components.bytes, 0, nullptr,
                            code != kRopCopy ? rop : nullptr, &c, 1);
      }
    }
    EXPECT_EQ(ReadAll(image.image), want);
    EXPECT_EQ(ReadAll(transparency.image), want_alpha);
  }
}

// Where the image is opaque a pixel becomes the code's result.
TEST_F(ScanTransTest, OpaquePixelsTakeTheCodesResult) {
  std::mt19937 rng(43);
  for (const IMAGETYPE type : {kImageCmyk32, kImageLab24, kImageGray8}) {
    SCOPED_TRACE(type);
    const std::int32_t bytes = FindImageType(type)->bits / 8;
    TestImage image(type, 200, 120), transparency(kImageSoftMask8, 200, 120);
    for (TestImage* t : {&image, &transparency})
      ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
    std::vector<std::uint8_t> pixels(200u * 120u * std::size_t(bytes));
    for (auto& b : pixels) b = std::uint8_t(rng());
    WriteAll(image.image, pixels);
    WriteAll(transparency.image, std::vector<std::uint8_t>(200u * 120u, 255));
    // The colour is given in the image's own model, so its bytes can go to the kernel unconverted;
    // for Lab the fourth byte is not part of the pixel.
    CLR_COLORSPEC color{
        type == kImageCmyk32 ? kColorModelCmyk : kColorModelLab, kColorSpecFormat, 0, 0, {{10, 200, 90, 30}}};
    if (type == kImageGray8) color = Gray(77);
    ASSERT_EQ(RIPScanTrans(nullptr, &image.image, &transparency.image, nullptr, 0, 0, 200, 120, nullptr,
                           nullptr, nullptr, nullptr, &color, kRopDifference),
              1);
    const RopSpanKernelPair& pair = FindRopSpanKernels(type, std::uint32_t(bytes * 8))[kRopDifference];
    ROPSPANARGS args{nullptr, 0, color, bytes};
    // Full coverage over an opaque backdrop needs no blend, so the kernel alone turns the original
    // bytes into the expected image.
    for (std::size_t i = 0; i < pixels.size(); i += std::size_t(bytes)) pair.solid(args, 1, &pixels[i]);
    EXPECT_EQ(ReadAll(image.image), pixels);
  }
}

// Over opaque pixels, a code that CMYK or Lab paint through RGB gives what the colour raster
// operation gives.
TEST_F(ScanTransTest, OpaquePixelsThroughRgbMatchTheRasterOperation) {
  std::mt19937 rng(47);
  const CLR_COLORSPEC color{kColorModelRgb, kColorSpecFormat, 0, 0, {{200, 40, 120, 0}}};
  for (const IMAGETYPE type : {kImageCmyk32, kImageLab24}) {
    const std::int32_t bytes = FindImageType(type)->bits / 8;
    TestImage image(type, 200, 120), expected(type, 200, 120), transparency(kImageSoftMask8, 200, 120);
    for (TestImage* t : {&image, &expected, &transparency})
      ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
    std::vector<std::uint8_t> pixels(200u * 120u * std::size_t(bytes));
    for (auto& b : pixels) b = std::uint8_t(rng());
    for (const ROPCODE code : {kRopHueSaturation, kRopSaturation, kRopBrightness}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " code " << code);
      WriteAll(image.image, pixels);
      WriteAll(expected.image, pixels);
      // Written afresh for each code, as the call before may have changed the plane and the match
      // is only expected over 255.
      WriteAll(transparency.image, std::vector<std::uint8_t>(200u * 120u, 255));
      ASSERT_EQ(RIPScanTrans(nullptr, &image.image, &transparency.image, nullptr, 0, 0, 200, 120, nullptr,
                             nullptr, nullptr, nullptr, &color, code),
                1);
      ASSERT_EQ(RIPScanlineROP(nullptr, &expected.image, 0, 0, 200, 120, nullptr, nullptr, nullptr, nullptr,
                               &color, code),
                1);
      EXPECT_EQ(ReadAll(image.image), ReadAll(expected.image));
      // Two calls that both did nothing would also agree, so the paint must have changed
      // something.
      EXPECT_NE(ReadAll(image.image), pixels);
    }
  }
}

TEST_F(ScanTransTest, BitImagesTakeTheColourAndBadTransparencyIsRefused) {
  TestImage bw(kImageBlackWhite1, 100, 70), transparency(kImageSoftMask8, 100, 70),
      soft(kImageSoftMask8, 100, 70);
  for (TestImage* t : {&bw, &transparency, &soft})
    ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
  WriteAll(bw.image, std::vector<std::uint8_t>(7000, 0));
  WriteAll(transparency.image, std::vector<std::uint8_t>(7000, 3));
  std::vector<std::uint8_t> soft_bytes(7000, 0);
  // Every third pixel in running order gets coverage 60. As 100 is not a multiple of 3, the
  // covered columns shift from row to row: 0, 3, 6 in the first, then 2, 5, 8 in the next.
  for (std::size_t i = 0; i < 7000; i += 3) soft_bytes[i] = 60;
  WriteAll(soft.image, soft_bytes);
  const RRECT soft_rect{0, 69, 99, 0};
  const CLR_COLORSPEC white{kColorModelBlackWhite, kColorSpecFormat, 0, 0, {{1, 0, 0, 0}}};
  // Partial coverage still paints the whole pixel and makes it opaque.
  ASSERT_EQ(RIPScanTrans(nullptr, &bw.image, &transparency.image, nullptr, 0, 0, 100, 70, nullptr, nullptr,
                         &soft.image, &soft_rect, &white, std::uint32_t{kRopCopy} | kBlitUseSourceAlpha),
            1);
  std::vector<std::uint8_t> bits(7000, 0), alpha(7000, 3);
  // A covered pixel goes from 0 to 1 and its transparency from 3 to 255, with no trace of the 60;
  // the others keep 0 and 3.
  for (std::size_t i = 0; i < 7000; i += 3) bits[i] = 1, alpha[i] = 255;
  EXPECT_EQ(ReadAll(bw.image), bits);
  EXPECT_EQ(ReadAll(transparency.image), alpha);

  TestImage grey(kImageGray8, 100, 70), small(kImageSoftMask8, 99, 70), rgb(kImageRgb24, 100, 70);
  for (TestImage* t : {&grey, &small, &rgb})
    ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
  WriteAll(grey.image, std::vector<std::uint8_t>(7000, 0));
  const CLR_COLORSPEC color = Gray(90);
  // Refused are a soft mask one column narrower than the image, an image of three bytes a pixel,
  // and the painted grey image given as its own transparency. The check after the loop holds that
  // no refusal came after some painting.
  for (_rimage* refused : {&small.image, &rgb.image, &grey.image}) {
    EXPECT_EQ(RIPScanTrans(nullptr, &grey.image, refused, nullptr, 0, 0, 100, 70, nullptr, nullptr, nullptr,
                           nullptr, &color, kRopCopy),
              0);
  }
  EXPECT_EQ(ReadAll(grey.image), std::vector<std::uint8_t>(7000, 0));
}

// Owns a render state with a given opacity for one scope. The initializer creates rs before the
// constructor body sets the opacity on it. The destructor frees it, so an object must not be
// copied: two would destroy the same state.
struct RenderState {
  _tag_RS* rs = RIPCreateRS();
  explicit RenderState(std::uint32_t opacity) { RIPSetOpacity(rs, opacity); }
  ~RenderState() { RIPDestroyRS(rs); }
};

// The dissolve copies the colour, opaque, into the pixels its draws pick and leaves the
// rest; each pixel is one draw of the thread's generator, so a seed repeats the pattern.
TEST_F(ScanTransTest, DissolvePicksWholePixelsByTheOpacity) {
  constexpr std::int32_t kW = 300, kH = 270;
  constexpr std::size_t kCount = std::size_t(kW) * kH;
  TestImage image(kImageGray8, kW, kH), transparency(kImageSoftMask8, kW, kH), soft(kImageSoftMask8, kW, kH);
  for (TestImage* t : {&image, &transparency, &soft})
    ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
  const CLR_COLORSPEC color = Gray(200);
  // Puts both images back to 7 and 30, paints once and returns copies of the two planes, so that
  // calls can be compared. The seed is set directly before the call, because a draw in between
  // would shift the pattern. Without a rectangle no soft mask is passed either.
  auto paint = [&](std::uint32_t opacity, std::uint64_t seed, std::uint32_t flags, const RRECT* soft_rect) {
    WriteAll(image.image, std::vector<std::uint8_t>(kCount, 7));
    WriteAll(transparency.image, std::vector<std::uint8_t>(kCount, 30));
    RenderState state(opacity);
    SeedRandom(seed);
    EXPECT_EQ(RIPScanTrans(state.rs, &image.image, &transparency.image, nullptr, 0, 0, kW, kH, nullptr,
                           nullptr, soft_rect ? &soft.image : nullptr, soft_rect, &color,
                           std::uint32_t{kRopDissolve} | flags),
              1);
    return std::pair{ReadAll(image.image), ReadAll(transparency.image)};
  };
  // Counts the taken pixels and checks that the two planes agree at each one: 200 with 255, or 7
  // with 30. A blended pixel, say 120, counts as not picked and then fails against 7.
  auto taken = [&](const auto& result) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
      const bool picked = result.first[i] == 200;
      EXPECT_EQ(result.second[i], picked ? 255 : 30) << i;
      EXPECT_EQ(result.first[i], picked ? 200 : 7) << i;
      n += picked;
    }
    return n;
  };

  EXPECT_EQ(taken(paint(255, 1, 0, nullptr)), kCount);
  EXPECT_EQ(image.image.alpha, nullptr);  // the pattern is lent for the call only
  const auto half = paint(128, 5, 0, nullptr);
  // Each pixel is taken with chance 129/256; 4 standard deviations of the count either side.
  const double mean = double(kCount) * 129 / 256, spread = 4 * std::sqrt(mean * 127 / 256);
  // For 81000 pixels the mean is about 40816 and the spread about 569, so a count from 40248 to
  // 41385 passes.
  const double n = double(taken(half));
  EXPECT_GT(n, mean - spread);
  EXPECT_LT(n, mean + spread);
  EXPECT_EQ(paint(128, 5, 0, nullptr), half);
  EXPECT_NE(paint(128, 6, 0, nullptr), half);

  // The caller's soft mask weighs the chance and limits the pattern to its rectangle: where
  // it is 0, or outside it, nothing is taken; where it is 255 at full opacity, all is.
  std::vector<std::uint8_t> soft_bytes(kCount);
  for (std::size_t i = 0; i < kCount; ++i) soft_bytes[i] = (i / 7) % 2 ? 255 : 0;
  WriteAll(soft.image, soft_bytes);
  // The rectangle stops at row 259 although the mask has bytes up to row 269, so the last ten rows
  // must stay untaken whatever the mask holds there.
  const RRECT soft_rect{0, kH - 11, kW - 1, 0};
  const auto masked = paint(255, 2, kBlitUseSourceAlpha, &soft_rect);
  taken(masked);
  for (std::size_t i = 0; i < kCount; ++i) {
    const bool inside = i / kW <= std::size_t(kH - 11);
    EXPECT_EQ(masked.first[i] == 200, inside && soft_bytes[i] == 255) << i;
  }
}

// The clearing code makes the transparency 0 where the coverage lies, weighed by it, and
// never touches the pixels; its transparency may lie elsewhere over the image.
TEST_F(ScanTransTest, ClearingCodeEmptiesTheTransparencyUnderTheCoverage) {
  std::mt19937 rng(47);
  constexpr std::int32_t kW = 280, kH = 150;
  constexpr std::size_t kCount = std::size_t(kW) * kH;
  TestImage image(kImageRgb24, kW, kH), transparency(kImageSoftMask8, kW, kH), soft(kImageSoftMask8, kW, kH);
  for (TestImage* t : {&image, &transparency, &soft})
    ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
  std::vector<std::uint8_t> pixels(kCount * 3), alpha(kCount);
  for (auto& b : pixels) b = std::uint8_t(rng());
  for (auto& b : alpha) b = std::uint8_t(rng());
  const auto soft_bytes = Stretches(rng, kCount, 9, [&] { return std::uint8_t(rng() % 3 ? rng() : 255); });
  WriteAll(soft.image, soft_bytes);
  const RRECT soft_rect{0, kH - 1, kW - 1, 0};
  const CLR_COLORSPEC color = Gray(9);

  struct Case {
    std::uint32_t opacity;
    bool soft;
    RRECT placed;  // where the transparency's pixel (0, 0) lies over the image
  };
  // The cases take full and partial opacity alone, then the soft mask at full opacity, then mask,
  // opacity and a shifted transparency together. Only left and bottom of placed enter the expected
  // values.
  for (const Case& c : {Case{255, false, {0, 0, 0, 0}}, Case{90, false, {0, 0, 0, 0}},
                        Case{255, true, {0, 0, 0, 0}}, Case{200, true, {-37, 0, 0, 21}}}) {
    SCOPED_TRACE(::testing::Message() << c.opacity << " " << c.soft << " " << c.placed.left);
    WriteAll(image.image, pixels);
    WriteAll(transparency.image, alpha);
    RenderState state(c.opacity);
    const std::int32_t x = 10, y = 5, w = 250, h = 130;
    ASSERT_EQ(RIPScanTrans(state.rs, &image.image, &transparency.image, &c.placed, x, y, w, h, nullptr,
                           nullptr, c.soft ? &soft.image : nullptr, c.soft ? &soft_rect : nullptr, &color,
                           std::uint32_t{kRopNothing35} | (c.soft ? std::uint32_t{kBlitUseSourceAlpha} : 0u)),
              1);
    EXPECT_EQ(ReadAll(image.image), pixels);
    std::vector<std::uint8_t> want = alpha;
    for (std::int32_t iy = y; iy < y + h; ++iy) {
      for (std::int32_t ix = x; ix < x + w; ++ix) {
        // From image to transparency coordinates. In the shifted case image pixel (10, 21) falls
        // on (47, 0); rows 5 to 20 come out negative and columns from 243 on reach past the width
        // of 280, so those pixels are skipped.
        const std::int32_t tx = ix - c.placed.left, ty = iy - c.placed.bottom;
        if (tx < 0 || ty < 0 || tx >= kW || ty >= kH) continue;
        const std::size_t at = std::size_t(iy) * kW + std::size_t(ix);
        // The soft mask lies over the image, so it is read at the image position and not at the
        // shifted one.
        const std::uint32_t s = c.soft ? soft_bytes[at] : 255;
        // Two roundings, in this order: mask with opacity first, then the old value. At opacity 90
        // without a mask cover is 90, and a transparency of 200 becomes 200 * 165 / 255, which
        // gives 129.
        const std::uint32_t cover = ModelDiv255(s * c.opacity);
        std::uint8_t& t = want[std::size_t(ty) * kW + std::size_t(tx)];
        t = std::uint8_t(ModelDiv255(t * (255 - cover)));
      }
    }
    EXPECT_EQ(ReadAll(transparency.image), want);
  }

  // The transparency's own mask and alpha are not changed by the borrowing.
  EXPECT_EQ(transparency.image.mask, nullptr);
  EXPECT_EQ(transparency.image.alpha, nullptr);
}

}  // namespace
}  // namespace rip::test
