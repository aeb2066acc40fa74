// Bounding boxes against a brute-force model.
#include <algorithm>

#include "image_fixture.h"

namespace rip_test {
namespace {

using BoundingBox = ImageLibrary;

// Checks RIPGetImageBBox against boxes worked out by the tests themselves. The first test plants
// single pixels in tiled images of several types, folds those inside the region into an expected
// box and compares it with the answer. The second repaints one whole tile, so that the box has to
// come from a tile colour rather than from stored pixels, and then narrows the result with a clip
// rectangle and a colour range. Rectangles include all four edges, and y grows upwards, so top is
// the larger y.
TEST_F(BoundingBox, MatchesTheBoxOfThePlantedPixels) {
  RPALETTE* palette = RIPCreatePalette(kPaletteStandard16, 0);
  const CLR_COLORSPEC black = Spec(kColorModelRgb, 0, 0, 0);
  const CLR_COLORSPEC ink = Spec(kColorModelRgb, 200, 200, 200);
  const struct {
    IMAGETYPE type;
    uint32_t bits;
  } types[] = {{kImageGray8, 8},   {kImageRgb24, 24},   {kImageBlackWhite1, 1}, {kImageCmyk32, 32},
               {kImageGray16, 16}, {kImagePaletted, 4}, {kImagePaletted, 8}};
  const struct {
    int32_t x, y, w, h;  // region
    std::vector<POINT> points;
  } layouts[] = {
      {0, 0, 1700, 800, {{5, 7}}},
      {0, 0, 1700, 800, {{1699, 0}, {0, 799}}},
      {100, 50, 1200, 600, {{90, 60}, {400, 300}, {1000, 640}, {1299, 51}}},  // one point outside the region
      {0, 0, 1700, 800, {}},
  };
  _tag_RS* rs = RIPCreateRS();
  for (const auto& t : types) {
    for (const auto& layout : layouts) {
      SCOPED_TRACE(testing::Message()
                   << "type " << t.type << " bits " << t.bits << " points " << layout.points.size());
      Image image(
          t.type == kImagePaletted
              ? RIPCreatePalettedImageEx(palette, 1700, 800, t.bits, 1, 0, 0, kImageStorageTiled, &black, 0)
              : RIPCreateImageEx(t.type, 1700, 800, 0, 0, kImageStorageTiled, &black, 0));
      ASSERT_TRUE(image);
      // The box starts inside out, so the first point in the region sets all four edges, and a
      // left edge still at INT32_MAX means that no point counted. In the third layout (90, 60) is
      // dropped and the other three points give left 400, top 640, right 1299, bottom 51.
      RRECT want = {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
      for (const POINT& p : layout.points) {
        ASSERT_EQ(RIPSetPixelAt(nullptr, image.get(), &ink, p.x, p.y), 0);  // needs a render state
        if (t.type == kImagePaletted && t.bits == 4) {
          // No kernel paints 4-bit pixels: write the index through a buffer.
          const uint8_t index = uint8_t(RIPGetNearestPalIndex(palette, 200, 200, 200) << 4);
          // A one-pixel row keeps its 4-bit pixel in the high half of the byte, hence the shift of
          // the index by 4.
          ASSERT_EQ(RIPSetImageData(image.get(), p.x, p.y, 1, 1, 1, &index, kRopCopy), 1);
        } else {
          ASSERT_EQ(RIPSetPixelAt(rs, image.get(), &ink, p.x, p.y), 1);
        }
        // The far edges are exclusive: with x 100 and width 1200, column 1299 counts and 1300 does
        // not.
        if (p.x < layout.x || p.y < layout.y || p.x >= layout.x + layout.w || p.y >= layout.y + layout.h)
          continue;
        want = {std::min(want.left, p.x), std::max(want.top, p.y), std::max(want.right, p.x),
                std::min(want.bottom, p.y)};
      }
      RRECT got = {};
      const int32_t answer =
          RIPGetImageBBox(image.get(), &got, layout.x, layout.y, layout.w, layout.h, &black, &black);
      if (want.left == INT32_MAX) {
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(got.left, layout.x);
        // Even without a hit the rectangle is written, with right one less than left, which is a
        // width of zero when both edges are included.
        EXPECT_EQ(got.right, layout.x - 1);
      } else {
        EXPECT_EQ(answer, 1);
        EXPECT_TRUE(RIPIsRRectEqual(&got, &want))
            << got.left << " " << got.top << " " << got.right << " " << got.bottom;
      }
    }
  }
  RIPDestroyRS(rs);
  RIPDestroyPalette(palette);
}

TEST_F(BoundingBox, JudgesSolidTilesByTheirColourAndKeepsToTheClip) {
  const CLR_COLORSPEC white = Spec(kColorModelGray, 255);
  const CLR_COLORSPEC grey = Spec(kColorModelGray, 128);
  Image image(RIPCreateImageEx(kImageGray8, 1000, 1000, 0, 0, kImageStorageTiled, &white, 0));
  const int32_t tile_w = RIPGetRIMAGETileWidth(image.get()), tile_h = RIPGetRIMAGETileHeight(image.get());
  // One whole tile becomes another colour, and stays one colour.
  const RRECT tile = {tile_w, 2 * tile_h - 1, 2 * tile_w - 1, tile_h};
  // The rectangle matches the tile grid exactly, so the tile can stay a plain colour; a partial
  // one would leave two colours in a tile.
  ASSERT_EQ(RIPScanlineROP(nullptr, image.get(), tile_w, tile_h, tile_w, tile_h, nullptr, nullptr, nullptr,
                           nullptr, &grey, kRopCopy),
            1);
  EXPECT_EQ(RIPGetMemUsed(image.get(), 0), 0u);
  RRECT got;
  ASSERT_EQ(RIPGetImageBBox(image.get(), &got, 0, 0, 1000, 1000, &white, &white), 1);
  EXPECT_TRUE(RIPIsRRectEqual(&got, &tile));
  // A clip rectangle cuts the region first.
  const RRECT clip = {0, 999, tile_w + 9, 0};
  RIPSetClipRect(nullptr, image.get(), &clip);
  ASSERT_EQ(RIPGetImageBBox(image.get(), &got, 0, 0, 1000, 1000, &white, &white), 1);
  // The clip ends inside the grey tile and leaves ten of its columns, tile_w to tile_w + 9.
  EXPECT_EQ(got.right, tile_w + 9);
  // A range that holds both colours finds nothing; type 13 never counts.
  EXPECT_EQ(RIPGetImageBBox(image.get(), &got, 0, 0, 1000, 1000, &grey, &white), 0);
  Image wide(RIPCreateImageEx(kImageCmyk64, 50, 50, 0, 0, kImageStorageTiled, nullptr, 0));
  EXPECT_EQ(RIPGetImageBBox(wide.get(), &got, 0, 0, 50, 50, &white, &white), 0);
}

}  // namespace
}  // namespace rip_test
