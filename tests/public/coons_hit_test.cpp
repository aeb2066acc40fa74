// The hit test of Coons patch meshes against models written here: on a square patch the
// halving lands on whole pixels and the answer is exact; on curved, folded and overlapping
// patches it is held to the accuracy of the tested rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rip/rip.h"

namespace {

struct Hit {
  int32_t result;
  double u, v;
  int32_t patch;
};

Hit HitTest(POINT point, SIZE size, const std::vector<POINT>& points, const std::vector<uint8_t>& flags) {
  Hit hit{-7, -7.0, -7.0, -7};
  hit.result = RIPCoonsPatchHitTest(&hit.u, &hit.v, &hit.patch, &point, &size, points.data(), flags.data());
  return hit;
}

// The twelve control points of a rectangle with straight edges divided in thirds; P3 is the
// lower-left corner (u = 0, v = 0) and P9 the upper right.
std::vector<POINT> Square(int x, int y, int w, int h) {
  return {{x, y + h},     {x, y + 2 * h / 3},     {x, y + h / 3},
          {x, y},         {x + w / 3, y},         {x + 2 * w / 3, y},
          {x + w, y},     {x + w, y + h / 3},     {x + w, y + 2 * h / 3},
          {x + w, y + h}, {x + 2 * w / 3, y + h}, {x + w / 3, y + h}};
}

// Where the halving of a square patch of side 96 leaves the piece that answers for a pixel:
// pieces are halved down to 0.75 pixel (the first size whose edges measure below one square
// pixel), a piece from 0.75 k to 0.75 (k + 1) touches the pixels between its rounded ends, and
// the answer is the last piece that touches the pixel, counted by its upper triangle: two
// corners at the far side and one at the near side, (3k + 2) / 384.
double SquareModel(int offset) {
  int k = 127;
  while (k > 0 && std::nearbyint(0.75 * k) > offset) --k;
  return (3.0 * k + 2.0) / 384.0;
}

// The library started for each test, as a host starts it.
class CoonsHitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RIPInitialize(), 1u); }
  void TearDown() override { RIPShutdown(); }
};

TEST_F(CoonsHitTest, OnAPixelOfASquarePatchTheAnswerIsTheLastPieceThatTouchesIt) {
  const int side = 96;
  const std::vector<POINT> points = Square(100, 200, side, side);
  const std::vector<uint8_t> flags = {kCoonsPatchOwnEdges, kCoonsMeshEnd};
  for (const POINT p :
       {POINT{100, 200}, POINT{137, 251}, POINT{195, 295}, POINT{150, 201}, POINT{196, 296}}) {
    const Hit hit = HitTest(p, SIZE{0, 0}, points, flags);
    ASSERT_EQ(hit.result, 1);
    EXPECT_EQ(hit.patch, 0);
    EXPECT_NEAR(hit.u, SquareModel(p.x - 100), 1e-12) << p.x << "," << p.y;
    EXPECT_NEAR(hit.v, SquareModel(p.y - 200), 1e-12) << p.x << "," << p.y;
  }
  // A wider rectangle answers within about its size.
  const Hit wide = HitTest(POINT{150, 230}, SIZE{8, 8}, points, flags);
  ASSERT_EQ(wide.result, 1);
  EXPECT_NEAR(wide.u, 50.0 / side, 12.0 / side);
  EXPECT_NEAR(wide.v, 30.0 / side, 12.0 / side);
  // Nothing under the point.
  const Hit miss = HitTest(POINT{400, 400}, SIZE{4, 4}, points, flags);
  EXPECT_EQ(miss.result, 1);
  EXPECT_EQ(miss.patch, -1);
  EXPECT_EQ(miss.u, -1.0);
  EXPECT_EQ(miss.v, -1.0);
}

// The Coons surface of a patch's control points at (u, v), written out as the blend of its
// four sides less the bilinear blend of its corners.
POINT SurfacePoint(const std::vector<POINT>& p, double u, double v) {
  const auto along = [&](int i0, int i1, int i2, int i3, double t, int POINT::*axis) {
    const double s = 1.0 - t;
    return s * s * s * (p[i0].*axis) + 3 * s * s * t * (p[i1].*axis) + 3 * s * t * t * (p[i2].*axis) +
           t * t * t * (p[i3].*axis);
  };
  const auto at = [&](int POINT::*axis) {
    const double bottom = along(3, 4, 5, 6, u, axis), top = along(0, 11, 10, 9, u, axis);
    const double left = along(3, 2, 1, 0, v, axis), right = along(6, 7, 8, 9, v, axis);
    const double corners = (1 - u) * ((1 - v) * (p[3].*axis) + v * (p[0].*axis)) +
                           u * ((1 - v) * (p[6].*axis) + v * (p[9].*axis));
    return (1 - v) * bottom + v * top + (1 - u) * left + u * right - corners;
  };
  return {int32_t(std::lround(at(&POINT::x))), int32_t(std::lround(at(&POINT::y)))};
}

TEST_F(CoonsHitTest, OnACurvedPatchTheAnswerLiesNearThePointsParameters) {
  const std::vector<POINT> points = {{0, 120}, {-30, 80}, {30, 40},  {0, 0},     {40, -20}, {90, 30},
                                     {130, 0}, {160, 50}, {110, 90}, {140, 130}, {90, 150}, {40, 110}};
  const std::vector<uint8_t> flags = {kCoonsPatchOwnEdges, kCoonsMeshEnd};
  for (const double u : {0.2, 0.5, 0.8}) {
    for (const double v : {0.25, 0.6, 0.9}) {
      const Hit hit = HitTest(SurfacePoint(points, u, v), SIZE{0, 0}, points, flags);
      ASSERT_EQ(hit.result, 1);
      ASSERT_EQ(hit.patch, 0) << u << "," << v;
      // A pixel of a patch some 150 pixels across is about 0.01 of its parameters.
      EXPECT_NEAR(hit.u, u, 0.04) << u << "," << v;
      EXPECT_NEAR(hit.v, v, 0.04) << u << "," << v;
    }
  }
}

// Patches tens of millions of pixels across, curved, one with u edges that run back along
// their chords, seen through a small image near their edges: the hit test finds the parameters
// of the pixel asked about, and the fill paints each pixel the blend of the corner colours there.
TEST_F(CoonsHitTest, FarReachingPatchesAnswerForThePixelsThatShow) {
  const int r = 40'000'000;
  const std::vector<POINT> curved = {{-r, r},  {-r - r / 3, r / 2},  {-r - r / 3, -r / 2},
                                     {-r, -r}, {-r / 3, -r - r / 2}, {r / 3, -r - r / 2},
                                     {r, -r},  {r + r / 3, -r / 2},  {r + r / 3, r / 2},
                                     {r, r},   {r / 3, r + r / 2},   {-r / 3, r + r / 2}};
  std::vector<POINT> turning = curved;
  turning[4] = {2 * r, -r - r / 4};
  turning[5] = {-2 * r, -r - r / 4};
  turning[10] = {2 * r, r + r / 4};
  turning[11] = {-2 * r, r + r / 4};
  struct Case {
    std::vector<POINT> points;
    double dx, dy;  // the patch's shift, in r
  };
  const uint8_t grey[4] = {200, 40, 120, 250};  // at P0, P3, P6, P9
  std::vector<CLR_COLORSPEC> colors;
  for (const uint8_t g : grey) {
    CLR_COLORSPEC c{};
    c.model = kColorModelRgb;
    c.format = kColorSpecFormat;
    c.components.bytes[0] = c.components.bytes[1] = c.components.bytes[2] = g;
    colors.push_back(c);
  }
  const std::vector<uint8_t> flags = {kCoonsPatchOwnEdges, kCoonsMeshEnd};
  for (const Case& c :
       {Case{curved, 0.0, 1.2}, Case{curved, 0.9, 0.9}, Case{turning, 0.0, 1.1}, Case{turning, 0.5, 0.9}}) {
    std::vector<POINT> points = c.points;
    for (POINT& p : points) {
      p.x += int32_t(c.dx * r);
      p.y += int32_t(c.dy * r);
    }
    _rimage* image = RIPCreateImageEx(kImageRgb24, 100, 35, 72, 72, kImageStorageOneBlock, nullptr, 0);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(RIPDrawCoonsPatchFill(nullptr, image, nullptr, points.data(), flags.data(), colors.data(), 0),
              1);
    std::vector<uint8_t> pixels(100 * 35 * 3);
    ASSERT_EQ(RIPGetImageData(image, 0, 0, 100, 35, pixels.data()), 1);
    RIPDestroyImage(image);
    for (const POINT p : {POINT{3, 4}, POINT{50, 17}, POINT{96, 30}}) {
      const Hit hit = HitTest(p, SIZE{0, 0}, points, flags);
      ASSERT_EQ(hit.result, 1);
      ASSERT_EQ(hit.patch, 0) << c.dx << "," << c.dy;
      const POINT at = SurfacePoint(points, hit.u, hit.v);
      EXPECT_LE(std::abs(at.x - p.x), 2) << c.dx << "," << c.dy << ": " << at.x << " for " << p.x;
      EXPECT_LE(std::abs(at.y - p.y), 2) << c.dx << "," << c.dy << ": " << at.y << " for " << p.y;
      const double u = hit.u, v = hit.v;
      const double model =
          (1 - u) * ((1 - v) * grey[1] + v * grey[0]) + u * ((1 - v) * grey[2] + v * grey[3]);
      EXPECT_NEAR(pixels[(std::size_t(p.y) * 100 + std::size_t(p.x)) * 3], model, 3.0) << c.dx << "," << c.dy;
    }
  }
}

TEST_F(CoonsHitTest, WhereAPatchFoldsOverItselfTheLargerVAnswers) {
  // Both v edges climb from y = 0 to about 112 and come back down to 50: between 50 and 112
  // each point is covered twice, once low in v and once high.
  const std::vector<POINT> points = {{0, 50},  {0, 150},   {0, 150},   {0, 0},    {33, 0},  {67, 0},
                                     {100, 0}, {100, 150}, {100, 150}, {100, 50}, {67, 50}, {33, 50}};
  const std::vector<uint8_t> flags = {kCoonsPatchOwnEdges, kCoonsMeshEnd};
  // y(s) along edge 0 from P0 (v = 1, s = 0) to P3 (s = 1); the upper sheet is the smaller s.
  const auto y = [](double s) {
    return 50 * (1 - s) * (1 - s) * (1 - s) + 450 * s * (1 - s) * (1 - s) + 450 * s * s * (1 - s);
  };
  double low = 0.0, high = 0.5;  // y rises on [0, 0.5]
  for (int i = 0; i < 60; ++i) ((y(0.5 * (low + high)) < 75.0) ? low : high) = 0.5 * (low + high);
  const Hit hit = HitTest(POINT{50, 75}, SIZE{0, 0}, points, flags);
  ASSERT_EQ(hit.result, 1);
  EXPECT_EQ(hit.patch, 0);
  EXPECT_NEAR(hit.v, 1.0 - low, 0.03);
  EXPECT_NEAR(hit.u, 0.5, 0.03);
}

TEST_F(CoonsHitTest, TheLaterPatchAnswersWhereTwoOverlapAndSharedEdgesComeFromThePatchBefore) {
  // Patch 0 over x 0..96; patch 1 takes its right edge and reaches to x 192; patch 2 takes
  // patch 1's right edge in turn and reaches back over patch 1 to x 144.
  std::vector<POINT> points = Square(0, 0, 96, 96);
  const std::vector<POINT> second = Square(96, 0, 96, 96), third = Square(192, 0, -48, 96);
  points.insert(points.end(), second.begin() + 4, second.end());
  points.insert(points.end(), third.begin() + 4, third.end());
  const std::vector<uint8_t> flags = {kCoonsPatchOwnEdges, kCoonsPatchSharesEdge, kCoonsPatchSharesEdge,
                                      kCoonsMeshEnd};
  EXPECT_EQ(HitTest(POINT{40, 40}, SIZE{0, 0}, points, flags).patch, 0);
  EXPECT_EQ(HitTest(POINT{110, 40}, SIZE{0, 0}, points, flags).patch, 1);
  // Patch 2 runs from x 192 (u = 0) leftwards to 144 (u = 1).
  const Hit over = HitTest(POINT{170, 48}, SIZE{0, 0}, points, flags);
  EXPECT_EQ(over.result, 1);
  EXPECT_EQ(over.patch, 2);
  EXPECT_NEAR(over.u, 22.0 / 48.0, 0.03);
  EXPECT_NEAR(over.v, 0.5, 0.03);
}

TEST_F(CoonsHitTest, BadInputFailsWithNothingHit) {
  const std::vector<POINT> points = Square(0, 0, 96, 96);
  const POINT point{10, 10};
  const SIZE size{2, 2};
  double u = 0, v = 0;
  int32_t patch = 0;
  const std::vector<uint8_t> good = {kCoonsPatchOwnEdges, kCoonsMeshEnd};
  const auto expect_failure = [&](int32_t result, const char* what) {
    EXPECT_EQ(result, 0) << what;
    EXPECT_EQ(u, -1.0) << what;
    EXPECT_EQ(v, -1.0) << what;
    EXPECT_EQ(patch, -1) << what;
    u = v = 0;
    patch = 0;
  };
  expect_failure(RIPCoonsPatchHitTest(&u, &v, &patch, &point, &size, nullptr, good.data()), "no points");
  expect_failure(RIPCoonsPatchHitTest(&u, &v, &patch, &point, &size, points.data(), nullptr), "no flags");
  expect_failure(RIPCoonsPatchHitTest(&u, &v, &patch, nullptr, &size, points.data(), good.data()),
                 "no point");
  expect_failure(RIPCoonsPatchHitTest(&u, &v, &patch, &point, nullptr, points.data(), good.data()),
                 "no size");
  EXPECT_EQ(RIPCoonsPatchHitTest(nullptr, &v, &patch, &point, &size, points.data(), good.data()), 0);
  u = v = 0;
  patch = 0;
  const SIZE negative{-4, -4};
  expect_failure(RIPCoonsPatchHitTest(&u, &v, &patch, &point, &negative, points.data(), good.data()),
                 "empty");
  struct Stream {
    std::vector<uint8_t> flags;
    const char* what;
  };
  std::vector<POINT> twice = points;
  twice.insert(twice.end(), points.begin(), points.end());
  for (const Stream& stream :
       {Stream{{kCoonsMeshEnd}, "no patch"}, Stream{{kCoonsPatchOwnEdges, 3, kCoonsMeshEnd}, "flag 3"},
        Stream{{1, kCoonsMeshEnd}, "flag 1"},
        Stream{{kCoonsPatchSharesEdge, kCoonsMeshEnd}, "shares first"}}) {
    expect_failure(RIPCoonsPatchHitTest(&u, &v, &patch, &point, &size, twice.data(), stream.flags.data()),
                   stream.what);
  }
  std::vector<POINT> far = points;
  far[5].x = (1 << 30) + 1;
  expect_failure(RIPCoonsPatchHitTest(&u, &v, &patch, &point, &size, far.data(), good.data()), "beyond 2^30");
}

}  // namespace
