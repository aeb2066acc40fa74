// The cubic and segment geometry against the curve itself: pieces that meet and run one way,
// flattened points on the curve, steppers that track the power form, clipped segments on the
// rectangle's sides.
#include "raster/geometry/cubic_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rip {
namespace {

DPOINT At(const DPOINT p[4], double t) {
  const double s = 1 - t;
  return {s * s * s * p[0].x + 3 * s * s * t * p[1].x + 3 * s * t * t * p[2].x + t * t * t * p[3].x,
          s * s * s * p[0].y + 3 * s * s * t * p[1].y + 3 * s * t * t * p[2].y + t * t * t * p[3].y};
}

// Whether the piece's own curve runs one way in x and in y, sampled finely.
bool Monotonic(const DPOINT p[4]) {
  int sx = 0, sy = 0;
  DPOINT last = p[0];
  for (int i = 1; i <= 256; ++i) {
    const DPOINT q = At(p, i / 256.0);
    const double dx = q.x - last.x, dy = q.y - last.y;
    const int nx = dx > 1e-9 ? 1 : (dx < -1e-9 ? -1 : 0), ny = dy > 1e-9 ? 1 : (dy < -1e-9 ? -1 : 0);
    if ((nx && sx && nx != sx) || (ny && sy && ny != sy)) return false;
    if (nx) sx = nx;
    if (ny) sy = ny;
    last = q;
  }
  return true;
}

TEST(CubicGeometry, MonotonicPiecesMeetAndFollowTheCurve) {
  struct Case {
    DPOINT p[4];
    int pieces;
  } cases[] = {
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 1},      // straight, evenly spaced
      {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 2},  // turns once in y at t = 0.5
      {{{0, 0}, {10, 10}, {-5, 10}, {5, 0}}, 4},  // an S in x, a turn in y
      {{{0, 0}, {20, 0}, {-10, 0}, {10, 0}}, 3},  // x turns twice on a flat line
  };
  for (const Case& c : cases) {
    DPOINT chain[kMaxMonotonicChain];
    const int n = CubicMonotonicSplit(c.p, chain);
    EXPECT_EQ(n, c.pieces);
    EXPECT_EQ(chain[0].x, c.p[0].x);
    EXPECT_NEAR(chain[3 * n].x, c.p[3].x, 1e-12);
    EXPECT_NEAR(chain[3 * n].y, c.p[3].y, 1e-12);
    for (int k = 0; k < n; ++k) EXPECT_TRUE(Monotonic(chain + 3 * k)) << k;
  }
  // A turn shared by x and y is listed once: x = y along a curve that turns back.
  const DPOINT diagonal[4] = {{0, 0}, {10, 10}, {10, 10}, {0, 0}};
  DPOINT chain[kMaxMonotonicChain];
  EXPECT_EQ(CubicMonotonicSplit(diagonal, chain), 2);
  EXPECT_NEAR(chain[3].x, At(diagonal, 0.5).x, 1e-12);
}

TEST(CubicGeometry, FlatteningStaysOnTheCurveWithinItsBounds) {
  const DPOINT straight[4] = {{0, 0}, {10, 10}, {20, 20}, {30, 30}};
  std::vector<DPOINT> out(129);
  EXPECT_EQ(FlattenCubic(straight, out.data(), 128), 8);
  const DPOINT bend[4] = {{0, 0}, {0, 900}, {900, 900}, {900, 0}};
  const int n = FlattenCubic(bend, out.data(), 128);
  EXPECT_GT(n, 8);
  EXPECT_LE(n, 128);
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[size_t(n)].x, 900);
  EXPECT_EQ(out[size_t(n)].y, 0);
  // Every point lies on the curve at a parameter of n's dyadic grid, increasing.
  double t_last = -1;
  for (int i = 0; i <= n; ++i) {
    bool found = false;
    for (int k = 0; k <= 128 && !found; ++k) {
      const DPOINT q = At(bend, k / 128.0);
      if (std::fabs(q.x - out[size_t(i)].x) < 1e-9 && std::fabs(q.y - out[size_t(i)].y) < 1e-9) {
        EXPECT_GT(k / 128.0, t_last);
        t_last = k / 128.0, found = true;
      }
    }
    EXPECT_TRUE(found) << i;
  }
  EXPECT_EQ(FlattenCubic(bend, out.data(), 1), 1);
  EXPECT_EQ(FlattenCubic(bend, out.data(), 0), 0);
  EXPECT_EQ(FlattenCubic(bend, out.data(), 2), 2);
}

TEST(CubicGeometry, SteppersTrackThePowerFormAndStopAtTheEnd) {
  const DPOINT p[4] = {{-500, 3}, {100, 80}, {200, -40}, {700, 60}};
  AxisStepper xs{}, ys{};
  CubicParameter param{};
  int entered = -1;
  AxisStepper* lead = CubicStepperSetUp(p, xs, ys, param, nullptr, &entered);
  EXPECT_EQ(lead, &xs);
  EXPECT_EQ(entered, 1);
  // Advancing to targets along x lands within 0.3 of each, on the curve.
  for (double target = -450; target < 650; target += 37.5) {
    AdvanceCubicStepper(xs, ys, param, target);
    EXPECT_NEAR(xs.value, target, 0.3 + 1e-9);
    const DPOINT q = At(p, param.t);
    EXPECT_NEAR(xs.value, q.x, 1e-6);
    EXPECT_NEAR(ys.value, q.y, 1e-6);
  }
  // A target the curve never reaches stops at its end, in a bounded number of tries.
  for (int i = 0; i < 40; ++i) AdvanceCubicStepper(xs, ys, param, 1e9);
  EXPECT_LE(param.t, 1.0);
  EXPECT_NEAR(xs.value, 700, 1e-6);

  // With a clip: a start left of it advances to one pixel outside; a start above it while
  // rising never enters.
  const DRECT clip{0, 100, 300, 0};
  lead = CubicStepperSetUp(p, xs, ys, param, &clip, &entered);
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(entered, 0);
  EXPECT_NEAR(xs.value, -1, 0.3 + 1e-9);
  const DPOINT above[4] = {{10, 150}, {20, 160}, {30, 170}, {40, 180}};
  EXPECT_EQ(CubicStepperSetUp(above, xs, ys, param, &clip, &entered), nullptr);
}

TEST(CubicGeometry, SegmentsClipToTheRectangle) {
  const DRECT r{0, 10, 20, 0};
  EXPECT_EQ(OutcodeDRect(r, {5, 10}), 1u);
  EXPECT_EQ(OutcodeDRect(r, {0, 5}), 0u);
  EXPECT_EQ(OutcodeDRect(r, {-1, -1}), 10u);
  EXPECT_EQ(OutcodeDRect(r, {20, 5}), 4u);

  struct Case {
    DPOINT p0, p1;
    bool result, keep0, keep1;
    DPOINT c0, c1;
  } cases[] = {
      {{2, 2}, {8, 9}, true, true, true, {2, 2}, {8, 9}},
      {{10, 5}, {30, 5}, true, true, false, {10, 5}, {20 - 1e-6, 5}},
      {{-10, 15}, {30, 12}, false, false, false, {}, {}},  // in the band above
      {{-10, 5}, {30, 5}, true, false, false, {0, 5}, {20 - 1e-6, 5}},
      {{10, -10}, {10, 20}, true, false, false, {10, 0}, {10, 10 - 1e-6}},
  };
  for (const Case& c : cases) {
    DPOINT p0 = c.p0, p1 = c.p1;
    bool k0 = true, k1 = true;
    EXPECT_EQ(ClipSegmentToDRect(r, p0, p1, k0, k1), c.result);
    EXPECT_EQ(k0, c.keep0);
    EXPECT_EQ(k1, c.keep1);
    if (!c.result) continue;
    EXPECT_NEAR(p0.x, c.c0.x, 1e-9);
    EXPECT_NEAR(p0.y, c.c0.y, 1e-9);
    EXPECT_NEAR(p1.x, c.c1.x, 1e-9);
    EXPECT_NEAR(p1.y, c.c1.y, 1e-9);
  }
  double t0 = 0, t1 = 1;
  EXPECT_TRUE(ClipParameter(0, -1, t0, t1));
  EXPECT_FALSE(ClipParameter(0, 1, t0, t1));
  EXPECT_TRUE(ClipParameter(2, 1, t0, t1));
  EXPECT_EQ(t0, 0.5);
  EXPECT_FALSE(ClipParameter(-1, -0.25, t0, t1));
}

}  // namespace
}  // namespace rip
