// Solid rectangles over images of a few tiles, some loaded and some one colour, against a
// model that paints the pixel array directly.
#include "mask_fixture.h"

namespace rip_test {
namespace {

using SolidRect = ImageLibrary;

struct Rect {
  int32_t left, top, right, bottom;
  bool Holds(int32_t x, int32_t y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

// A grey image of 600 x 300 (three tile columns, two tile rows): random pixels in the lower
// left, the rest left one colour.
Image MixedGray(std::vector<uint8_t>& model) {
  const CLR_COLORSPEC fill = Spec(kColorModelGray, 10);
  Image image = NewImage(kImageGray8, 600, 300, &fill);
  EXPECT_TRUE(image);
  const auto noise = RandomBytes(300 * 200, 3);
  WritePixels(image.get(), 0, 0, 300, 200, noise);
  model.assign(600 * 300, 10);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) model[y * 600 + x] = noise[y * 300 + x];
  return image;
}

TEST_F(SolidRect, FastRectCopiesThroughClipAndMaskAndKeepsWholeTilesSolid) {
  std::vector<uint8_t> model;
  Image image = MixedGray(model);
  const RRECT clip{0, 9, 9, 0};
  ASSERT_EQ(RIPSetClipRect(nullptr, image.get(), &clip), 1);
  Mask off(RIPCreateMask(600, 300));
  ASSERT_EQ(RIPInvertMask(off.get()), 1);
  ASSERT_EQ(RIPSetMask(image.get(), off.release()), nullptr);

  const CLR_COLORSPEC colour = Spec(kColorModelGray, 200);
  struct Case {
    Rect rect;
  } cases[] = {{{100, 280, 590, 20}}, {{-50, 255, 700, 0}}, {{599, 299, 599, 299}}};
  for (const Case& c : cases) {
    const RRECT r{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom};
    ASSERT_EQ(RIPFastSolidRect(nullptr, image.get(), &r, &colour), 1);
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 600; ++x)
        if (c.rect.Holds(x, y)) model[y * 600 + x] = 200;
  }
  EXPECT_EQ(ReadPixels(image.get()), model);
  // The second rectangle covered the whole bottom tile row.
  for (int32_t column = 0; column < 3; ++column) EXPECT_TRUE(TileIsSolid(image.get(), column, 0));

  // Upside down and empty rectangles paint nothing and succeed; no rectangle means all.
  const RRECT upside_down{0, 0, 10, 20}, outside{700, 10, 800, 0};
  EXPECT_EQ(RIPFastSolidRect(nullptr, image.get(), &upside_down, &colour), 1);
  EXPECT_EQ(RIPFastSolidRect(nullptr, image.get(), &outside, &colour), 1);
  EXPECT_EQ(ReadPixels(image.get()), model);
  const CLR_COLORSPEC white = Spec(kColorModelGray, 255);
  ASSERT_EQ(RIPFastSolidRect(nullptr, image.get(), nullptr, &white), 1);
  EXPECT_EQ(ReadPixels(image.get()), std::vector<uint8_t>(600 * 300, 255));
}

// The direct road (a plain copy) and the masked road (an all-on mask forces it) paint the same
// pixels: the rectangle cut to the clip rectangle.
TEST_F(SolidRect, BothRoadsHonourTheClipRectangle) {
  const RRECT clip{50, 250, 450, 30};
  for (const bool with_mask : {false, true}) {
    std::vector<uint8_t> model;
    Image image = MixedGray(model);
    ASSERT_EQ(RIPSetClipRect(nullptr, image.get(), &clip), 1);
    if (with_mask) {
      ASSERT_EQ(RIPSetMask(image.get(), RIPCreateMask(600, 300)), nullptr);
    }
    const CLR_COLORSPEC colour = Spec(kColorModelGray, 77);
    ASSERT_EQ(RIPSolidRectangle(nullptr, image.get(), 20, 10, 500, 280, &colour), 1);
    for (int32_t y = 10; y < 290; ++y)
      for (int32_t x = 20; x < 520; ++x)
        if (x >= clip.left && x <= clip.right && y >= clip.bottom && y <= clip.top) model[y * 600 + x] = 77;
    EXPECT_EQ(ReadPixels(image.get()), model) << (with_mask ? "masked" : "direct");
  }
}

// RGB of 300 x 200 (three tile columns, two tile rows) under an exclusive-or through a render
// state with a mapping, and rectangles given with negative extents.
TEST_F(SolidRect, RasterOperationAndMappingOfTheRenderState) {
  const CLR_COLORSPEC fill = Spec(kColorModelRgb, 1, 2, 3);
  Image image = NewImage(kImageRgb24, 300, 200, &fill);
  ASSERT_TRUE(image);
  const auto noise = RandomBytes(150 * 100 * 3, 9);
  WritePixels(image.get(), 0, 0, 150, 100, noise);
  std::vector<uint8_t> model(300 * 200 * 3);
  for (int32_t i = 0; i < 300 * 200; ++i) model[i * 3] = 1, model[i * 3 + 1] = 2, model[i * 3 + 2] = 3;
  for (int32_t y = 0; y < 100; ++y) std::memcpy(&model[(y * 300) * 3], &noise[(y * 150) * 3], 150 * 3);

  _tag_RS* rs = RIPCreateRS();
  ASSERT_NE(rs, nullptr);
  RIPSetROP(rs, kRopXor);
  const POINT origin{30, 40};
  RIPSetDevOriginPoint(nullptr, rs, &origin);
  const CLR_COLORSPEC colour = Spec(kColorModelRgb, 0x0F, 0xF0, 0x55);
  struct Case {
    int32_t x, y, w, h;
  } cases[] = {{100, 50, 80, 70}, {200, 100, -60, -150}, {-100, -100, 10, 10}};
  for (const Case& c : cases) {
    ASSERT_EQ(RIPSolidRectangle(rs, image.get(), c.x, c.y, c.w, c.h, &colour), 1);
    POINT a{c.x, c.y}, b{c.w > 0 ? c.x + c.w - 1 : c.x + c.w + 1, c.h > 0 ? c.y + c.h - 1 : c.y + c.h + 1};
    RIPLogPtToDevPt(&a, rs, &a);
    RIPLogPtToDevPt(&b, rs, &b);
    const Rect r{std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 300; ++x)
        if (r.Holds(x, y))
          for (int k = 0; k < 3; ++k) model[(y * 300 + x) * 3 + k] ^= colour.components.bytes[k];
  }
  EXPECT_EQ(ReadPixels(image.get()), model);
  // An extent of 0 covers nothing.
  EXPECT_EQ(RIPSolidRectangle(rs, image.get(), 10, 10, 0, 50, &colour), 1);
  EXPECT_EQ(ReadPixels(image.get()), model);
  RIPDestroyRS(rs);
}

// A paletted image takes the index of the palette entry nearest the colour.
TEST_F(SolidRect, PalettedImagesTakeTheNearestEntry) {
  RPALETTE* palette = RIPCreatePalette(kPaletteStandard16, 0);
  Image image(RIPCreatePalettedImageEx(palette, 300, 300, 8, 1, 0, 0, kImageStorageTiled, nullptr, 0));
  ASSERT_TRUE(image);
  uint8_t r = 0, g = 0, b = 0;
  ASSERT_EQ(RIPGetPaletteEntry(palette, &r, &g, &b, 9), 1);
  const CLR_COLORSPEC near_nine = Spec(kColorModelRgb, uint8_t(b > 4 ? b - 4 : b + 4), g, r);
  ASSERT_EQ(RIPSolidRectangle(nullptr, image.get(), 10, 250, 280, 40, &near_nine), 1);
  std::vector<uint8_t> model(300 * 300, 0);
  for (int32_t y = 250; y < 290; ++y)
    for (int32_t x = 10; x < 290; ++x) model[y * 300 + x] = 9;
  EXPECT_EQ(ReadPixels(image.get()), model);
  image.reset();
  RIPDestroyPalette(palette);
}

}  // namespace
}  // namespace rip_test
