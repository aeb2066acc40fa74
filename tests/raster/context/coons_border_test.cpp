// The Coons border context: bands two pixels wide plus the width on each side, square caps,
// colours along the parameter, RGB and CMYK, and a curve outside the clip that widens into it.
#include "raster/context/coons_border.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/color_specs.h"
#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip {
namespace {

using test::PixelImage;
using CoonsBorderTest = test::StartedLibraryTest<5>;

CLR_COLORSPEC Bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3 = 0) {
  return test::Spec(kColorModelRgb, b0, b1, b2, b3);
}

// How many pixels of column x are painted (not 0) in a zeroed RGB image.
int Painted(const std::vector<std::uint8_t>& px, int w, int h, int x) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    n += px[std::size_t((y * w + x) * 3)] != 0 || px[std::size_t((y * w + x) * 3 + 2)] != 0;
  return n;
}

TEST_F(CoonsBorderTest, BandsAreTwoPixelsPlusTheWidthOnEachSide) {
  for (const int width : {0, 2, -3}) {
    PixelImage img(kImageRgb24, 64, 40, kStorageOneBlock);
    img.Fill([](int, int, int) { return std::uint8_t(0); });
    auto border = CreateCoonsBorderRC(&img.image);
    ASSERT_NE(border, nullptr);
    const DPOINT line[4] = {{10, 20.3}, {23, 20.3}, {36, 20.3}, {50, 20.3}};
    EXPECT_TRUE(border->DrawBorderCurve(line, Bytes(0, 0, 255), Bytes(255, 0, 0), width));
    const auto px = img.Pixels();
    const int band = 2 + 2 * std::max(width, 0);
    for (int x = 13; x <= 47; ++x) EXPECT_EQ(Painted(px, 64, 40, x), band) << width << ": " << x;
    EXPECT_EQ(Painted(px, 64, 40, 10 - std::max(width, 0) - 1), 0);
    // The start is red, the end blue, the middle between; the colour steps once a piece of
    // about two pixels, so it stays within some 0.07 of the parameter.
    const auto at = [&](int x, int b) { return int(px[std::size_t((20 * 64 + x) * 3 + b)]); };
    EXPECT_GE(at(11, 2), 225);
    EXPECT_LE(at(11, 0), 30);
    EXPECT_GE(at(49, 0), 225);
    EXPECT_NEAR(at(30, 0), 128, 20);
    EXPECT_NEAR(at(30, 0) + at(30, 2), 254, 2);  // floored: the two bytes sum to 254 or 255
  }
}

TEST_F(CoonsBorderTest, CmykCurvesAndWhatItRefuses) {
  PixelImage cmyk(kImageCmyk32, 300, 300);
  cmyk.Fill([](int, int, int) { return std::uint8_t(0); });
  auto border = CreateCoonsBorderRC(&cmyk.image);
  ASSERT_NE(border, nullptr);
  const DPOINT curve[4] = {{20, 20}, {300, 60}, {-40, 200}, {250, 280}};
  EXPECT_TRUE(border->DrawBorderCurve(curve, Bytes(10, 20, 30, 40), Bytes(10, 20, 30, 40), 1));
  const auto px = cmyk.Pixels();
  int painted = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    if (px[i] == 0) continue;
    ++painted;
    EXPECT_EQ(px[i + 3], 40);
  }
  EXPECT_GT(painted, 400 * 4);  // a band four pixels wide along a curve of some 400 pixels
  DPOINT pts[3] = {{0, 0}, {5, 0}, {0, 5}};
  EXPECT_EQ(border->Polygon(pts, 3), 0);
  EXPECT_EQ(border->URLPolygon(pts, 3), 0);
  PixelImage grey(kImageGray8, 8, 8, kStorageOneBlock);
  PixelImage mask(kImageSoftMask8, 8, 8, kStorageOneBlock);
  EXPECT_EQ(CreateCoonsBorderRC(&grey.image), nullptr);
  EXPECT_EQ(CreateCoonsBorderRC(&mask.image), nullptr);
  EXPECT_EQ(CreateCoonsBorderRC(nullptr), nullptr);
}

// A curve four pixels below the clip, five wide: its band reaches the clip's first rows.
TEST_F(CoonsBorderTest, ACurveBesideTheClipWidensIntoIt) {
  PixelImage img(kImageRgb24, 60, 40, kStorageOneBlock);
  img.Fill([](int, int, int) { return std::uint8_t(0); });
  img.image.clip_rect = RRECT{0, 39, 59, 10};
  auto border = CreateCoonsBorderRC(&img.image);
  ASSERT_NE(border, nullptr);
  const DPOINT line[4] = {{5, 6.2}, {20, 6.2}, {35, 6.2}, {50, 6.2}};
  EXPECT_TRUE(border->DrawBorderCurve(line, Bytes(0, 0, 255), Bytes(0, 0, 255), 5));
  const auto px = img.Pixels();
  for (int x = 10; x <= 45; ++x) {
    for (int y = 0; y < 40; ++y) {
      const bool red = px[std::size_t((y * 60 + x) * 3 + 2)] == 255;
      EXPECT_EQ(red, y >= 10 && y <= 12) << x << "," << y;  // rows 6..7 widened by 5: up to 12
    }
  }
}

}  // namespace
}  // namespace rip
