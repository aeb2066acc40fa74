// Line clipping against hand-worked segments and a model that tries every candidate point.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/random.h"
#include "rip/types.h"

namespace {

struct Clipped {
  POINT p0, p1;
};

// The segment p0 + (n / d)(p1 - p0) meets the rectangle, if at all, in one stretch that
// begins and ends at an end point or where it crosses an edge line. The model lists those
// candidates, keeps the ones inside (exactly, in fractions), and takes the first and last.
std::optional<Clipped> ModelClip(POINT p0, POINT p1, RRECT r) {
  using Wide = __int128;
  const std::int64_t dx = std::int64_t{p1.x} - p0.x, dy = std::int64_t{p1.y} - p0.y;
  struct Candidate {
    std::int64_t n, d;  // the parameter, d > 0
    POINT at;
  };
  std::vector<Candidate> candidates = {{0, 1, p0}, {1, 1, p1}};
  // Crossings are measured from p0 and truncated toward it.
  for (int x : {r.left, r.right}) {
    if (dx == 0) continue;
    const std::int64_t n = x - std::int64_t{p0.x};
    const std::int64_t sign = dx > 0 ? 1 : -1;
    candidates.push_back({n * sign, dx * sign, {x, static_cast<int>(p0.y + Wide{n} * dy / dx)}});
  }
  for (int y : {r.bottom, r.top}) {
    if (dy == 0) continue;
    const std::int64_t n = y - std::int64_t{p0.y};
    const std::int64_t sign = dy > 0 ? 1 : -1;
    candidates.push_back({n * sign, dy * sign, {static_cast<int>(p0.x + Wide{n} * dx / dy), y}});
  }
  const Candidate* first = nullptr;
  const Candidate* last = nullptr;
  for (const Candidate& c : candidates) {
    if (c.n < 0 || c.n > c.d) continue;
    // The exact point, scaled by d.
    const Wide x = Wide{p0.x} * c.d + Wide{c.n} * dx, y = Wide{p0.y} * c.d + Wide{c.n} * dy;
    if (x < Wide{r.left} * c.d || x > Wide{r.right} * c.d || y < Wide{r.bottom} * c.d ||
        y > Wide{r.top} * c.d)
      continue;
    if (!first || Wide{c.n} * first->d < Wide{first->n} * c.d) first = &c;
    if (!last || Wide{c.n} * last->d > Wide{last->n} * c.d) last = &c;
  }
  if (!first) return std::nullopt;
  return Clipped{first->at, last->at};
}

TEST(LineClip, HandWorkedSegments) {
  const RRECT r = {0, 10, 10, 0};
  struct Case {
    POINT p0, p1;
    int answer;
    POINT q0, q1;
  };
  const Case cases[] = {
      {{2, 3}, {8, 9}, 1, {2, 3}, {8, 9}},        // inside
      {{0, 10}, {10, 0}, 1, {0, 10}, {10, 0}},    // corner to corner, on the edges
      {{-10, 5}, {20, 5}, 1, {0, 5}, {10, 5}},    // straight across
      {{20, 5}, {-10, 5}, 1, {10, 5}, {0, 5}},    // and back: the direction is kept
      {{-5, -5}, {15, 15}, 1, {0, 0}, {10, 10}},  // through two corners
      {{0, 0}, {20, 7}, 1, {0, 0}, {10, 3}},      // 10 * 7 / 20 = 3.5 truncates to 3
      {{-5, 8}, {4, 17}, 0, {}, {}},              // passes the top-left corner outside
      {{-5, 5}, {5, 15}, 1, {0, 10}, {0, 10}},    // touches only that corner
      {{-3, -1}, {-1, 40}, 0, {}, {}},            // wholly left
      {{11, -1}, {30, 40}, 0, {}, {}},            // wholly right
      {{3, 11}, {7, 50}, 0, {}, {}},              // wholly above
      {{3, -1}, {7, -50}, 0, {}, {}},             // wholly below
      {{4, 4}, {4, 4}, 1, {4, 4}, {4, 4}},        // a point inside
      {{-4, 4}, {-4, 4}, 0, {}, {}},              // a point outside
  };
  for (const Case& c : cases) {
    POINT q0{}, q1{};
    ASSERT_EQ(RIPClipLineToRRect(&q0, &q1, &c.p0, &c.p1, &r), c.answer) << c.p0.x << ',' << c.p0.y;
    if (!c.answer) continue;
    EXPECT_EQ(q0.x, c.q0.x);
    EXPECT_EQ(q0.y, c.q0.y);
    EXPECT_EQ(q1.x, c.q1.x);
    EXPECT_EQ(q1.y, c.q1.y);
  }
}

void ExpectLikeModel(POINT p0, POINT p1, RRECT r) {
  const std::optional<Clipped> expected = ModelClip(p0, p1, r);
  POINT q0{}, q1{};
  const int answer = RIPClipLineToRRect(&q0, &q1, &p0, &p1, &r);
  ASSERT_EQ(answer, expected ? 1 : 0) << p0.x << ',' << p0.y << " -> " << p1.x << ',' << p1.y;
  if (!expected) return;
  ASSERT_EQ(q0.x, expected->p0.x) << p0.x << ',' << p0.y << " -> " << p1.x << ',' << p1.y;
  ASSERT_EQ(q0.y, expected->p0.y) << p0.x << ',' << p0.y << " -> " << p1.x << ',' << p1.y;
  ASSERT_EQ(q1.x, expected->p1.x) << p0.x << ',' << p0.y << " -> " << p1.x << ',' << p1.y;
  ASSERT_EQ(q1.y, expected->p1.y) << p0.x << ',' << p0.y << " -> " << p1.x << ',' << p1.y;
}

int Draw(int lo, int hi) {
  return lo + static_cast<int>(rip::NextRandom() % static_cast<std::uint32_t>(hi - lo + 1));
}

// End points drawn around the rectangle, often exactly on an edge line.
POINT DrawPoint(const RRECT& r) {
  auto coordinate = [](int lo, int hi) {
    switch (Draw(0, 3)) {
      case 0:
        return lo;
      case 1:
        return hi;
      default:
        return Draw(lo - 12, hi + 12);
    }
  };
  return {coordinate(r.left, r.right), coordinate(r.bottom, r.top)};
}

TEST(LineClip, RandomSegmentsMatchTheModel) {
  rip::SeedRandom(7);
  const RRECT rects[] = {{0, 10, 10, 0}, {-3, 4, 7, 2}, {5, 5, 5, 5}, {-20, 0, -1, -9}};
  for (const RRECT& r : rects) {
    for (int i = 0; i < 20000; ++i) ExpectLikeModel(DrawPoint(r), DrawPoint(r), r);
  }
}

// Coordinates whose differences multiply far beyond 32 bits.
TEST(LineClip, WideCoordinates) {
  rip::SeedRandom(11);
  const RRECT r = {-1000000, 1500000, 2000000, -700000};
  for (int i = 0; i < 20000; ++i) {
    const POINT p0 = {static_cast<int>(rip::NextRandom()), static_cast<int>(rip::NextRandom())};
    POINT p1 = DrawPoint(r);
    if (i % 2) p1 = {static_cast<int>(rip::NextRandom()), static_cast<int>(rip::NextRandom())};
    ExpectLikeModel(p0, p1, r);
  }
  const POINT from = {INT32_MIN, INT32_MIN}, to = {INT32_MAX, INT32_MAX};
  POINT q0{}, q1{};
  ASSERT_EQ(RIPClipLineToRRect(&q0, &q1, &from, &to, &r), 1);
  EXPECT_EQ(q0.x, -700000);
  EXPECT_EQ(q0.y, -700000);
  EXPECT_EQ(q1.x, 1500000);
  EXPECT_EQ(q1.y, 1500000);
}

}  // namespace
