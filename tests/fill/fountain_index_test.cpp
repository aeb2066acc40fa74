// The ramp index of every pixel of each tile-walking fountain against a double-precision
// model of its definition, over small fill rectangles whose drawing area crosses tile
// columns.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "fill/dispatch/fill_driver.h"
#include "fill/fill_fixture.h"

namespace rip::test {
namespace {

// Builds a gradient fill context over a small rectangle, asks its fountain for one row of ramp
// indices at a time, and compares them with indices worked out by a lambda in the test. Compare
// holds the shared set-up and the pixel loop; a test supplies the fill kind, the angle or shape,
// and the model. The models take at most the ramp size and the sub-step count from the context and
// derive the rest from the geometry. The last test calls FountainSubsteps directly, without a
// fill.
constexpr double kDeg = M_PI / 180.0;

class FountainIndex : public FillTest {
 protected:
  // Sets up the fountain over `fill` and compares every pixel of it with the model.
  void Compare(FILLKIND kind, std::uint32_t steps, std::int32_t angle, const RRECT& fill, const POINT* centre,
               const FILLSHAPE* shape, bool smooth,
               const std::function<std::int64_t(const FillContext&, std::int32_t, std::int32_t)>& model) {
    ImageHandle image = RandomImage(kImageGray8, 400, 300, 1);
    RenderStateHandle rs(RIPCreateRS());
    SetFill(rs.get(), kind, steps, {RgbSpec(0, 0, 0), RgbSpec(255, 255, 255)}, {0, 100}, angle, 30, -20);
    rs->antialias_mode = smooth ? kAntialiasPixel : kAntialiasNone;
    FillContext ctx;
    // A failed ASSERT only leaves Compare; the loops of the calling test go on with their next
    // case.
    ASSERT_TRUE(SetUpFillContext(ctx, rs.get(), image.get(), fill, fill, centre, shape));
    std::vector<std::uint16_t> row(std::size_t(fill.right - fill.left + 1));
    for (std::int32_t y = fill.bottom; y <= fill.top; ++y) {
      // The context is narrowed to a single row before BeginRow, and BeginRow comes before
      // WriteIndices, whose first entry belongs to the pixel at fill.left.
      ctx.rect = RRECT{fill.left, y, fill.right, y};
      ctx.fountain->BeginRow(ctx, y);
      ctx.fountain->WriteIndices(ctx, fill.left, y, std::int32_t(row.size()), row.data());
      for (std::int32_t x = fill.left; x <= fill.right; ++x) {
        const std::int64_t want = model(ctx, x, y);
        ASSERT_EQ(row[std::size_t(x - fill.left)], want)
            << "kind " << kind << " angle " << angle << " at " << x << ", " << y;
      }
    }
  }
};

// Cuts v to a whole number and holds it in 0 to last. The negated test also sends NaN to 0 before
// the cast, which is undefined for NaN. With last = 63, -0.3 gives 0, 62.9 gives 62 and 64.2 gives
// 63.
std::int64_t Clamp(double v, std::int64_t last) {
  if (!(v > 0)) return 0;
  return std::min<std::int64_t>(std::int64_t(v), last);
}

// The linear fountain over the fill rectangle: the length |W cos a| + |H sin a| truncated, the
// first colour at the corner where the direction starts.
TEST_F(FountainIndex, Linear) {
  // The order is left, top, right, bottom with both ends included: 300 - 130 + 1 = 171 wide and
  // 120 - 20 + 1 = 101 high.
  const RRECT fill{130, 120, 300, 20};
  for (std::int32_t a : {0, 30, 90, 135, 180, 225, 270, 300, 359}) {
    for (bool smooth : {false, true}) {
      Compare(kFillKindLinear, 64, a, fill, nullptr, nullptr, smooth,
              [&](const FillContext& ctx, std::int32_t x, std::int32_t y) {
                const double w = 171, h = 101, k = double(ctx.ramp.size());
                // At 30 degrees this is 148.09 + 50.5 = 198.59, cut to 198. The 1e-9 keeps a sum
                // that rounding left just under a whole number from losing a pixel.
                double length =
                    std::trunc(w * std::fabs(std::cos(a * kDeg)) + h * std::fabs(std::sin(a * kDeg)) + 1e-9);
                if (a % 90 == 0) length = a % 180 == 0 ? w : h;
                double dx, dy, base = 0;
                bool top = false;
                // The angle within its quadrant, used between 90 and 180 and above 270. There the
                // rows are counted from the top edge, so 300 degrees gives psi = 30 and both steps
                // come out positive.
                const double psi = (a % 90) * kDeg;
                if (a == 0)
                  dx = k / w, dy = 0;
                else if (a == 180)
                  dx = -k / w, dy = 0, base = k;
                else if (a == 90)
                  dx = 0, dy = k / h;
                else if (a == 270)
                  dx = 0, dy = -k / h, base = k;
                else if (a < 90)
                  dx = std::cos(a * kDeg) * k / length, dy = std::sin(a * kDeg) * k / length;
                else if (a > 180 && a < 270)
                  dx = -std::cos(a * kDeg) * k / -length, dy = -std::sin(a * kDeg) * k / -length, base = k;
                else if (a > 270)
                  dx = std::sin(psi) * k / length, dy = std::cos(psi) * k / length, top = true;
                else
                  dx = -std::sin(psi) * k / length, dy = -std::cos(psi) * k / length, base = k, top = true;
                // Half a step along both axes moves the sample from the pixel's corner to its
                // centre.
                double o = base + (dx + dy) / 2;
                // Smooth fills shift by half the sub-steps towards the inside of the ramp: up when
                // it starts at 0, down when it starts at k.
                if (smooth) o += base == 0 ? double(ctx.substeps / 2) : -double(ctx.substeps / 2);
                // The column value is added up from the fill rectangle's left, whatever the tiles.
                double v = 0.0;
                // Repeated addition rounds differently from (x - fill.left) * dx, and a tiny
                // difference can carry a value across a whole number and change the index.
                for (std::int64_t p = fill.left; p < x; ++p) v += dx;
                const double row = double(std::abs(y - (top ? fill.top : fill.bottom))) * dy + o;
                return Clamp(v + row, std::int64_t(ctx.ramp.size()) - 1);
              });
    }
  }
}

// Given a shape: a band of the given length beyond the line through the centre.
TEST_F(FountainIndex, LinearShaped) {
  const RRECT fill{100, 150, 330, 10};
  const POINT centre{200, 80};
  // 89.999 is almost vertical, so the band's edge moves very far from row to row; -45 has to be
  // brought to 315 first.
  for (double a : {0.0, 33.0, 90.0, 89.999, 150.0, 270.0, -45.0}) {
    const FILLSHAPE shape{60.5, 0, a};
    Compare(kFillKindLinear, 50, 0, fill, &centre, &shape, false,
            [&](const FillContext& ctx, std::int32_t x, std::int32_t y) {
              const std::int64_t last = std::int64_t(ctx.ramp.size()) - 1;
              double t = std::fmod(a, 360.0);
              if (t < 0) t += 360;
              const double k = double(last) / 60.5;
              // The tangent is useless here, so the band is measured in rows. Its length of 60.5
              // is cut to 60 rows, while the step k still divides by 60.5.
              if (t == 90 || t == 270) {
                const double dy = t == 90 ? k : -k;
                const double y0 = t == 90 ? 80 : 80 - 60, y1 = t == 90 ? 80 + 60 : 80;
                if (y <= y0) return dy > 0 ? std::int64_t(0) : last;
                if (y >= y1) return dy >= 0 ? last : std::int64_t(0);
                return Clamp((y - y0) * dy + (dy <= 0 ? double(last) : 0.0), last);
              }
              const double dx = t == 0 ? k : t == 180 ? -k : std::cos(t * kDeg) * k;
              const bool rising = dx > 0;
              // Where this row meets the line through the centre, which stands at right angles to
              // the direction. At 33 degrees and y = 90 that is 200 - 10 * 0.649 = 193.5.
              const double x0 = 200 + (y - 80.0) * (t == 0 || t == 180 ? 0.0 : -std::tan(t * kDeg));
              // The band's width along a row grows as the direction tilts: 60.5 / cos 33 is about
              // 72.1. Times dx it is exactly one full ramp.
              const double band = std::fabs(60.5 / std::cos(t * kDeg));
              const double left = rising ? x0 : x0 - band, right = rising ? x0 + band : x0;
              if (x < left) return rising ? std::int64_t(0) : last;
              if (x > right) return rising ? last : std::int64_t(0);
              return Clamp((x - left) * dx + (rising ? 0.0 : double(last)), last);
            });
  }
}

// Rectangles to the edges and about the centre: the smaller of two axis values, 0 on the
// edges and about K at the centre.
TEST_F(FountainIndex, Rectangular) {
  const RRECT fill{120, 110, 280, 20};
  // The centres are the exact middle, a point off the middle, and one outside the fill to the left
  // and above, which reaches the branches for cr < 0 and cr >= size.
  for (const POINT& c : {POINT{200, 65}, POINT{160, 40}, POINT{90, 130}}) {
    for (FILLKIND kind : {kFillKindRectEdges, kFillKindRectCentred}) {
      Compare(
          kind, 100, 0, fill, &c, nullptr, false,
          [&](const FillContext& ctx, std::int32_t x, std::int32_t y) {
            const std::int64_t w = 161, h = 91, k = 100;
            const std::int64_t cxr = c.x - fill.left, cyr = c.y - fill.bottom, px = x - fill.left,
                               py = y - fill.bottom;
            // Climbs from 0 at one edge to the centre and falls to 0 at the other. With cr = 80
            // and size = 161, p = 40 gives 4000 / 81 = 49, and so does p = 120.
            auto edge = [&](std::int64_t p, std::int64_t cr, std::int64_t size) {
              const std::int64_t lo = cr < 0 ? 0 : cr, hi = cr < 0       ? size - cr
                                                            : cr >= size ? 0
                                                                         : size - cr - 1;
              return std::clamp<std::int64_t>(p <= cr ? k * p / (lo + 1) : (size - p - 1) * k / (hi + 1), 0,
                                              k - 1);
            };
            // Both directions use the longer distance to an edge, so the nearer edge does not
            // reach 0. With cr = 40 and size = 161, half is 120: p = 0 gives 8000 / 121 = 66 and p
            // = 160 gives 0.
            auto centred = [&](std::int64_t p, std::int64_t cr, std::int64_t size) {
              std::int64_t half = cr < 0 ? size - cr : cr < size / 2 ? size - cr - 1 : cr;
              if (half == 0) half = 1;
              return std::clamp<std::int64_t>((half - std::abs(p - cr)) * k / (half + 1), 0, k - 1);
            };
            const bool edges = kind == kFillKindRectEdges;
            const std::int64_t hx = edges ? edge(px, cxr, w) : centred(px, cxr, w);
            const std::int64_t vy = edges ? edge(py, cyr, h) : centred(py, cyr, h);
            // The band of the row in which the vertical value governs.
            std::int64_t first, last;
            if (edges) {
              const std::int64_t hl = cxr < 0 ? 0 : cxr, hr = cxr < 0 ? w - cxr : cxr >= w ? 0 : w - cxr - 1;
              // At least 1, because these distances divide below and are 0 when the centre lies on
              // or beyond that edge.
              const std::int64_t hb = std::max<std::int64_t>(cyr < 0 ? 0 : cyr, 1);
              const std::int64_t ht = std::max<std::int64_t>(cyr < 0    ? h - cyr
                                                             : cyr >= h ? 0
                                                                        : h - cyr - 1,
                                                             1);
              const bool above = y > c.y;
              // The band's ends follow the lines from the corners to the centre. For the centre
              // (200, 65) and y = 29, first is 120 + 9 * 80 / 45 = 136 and last is 200 + 36 * 80 /
              // 45 = 264.
              first = fill.left + (above ? (fill.top - y) * hl / ht : (y - fill.bottom) * hl / hb);
              last = c.x + (above ? (y - c.y) * hr / ht : (c.y - y) * hr / hb);
            } else {
              std::int64_t hxh = cxr < 0 ? w - cxr : cxr < w / 2 ? w - cxr - 1 : cxr;
              std::int64_t hyh = cyr < 0 ? h - cyr : cyr < h / 2 ? h - cyr - 1 : cyr;
              hxh = hxh ? hxh : 1, hyh = hyh ? hyh : 1;
              const std::int64_t e = std::abs(y - c.y) * hxh / hyh;
              first = c.x - e, last = c.x + e;
            }
            if (x < first || x > last) return hx;
            if (x == first || x == last) return std::min(hx, vy);
            return vy;
          });
    }
  }
  const POINT centre{200, 60};
  for (double a : {0.0, 10.0, 100.0, 250.0}) {
    const FILLSHAPE shape{50, 25, a};
    Compare(kFillKindRectEdges, 80, 0, fill, &centre, &shape, false,
            [&](const FillContext& ctx, std::int32_t x, std::int32_t y) {
              // A quarter turn of a rectangle is the same rectangle with its half sides exchanged:
              // 100 becomes 10 with 25 by 50, and 250 becomes 70 after two exchanges, back at 50
              // by 25.
              double t = std::fmod(a, 360.0), ea = 50, eb = 25;
              while (t >= 90) t -= 90, std::swap(ea, eb);
              const double u0 = x - 200.0, v0 = y - 60.0;
              const double u = u0 * std::cos(t * kDeg) + v0 * std::sin(t * kDeg),
                           v = -u0 * std::sin(t * kDeg) + v0 * std::cos(t * kDeg);
              // 1 at the centre, 0 on the nearest side and negative outside. At angle 0 the point
              // 25 to the right of the centre has m = 0.5.
              const double m = std::min(1 - std::fabs(u) / ea, 1 - std::fabs(v) / eb);
              const double last = double(ctx.ramp.size() - 1);
              return m > 0 ? std::int64_t(std::trunc(last * m)) : std::int64_t(0);
            });
  }
}

// Circles from the centre to the farthest corner by the exact integer root of s^2 d^2, and
// ellipses of the shape by floor(sqrt(Q)).
TEST_F(FountainIndex, Radial) {
  const RRECT fill{110, 130, 290, 15};
  for (const POINT& c : {POINT{200, 70}, POINT{110, 15}, POINT{300, 140}}) {
    for (bool smooth : {false, true}) {
      Compare(
          kFillKindRadial, 120, 0, fill, &c, nullptr, smooth,
          [&](const FillContext& ctx, std::int32_t x, std::int32_t y) {
            const std::int64_t w = 181, h = 116;
            // The distance to the farther side, counting the centre's own pixel. For (200, 70) rx
            // is 91 and ry is 61, so the radius is the root of 12002 rounded up, 110.
            const std::int64_t rx = c.x >= fill.left + w / 2 ? c.x - fill.left + 1 : fill.right - c.x + 1;
            const std::int64_t ry = c.y >= fill.bottom + h / 2 ? c.y - fill.bottom + 1 : fill.top - c.y + 1;
            const std::int64_t radius = std::int64_t(std::ceil(std::sqrt(double(rx * rx + ry * ry))));
            // With rx = 91 the smooth count is the root of 181 cut to 13; it never exceeds 64.
            const std::int64_t s =
                smooth ? std::min<std::int64_t>(std::int64_t(std::sqrt(2.0 * std::max(rx, ry) - 1)), 64) : 1;
            EXPECT_EQ(s, smooth ? ctx.substeps : 1);
            const std::int64_t n = radius * s, k = std::int64_t(ctx.ramp.size());
            const std::int64_t d2 = s * s * ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y));
            std::int64_t q = 0;
            while ((q + 1) * (q + 1) <= d2) ++q;
            // The distance is turned round: the highest index is at the centre, and 0 is reached
            // at q = n - 1.
            return std::min((n - 1 - std::min(q, n - 1)) * k / n, k - 1);
          });
    }
  }
  const POINT centre{190, 70};
  for (double a : {30.0, 0.0, -100.0}) {
    const FILLSHAPE shape{50, 20, a};
    Compare(kFillKindRadial, 100, 0, fill, &centre, &shape, false,
            [&](const FillContext& ctx, std::int32_t x, std::int32_t y) {
              // Scaling by last squared makes the root equal last on the ellipse itself. At angle
              // 0, 25 pixels to the right gives 625 / 2500 of it, so the root is last / 2. Unlike
              // the circles above, the index grows outwards.
              const double last = double(ctx.ramp.size() - 1), k = last * last, th = a * kDeg;
              const double co = std::cos(th), si = std::sin(th), p = 1 / 2500.0, q = 1 / 400.0;
              const double qa = (q * si * si + p * co * co) * k, qb = 2 * (p - q) * k * co * si,
                           qc = (p * si * si + q * co * co) * k;
              const double u = x - 190.0, v = y - 70.0;
              const double value = std::max(qa * u * u + qb * u * v + qc * v * v, 0.0);
              std::int64_t root = 0;
              while (double(root + 1) * double(root + 1) <= value && root < std::int64_t(last)) ++root;
              return root;
            });
  }
}

// The direction from the centre through an arctangent table in 1/64 degree, and a table of
// ramp indices by direction, symmetric about the start angle.
TEST_F(FountainIndex, Conical) {
  std::vector<std::uint16_t> atan(2049);
  for (int i = 0; i <= 2048; ++i)
    atan[std::size_t(i)] = std::uint16_t(std::atan(i / 2048.0) * 3666.929888358467);
  // 45 degrees is 2880 units, but the product falls just short and is cut to 2879.
  EXPECT_EQ(atan[2048], 2879);
  const RRECT fill{110, 130, 290, 15};
  const POINT centre{200, 70};
  for (std::int32_t a : {0, 45, 200}) {
    for (std::uint32_t steps : {100u, 7u}) {
      // 360 * 64 directions and one more that repeats the first, so that 23040 - alpha stays a
      // valid index when alpha is 0.
      std::vector<std::int64_t> table(23041);
      for (std::int64_t k = 0; k < 11520; ++k) {
        // Rounds to the nearest step over half a turn. With 7 steps, k = 959 still gives 0, k =
        // 960 gives 1 and k = 11519 gives 6.
        const std::int64_t v = (std::int64_t(steps - 1) * k + 5760) / 11519;
        table[std::size_t((a * 64 + k) % 23040)] = v;
        // The other half runs backwards from just before the start angle. Adding 23040 mends a
        // negative remainder: a = 0 and k = 0 land on 23039.
        table[std::size_t(((a * 64 - 1 - k) % 23040 + 23040) % 23040)] = v;
      }
      table[23040] = table[0];
      Compare(
          kFillKindConical, steps, a, fill, &centre, nullptr, false,
          [&](const FillContext&, std::int32_t x, std::int32_t y) {
            const std::int64_t dx = x - 200, dy = y - 70;
            std::int64_t angle;
            if (dx == 0) {
              // Directly above is 90 degrees; directly below, and the centre pixel itself, take
              // 270.
              angle = dy >= 1 ? 5760 : 17280;
            } else {
              // Dividing the smaller distance by the larger keeps the index within 2048. For dx =
              // 30 and dy = 60 it is 5760 - atan[1024] = 5760 - 1700 = 4060, about 63.4 degrees.
              const std::int64_t alpha = std::abs(dy) > std::abs(dx)
                                             ? 5760 - atan[std::size_t(std::abs(dx) * 2048 / std::abs(dy))]
                                             : atan[std::size_t(std::abs(dy) * 2048 / std::abs(dx))];
              angle = dx > 0 ? (dy >= 0 ? alpha : 23040 - alpha) : (dy >= 0 ? 11520 - alpha : 11520 + alpha);
            }
            return table[std::size_t(angle)];
          });
    }
  }
}

// Smooth linear and rectangular fountains take more sub-steps the closer their bands run to
// an axis or a diagonal, where the steps move by small fractions from row to row.
TEST(FountainSubsteps, GrowTowardsTheAxesAndDiagonals) {
  // Exactly on an axis or diagonal one step is enough, and -315 counts as 45. Near them the count
  // climbs: 6 at 10 degrees, 58 at 1, 64 at 0.5 and 89.9. 400 is taken as 40.
  const struct {
    double angle;
    std::int32_t count;
  } cases[] = {{0, 1},  {45, 1}, {135, 1},  {-315, 1},  {30, 4},
               {10, 6}, {1, 58}, {0.5, 64}, {89.9, 64}, {400, 12}};
  for (const auto& c : cases) EXPECT_EQ(FountainSubsteps(c.angle), c.count) << c.angle;
}

}  // namespace
}  // namespace rip::test
