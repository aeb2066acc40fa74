// Rectangle arithmetic against a model that lists pixels: a rectangle is the set of pixels it
// holds, and every answer is read off those sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <vector>

#include "rip/image.h"
#include "rip/types.h"

namespace {

// Pixels of the plane from -4 to 11 on both axes, one bit each: every rectangle below lies
// within it.
constexpr int kLow = -4, kSide = 16;
using Pixels = std::bitset<kSide * kSide>;

Pixels PixelsOf(const RRECT& r) {
  Pixels pixels;
  for (int y = r.bottom; y <= r.top; ++y)
    for (int x = r.left; x <= r.right; ++x) pixels.set((y - kLow) * kSide + (x - kLow));
  return pixels;
}

bool IsEmpty(const RRECT& r) { return r.left > r.right || r.bottom > r.top; }

// The smallest rectangle holding the pixels; {0, -1, -1, 0} for none.
RRECT BoundsOf(const Pixels& pixels) {
  if (pixels.none()) return {0, -1, -1, 0};
  RRECT box = {kSide, kLow - 1, kLow - 1, kSide};
  for (int i = 0; i < kSide * kSide; ++i) {
    if (!pixels[i]) continue;
    const int x = i % kSide + kLow, y = i / kSide + kLow;
    box.left = std::min(box.left, x), box.right = std::max(box.right, x);
    box.bottom = std::min(box.bottom, y), box.top = std::max(box.top, y);
  }
  return box;
}

bool Same(const RRECT& a, const RRECT& b) { return RIPIsRRectEqual(&a, &b) == 1; }

// Every pair from a small set of rectangles about a = {2, 6, 6, 2}: empty ones, inverted ones,
// touching, overlapping on each side, bands across, contained, containing and disjoint ones.
struct Shape {
  RRECT r;
  Pixels pixels;
};

std::vector<Shape> Shapes() {
  std::vector<RRECT> rects = {{2, 6, 6, 2}, {0, -1, -1, 0}, {5, 3, 4, 3}, {3, 2, 3, 4}};
  const int edges[] = {0, 1, 2, 3, 6, 7, 8};
  for (int l : edges)
    for (int r : edges)
      for (int b : {0, 2, 4, 6, 8})
        for (int t : {1, 2, 5, 6, 9})
          if (l <= r + 1 && b <= t + 1) rects.push_back({l, t, r, b});
  std::vector<Shape> shapes;
  for (const RRECT& r : rects) shapes.push_back({r, PixelsOf(r)});
  return shapes;
}

TEST(RRect, IntersectionIsTheCommonPixels) {
  const std::vector<Shape> shapes = Shapes();
  for (const auto& [a, pa] : shapes) {
    for (const auto& [b, pb] : shapes) {
      const Pixels common = pa & pb;
      RRECT out;
      const int answer = RIPIntersectRRect(&out, &a, &b);
      ASSERT_EQ(answer, common.none() ? 0 : 1);
      ASSERT_TRUE(common.none() ? IsEmpty(out) : Same(out, BoundsOf(common)));
      ASSERT_EQ(RIPIntersectRRect(nullptr, &a, &b), answer);  // serves as a test alone
    }
  }
}

TEST(RRect, UnionIsTheBoundsOfBoth) {
  const std::vector<Shape> shapes = Shapes();
  for (const auto& [a, pa] : shapes) {
    for (const auto& [b, pb] : shapes) {
      const Pixels both = pa | pb;
      RRECT out = {111, 111, 111, 111};
      const int answer = RIPUnionRRect(&out, &a, &b);
      if (both.none()) {
        ASSERT_EQ(answer, 0);
        ASSERT_TRUE(Same(out, RRECT{111, 111, 111, 111}));  // untouched
      } else {
        ASSERT_EQ(answer, 1);
        ASSERT_TRUE(Same(out, BoundsOf(both)));
      }
    }
  }
}

// What is left of a, where one rectangle says it: nothing, all of a, or a cut back to b's
// edge, sharing that row or column with b.
TEST(RRect, SubtractionLeavesOneRectangleOrA) {
  const std::vector<Shape> shapes = Shapes();
  for (const auto& [a, pa] : shapes) {
    if (IsEmpty(a)) continue;
    for (const auto& [b, pb] : shapes) {
      const Pixels rest = pa & ~pb;
      RRECT expected = a;
      const RRECT box = BoundsOf(rest);
      if (rest.none()) {
        expected = {0, 0, -1, 0};
      } else if (rest != pa && PixelsOf(box) == rest) {
        expected = box;
        if (box.top < a.top) ++expected.top;
        if (box.bottom > a.bottom) --expected.bottom;
        if (box.right < a.right) ++expected.right;
        if (box.left > a.left) --expected.left;
      }
      RRECT out;
      const int answer = RIPSubtractRRect(&out, &a, &b);
      ASSERT_TRUE(Same(out, expected))
          << "a " << a.left << ' ' << a.top << ' ' << a.right << ' ' << a.bottom << " b " << b.left << ' '
          << b.top << ' ' << b.right << ' ' << b.bottom << " got " << out.left << ' ' << out.top << ' '
          << out.right << ' ' << out.bottom;
      ASSERT_EQ(answer, rest.none() ? 0 : 1);
    }
  }
}

TEST(RRect, SubtractionMayWriteOverItsInput) {
  RRECT a = {0, 9, 9, 0};
  const RRECT b = {-5, 20, 20, 4};
  ASSERT_EQ(RIPSubtractRRect(&a, &a, &b), 1);
  EXPECT_TRUE(Same(a, RRECT{0, 4, 9, 0}));
}

TEST(RRect, InflateOffsetAndOrdering) {
  struct Case {
    RRECT in;
    int dx, dy;
    RRECT inflated;
  };
  const Case cases[] = {
      {{2, 6, 6, 2}, 1, 2, {1, 8, 7, 0}},
      {{2, 6, 6, 2}, -2, -2, {4, 4, 4, 4}},  // down to one pixel
      {{2, 6, 6, 2}, -3, 0, {5, 6, 3, 2}},   // past it: inverted, hence empty
      {{5, 3, 4, 3}, 1, 0, {4, 3, 5, 3}},    // an inverted one grows into a pixel
  };
  for (const Case& c : cases) {
    RRECT r = c.in;
    ASSERT_EQ(RIPInflateRRect(&r, c.dx, c.dy), 1);
    EXPECT_TRUE(Same(r, c.inflated));
  }
  RRECT r = {2, 6, 6, 2};
  ASSERT_EQ(RIPOffsetRRect(&r, -3, 4), 1);
  EXPECT_TRUE(Same(r, RRECT{-1, 10, 3, 6}));
  // An edge that would leave the 32-bit range refuses the whole move.
  RRECT edge = {0, 10, INT32_MAX - 1, 0};
  EXPECT_EQ(RIPOffsetRRect(&edge, 2, 0), 0);
  EXPECT_EQ(RIPInflateRRect(&edge, 2, 0), 0);
  EXPECT_TRUE(Same(edge, RRECT{0, 10, INT32_MAX - 1, 0}));

  RRECT good;
  const RRECT twisted = {7, -3, 1, 4};
  RIPMakeGoodRRect(&good, &twisted);
  EXPECT_TRUE(Same(good, RRECT{1, 4, 7, -3}));
}

TEST(RRect, ContainmentPointsAndBounds) {
  const RRECT outer = {0, 10, 10, 0};
  const RRECT edge = {0, 10, 10, 10}, beyond = {0, 11, 10, 0}, empty = {5, 4, 4, 4};
  EXPECT_EQ(RIPRRectContainsRRect(&outer, &outer), 1);
  EXPECT_EQ(RIPRRectContainsRRect(&outer, &edge), 1);
  EXPECT_EQ(RIPRRectContainsRRect(&outer, &beyond), 0);
  EXPECT_EQ(RIPRRectContainsRRect(&outer, &empty), 0);
  const POINT corner = {10, 0}, outside = {11, 0};
  EXPECT_EQ(RIPRPtInRRect(&outer, &corner), 1);
  EXPECT_EQ(RIPRPtInRRect(&outer, &outside), 0);

  const POINT points[] = {{3, -2}, {-1, 5}, {4, 4}};
  RRECT box;
  ASSERT_EQ(RIPGetBoundingRRect(&box, points, 3), 1);
  EXPECT_TRUE(Same(box, RRECT{-1, 5, 4, -2}));
  EXPECT_EQ(RIPGetBoundingRRect(&box, points, 0), 0);

  _rimage image{};
  image.width = 7;
  image.height = 3;
  RIPSetDevRectFromImage(&box, &image);
  EXPECT_TRUE(Same(box, RRECT{0, 2, 6, 0}));
  image.width = 0;
  RIPSetDevRectFromImage(&box, &image);
  EXPECT_EQ(RIPIsRRectEmpty(&box), 1);
  EXPECT_EQ(RIPIsRRectEmpty(nullptr), 1);
}

}  // namespace
