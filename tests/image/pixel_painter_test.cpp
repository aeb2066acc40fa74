// The pixel painter: coverage weighed by the alpha image, clip and mask, tiles held between
// plots.
#include "image/pixel_painter.h"

#include <gtest/gtest.h>

#include "rip/rip.h"
#include "support/color_specs.h"

namespace rip {
namespace {

CLR_COLORSPEC Gray(std::uint8_t value) { return test::Spec(kColorModelGray, value); }

std::uint8_t PixelOf(_rimage* image, std::int32_t x, std::int32_t y) {
  CLR_COLORSPEC got{};
  RIPGetPixelAt(&got, nullptr, image, x, y);
  return got.components.bytes[0];
}

TEST(PixelPainter, CoverageMeetsAlphaClipAndTiles) {
  ASSERT_EQ(RIPInitialize(), 1u);
  _rimage* image = RIPCreateImageEx(kImageGray8, 600, 600, 0, 0, kImageStorageOneBlock, nullptr, 0);
  const CLR_COLORSPEC half = Gray(128);
  RIPSetAlpha(nullptr, nullptr, image,
              RIPCreateImageEx(kImageSoftMask8, 100, 100, 0, 0, kImageStorageOneBlock, &half, 0), nullptr);
  const RRECT clip = {0, 599, 299, 0};
  RIPSetClipRect(nullptr, image, &clip);
  PixelPainter* painter = CreatePixelPainter(image, Gray(255), kRopCopy, nullptr);
  ASSERT_NE(painter, nullptr);
  const struct {
    std::int32_t x, y;
    std::uint8_t coverage;
    bool answer;
    std::uint8_t after;
  } cases[] = {
      {10, 10, 128, true, 64},   // 128 through alpha 128 is 64
      {11, 10, 255, true, 128},  // full coverage through alpha 128
      {200, 200, 128, true, 0},  // beyond the alpha rectangle: left alone
      {350, 10, 255, false, 0},  // outside the clip rectangle
      {12, 10, 0, false, 0},     // no coverage
  };
  for (const auto& c : cases) {
    EXPECT_EQ(painter->Plot(c.x, c.y, nullptr, c.coverage), c.answer) << c.x << ", " << c.y;
  }
  DestroyPixelPainter(painter);
  for (const auto& c : cases) EXPECT_EQ(PixelOf(image, c.x, c.y), c.after) << c.x << ", " << c.y;
  // Without the alpha image a given colour is painted at full strength.
  painter =
      CreatePixelPainter(image, Gray(255), std::uint32_t{kRopCopy} | kBlitIgnoreDestinationAlpha, nullptr);
  const CLR_COLORSPEC dark = Gray(30);
  EXPECT_TRUE(painter->Plot(200, 200, &dark, 255));
  DestroyPixelPainter(painter);
  EXPECT_EQ(PixelOf(image, 200, 200), 30);
  RIPDestroyImage(image);
  RIPShutdown();
}

}  // namespace
}  // namespace rip
