// The cut walks against the whole walk stepped in exact integers: from any point sought, the
// walk goes on exactly as the whole walk does, for round, flat, steep and very large ellipses.
#include "raster/shapes/ellipse_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace rip {
namespace {

using Points = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The whole quadrant walk from (0, b), every decision scaled by 4.
Points ModelWalk(std::int64_t a, std::int64_t b, bool ties_flat) {
  using Wide = __int128;
  const Wide A = Wide(a) * a, B = Wide(b) * b;
  std::int64_t x = 0, y = b;
  Points out{{x, y}};
  Wide d = 4 * B - 4 * A * b + A;
  while (2 * B * (x + 1) < A * (2 * y - 1)) {
    if (d < 0 || (ties_flat && d == 0)) {
      d += 4 * B * (2 * x + 3);
    } else {
      d += 4 * B * (2 * x + 3) + 4 * A * (2 - 2 * y);
      --y;
    }
    ++x;
    out.push_back({x, y});
  }
  d = B * Wide(2 * x + 1) * (2 * x + 1) + 4 * A * Wide(y - 1) * (y - 1) - 4 * A * B;
  while (y > 0) {
    if (d < 0) {
      d += 4 * B * (2 * x + 2) + 4 * A * (3 - 2 * y);
      ++x;
    } else {
      d += 4 * A * (3 - 2 * y);
    }
    --y;
    out.push_back({x, y});
  }
  return out;
}

EllipseAxes Axes(std::int64_t a, std::int64_t b) {
  EllipseAxes axes;
  axes.a = std::int32_t(a);
  axes.b = std::int32_t(b);
  return axes;
}

// The walk from the first point with x >= x0 and y <= y1 to its end.
Points CutWalk(const EllipseAxes& axes, bool ties_flat, std::int64_t x0, std::int64_t y1) {
  Points out;
  RowProgress quiet(nullptr, 0);
  WalkEllipseQuadrant(
      axes, ties_flat, x0, y1, quiet, [](std::int64_t, std::int64_t) { return false; },
      [&](std::int32_t x, std::int32_t y) {
        out.push_back({x, y});
        return true;
      });
  return out;
}

// Seeks (x0, y1) and checks the point, the one before it and the walk on from it.
void CheckSeek(const Points& walk, const EllipseAxes& axes, bool ties_flat, std::int64_t x0, std::int64_t y1,
               bool whole_rest) {
  // Along the walk x never falls and y never rises: the points that qualify are its tail.
  const std::size_t k =
      std::size_t(std::partition_point(walk.begin(), walk.end(),
                                       [&](const auto& p) { return !(p.first >= x0 && p.second <= y1); }) -
                  walk.begin());
  WalkPoint at, before;
  bool has_before = false;
  const bool found = SeekEllipseWalk(axes, ties_flat, x0, y1, at, &before, &has_before);
  ASSERT_EQ(found, k < walk.size()) << x0 << ", " << y1;
  if (!found) return;
  ASSERT_EQ(std::make_pair(at.x, at.y), walk[k]) << x0 << ", " << y1;
  ASSERT_EQ(has_before, k > 0);
  if (k > 0) {
    ASSERT_EQ(std::make_pair(before.x, before.y), walk[k - 1]);
  }
  if (whole_rest) {
    ASSERT_EQ(CutWalk(axes, ties_flat, x0, y1), Points(walk.begin() + std::ptrdiff_t(k), walk.end()))
        << x0 << ", " << y1;
  }
}

TEST(EllipseWalk, EverySoughtPointGoesOnAsTheWholeWalk) {
  for (std::int64_t a = 1; a <= 24; ++a)
    for (std::int64_t b = 1; b <= 24; ++b)
      for (const bool ties : {false, true}) {
        SCOPED_TRACE(testing::Message() << a << " x " << b << " ties " << ties);
        const Points walk = ModelWalk(a, b, ties);
        for (std::int64_t x0 = -1; x0 <= a + 1; ++x0)
          for (std::int64_t y1 = -1; y1 <= b + 1; ++y1) CheckSeek(walk, Axes(a, b), ties, x0, y1, true);
      }
}

TEST(EllipseWalk, LargeAndExtremeEllipsesAreSoughtExactly) {
  // Round, nearly round, flat and steep; up to millions of pixels, where the whole walk is
  // still stepped in the test.
  const std::pair<std::int64_t, std::int64_t> sizes[] = {
      {1000, 3},      {3, 1000},     {5000, 4999},  {20000, 7001},      {7001, 20000},
      {65536, 65536}, {1 << 20, 17}, {17, 1 << 20}, {1000037, 1000001}, {700001, 300007}};
  std::mt19937_64 random(7);
  for (const auto& [a, b] : sizes)
    for (const bool ties : {false, true}) {
      SCOPED_TRACE(testing::Message() << a << " x " << b << " ties " << ties);
      const Points walk = ModelWalk(a, b, ties);
      for (int i = 0; i < 60; ++i) {
        // Points of the walk itself and boxes anywhere, half of them near the turn of the slope.
        const std::size_t k = random() % walk.size();
        CheckSeek(walk, Axes(a, b), ties, walk[k].first, walk[k].second, i < 2);
        const std::int64_t x0 = std::int64_t(random() % std::uint64_t(a + 2)) - 1;
        const std::int64_t y1 = std::int64_t(random() % std::uint64_t(b + 2)) - 1;
        CheckSeek(walk, Axes(a, b), ties, x0, y1, false);
      }
    }
}

TEST(EllipseWalk, MirrorBoxesHoldWhatCanShow) {
  // An image right of an odd centre: offsets of the right half only; one over an even centre:
  // both halves, the left one a column further out.
  const RRECT right{110, 60, 150, 40};
  const QuadrantBox r = MirrorBox(right, 100, 50, false, false);
  EXPECT_EQ(r.x0, 10);
  EXPECT_EQ(r.x1, 50);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.y1, 10);
  const RRECT across{90, 60, 105, 58};
  const QuadrantBox c = MirrorBox(across, 100, 50, true, true);
  EXPECT_EQ(c.x0, 0);
  EXPECT_EQ(c.x1, 9);  // column 90 is the left image of offset 100 - 90 - 1
  EXPECT_EQ(c.y0, 8);
  EXPECT_EQ(c.y1, 10);
}

}  // namespace
}  // namespace rip
