#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rip/rop.h"
#include "rop/alpha_composite.h"
#include "rop/kernel_types.h"
#include "support/paint_fixture.h"

namespace rip::test {
namespace {

using ScanTransTest = PaintTest;

CLR_COLORSPEC Grey(std::uint8_t g) {
  return CLR_COLORSPEC{kColorModelGray, kColorSpecFormat, 0, 0, {{g, 0, 0, 0}}};
}

TEST_F(ScanTransTest, FullCoverageOverNoTransparencyGivesTheColourOpaque) {
  TestImage image(kImageGray8, 300, 270), transparency(kImageSoftMask8, 300, 270);
  for (TestImage* t : {&image, &transparency})
    ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
  WriteAll(image.image, std::vector<std::uint8_t>(300u * 270u, 7));
  WriteAll(transparency.image, std::vector<std::uint8_t>(300u * 270u, 0));
  const CLR_COLORSPEC color = Grey(200);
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
  const auto soft_bytes =
      Stretches(rng, 300u * 160u, 6, [&] { return std::uint8_t(rng() % 4 == 0 ? 0 : 1 + rng() % 254); });
  WriteAll(soft.image, soft_bytes);
  const CLR_COLORSPEC color{kColorModelRgb, kColorSpecFormat, 0, 0, {{30, 140, 250, 0}}};
  for (const ROPCODE code : {kRopCopy, kRopMultiply, kRopDifference}) {
    SCOPED_TRACE(code);
    WriteAll(image.image, pixels);
    WriteAll(transparency.image, alpha);
    ASSERT_EQ(RIPScanTrans(nullptr, &image.image, &transparency.image, nullptr, 5, 5, 290, 150, nullptr,
                           nullptr, &soft.image, nullptr, &color, std::uint32_t{code} | kBlitUseSourceAlpha),
              1);  // an alpha image without its rectangle: nothing to do
    const RRECT soft_rect{0, 159, 299, 0};
    ASSERT_EQ(
        RIPScanTrans(nullptr, &image.image, &transparency.image, nullptr, 5, 5, 290, 150, nullptr, nullptr,
                     &soft.image, &soft_rect, &color, std::uint32_t{code} | kBlitUseSourceAlpha),
        1);
    std::vector<std::uint8_t> want = pixels, want_alpha = alpha;
    const RopSpanKernelPair& pair = FindRopSpanKernels(kImageRgb24, 24)[code];
    for (std::int32_t y = 5; y < 155; ++y) {
      for (std::int32_t x = 5; x < 295; ++x) {
        const std::size_t at = std::size_t(y) * 300 + std::size_t(x);
        const std::uint8_t c = soft_bytes[at];
        if (c == 0) continue;
        std::uint8_t rop[3] = {want[at * 3], want[at * 3 + 1], want[at * 3 + 2]};
        ROPSPANARGS args{nullptr, 0, color, 3};
        if (code != kRopCopy) pair.solid(args, 1, rop);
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
    CLR_COLORSPEC color{
        type == kImageCmyk32 ? kColorModelCmyk : kColorModelLab, kColorSpecFormat, 0, 0, {{10, 200, 90, 30}}};
    if (type == kImageGray8) color = Grey(77);
    ASSERT_EQ(RIPScanTrans(nullptr, &image.image, &transparency.image, nullptr, 0, 0, 200, 120, nullptr,
                           nullptr, nullptr, nullptr, &color, kRopDifference),
              1);
    const RopSpanKernelPair& pair = FindRopSpanKernels(type, std::uint32_t(bytes * 8))[kRopDifference];
    ROPSPANARGS args{nullptr, 0, color, bytes};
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
      WriteAll(transparency.image, std::vector<std::uint8_t>(200u * 120u, 255));
      ASSERT_EQ(RIPScanTrans(nullptr, &image.image, &transparency.image, nullptr, 0, 0, 200, 120, nullptr,
                             nullptr, nullptr, nullptr, &color, code),
                1);
      ASSERT_EQ(RIPScanlineROP(nullptr, &expected.image, 0, 0, 200, 120, nullptr, nullptr, nullptr, nullptr,
                               &color, code),
                1);
      EXPECT_EQ(ReadAll(image.image), ReadAll(expected.image));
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
  for (std::size_t i = 0; i < 7000; i += 3) soft_bytes[i] = 60;
  WriteAll(soft.image, soft_bytes);
  const RRECT soft_rect{0, 69, 99, 0};
  const CLR_COLORSPEC white{kColorModelBlackWhite, kColorSpecFormat, 0, 0, {{1, 0, 0, 0}}};
  // Partial coverage still paints the whole pixel and makes it opaque.
  ASSERT_EQ(RIPScanTrans(nullptr, &bw.image, &transparency.image, nullptr, 0, 0, 100, 70, nullptr, nullptr,
                         &soft.image, &soft_rect, &white, std::uint32_t{kRopCopy} | kBlitUseSourceAlpha),
            1);
  std::vector<std::uint8_t> bits(7000, 0), alpha(7000, 3);
  for (std::size_t i = 0; i < 7000; i += 3) bits[i] = 1, alpha[i] = 255;
  EXPECT_EQ(ReadAll(bw.image), bits);
  EXPECT_EQ(ReadAll(transparency.image), alpha);

  TestImage grey(kImageGray8, 100, 70), small(kImageSoftMask8, 99, 70), rgb(kImageRgb24, 100, 70);
  for (TestImage* t : {&grey, &small, &rgb})
    ASSERT_TRUE(CreateImageTiles(t->image, kStorageTiled, nullptr, 0));
  WriteAll(grey.image, std::vector<std::uint8_t>(7000, 0));
  const CLR_COLORSPEC color = Grey(90);
  for (_rimage* refused : {&small.image, &rgb.image, &grey.image}) {
    EXPECT_EQ(RIPScanTrans(nullptr, &grey.image, refused, nullptr, 0, 0, 100, 70, nullptr, nullptr, nullptr,
                           nullptr, &color, kRopCopy),
              0);
  }
  // Dissolving and passing through belong to the transparency blit.
  for (const ROPCODE code : {kRopDissolve, kRopNothing35}) {
    EXPECT_EQ(RIPScanTrans(nullptr, &grey.image, &transparency.image, nullptr, 0, 0, 100, 70, nullptr,
                           nullptr, nullptr, nullptr, &color, code),
              0);
  }
  EXPECT_EQ(ReadAll(grey.image), std::vector<std::uint8_t>(7000, 0));
}

}  // namespace
}  // namespace rip::test
