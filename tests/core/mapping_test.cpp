// The logical-to-device mapping: hand-worked cases, round trips in every axis mode, and the
// covering conversions against a model that tries every pixel.
#include "core/mapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "rip/render_state.h"
#include "support/handles.h"
#include "support/library_start.h"

namespace rip {
namespace {

using RsPtr = RenderStateHandle;

RsPtr MakeRs(int log_x, int log_y, int dev_x, int dev_y) {
  RsPtr rs(RIPCreateRS());
  if (rs) RIPSetMapMode(rs.get(), log_x, log_y, dev_x, dev_y);
  return rs;
}

POINT LogToDevPoint(const _tag_RS* rs, POINT p) {
  POINT out{};
  RIPLogPtToDevPt(&out, rs, &p);
  return out;
}

POINT DevToLogPoint(const _tag_RS* rs, POINT p) {
  POINT out{};
  RIPDevPtToLogPt(&out, rs, &p);
  return out;
}

using Mapping = rip::test::StartedTest;

TEST_F(Mapping, HandWorkedCases) {
  RsPtr half = MakeRs(2, 1, 1, 1);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->axis_mode_x, kAxisModeScaled);
  EXPECT_EQ(LogToDevPoint(half.get(), {0, 0}).x, 0);
  EXPECT_EQ(LogToDevPoint(half.get(), {1, 0}).x, 0);
  EXPECT_EQ(LogToDevPoint(half.get(), {2, 0}).x, 1);
  EXPECT_EQ(DevToLogPoint(half.get(), {1, 0}).x, 3);
  EXPECT_EQ(RIPLogHIntToDevInt(half.get(), 7), 3);
  EXPECT_EQ(RIPDevHIntToLogInt(half.get(), 7), 14);

  RsPtr flipped = MakeRs(1, 1, 1, -1);
  const POINT origin = {0, 40};
  RIPSetDevOriginPoint(nullptr, flipped.get(), &origin);
  EXPECT_EQ(flipped->axis_mode_y, kAxisModeNegated);
  EXPECT_EQ(LogToDevPoint(flipped.get(), {0, 5}).y, 35);

  RsPtr context(RIPCreateRS());
  const RRECT dev_rect = {0, 99, 199, 0}, log_rect = {0, 0, 399, 0};
  RIPSetContextMap(context.get(), &dev_rect, &log_rect, 0);
  int32_t log_x = 0, log_y = 0, dev_x = 0, dev_y = 0;
  RIPGetMapMode(context.get(), &log_x, &log_y, &dev_x, &dev_y);
  EXPECT_EQ(log_x, 400);
  EXPECT_EQ(dev_x, 200);
  EXPECT_EQ(log_y, -1);
  EXPECT_EQ(dev_y, 100);

  RsPtr thirds = MakeRs(3, 1, 10, 1);
  const RRECT column = {1, 0, 1, 0};
  RRECT out{};
  ASSERT_EQ(RIPLogRectToLargestDevRect(&out, thirds.get(), &column), 1);
  EXPECT_EQ(out.left, 3);
  EXPECT_EQ(out.right, 6);
}

// Where the device is at least as fine as the logical grid, a logical point comes back to
// itself, whatever the signs of the extents and the origins.
TEST_F(Mapping, PointsRoundTripInEveryMode) {
  const int extents[][2] = {{1, 1}, {3, -3}, {2, 5}, {2, -5}, {-2, 5}, {-2, -5}, {7, 1000}, {-1, 9}};
  for (const auto& e : extents) {
    RsPtr rs = MakeRs(e[0], e[0], e[1], e[1]);
    ASSERT_TRUE(rs);
    const POINT log_origin = {17, -4}, dev_origin = {-30, 12};
    RIPSetLogOriginPoint(nullptr, rs.get(), &log_origin);
    RIPSetDevOriginPoint(nullptr, rs.get(), &dev_origin);
    for (int v = -60; v <= 60; ++v) {
      const POINT p = {v, -v};
      const POINT back = DevToLogPoint(rs.get(), LogToDevPoint(rs.get(), p));
      ASSERT_EQ(back.x, p.x) << e[0] << '/' << e[1] << " at " << v;
      ASSERT_EQ(back.y, p.y) << e[0] << '/' << e[1] << " at " << v;
    }
    // A negative sign on one side flips the axis about the origins.
    const POINT a = LogToDevPoint(rs.get(), {log_origin.x + 10, 0});
    const bool flips = (e[0] < 0) != (e[1] < 0);
    EXPECT_EQ(a.x < dev_origin.x, flips) << e[0] << '/' << e[1];
  }
}

// The device pixels j (k = j - origin) that the logical cells a ... b touch, with the
// logical cell c covering [c N / D, (c + 1) N / D) of the device: tried one by one.
bool CoveringModel(std::int64_t n, std::int64_t d, int a, int b, int& lo, int& hi) {
  bool any = false;
  for (int k = -400; k <= 400; ++k) {
    if (k * d < (std::int64_t{b} + 1) * n && (k + 1) * d > std::int64_t{a} * n) {
      if (!any) lo = k;
      hi = k;
      any = true;
    }
  }
  return any;
}

TEST_F(Mapping, CoveringRectanglesHoldEveryTouchedPixel) {
  const int scales[][2] = {{3, 10}, {10, 3}, {7, 7}, {4, 1}, {1, 4}, {5, 8}};
  for (const auto& s : scales) {
    const int logical = s[0], device = s[1];
    for (int a = -9; a <= 9; ++a) {
      for (int b = a; b <= a + 6; ++b) {
        int lo = 0, hi = 0;
        ASSERT_TRUE(CoveringModel(device, logical, a, b, lo, hi));
        // Both directions, both axes, with and without flips. Origins at 0, the flips
        // mirror the answer: -N a / D and the like.
        for (int sl : {1, -1}) {
          for (int sd : {1, -1}) {
            RsPtr rs = MakeRs(sl * logical, sl * logical, sd * device, sd * device);
            // A flipped logical axis takes its edges right to left.
            const int in_lo = sl * a, in_hi = sl * b;
            const RRECT rect = {in_lo, in_hi, in_hi, in_lo};
            RRECT out{};
            ASSERT_EQ(RIPLogRectToLargestDevRect(&out, rs.get(), &rect), 1) << logical << '/' << device;
            const int want_lo = sd * lo, want_hi = sd * hi;
            ASSERT_EQ(out.left, want_lo) << logical << '/' << device << ' ' << a << ".." << b;
            ASSERT_EQ(out.right, want_hi) << logical << '/' << device << ' ' << a << ".." << b;
            ASSERT_EQ(out.bottom, want_lo);
            ASSERT_EQ(out.top, want_hi);
          }
        }
        // Device to logical: the same model with the roles exchanged.
        int log_lo = 0, log_hi = 0;
        ASSERT_TRUE(CoveringModel(logical, device, a, b, log_lo, log_hi));
        RsPtr rs = MakeRs(logical, logical, device, device);
        const POINT dev_origin = {100, -50}, log_origin = {-7, 3};
        RIPSetDevOriginPoint(nullptr, rs.get(), &dev_origin);
        RIPSetLogOriginPoint(nullptr, rs.get(), &log_origin);
        const RRECT dev_rect = {a + 100, b - 50, b + 100, a - 50};
        RRECT out{};
        ASSERT_EQ(RIPDevRectToLargestLogRect(&out, rs.get(), &dev_rect), 1);
        EXPECT_EQ(out.left, log_lo - 7);
        EXPECT_EQ(out.right, log_hi - 7);
        EXPECT_EQ(out.bottom, log_lo + 3);
        EXPECT_EQ(out.top, log_hi + 3);
      }
    }
  }
}

// The logical cells that lie wholly inside a device range, tried one by one.
TEST_F(Mapping, InnerRectangleHoldsOnlyWholeCells) {
  const int scales[][2] = {{3, 10}, {10, 3}, {4, 1}, {1, 4}, {5, 8}, {2, 2}};
  for (const auto& s : scales) {
    const std::int64_t logical = s[0], device = s[1];
    RsPtr rs = MakeRs(s[0], s[0], s[1], s[1]);
    for (int a = -12; a <= 12; ++a) {
      for (int b = a; b <= a + 14; ++b) {
        // Cell c covers device [c D / L, (c + 1) D / L); inside [a, b + 1) when both ends are.
        int lo = 1, hi = 0;
        bool any = false;
        for (int c = -200; c <= 200; ++c) {
          if (c * device >= a * logical && (c + 1) * device <= (b + 1) * logical) {
            if (!any) lo = c;
            hi = c;
            any = true;
          }
        }
        const RRECT dev_rect = {a, b, b, a};
        RRECT out{};
        ASSERT_TRUE(DevRectToInnerLogRect(out, *rs, dev_rect));
        if (!any) {
          EXPECT_TRUE(out.left > out.right) << s[0] << '/' << s[1] << ' ' << a << ".." << b;
          continue;
        }
        EXPECT_EQ(out.left, lo) << s[0] << '/' << s[1] << ' ' << a << ".." << b;
        EXPECT_EQ(out.right, hi) << s[0] << '/' << s[1] << ' ' << a << ".." << b;
      }
    }
  }
}

TEST_F(Mapping, SingleCoordinatesWithRemainders) {
  RsPtr rs = MakeRs(7, 7, 3, 3);
  const POINT log_origin = {5, 0}, dev_origin = {-2, 0};
  RIPSetLogOriginPoint(nullptr, rs.get(), &log_origin);
  RIPSetDevOriginPoint(nullptr, rs.get(), &dev_origin);
  for (int v = -30; v <= 30; ++v) {
    int32_t device = 0, remainder = 0, scaled = 0;
    ASSERT_TRUE(LogCoordToDevCoord(device, &remainder, &scaled, *rs, v, 0));
    const int d = v - 5;
    EXPECT_EQ(scaled, 3 * d);
    EXPECT_EQ((device + 2) * 7 + remainder, 3 * d);
    EXPECT_GE(remainder, 0);
    EXPECT_LT(remainder, 7);
  }
}

// A zero extent maps nothing: it is refused where an answer would need a division by it.
TEST_F(Mapping, ZeroExtentIsRefused) {
  RsPtr rs(RIPCreateRS());
  EXPECT_EQ(RIPSetMapMode(rs.get(), 0, 1, 1, 1), 0);
  EXPECT_EQ(rs->axis_mode_x, kAxisModeNone);
  const RRECT rect = {0, 5, 5, 0};
  RRECT out{};
  EXPECT_EQ(RIPLogRectToLargestDevRect(&out, rs.get(), &rect), 0);
  EXPECT_EQ(RIPDevRectToLargestLogRect(&out, rs.get(), &rect), 0);
  EXPECT_EQ(RIPLogHIntToDevInt(rs.get(), 9), 0);
  EXPECT_EQ(LogToDevPoint(rs.get(), {9, 0}).x, 0);
  EXPECT_EQ(RIPSetMapMode(rs.get(), 1, 1, 1, 0), 0);

  // A host that writes the extents directly, past the modes, is refused as well.
  ASSERT_EQ(RIPSetMapMode(rs.get(), 3, 3, 5, 5), 1);
  rs->device_extent_x = 0;
  EXPECT_EQ(RIPDevRectToLargestLogRect(&out, rs.get(), &rect), 0);
  rs->device_extent_x = 5;
  rs->logical_extent_y = 0;
  int32_t device = 0;
  EXPECT_FALSE(LogCoordToDevCoord(device, nullptr, nullptr, *rs, 4, 1));
  EXPECT_EQ(RIPLogRectToLargestDevRect(&out, rs.get(), &rect), 0);
}

// At the ends of the 32-bit plane an edge stepped inward may leave it: the answer is then
// refused, never wrapped, and holds exactly the whole cells where it is given.
TEST_F(Mapping, InnerRectangleAtTheEndsOfThePlane) {
  RsPtr rs = MakeRs(3, 3, 2, 2);  // cell c covers device [2c / 3, 2 (c + 1) / 3)
  auto floor_div = [](std::int64_t n, std::int64_t d) { return n / d - (n % d != 0 && (n < 0) != (d < 0)); };
  for (const std::int64_t middle : {std::int64_t{-1431655765}, std::int64_t{1431655765}}) {
    for (std::int64_t a = middle - 2; a <= middle + 2; ++a) {
      for (std::int64_t b = a; b <= a + 2; ++b) {
        SCOPED_TRACE(::testing::Message() << a << ".." << b);
        const std::int64_t lo = std::max<std::int64_t>(-floor_div(-3 * a, 2), INT32_MIN);
        const std::int64_t hi = std::min<std::int64_t>(floor_div(3 * (b + 1), 2) - 1, INT32_MAX);
        const RRECT dev_rect = {std::int32_t(a), std::int32_t(b), std::int32_t(b), std::int32_t(a)};
        RRECT out{};
        // The cells touched at all, which the covering conversion underneath must hold.
        const bool touched_fit =
            floor_div(3 * a, 2) >= INT32_MIN && -floor_div(-3 * (b + 1), 2) - 1 <= INT32_MAX;
        if (!DevRectToInnerLogRect(out, *rs, dev_rect)) {
          EXPECT_TRUE(lo > hi || !touched_fit);  // refused only where there is nothing to give
          continue;
        }
        if (lo > hi) {
          EXPECT_TRUE(out.left > out.right);
          continue;
        }
        EXPECT_EQ(out.left, lo);
        EXPECT_EQ(out.right, hi);
      }
    }
  }
}

// A mapping that fuzzing found: the top edge lies on the plane's lowest row, part of a cell
// is covered, and stepping inward would leave the plane.
TEST_F(Mapping, InnerRectangleRefusesAnEdgeSteppedOffThePlane) {
  RsPtr rs = MakeRs(-8355841, 1, -1526726672, 1330604801);
  const POINT log_origin{8388608, -2147483647}, dev_origin{1526726670, -1330602240};
  RIPSetLogOriginPoint(nullptr, rs.get(), &log_origin);
  RIPSetDevOriginPoint(nullptr, rs.get(), &dev_origin);
  const RRECT dev_rect = {8388608, -2147483647, 32768, -2147483647};
  RRECT largest{}, out{};
  ASSERT_EQ(RIPDevRectToLargestLogRect(&largest, rs.get(), &dev_rect), 1);
  ASSERT_EQ(largest.top, INT32_MIN);
  EXPECT_FALSE(DevRectToInnerLogRect(out, *rs, dev_rect));
}

// Products of coordinates and extents beyond 32 bits are exact, and an answer beyond the
// range is refused rather than wrapped.
TEST_F(Mapping, WideProducts) {
  RsPtr rs = MakeRs(3, 3, 2000000000, 2000000000);
  const RRECT small = {1, 1, 1, 1};
  RRECT out{};
  ASSERT_EQ(RIPDevRectToLargestLogRect(&out, rs.get(), &small), 1);
  EXPECT_EQ(out.left, 0);
  const RRECT big = {5, 5, 5, 5};
  EXPECT_EQ(RIPLogRectToLargestDevRect(&out, rs.get(), &big), 0);
  const RRECT dev = {1999999999, 2000000000, 2000000000, 1999999999};
  ASSERT_EQ(RIPDevRectToLargestLogRect(&out, rs.get(), &dev), 1);
  EXPECT_EQ(out.left, 2);  // 1999999999 * 3 / 2e9 = 2.99...
  EXPECT_EQ(out.right, 3);

  // A context map whose sizes do not fit 32 bits changes nothing.
  RsPtr context(RIPCreateRS());
  const RRECT huge = {INT32_MIN, 0, INT32_MAX, 0}, one = {0, 0, 0, 0};
  RIPSetContextMap(context.get(), &huge, &one, 1);
  EXPECT_EQ(context->device_extent_x, 1);
}

TEST_F(Mapping, RectanglesAndPositions) {
  RsPtr rs = MakeRs(1, 1, 2, -2);
  const RRECT rect = {1, 4, 3, 2};
  RRECT out{};
  RIPLogRectToDevRect(&out, rs.get(), &rect);
  // (left, bottom) = (1, 2) -> (3, -5) and (right, top) = (3, 4) -> (7, -9), not reordered.
  EXPECT_EQ(out.left, 3);
  EXPECT_EQ(out.bottom, -5);
  EXPECT_EQ(out.right, 7);
  EXPECT_EQ(out.top, -9);
  RIPLogPosSizeToDevRect(&out, rs.get(), 1, 2, 3, 3);
  EXPECT_EQ(out.left, 3);
  EXPECT_EQ(out.right, 7);
  EXPECT_EQ(out.bottom, -9);
  EXPECT_EQ(out.top, -5);
  int32_t x = 0, y = 0, w = 0, h = 0;
  const RRECT dev = {2, -2, 7, -9};
  RIPDevRectToLogPosSize(rs.get(), &x, &y, &w, &h, &dev);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(y, 1);  // device -2 -> 1, device -9 -> 4
  EXPECT_EQ(h, 4);

  POINT points[3] = {{0, 0}, {1, 1}, {2, 2}};
  ASSERT_EQ(RIPLogToDevPoints(points, rs.get(), points, 3), 1);
  EXPECT_EQ(points[2].x, 5);
  EXPECT_EQ(points[2].y, -5);
  ASSERT_EQ(RIPDevToLogPoints(points, rs.get(), points, 3), 1);
  EXPECT_EQ(points[2].x, 2);
  EXPECT_EQ(points[2].y, 2);
  EXPECT_EQ(RIPLogToDevPoints(points, rs.get(), points, 0), 0);

  RsPtr copy(RIPCreateRS());
  const POINT origin = {4, 9};
  RIPSetLogOriginPoint(nullptr, rs.get(), &origin);
  ASSERT_EQ(RIPCopyMappingMode(copy.get(), rs.get()), 1);
  EXPECT_EQ(copy->axis_mode_y, kAxisModeScaledDeviceNegative);
  POINT got{};
  RIPGetLogOriginPoint(&got, copy.get());
  EXPECT_EQ(got.y, 9);
  const POINT position = {6, 7};
  ASSERT_EQ(RIPSetCurrentPosition(copy.get(), &position), 1);
  EXPECT_EQ(copy->current_position.x, 5);  // (6 - 4 + 0.5) * 2
  RIPGetCurrentPosition(&got, copy.get());
  EXPECT_EQ(got.x, 6);
  EXPECT_EQ(got.y, 7);
}

}  // namespace
}  // namespace rip
