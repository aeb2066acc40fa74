// Four-corner distortion: the rectangle road, mirrored and flipped quadrilaterals against the
// exact mirror, new destinations, smooth sampling of a flat colour, the 1-bit form, alpha
// images, the corner map of RIPLinearDistortPoints, and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/handles.h"
#include "rip/draw.h"
#include "rip/mask.h"
#include "rip/render_state.h"
#include "rip/tasks.h"
#include "rip/transform.h"
#include "support/color_specs.h"
#include "support/small_pieces.h"
#include "transform/quad_distort.h"
#include "transform/transform_fixture.h"

namespace rip::test {
namespace {

using FourCornerTest = TransformTest;

std::uint8_t Pattern(int x, int y, int b) { return std::uint8_t(x * 13 + y * 5 + b * 70 + 1); }

std::uint8_t ByteAt(_rimage* image, int x, int y, int b = 0) {
  PixelCursor cursor(*image, kLockRead);
  const std::uint8_t* p = cursor.At(x, y);
  return p ? p[b] : 0;
}

// Each quadrilateral, of the source's own size, gives back the source moved as its corners say.
TEST_F(FourCornerTest, RectanglesMirrorsAndFlipsMoveWholePixels) {
  PixelImage source(kImageRgb24, 10, 8);
  source.Fill(Pattern);
  const RRECT rect{0, 7, 9, 0};
  struct Case {
    const char* name;
    std::int32_t points[8];
    bool mirror, flip;
  } cases[] = {
      {"upright", {0, 7, 9, 7, 9, 0, 0, 0}, false, false},
      {"mirrored", {9, 7, 0, 7, 0, 0, 9, 0}, true, false},
      {"flipped", {0, 0, 9, 0, 9, 7, 0, 7}, false, true},
      {"turned", {9, 0, 0, 0, 0, 7, 9, 7}, true, true},
  };
  for (const Case& c : cases) {
    PixelImage dst(kImageRgb24, 10, 8);
    _tag_RS* rs = RIPCreateRS();
    ASSERT_EQ(RIPLinearDistort(rs, &dst.image, &source.image, &rect, c.points), &dst.image) << c.name;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        const int sx = c.mirror ? 9 - x : x, sy = c.flip ? 7 - y : y;
        for (int b = 0; b < 3; ++b)
          ASSERT_EQ(ByteAt(&dst.image, x, y, b), Pattern(sx, sy, b)) << c.name << x << y;
      }
    }
    RIPDestroyRS(rs);
  }
}

TEST_F(FourCornerTest, ANewDestinationHasTheQuadrilateralsBoundsAndTheBackgroundOutside) {
  PixelImage source(kImageGray8, 40, 30);
  source.Fill([](int, int, int) { return std::uint8_t(200); });
  _tag_RS* rs = RIPCreateRS();
  CLR_COLORSPEC grey{};
  grey.model = kColorModelGray;
  grey.format = kColorSpecFormat;
  grey.components.bytes[0] = 90;
  RIPSetBackgroundClr(nullptr, rs, &grey);
  const RRECT rect{0, 29, 39, 0};
  const std::int32_t points[8] = {100, 50, 200, 60, 190, 10, 110, 0};
  for (const bool smooth : {false, true}) {
    RIPSetStretchMode(rs, smooth ? kStretchBilinear : kStretchNearest);
    _rimage* made = RIPLinearDistort(rs, nullptr, &source.image, &rect, points);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->width, 101);
    EXPECT_EQ(made->height, 61);
    CLR_COLORSPEC after;
    RIPGetBackgroundClr(&after, rs);
    EXPECT_EQ(std::memcmp(&after, &grey, sizeof after), 0) << "the caller's background comes back";
    EXPECT_EQ(ByteAt(made, 0, 60), 90);
    EXPECT_EQ(ByteAt(made, 100, 0), 90);
    EXPECT_EQ(ByteAt(made, 50, 30), 200) << "smooth " << smooth;
    EXPECT_EQ(ByteAt(made, 20, 20), 200) << "smooth " << smooth;
    RIPDestroyImage(made);
  }
  RIPDestroyRS(rs);
}

TEST_F(FourCornerTest, TheOneBitFormLaysWhitePixelsOnBlack) {
  PixelImage source(kImageBlackWhite1, 20, 20);
  source.Fill([](int x, int y, int) { return std::uint8_t(x >= 5 && x < 10 && y >= 5 && y < 10); });
  PixelImage dst(kImageBlackWhite1, 60, 60);
  dst.Fill([](int, int, int) { return std::uint8_t(1); });
  _tag_RS* rs = RIPCreateRS();
  const RRECT rect{0, 19, 19, 0};
  // Twice the size, slightly sheared, so that the general road runs.
  const std::int32_t points[8] = {2, 41, 41, 41, 40, 2, 1, 2};
  ASSERT_EQ(RIPMasterLinearDistort(rs, &dst.image, &source.image, &rect, points, 1), &dst.image);
  const std::vector<std::uint8_t> bits = dst.Pixels();
  int set = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool on = (bits[std::size_t(y * dst.PackedRow() + x / 8)] >> (7 - x % 8)) & 1;
      set += on;
      if (on) {
        EXPECT_TRUE(x >= 10 && x <= 22 && y >= 10 && y <= 22) << x << "," << y;
      }
    }
  }
  EXPECT_GE(set, 80);  // the white 5 x 5 block covers about 10 x 10 pixels
  RIPDestroyRS(rs);
}

TEST_F(FourCornerTest, AlphaImagesAreMadeForTheDestinationAndKeptWhenTheSourceHasNone) {
  PixelImage source(kImageRgb24, 16, 16);
  source.Fill(Pattern);
  _tag_RS* rs = RIPCreateRS();
  const RRECT rect{0, 15, 15, 0};
  const std::int32_t points[8] = {3, 20, 22, 18, 20, 1, 2, 4};
  // A source without alpha leaves a destination's alpha image as it was.
  PixelImage dst(kImageRgb24, 30, 30);
  _rimage* alpha = RIPCreateImageEx(kImageSoftMask8, 30, 30, 0, 0, kImageStorageTiled, nullptr, 0);
  RIPSetAlpha(nullptr, nullptr, &dst.image, alpha, nullptr);
  ASSERT_EQ(RIPSetValueToSoftMask(alpha, 77), 1);
  ASSERT_EQ(RIPLinearDistort(rs, &dst.image, &source.image, &rect, points), &dst.image);
  EXPECT_EQ(dst.image.alpha, alpha);
  EXPECT_EQ(ByteAt(alpha, 12, 12), 77);
  // A source with alpha gives a destination without one an alpha image, 0 outside.
  _rimage* source_alpha = RIPCreateImageEx(kImageSoftMask8, 16, 16, 0, 0, kImageStorageTiled, nullptr, 0);
  ASSERT_EQ(RIPSetValueToSoftMask(source_alpha, 255), 1);
  RIPSetAlpha(nullptr, nullptr, &source.image, source_alpha, nullptr);
  PixelImage plain(kImageRgb24, 30, 30);
  ASSERT_EQ(RIPLinearDistort(rs, &plain.image, &source.image, &rect, points), &plain.image);
  ASSERT_NE(plain.image.alpha, nullptr);
  EXPECT_EQ(ByteAt(plain.image.alpha, 12, 12), 255);
  EXPECT_EQ(ByteAt(plain.image.alpha, 28, 28), 0);
  RIPDestroyRS(rs);
  for (_rimage* image : {&dst.image, &source.image, &plain.image}) {
    _rimage* held = nullptr;
    RIPSetAlpha(&held, nullptr, image, nullptr, nullptr);
    RIPDestroyImage(held);
  }
}

TEST_F(FourCornerTest, CornerPointsFollowTheBilinearMap) {
  const RRECT reference{0, 10, 10, 0};
  const std::int32_t quad[8] = {0, 20, 40, 30, 30, 0, 10, 0};
  std::int32_t out[8];
  ASSERT_EQ(RIPLinearDistortPoints(out, &reference, quad, &reference), 1);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], quad[k]);
  // The centre goes to the mean of the four corners.
  const RRECT centre{5, 5, 5, 5};
  ASSERT_EQ(RIPLinearDistortPoints(out, &centre, quad, &reference), 1);
  EXPECT_EQ(out[0], 20);
  EXPECT_EQ(out[1], 12);
  const RRECT flat{3, 10, 3, 0};
  EXPECT_EQ(RIPLinearDistortPoints(out, &centre, quad, &flat), 0);
}

TEST_F(FourCornerTest, BadInputFails) {
  PixelImage source(kImageRgb24, 10, 10), grey(kImageGray8, 10, 10), dst(kImageRgb24, 10, 10);
  dst.Fill(Pattern);
  const std::vector<std::uint8_t> before = dst.Pixels();
  const RRECT rect{0, 9, 9, 0};
  const std::int32_t points[8] = {0, 9, 9, 8, 8, 0, 1, 1};
  _tag_RS* rs = RIPCreateRS();
  EXPECT_EQ(RIPLinearDistort(nullptr, &dst.image, &source.image, &rect, points), nullptr);
  EXPECT_EQ(RIPLinearDistort(rs, &dst.image, nullptr, &rect, points), nullptr);
  EXPECT_EQ(RIPLinearDistort(rs, &dst.image, &source.image, nullptr, points), nullptr);
  EXPECT_EQ(RIPLinearDistort(rs, &dst.image, &source.image, &rect, nullptr), nullptr);
  EXPECT_EQ(RIPLinearDistort(rs, &dst.image, &grey.image, &rect, points), nullptr);
  EXPECT_TRUE(dst.Pixels() == before);
  // A rotation into an image one pixel narrower than the turned size writes nothing.
  PixelImage narrow(kImageRgb24, 9, 10);
  narrow.Fill(Pattern);
  const std::vector<std::uint8_t> narrow_before = narrow.Pixels();
  EXPECT_EQ(RIPRotateImageToImageWithClr(rs, &narrow.image, &source.image, 90000000, 0, nullptr), 0);
  EXPECT_TRUE(narrow.Pixels() == narrow_before);
  RIPDestroyRS(rs);
}

// The map paints the background on each row just before its cells first reach it. That must
// give the bytes of a destination painted whole first, on maps whose rows climb, fall or stand
// on end, that reach past the destination, plain and smooth, on one thread and in tasks. The
// destination starts with other pixels, so that a row painted late or not at all shows.
TEST_F(FourCornerTest, BackgroundPaintedAsTheMapGoesGivesTheBytesOfOnePaintedFirst) {
  const SmallPieces small_pieces;
  struct Kind {
    IMAGETYPE type;
    CLR_COLORSPEC background;
  };
  const Kind kinds[] = {{kImageRgb24, Spec(kColorModelRgb, 10, 200, 30)},
                        {kImageGray8, Spec(kColorModelGray, 90)},
                        {kImageCmyk32, Spec(kColorModelCmyk, 5, 60, 120, 250)}};
  // Top-left, top-right, bottom-right, bottom-left.
  const std::int32_t quads[][8] = {{60, 700, 380, 700, 430, 0, 0, 0},            // rows climb, level
                                   {40, 760, 390, 700, 430, 0, 0, 55},           // rows climb, sloped
                                   {430, 0, 0, 0, 60, 700, 380, 700},            // rows fall
                                   {0, 20, 0, 700, 400, 690, 420, 0},            // rows stand on end
                                   {-200, 900, 300, 650, 500, -300, -100, 40}};  // past every side
  const RRECT rect{0, 299, 339, 0};
  for (const Kind& kind : kinds) {
    for (const std::uint32_t storage : {kStorageTiled, kStorageOneBlock}) {
      PixelImage source(kind.type, 340, 300, storage);
      source.Fill([](int x, int y, int b) { return std::uint8_t(x * 7 + y * 3 + b * 50); });
      RenderStateHandle rs(RIPCreateRS());
      ASSERT_TRUE(rs);
      RIPSetBackgroundClr(nullptr, rs.get(), &kind.background);
      for (const bool smooth : {false, true}) {
        for (const auto& points : quads) {
          for (const std::int32_t limit : {0, std::int32_t(MTGetCPUCount())}) {
            SCOPED_TRACE(::testing::Message() << "type " << kind.type << " storage " << storage << " smooth "
                                              << smooth << " quad " << points[0] << " limit " << limit);
            ASSERT_EQ(MTSetThreadLimit(limit, kThreadModeOversubscribe), kTaskOk);
            PixelImage first(kind.type, 460, 760, storage), later(kind.type, 460, 760, storage);
            for (PixelImage* dst : {&first, &later})
              dst->Fill([](int x, int y, int b) { return std::uint8_t(x + 5 * y + 11 * b + 1); });
            ASSERT_EQ(RIPSolidRectangle(nullptr, &first.image, 0, 0, 460, 760, &kind.background), 1);
            EXPECT_TRUE(QuadDistortImage(rs.get(), points, first.image, rect, source.image, smooth, nullptr));
            EXPECT_TRUE(QuadDistortImage(rs.get(), points, later.image, rect, source.image, smooth,
                                         &kind.background));
            EXPECT_TRUE(first.Pixels() == later.Pixels());
          }
        }
      }
    }
  }
  MTSetThreadLimit(-1, kThreadModeOversubscribe);
}

}  // namespace
}  // namespace rip::test