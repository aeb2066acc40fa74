// The triangle painters against pixels worked out by hand: which pixels a triangle covers, how
// its colours step, the byte order of the two image types, the painting order of the tree and
// the clip rectangle.
#include "raster/coons/polygon_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip {
namespace {

using test::PixelImage;
using PolygonPainterTest = test::StartedLibraryTest<5>;

CoonsVertex Vertex(int x, int y, std::uint8_t r, std::uint8_t g = 0, std::uint8_t b = 0, std::uint8_t k = 0) {
  return {x, y, 0.0, 0.0, PatchColor{{r, g, b, k}, 0}};
}

CoonsPolygon Triangle(const CoonsVertex& a, const CoonsVertex& b, const CoonsVertex& c, double u_sum = 0.0,
                      double v_sum = 0.0) {
  CoonsPolygon polygon{};
  polygon.u_sum = u_sum;
  polygon.v_sum = v_sum;
  polygon.vertices[0] = a;
  polygon.vertices[1] = b;
  polygon.vertices[2] = c;
  return polygon;
}

// The red channel of every pixel, rows bottom first; pixels start at 0.
std::vector<std::uint8_t> Reds(PixelImage& img) {
  const std::vector<std::uint8_t> pixels = img.Pixels();
  std::vector<std::uint8_t> reds;
  for (int y = 0; y < img.image.height; ++y)
    for (int x = 0; x < img.image.width; ++x)
      reds.push_back(pixels[std::size_t(y * img.PackedRow() + x * 3 + 2)]);
  return reds;
}

TEST_F(PolygonPainterTest, ARightTrianglePaintsEveryRowFromItsLegToItsHypotenuse) {
  PixelImage img(kImageRgb24, 16, 16, kStorageOneBlock);
  ASSERT_TRUE(img.created);
  img.Fill([](int, int, int) { return std::uint8_t(0); });
  auto painter = MakePolygonEnumerator(img.image, RRECT{0, 15, 15, 0});
  ASSERT_NE(painter, nullptr);
  const CoonsPolygon triangle =
      Triangle(Vertex(0, 0, 200, 100, 50), Vertex(10, 0, 200, 100, 50), Vertex(0, 10, 200, 100, 50));
  ASSERT_TRUE(painter->Enumerate(triangle));
  painter.reset();
  const std::vector<std::uint8_t> pixels = img.Pixels();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t* p = &pixels[std::size_t(y * img.PackedRow() + x * 3)];
      const bool inside = y <= 10 && x <= 10 - y;
      // Blue, green, red in memory.
      EXPECT_EQ(p[0], inside ? 50 : 0) << x << "," << y;
      EXPECT_EQ(p[1], inside ? 100 : 0) << x << "," << y;
      EXPECT_EQ(p[2], inside ? 200 : 0) << x << "," << y;
    }
  }
}

TEST_F(PolygonPainterTest, ColoursStepInIntegersAlongASpan) {
  PixelImage img(kImageRgb24, 8, 4, kStorageOneBlock);
  ASSERT_TRUE(img.created);
  img.Fill([](int, int, int) { return std::uint8_t(7); });
  auto painter = MakePolygonEnumerator(img.image, RRECT{0, 3, 7, 0});
  // The flat top row runs from the top vertex to the right one; ends two apart take the
  // truncated mean between them.
  ASSERT_TRUE(painter->Enumerate(Triangle(Vertex(0, 0, 0), Vertex(2, 0, 255), Vertex(0, 2, 0))));
  // Ends six apart step 0 -> 60 by 10.
  ASSERT_TRUE(painter->Enumerate(Triangle(Vertex(0, 3, 0), Vertex(6, 3, 60), Vertex(0, 3, 0))));
  painter.reset();
  const std::vector<std::uint8_t> reds = Reds(img);
  EXPECT_EQ(std::vector<std::uint8_t>(reds.begin(), reds.begin() + 3),
            (std::vector<std::uint8_t>{0, 127, 255}));
  // A triangle whose vertices share one row paints its top vertex alone.
  EXPECT_EQ(reds[3 * 8 + 0], 0);
  EXPECT_EQ(reds[3 * 8 + 1], 7);
}

TEST_F(PolygonPainterTest, AnEdgeThatJumpsPaintsTheOldRowUpToTheMiddleOfTheJump) {
  PixelImage img(kImageRgb24, 48, 6, kStorageOneBlock);
  ASSERT_TRUE(img.created);
  img.Fill([](int, int, int) { return std::uint8_t(0); });
  auto painter = MakePolygonEnumerator(img.image, RRECT{0, 5, 47, 0});
  // The long edge steps x 0, 13, 27, 40 over rows 0 to 3; the short side turns at (0, 1) into
  // the third edge, which steps 0, 20, 40 over rows 1 to 3.
  ASSERT_TRUE(painter->Enumerate(Triangle(Vertex(0, 0, 255), Vertex(40, 3, 255), Vertex(0, 1, 255))));
  painter.reset();
  const std::vector<std::uint8_t> reds = Reds(img);
  // Row 0: the gap of 0 -> 13 up to before 6. Row 1: the span 0..13 and the gaps 0 -> 20 (up
  // to 9) and 13 -> 27 (up to 19). Row 2: the span 20..27 and the gaps 20 -> 40 (up to 29)
  // and 27 -> 40 (up to 32). Row 3: the meeting point.
  const int runs[4][2] = {{0, 5}, {0, 19}, {20, 32}, {40, 40}};
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 48; ++x) {
      const bool inside = y < 4 && x >= runs[y][0] && x <= runs[y][1];
      EXPECT_EQ(reds[std::size_t(y * 48 + x)], inside ? 255 : 0) << x << "," << y;
    }
  }
}

TEST_F(PolygonPainterTest, CmykPixelsTakeTheFourChannelsInOrder) {
  PixelImage img(kImageCmyk32, 4, 4, kStorageOneBlock);
  ASSERT_TRUE(img.created);
  img.Fill([](int, int, int) { return std::uint8_t(0); });
  auto painter = MakePolygonEnumerator(img.image, RRECT{0, 3, 3, 0});
  ASSERT_NE(painter, nullptr);
  ASSERT_TRUE(painter->Enumerate(
      Triangle(Vertex(1, 1, 10, 20, 30, 40), Vertex(1, 1, 10, 20, 30, 40), Vertex(1, 1, 10, 20, 30, 40))));
  painter.reset();
  const std::vector<std::uint8_t> pixels = img.Pixels();
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 20, pixels.begin() + 24),
            (std::vector<std::uint8_t>{10, 20, 30, 40}));
}

TEST_F(PolygonPainterTest, OnlyRgbAndCmykImagesGetAPainter) {
  PixelImage gray(kImageGray8, 4, 4, kStorageOneBlock);
  EXPECT_EQ(MakePolygonEnumerator(gray.image, RRECT{0, 3, 3, 0}), nullptr);
}

TEST_F(PolygonPainterTest, TheTreePaintsByVThenUThenArrival) {
  PixelImage img(kImageRgb24, 4, 1, kStorageOneBlock);
  ASSERT_TRUE(img.created);
  img.Fill([](int, int, int) { return std::uint8_t(0); });
  // Four one-pixel triangles over pixel 0 and one over pixel 1; the last painted shows.
  std::vector<CoonsPolygon> polygons = {
      Triangle(Vertex(0, 0, 30), Vertex(0, 0, 30), Vertex(0, 0, 30), 1.0, 2.0),  // above all but the last
      Triangle(Vertex(0, 0, 10), Vertex(0, 0, 10), Vertex(0, 0, 10), 2.0, 1.0),
      Triangle(Vertex(0, 0, 20), Vertex(0, 0, 20), Vertex(0, 0, 20), 3.0, 1.0),
      Triangle(Vertex(0, 0, 40), Vertex(0, 0, 40), Vertex(0, 0, 40), 0.0, 2.0),  // lower u: beneath 30
      Triangle(Vertex(1, 0, 50), Vertex(1, 0, 50), Vertex(1, 0, 50), 0.0, 0.0),
      Triangle(Vertex(1, 0, 60), Vertex(1, 0, 60), Vertex(1, 0, 60), 0.0, 0.0),  // ties: arrives last
  };
  PolygonTree tree;
  for (CoonsPolygon& polygon : polygons) tree.Insert(&polygon);
  auto painter = MakePolygonEnumerator(img.image, RRECT{0, 0, 3, 0});
  ASSERT_TRUE(RunPolygonEnumerator(tree, painter.get()));
  painter.reset();
  const std::vector<std::uint8_t> reds = Reds(img);
  EXPECT_EQ(reds[0], 30);
  EXPECT_EQ(reds[1], 60);
  EXPECT_FALSE(RunPolygonEnumerator(tree, nullptr));
}

TEST_F(PolygonPainterTest, PixelsOutsideTheRectangleAreSkippedWithoutFailing) {
  PixelImage img(kImageRgb24, 8, 8, kStorageOneBlock);
  ASSERT_TRUE(img.created);
  img.Fill([](int, int, int) { return std::uint8_t(0); });
  // The rectangle reaches past the image; the painter keeps to both.
  auto painter = MakePolygonEnumerator(img.image, RRECT{2, 20, 20, 2});
  ASSERT_TRUE(
      painter->Enumerate(Triangle(Vertex(-50, -50, 255), Vertex(100, -50, 255), Vertex(-50, 100, 255))));
  painter.reset();
  const std::vector<std::uint8_t> reds = Reds(img);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(reds[std::size_t(y * 8 + x)], x >= 2 && y >= 2 ? 255 : 0) << x << "," << y;
}

}  // namespace
}  // namespace rip
