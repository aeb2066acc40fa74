// Lines, polygons and rectangles through the render state, against models of their walks
// that step pixel by pixel along each line's major axis, and against each other: a figure
// drawn twice with XOR, cut by a clip rectangle, drawn into one block instead of tiles, or
// given a vertex far outside the image.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "mask_fixture.h"

namespace rip_test {
namespace {

constexpr int32_t kW = 600, kH = 300;  // three tile columns, two tile rows

using Bits = std::vector<uint8_t>;  // one byte a pixel, rows bottom first

using Rs = rip::test::RenderStateHandle;

// Fixture for the tests below. State and Gray give handles that own what they create, so a test
// body can build as many as it likes and return early on a failed assertion.
class Drawing : public ImageLibrary {
 protected:
  // A render state drawing in grey `value` with fill `kind` and the polygon rule `rule`.
  Rs State(FILLKIND kind, uint8_t value = 255, FILLCONNECTIVITY rule = kFillFourConnected) {
    Rs rs(RIPCreateRS());
    EXPECT_TRUE(rs);
    const CLR_COLORSPEC colors[] = {Spec(kColorModelGray, value), Spec(kColorModelGray, 0)};
    // What RIPSetFillMode hands back is passed straight to RIPDestroyFillMode, so the render state
    // is left with the new mode alone. That mode stays reachable as rs->fill_mode, which later
    // tests edit in place.
    RIPDestroyFillMode(
        RIPSetFillMode(rs.get(), RIPCreateFillMode(kind, 16, 2, colors, nullptr, nullptr, nullptr, 30, 0, 0,
                                                   0, nullptr, nullptr, rule)));
    // The outline takes the same grey as the first fill colour, so outlines and solid fills of one
    // state paint the same value and can be compared with the same models.
    RIPSetOutlineClr(nullptr, rs.get(), &colors[0]);
    return rs;
  }
  Image Gray(uint8_t value = 0, IMAGESTORAGE storage = kImageStorageTiled) {
    const CLR_COLORSPEC fill = Spec(kColorModelGray, value);
    return Image(RIPCreateImageEx(kImageGray8, kW, kH, 0, 0, storage, &fill, 0));
  }
};

// Where a pixel lands in the window of the image, -1 outside.
int64_t At(int64_t x, int64_t y) { return x < 0 || x >= kW || y < 0 || y >= kH ? -1 : y * kW + x; }

// Coordinates off the image are dropped silently. The models rely on this: they may step past an
// edge without testing for it.
void Set(Bits& bits, int64_t x, int64_t y) {
  if (At(x, y) >= 0) bits[size_t(At(x, y))] = 1;
}

// Computes u * m / major to the nearest integer, halves upwards. All arguments must be
// non-negative and major positive, since the division truncates towards zero. With m = 1 and major
// = 2, step 1 gives (2 + 2) / 4 = 1; with major = 3 it gives (2 + 3) / 6 = 0.
int64_t RoundedQuotient(int64_t u, int64_t m, int64_t major) { return (2 * u * m + major) / (2 * major); }

// The aliased line by one step of its major axis at a time from its lower end: the minor offset
// is the exact one rounded, halves away from the lower end. Calls `pixel` for the steps whose
// major coordinate lies in [lo, hi] (columns for flat lines, rows for steep ones), both ends
// included.
template <class Pixel>
void ModelLine(POINT a, POINT b, int64_t lo, int64_t hi, Pixel pixel) {
  // Starting from the lower end whichever way the line was given makes ties round alike in both
  // directions. Ends at equal height need no swap, because their minor offset is 0 throughout.
  if (b.y < a.y) std::swap(a, b);
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y, adx = dx < 0 ? -dx : dx;
  const int64_t sx = dx < 0 ? -1 : 1;
  // An exact diagonal counts as steep. The dy > 0 test sends a line of a single point on to the
  // next branch, which avoids dividing by zero.
  if (dy > 0 && dy >= adx) {
    // Only the steps inside the window are walked, so an end a hundred million rows away costs
    // nothing. The third argument of `pixel` is the row offset from the lower end, here and in the
    // flat branch alike; ModelFill depends on that.
    for (int64_t k = std::max<int64_t>(0, lo - a.y); k <= std::min(dy, hi - a.y); ++k)
      pixel(a.x + sx * RoundedQuotient(k, adx, dy), a.y + k, k);
  } else if (adx == 0) {
    // A single point is reported without regard to [lo, hi]; the callbacks leave it to Set to drop
    // it when it is off the image.
    pixel(a.x, a.y, 0);
  } else {
    // The window is given in columns but the walk counts steps, so for a line running left the two
    // limits trade places: from a.x = 500 with columns 0 to 599, the steps run from max(0, 500 -
    // 599) = 0 to at most 500 - 0 = 500.
    const int64_t u_lo = std::max<int64_t>(0, sx > 0 ? lo - a.x : a.x - hi);
    const int64_t u_hi = std::min(adx, sx > 0 ? hi - a.x : a.x - lo);
    for (int64_t u = u_lo; u <= u_hi; ++u) {
      const int64_t k = RoundedQuotient(u, dy, adx);
      pixel(a.x + sx * u, a.y + k, k);
    }
  }
}

Bits LineBits(POINT a, POINT b) {
  Bits bits(size_t(kW) * kH, 0);
  // This must choose the same major axis as ModelLine, diagonals included, or the window would be
  // applied to the wrong coordinate.
  const bool steep = std::abs(int64_t(b.y) - a.y) >= std::abs(int64_t(b.x) - a.x);
  ModelLine(a, b, steep ? 0 : 0, steep ? kH - 1 : kW - 1,
            [&](int64_t x, int64_t y, int64_t) { Set(bits, x, y); });
  return bits;
}

// The aliased fill: every edge paints its pixels and marks one crossing in each row from its
// lower end's row up to, not including, its upper end's (a steep edge leaves its upper end
// pixel out; a flat one crosses at the left of its run); rows strictly inside the figure are
// then filled between crossings by the rule.
Bits ModelFill(const std::vector<POINT>& ring, bool winding) {
  Bits bits(size_t(kW) * kH, 0);
  // Row to its crossings, each a column and the direction of the edge there: 1 for an edge going
  // up, -1 for one going down.
  std::map<int64_t, std::vector<std::pair<int64_t, int>>> crossings;
  int64_t bottom = ring[0].y, top = ring[0].y;
  for (size_t i = 0; i < ring.size(); ++i) {
    // The modulo closes the ring from its last point to its first.
    POINT p = ring[i], q = ring[(i + 1) % ring.size()];
    bottom = std::min<int64_t>(bottom, p.y), top = std::max<int64_t>(top, p.y);
    // A horizontal edge only paints its pixels and records no crossing. Its ends are clamped to
    // one column beyond the image so that a distant vertex does not make the loop long.
    if (p.y == q.y) {
      for (int64_t x = std::max<int64_t>(-1, std::min(p.x, q.x));
           x <= std::min<int64_t>(kW, std::max(p.x, q.x)); ++x)
        Set(bits, x, p.y);
      continue;
    }
    // The direction has to be read before the swap below, which puts the lower end first and so
    // loses it.
    const int w = q.y > p.y ? 1 : -1;
    if (q.y < p.y) std::swap(p, q);
    const int64_t dy = int64_t(q.y) - p.y;
    const bool steep = dy >= std::abs(int64_t(q.x) - p.x);
    // A steep edge is windowed by rows only, so where it passes left of the image its crossings
    // are still recorded. The spans that begin there need them to fill the visible columns.
    ModelLine(p, q, -1, steep ? kH : kW, [&](int64_t x, int64_t y, int64_t k) {
      // Leaving out the upper end makes each edge's rows half open. Where one edge ends at row 100
      // and the next goes up from there, row 100 gets one crossing and not two, which would cancel
      // under even-odd.
      if (steep && k == dy) return;
      Set(bits, x, y);
      if (steep && k < dy) crossings[y].push_back({x, w});
    });
    if (steep) continue;
    // A flat edge's row k runs from the first step that rounds to k; found by bisection, since
    // the run may lie far outside the image.
    const int64_t adx = std::abs(int64_t(q.x) - p.x), sx = q.x < p.x ? -1 : 1;
    // Finds the smallest step whose rounded row offset reaches k, which works because the offset
    // never falls as steps grow. For adx = 10 and dy = 4, step 1 gives 18 / 20 = 0 and step 2
    // gives 26 / 20 = 1, so row 1 starts at step 2; row 2 starts at step 4.
    const auto first_step = [&](int64_t k) {
      int64_t lo = 0, hi = adx + 1;
      while (lo < hi) {
        const int64_t mid = (lo + hi) / 2;
        if (RoundedQuotient(mid, dy, adx) >= k)
          hi = mid;
        else
          lo = mid + 1;
      }
      return lo;
    };
    // These are the rows -1 to kH, as in the walk of a steep edge, again stopping short of the
    // upper end's row.
    for (int64_t k = std::max<int64_t>(0, -1 - p.y); k < std::min<int64_t>(dy, kH + 1 - p.y); ++k) {
      // On an edge running left the leftmost pixel of a row is its last step, one before the next
      // row's first. In the example above, from p.x = 100, row 1 covers steps 2 and 3 and crosses
      // at 100 - (4 - 1) = 97.
      const int64_t left = sx > 0 ? p.x + first_step(k) : p.x - (first_step(k + 1) - 1);
      // Clamping keeps a crossing on its own side of the image, so the visible part of the spans
      // between crossings is unchanged.
      crossings[p.y + k].push_back({std::clamp<int64_t>(left, -1, kW), w});
    }
  }
  for (auto& [y, row] : crossings) {
    // The lowest and highest rows hold no interior, only the pixels the edges have already
    // painted.
    if (y <= bottom || y >= top) continue;
    // Spans run between neighbouring columns, so the crossings must be in order from left to
    // right. The order among crossings at the same column does not matter, as the span between
    // them is empty.
    std::sort(row.begin(), row.end());
    int sum = 0;
    for (size_t i = 0; i + 1 < row.size(); ++i) {
      // Non-zero winding adds up the directions; even-odd only toggles. Two crossings in the same
      // direction leave 2, still inside, under the first and 0, outside, under the second.
      sum = winding ? sum + row[i].second : (sum + 1) % 2;
      // A span stops before the next crossing's column, whose pixel that edge has painted itself.
      // The columns are limited to the image here because steep crossings are stored unclamped.
      if (sum != 0)
        for (int64_t x = std::max<int64_t>(row[i].first, 0); x < std::min<int64_t>(row[i + 1].first, kW); ++x)
          Set(bits, x, y);
    }
  }
  return bits;
}

// The pixels of a grey image that differ from `background`.
Bits Painted(_rimage* image, uint8_t background = 0) {
  Bits bits = ReadPixels(image);
  // Reducing the pixels to 0 and 1 lets them be compared directly with the models, whatever grey
  // was drawn.
  for (uint8_t& b : bits) b = b != background;
  return bits;
}

std::string Describe(const Bits& got, const Bits& want) {
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i])
      return "first difference at (" + std::to_string(i % kW) + ", " + std::to_string(i / kW) + "): got " +
             std::to_string(got[i]);
  return "same";
}

TEST_F(Drawing, LinesOfEveryOctantFollowTheModelBothWays) {
  Rs rs = State(kFillKindNone);
  const POINT centre{300, 150};
  for (int i = 0; i < 48; ++i) {
    // The first end wanders over columns 156 to 445 and rows 5 to 294, so it stays on the image; i
    // = 1 gives (193, 58). The second cycles through the eight axis and diagonal directions and,
    // at i = 4, the centre itself, which makes a line of a single point.
    const POINT ends[] = {{300 + (i * 37) % 290 - 145 + 1, 150 + (i * 53) % 290 - 145},
                          {300 + 280 * (i % 3 - 1), 150 + 140 * ((i / 3) % 3 - 1)}};
    for (const POINT end : ends) {
      // One model serves both directions: a line drawn from its far end must paint exactly the
      // same pixels.
      const Bits want = LineBits(centre, end);
      for (const bool reverse : {false, true}) {
        Image image = Gray();
        const POINT from = reverse ? end : centre, to = reverse ? centre : end;
        ASSERT_EQ(RIPLine(rs.get(), image.get(), &from, &to), 1);
        ASSERT_EQ(Painted(image.get()), want) << end.x << ", " << end.y << (reverse ? " reversed" : "");
        POINT now{};
        RIPGetCurrentPosition(&now, rs.get());
        // The current position moves to the end the line was drawn to, not to its upper or lower
        // end.
        EXPECT_TRUE(now.x == to.x && now.y == to.y);
      }
    }
  }
  // A mirror across a vertical axis mirrors the pixels.
  Image a = Gray(), b = Gray();
  // Column x maps to 599 - x, so 10 becomes 589 and 410 becomes 189 while the rows stay the same.
  const POINT p0{10, 20}, p1{410, 177}, m0{kW - 1 - 10, 20}, m1{kW - 1 - 410, 177};
  ASSERT_EQ(RIPLine(rs.get(), a.get(), &p0, &p1), 1);
  ASSERT_EQ(RIPLine(rs.get(), b.get(), &m0, &m1), 1);
  const Bits pa = Painted(a.get()), pb = Painted(b.get());
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) ASSERT_EQ(pa[size_t(y * kW + x)], pb[size_t(y * kW + kW - 1 - x)]);
}

TEST_F(Drawing, PolylinesAndOutlinesPaintEveryVertexOnce) {
  Rs rs = State(kFillKindNone);
  // On a black image, a pixel XORed twice goes back to 0 and shows up as missing. The segments
  // meet only at their shared vertices, so a vertex painted by both neighbours would be caught.
  rs->rop = kRopXor;
  const std::vector<POINT> chain = {{20, 30}, {250, 60}, {260, 280}, {590, 10}};
  Image image = Gray();
  ASSERT_EQ(RIPPolyLine(rs.get(), image.get(), chain.data(), 4), 1);
  Bits want(size_t(kW) * kH, 0);
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    const Bits segment = LineBits(chain[i], chain[i + 1]);
    for (size_t p = 0; p < want.size(); ++p) want[p] |= segment[p];
  }
  want[size_t(At(590, 10))] = 0;  // the chain's last point is left out
  EXPECT_EQ(Painted(image.get()), want) << Describe(Painted(image.get()), want);
  POINT now{};
  RIPGetCurrentPosition(&now, rs.get());
  // Unlike RIPLine, a polyline is expected to leave the current position at the first point of the
  // chain.
  EXPECT_TRUE(now.x == 20 && now.y == 30);

  // A closed outline: all three vertices painted, once each, so XOR shows them.
  Image outline = Gray();
  const POINT triangle[] = {{30, 20}, {570, 100}, {200, 290}};
  ASSERT_EQ(RIPPolygon(rs.get(), outline.get(), triangle, 3), 1);
  Bits sides(size_t(kW) * kH, 0);
  for (int i = 0; i < 3; ++i) {
    const Bits s = LineBits(triangle[i], triangle[(i + 1) % 3]);
    for (size_t p = 0; p < sides.size(); ++p) sides[p] |= s[p];
  }
  EXPECT_EQ(Painted(outline.get()), sides) << Describe(Painted(outline.get()), sides);
}

TEST_F(Drawing, FillsFollowTheModelUnderBothRules) {
  const std::vector<std::vector<POINT>> rings = {
      {{10, 10}, {580, 40}, {300, 290}},                           // steep and flat edges
      {{300, 290}, {370, 60}, {120, 210}, {480, 210}, {230, 60}},  // a pentagram
      {{20, 20}, {580, 280}, {580, 20}, {20, 280}},                // a bow-tie
      {{50, 50}, {550, 50}, {550, 250}, {300, 120}, {50, 250}},    // concave, horizontal base
      {{599, 0}, {0, 299}, {0, 150}, {300, 0}, {599, 299}},        // across tile borders
  };
  // Each ring is drawn under both rules and compared pixel by pixel with ModelFill, in which
  // kFillFourConnected stands for even-odd.
  for (const auto& ring : rings) {
    for (const FILLCONNECTIVITY rule : {kFillFourConnected, kFillNonZeroWinding}) {
      Rs rs = State(kFillKindSolid, 255, rule);
      Image image = Gray();
      ASSERT_EQ(RIPPolygon(rs.get(), image.get(), ring.data(), int32_t(ring.size())), 1);
      const Bits want = ModelFill(ring, rule == kFillNonZeroWinding);
      ASSERT_EQ(Painted(image.get()), want)
          << ring.size() << " points, rule " << rule << ": " << Describe(Painted(image.get()), want);
    }
  }
  // The pentagram's centre is a hole under even-odd only.
  for (const FILLCONNECTIVITY rule : {kFillFourConnected, kFillNonZeroWinding}) {
    // On row 170 the model has crossings at columns 186, 263, 337 and 413 with directions 1, 1,
    // -1, -1. Column 300 lies in the second span, where the winding sum is 2 and the parity is 0,
    // so only the winding rule fills it.
    Rs rs = State(kFillKindSolid, 255, rule);
    Image image = Gray();
    ASSERT_EQ(RIPPolygon(rs.get(), image.get(), rings[1].data(), 5), 1);
    EXPECT_EQ(Painted(image.get())[size_t(At(300, 170))], rule == kFillNonZeroWinding ? 1 : 0);
  }
}

TEST_F(Drawing, RingsCombineByTheRule) {
  // Outer square anticlockwise; the inner one either way round.
  const POINT same[] = {{100, 50},  {500, 50},  {500, 250}, {100, 250},
                        {200, 100}, {400, 100}, {400, 200}, {200, 200}};
  const POINT opposite[] = {{100, 50},  {500, 50},  {500, 250}, {100, 250},
                            {200, 100}, {200, 200}, {400, 200}, {400, 100}};
  const int32_t counts[] = {4, 4};
  // On row 150 the outer ring crosses column 100 downwards. With `same`, the inner ring at column
  // 200 also goes down and the sum is -2, so the centre is filled by winding; with `opposite` it
  // goes up, the sum is 0 and the centre stays empty.
  struct Case {
    const POINT* points;
    FILLCONNECTIVITY rule;
    bool centre_filled;
  } cases[] = {{same, kFillFourConnected, false},
               {same, kFillNonZeroWinding, true},
               {opposite, kFillNonZeroWinding, false},
               {opposite, kFillEightConnected, false}};
  for (const Case& c : cases) {
    Rs rs = State(kFillKindSolid, 255, c.rule);
    Image image = Gray();
    ASSERT_EQ(RIPPolyPolygon(rs.get(), image.get(), c.points, counts, 2), 1);
    const Bits got = Painted(image.get());
    EXPECT_EQ(got[size_t(At(300, 150))], c.centre_filled ? 1 : 0) << c.rule;
    // Column 150 lies between the two rings and is inside under each rule used here; column 99 is
    // the first one outside the outer edge.
    EXPECT_EQ(got[size_t(At(150, 150))], 1);
    EXPECT_EQ(got[size_t(At(200, 150))], 1);  // the inner ring's edge is painted in every case
    EXPECT_EQ(got[size_t(At(99, 150))], 0);
  }
  // A closed square given with its first point again: 401 x 201 pixels exactly.
  const POINT closed[] = {{100, 50}, {500, 50}, {500, 250}, {100, 250}, {100, 50}};
  // The repeated point adds an edge of no length, which must neither add a crossing nor paint a
  // pixel outside the square.
  const int32_t five[] = {5};
  Rs rs = State(kFillKindSolid);
  Image image = Gray();
  ASSERT_EQ(RIPPolyPolygon(rs.get(), image.get(), closed, five, 1), 1);
  Bits want(size_t(kW) * kH, 0);
  for (int y = 50; y <= 250; ++y)
    for (int x = 100; x <= 500; ++x) Set(want, x, y);
  EXPECT_EQ(Painted(image.get()), want);
}

// Pixels enclosed by the outline: not on it and not reached from the border by steps that
// avoid it.
Bits Enclosed(const Bits& outline) {
  Bits outside(outline.size(), 0);
  // The flood keeps its own stack, since recursing over as many as 180000 pixels could exhaust the
  // call stack.
  std::vector<std::pair<int, int>> stack;
  for (int x = 0; x < kW; ++x) stack.push_back({x, 0}), stack.push_back({x, kH - 1});
  for (int y = 0; y < kH; ++y) stack.push_back({0, y}), stack.push_back({kW - 1, y});
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    const int64_t i = At(x, y);
    // A pixel may be pushed several times, or from beyond the image. The test after popping drops
    // those, along with outline pixels, and is what makes the loop end.
    if (i < 0 || outside[size_t(i)] || outline[size_t(i)]) continue;
    outside[size_t(i)] = 1;
    // Only the four straight steps are taken. A line's pixels may touch just at their corners, as
    // (10, 10) and (11, 11) do, and a diagonal step from (10, 11) to (11, 10) would leak through
    // it.
    stack.push_back({x + 1, y}), stack.push_back({x - 1, y}), stack.push_back({x, y + 1}),
        stack.push_back({x, y - 1});
  }
  Bits inside(outline.size(), 0);
  for (size_t i = 0; i < outline.size(); ++i) inside[i] = !outside[i] && !outline[i];
  return inside;
}

TEST_F(Drawing, AFillHoldsItsOutlinesInteriorAndXorTwiceGivesBackTheImage) {
  const std::vector<POINT> ring = {{40, 30}, {330, 12}, {580, 170}, {350, 120}, {290, 285}, {60, 200}};
  Rs outline_rs = State(kFillKindNone), fill_rs = State(kFillKindSolid);
  Image outline = Gray(), fill = Gray();
  ASSERT_EQ(RIPPolygon(outline_rs.get(), outline.get(), ring.data(), 6), 1);
  ASSERT_EQ(RIPPolygon(fill_rs.get(), fill.get(), ring.data(), 6), 1);
  const Bits inside = Enclosed(Painted(outline.get())), filled = Painted(fill.get());
  size_t count = 0;
  for (size_t i = 0; i < inside.size(); ++i) {
    if (!inside[i]) continue;
    ++count;
    // The comparison runs one way only: the fill must cover the enclosed pixels, and may paint the
    // outline as well.
    ASSERT_EQ(filled[i], 1) << i % kW << ", " << i / kW;
  }
  // Guards against an empty test: with a gap in the outline the flood would get in, and the loop
  // would check little or nothing.
  EXPECT_GT(count, 40000u);

  // Every figure drawn twice with XOR over noise leaves the noise, and once changes it.
  Image noise = Gray();
  WritePixels(noise.get(), 0, 0, kW, kH, RandomBytes(size_t(kW) * kH, 7));
  const Bits before = ReadPixels(noise.get());
  for (const FILLKIND kind : {kFillKindNone, kFillKindSolid}) {
    Rs rs = State(kind, 0x5A);
    rs->rop = kRopXor;
    const POINT corner{-20, 40};
    // The figures overlap one another, which does no harm: XOR does not depend on order, so two
    // identical passes touch each pixel an even number of times. The rectangles start at column
    // -20, so they are also cut at the image's edge.
    const auto draw = [&] {
      ASSERT_EQ(RIPPolygon(rs.get(), noise.get(), ring.data(), 6), 1);
      ASSERT_EQ(RIPPolyLine(rs.get(), noise.get(), ring.data(), 6), 1);
      ASSERT_EQ(RIPRectangle(rs.get(), noise.get(), &corner, 300, 1), 1);
      ASSERT_EQ(RIPRectangle(rs.get(), noise.get(), &corner, 500, 200), 1);
    };
    draw();
    // Without this check, calls that paint nothing would pass the test. The second pass restores
    // the noise, so `before` still holds for the next kind.
    EXPECT_NE(ReadPixels(noise.get()), before);
    draw();
    EXPECT_EQ(ReadPixels(noise.get()), before) << kind;
  }
}

TEST_F(Drawing, ClipCropsAndTilesPaintAsOneBlock) {
  const std::vector<POINT> star = {{300, 290}, {370, 10}, {20, 210}, {590, 200}, {230, 5}};
  const POINT corner{35, 25};
  const auto draw = [&](_rimage* image) {
    for (const FILLKIND kind : {kFillKindNone, kFillKindSolid}) {
      Rs rs = State(kind, kind == kFillKindSolid ? 90 : 200, kFillNonZeroWinding);
      // With partial opacity a second blend changes a pixel again, so one painted twice where
      // tiles meet would differ from the single block.
      rs->opacity = 160;
      ASSERT_EQ(RIPPolygon(rs.get(), image, star.data(), 5), 1);
      ASSERT_EQ(RIPRectangle(rs.get(), image, &corner, 530, 240), 1);
      ASSERT_EQ(RIPPolyLine(rs.get(), image, star.data(), 5), 1);
    }
  };
  Image tiled = Gray(30), block = Gray(30, kImageStorageOneBlock), clipped = Gray(30);
  draw(tiled.get());
  draw(block.get());
  EXPECT_EQ(ReadPixels(tiled.get()), ReadPixels(block.get()));

  // The members are left, top, right and bottom, all four inclusive; top is the larger row because
  // rows count from the bottom.
  const RRECT clip{130, 240, 470, 60};
  ASSERT_EQ(RIPSetClipRect(nullptr, clipped.get(), &clip), 1);
  draw(clipped.get());
  // The expectation is the unclipped drawing with everything outside the clip set back to the
  // background. A clip may hide pixels but must not shift the path of a line or edge.
  Bits want = ReadPixels(tiled.get());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (x < clip.left || x > clip.right || y < clip.bottom || y > clip.top) want[size_t(y * kW + x)] = 30;
  EXPECT_EQ(ReadPixels(clipped.get()), want);
}

TEST_F(Drawing, FarVerticesDrawTheSameVisiblePixels) {
  Rs outline = State(kFillKindNone), fill = State(kFillKindSolid);
  // The last line is 4000000000 columns long, more than a signed 32-bit difference holds. At
  // column 0 it is exactly halfway, and (4e9 + 4e9) / 8e9 = 1 puts it on row 151 already, so the
  // whole visible part lies on that row.
  const POINT far_lines[][2] = {{{-100000000, -3}, {400, 200}},
                                {{5, 7}, {123456789, 100000000}},
                                {{-2000000000, 150}, {2000000000, 151}}};
  for (const auto& line : far_lines) {
    Image image = Gray();
    ASSERT_EQ(RIPLine(outline.get(), image.get(), &line[0], &line[1]), 1);
    Bits want(size_t(kW) * kH, 0);
    const bool steep = std::abs(int64_t(line[1].y) - line[0].y) >= std::abs(int64_t(line[1].x) - line[0].x);
    ModelLine(line[0], line[1], 0, steep ? kH - 1 : kW - 1,
              [&](int64_t x, int64_t y, int64_t) { Set(want, x, y); });
    EXPECT_EQ(Painted(image.get()), want) << line[1].x;
  }
  const std::vector<std::vector<POINT>> rings = {{{10, 10}, {100000000, 150}, {20, 280}},
                                                 {{-100000000, -100000000}, {590, 20}, {300, 280}}};
  for (const auto& ring : rings) {
    Image image = Gray();
    ASSERT_EQ(RIPPolygon(fill.get(), image.get(), ring.data(), 3), 1);
    // Even-odd is the rule State uses by default, so the model is asked for the same.
    const Bits want = ModelFill(ring, false);
    EXPECT_EQ(Painted(image.get()), want) << Describe(Painted(image.get()), want);
  }
}

TEST_F(Drawing, RectanglesOfEveryKind) {
  // Outline: the rows, then the columns between them.
  Rs rs = State(kFillKindNone);
  Image image = Gray();
  // A negative height extends downwards with the corner's row included: 30 rows from 280 end at
  // 280 - 30 + 1 = 251. Twenty columns from 590 end at 609, and Set drops those past 599.
  const POINT corner{590, 280};
  ASSERT_EQ(RIPRectangle(rs.get(), image.get(), &corner, 20, -30), 1);  // reaches past the image
  Bits want(size_t(kW) * kH, 0);
  for (int x = 590; x <= 609; ++x) Set(want, x, 280), Set(want, x, 251);
  for (int y = 251; y <= 280; ++y) Set(want, 590, y), Set(want, 609, y);
  EXPECT_EQ(Painted(image.get()), want);

  // A solid fill with opacity blends every pixel once; a fountain through the rectangle lays
  // what the fill lays over the same rectangle.
  Rs solid = State(kFillKindSolid, 200);
  solid->opacity = 128;
  Image blended = Gray(100);
  const POINT at{-10, 10};
  ASSERT_EQ(RIPRectangle(solid.get(), blended.get(), &at, 300, 200), 1);
  const Bits pixels = ReadPixels(blended.get());
  const uint8_t mixed = pixels[size_t(At(0, 10))];
  // Blending 200 over 100 at 128 of 255 gives about 150.2, so either rounding is accepted. A
  // second blend would land near 175, and the loop below would notice it.
  EXPECT_TRUE(mixed == 150 || mixed == 151) << int(mixed);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(pixels[size_t(At(x, y))], x <= 289 && y >= 10 && y <= 209 ? mixed : 100) << x << ", " << y;

  Rs fountain = State(kFillKindLinear, 250);
  Image drawn = Gray(), filled = Gray();
  // The clip ends at column 400, inside the rectangle. Both calls must still spread the ramp over
  // the full width of 100 to 549; fitting it to the visible part would give other greys.
  const RRECT clip{0, 299, 400, 0};
  RIPSetClipRect(nullptr, drawn.get(), &clip);
  RIPSetClipRect(nullptr, filled.get(), &clip);
  const POINT origin{100, 40};
  ASSERT_EQ(RIPRectangle(fountain.get(), drawn.get(), &origin, 450, 200), 1);
  // The last column is 100 + 450 - 1 = 549 and the top row 40 + 200 - 1 = 239, so this is the
  // rectangle drawn above in inclusive form.
  const RRECT whole{100, 239, 549, 40};
  ASSERT_EQ(RIPDrawFill(fountain.get(), filled.get(), &whole, &whole, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(ReadPixels(drawn.get()), ReadPixels(filled.get()));
}

TEST_F(Drawing, PolygonFillsOfOtherKindsGoThroughTheirShape) {
  const std::vector<POINT> ring = {{300, 290}, {370, 10}, {20, 210}, {590, 200}, {230, 5}};
  Rs solid = State(kFillKindSolid);
  Image shape = Gray();
  ASSERT_EQ(RIPPolygon(solid.get(), shape.get(), ring.data(), 5), 1);
  const Bits inside = Painted(shape.get());

  Rs pattern = State(kFillKindLinear, 250);
  Image drawn = Gray(7), filled = Gray(7);
  ASSERT_EQ(RIPPolygon(pattern.get(), drawn.get(), ring.data(), 5), 1);
  // The bounding box of the star. The polygon's ramp must span this box, so that each pixel inside
  // the shape equals the same pixel of a plain fill of the box.
  const RRECT box{20, 290, 590, 5};
  ASSERT_EQ(RIPDrawFill(pattern.get(), filled.get(), &box, &box, nullptr, nullptr, nullptr, nullptr), 1);
  const Bits got = ReadPixels(drawn.get()), full = ReadPixels(filled.get());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], inside[i] ? full[i] : 7) << i % kW << ", " << i / kW;

  // Anti-aliased: the fill where the shape covers a pixel wholly, nothing where not at all.
  solid->antialias_mode = pattern->antialias_mode = kAntialiasPixel;
  // The solid white polygon on black serves as a coverage map: 255 means wholly covered and 0 not
  // at all.
  Image coverage = Gray(), soft = Gray(7);
  ASSERT_EQ(RIPPolygon(solid.get(), coverage.get(), ring.data(), 5), 1);
  ASSERT_EQ(RIPPolygon(pattern.get(), soft.get(), ring.data(), 5), 1);
  // The fountains read the mode too.
  Image smooth = Gray(7);
  ASSERT_EQ(RIPDrawFill(pattern.get(), smooth.get(), &box, &box, nullptr, nullptr, nullptr, nullptr), 1);
  const Bits covered = ReadPixels(coverage.get()), laid = ReadPixels(soft.get()),
             ramp = ReadPixels(smooth.get());
  size_t whole = 0;
  for (size_t i = 0; i < laid.size(); ++i) {
    if (covered[i] == 0) {
      ASSERT_EQ(laid[i], 7) << i % kW << ", " << i / kW;
    }
    // Partly covered pixels hold a mix of the ramp and the background, and are not compared.
    if (covered[i] != 255) continue;
    ++whole;
    ASSERT_EQ(laid[i], ramp[i]) << i % kW << ", " << i / kW;
  }
  // Makes sure that enough wholly covered pixels were actually compared.
  EXPECT_GT(whole, 20000u);
}

TEST_F(Drawing, SinglePointsHonourOpacity) {
  Rs rs = State(kFillKindSolid, 200);
  rs->opacity = 128;
  Image image = Gray(100);
  const POINT one{5, 6}, outside{-5, 6};
  ASSERT_EQ(RIPPolygon(rs.get(), image.get(), &one, 1), 1);
  const uint8_t v = ReadPixels(image.get())[size_t(At(5, 6))];
  EXPECT_TRUE(v == 150 || v == 151) << int(v);
  Rs outline = State(kFillKindNone);
  // A point off the image still answers 1: having nothing visible to draw is not a failure.
  EXPECT_EQ(RIPPolygon(outline.get(), image.get(), &outside, 1), 1);
  // A clip rectangle beside the image leaves nothing to draw: done, nothing painted.
  const Bits before = ReadPixels(image.get());
  // Columns 700 to 900 lie entirely to the right of the last column, 599.
  const RRECT beside{700, 10, 900, 0};
  RIPSetClipRect(nullptr, image.get(), &beside);
  const POINT tri[] = {{1, 1}, {50, 5}, {20, 40}};
  EXPECT_EQ(RIPPolygon(rs.get(), image.get(), tri, 3), 1);
  EXPECT_EQ(RIPPolyLine(outline.get(), image.get(), tri, 3), 1);
  EXPECT_EQ(ReadPixels(image.get()), before);
}

TEST_F(Drawing, BadInputAnswersFailureAndChangesNothing) {
  Image image = Gray(9);
  // A header created with a null pixel pointer gives an image that has a size but nothing to draw
  // into.
  Image bare(RIPCreateImageHeader(kImageGray8, 10, 10, 0, 0, nullptr));
  const POINT pts[] = {{1, 1}, {50, 5}, {20, 40}};
  // The negative ring's counts add up to 3, a plausible total, so checking only the sum would not
  // catch it; each count has to be examined.
  const int32_t counts[] = {3}, zero_ring[] = {3, 0}, negative_ring[] = {-1, 4};
  // The sum is 4294967294, which would wrap to -2 in 32 bits. Only three points exist, so the call
  // must refuse before reading any.
  const int32_t huge[] = {INT32_MAX, INT32_MAX};
  // One call with the kind and mode to set beforehand and the answer expected. Empty figures, such
  // as a count of 0 or a rectangle of no width, answer 1; real errors answer 0.
  struct Case {
    const char* what;
    FILLKIND kind;
    uint32_t antialias;
    std::function<int32_t(_tag_RS*, _rimage*)> call;
    int32_t answer;
  } cases[] = {
      {"null points", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolygon(rs, im, nullptr, 3); }, 0},
      {"negative count", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolygon(rs, im, pts, -1); }, 0},
      {"count 0", kFillKindSolid, 0, [&](_tag_RS* rs, _rimage* im) { return RIPPolygon(rs, im, pts, 0); }, 1},
      {"unknown kind", FILLKIND(12), 0, [&](_tag_RS* rs, _rimage* im) { return RIPPolygon(rs, im, pts, 3); },
       0},
      {"unknown mode", kFillKindSolid, 7,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolygon(rs, im, pts, 3); }, 0},
      {"null image", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage*) { return RIPPolygon(rs, nullptr, pts, 3); }, 0},
      {"image without pixels", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage*) { return RIPPolygon(rs, bare.get(), pts, 3); }, 0},
      {"null render state", kFillKindSolid, 0,
       [&](_tag_RS*, _rimage* im) { return RIPPolygon(nullptr, im, pts, 3); }, 0},
      {"rings of null points", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolyPolygon(rs, im, nullptr, counts, 1); }, 0},
      {"null counts", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolyPolygon(rs, im, pts, nullptr, 1); }, 0},
      {"no rings", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolyPolygon(rs, im, pts, counts, 0); }, 0},
      {"empty ring", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolyPolygon(rs, im, pts, zero_ring, 2); }, 0},
      {"negative ring", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolyPolygon(rs, im, pts, negative_ring, 2); }, 0},
      {"counts past 32 bits", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolyPolygon(rs, im, pts, huge, 2); }, 0},
      {"ring kind unknown", FILLKIND(0), 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolyPolygon(rs, im, pts, counts, 1); }, 0},
      {"line to null", kFillKindNone, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPLine(rs, im, &pts[0], nullptr); }, 0},
      {"line from null", kFillKindNone, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPLine(rs, im, nullptr, &pts[0]); }, 0},
      {"line to, null", kFillKindNone, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPLineTo(rs, im, nullptr); }, 0},
      {"line in an unknown mode", kFillKindNone, 3,
       [&](_tag_RS* rs, _rimage* im) { return RIPLine(rs, im, &pts[0], &pts[1]); }, 0},
      {"polyline of one point", kFillKindNone, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolyLine(rs, im, pts, 1); }, 0},
      {"polyline of null points", kFillKindNone, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPPolyLine(rs, im, nullptr, 3); }, 0},
      {"rectangle without corner", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPRectangle(rs, im, nullptr, 4, 4); }, 0},
      {"rectangle of unknown kind", FILLKIND(11), 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPRectangle(rs, im, &pts[0], 4, 4); }, 0},
      {"rectangle of no extent", kFillKindSolid, 0,
       [&](_tag_RS* rs, _rimage* im) { return RIPRectangle(rs, im, &pts[0], 0, 4); }, 1},
  };
  const Bits before = ReadPixels(image.get());
  for (const Case& c : cases) {
    Rs rs = State(kFillKindSolid);
    // The kind is written straight into a mode created as solid, so that an invalid value reaches
    // the drawing calls themselves.
    rs->fill_mode->kind = c.kind;
    rs->antialias_mode = ANTIALIASMODE(c.antialias);
    // This copies only the render state's own members. The fill mode sits behind a pointer, so it
    // needs the separate copy below for changes in it to be seen.
    _tag_RS copy = *rs;
    const FILLMODE fill = *rs->fill_mode;
    EXPECT_EQ(c.call(rs.get(), image.get()), c.answer) << c.what;
    EXPECT_EQ(std::memcmp(&copy, rs.get(), sizeof copy), 0) << c.what;
    EXPECT_EQ(std::memcmp(&fill, rs->fill_mode, sizeof fill), 0) << c.what;
    EXPECT_EQ(ReadPixels(image.get()), before) << c.what;
    // Puts back the valid kind before the handle releases the render state.
    rs->fill_mode->kind = kFillKindSolid;
  }
}

TEST_F(Drawing, AntialiasedLinesAreOnePixelWide) {
  Rs rs = State(kFillKindNone);
  rs->antialias_mode = kAntialiasPixel;
  // Horizontal and vertical lines cover whole pixels: the aliased pixels, at full strength.
  const POINT ends[][2] = {{{20, 30}, {500, 30}}, {{40, 290}, {40, 3}}};
  for (const auto& e : ends) {
    Image image = Gray();
    ASSERT_EQ(RIPLine(rs.get(), image.get(), &e[0], &e[1]), 1);
    Bits want = LineBits(e[0], e[1]);
    // The expected bytes are exactly 0 or 255, so any partial coverage beside or along the line
    // fails the comparison.
    for (uint8_t& b : want) b = b ? 255 : 0;
    EXPECT_EQ(ReadPixels(image.get()), want);
  }
  // Past the image's edge the visible part is still drawn, and succeeds.
  Image image = Gray();
  const POINT out_from{-300, 40}, out_to{700, 260};
  EXPECT_EQ(RIPLine(rs.get(), image.get(), &out_from, &out_to), 1);
  // Several rings are refused anti-aliased, and the image stays as it was.
  const Bits before = ReadPixels(image.get());
  const POINT pts[] = {{1, 1}, {50, 5}, {20, 40}};
  const int32_t counts[] = {3};
  // The call is refused in this mode even for the single ring given here, while the next test has
  // it accept the same kind of input in subpixel mode.
  EXPECT_EQ(RIPPolyPolygon(rs.get(), image.get(), pts, counts, 1), 0);
  EXPECT_EQ(ReadPixels(image.get()), before);
}

TEST_F(Drawing, SubpixelFiguresKeepTheMappingAndWeighTheRealColour) {
  // 256 logical units to a pixel: logical points are the 1/256 positions themselves.
  Rs rs = State(kFillKindSolid);
  // One pixel is now 256 logical units, so 10 * 256 + 64 = 2624 stands for column 10.25.
  ASSERT_EQ(RIPSetMapMode(rs.get(), 256, 256, 1, 1), 1);
  rs->antialias_mode = kAntialiasSubpixel;
  const std::vector<POINT> ring = {
      {10 * 256 + 64, 12 * 256 + 192}, {580 * 256 + 128, 40 * 256}, {300 * 256 + 32, 290 * 256 + 224}};
  // Copied after the mapping is set, so the comparisons below fail if drawing alters the mapping,
  // or any other setting, and does not restore it.
  const _tag_RS settings = *rs;
  Image image = Gray();
  ASSERT_EQ(RIPPolygon(rs.get(), image.get(), ring.data(), 3), 1);
  EXPECT_EQ(std::memcmp(&settings, rs.get(), sizeof settings), 0);
  // Several rings too, for outlines and solid fills.
  const int32_t counts[] = {3};
  ASSERT_EQ(RIPPolyPolygon(rs.get(), image.get(), ring.data(), counts, 1), 1);
  EXPECT_EQ(std::memcmp(&settings, rs.get(), sizeof settings), 0);
  // With a linear fill the same call must be refused. The kind is put back afterwards, before the
  // render state is released.
  rs->fill_mode->kind = kFillKindLinear;
  EXPECT_EQ(RIPPolyPolygon(rs.get(), image.get(), ring.data(), counts, 1), 0);
  rs->fill_mode->kind = kFillKindSolid;

  // A black line on white draws: its coverage weighs the real colour.
  Rs line = State(kFillKindNone, 0);
  ASSERT_EQ(RIPSetMapMode(line.get(), 256, 256, 1, 1), 1);
  line->antialias_mode = kAntialiasSubpixel;
  Image white = Gray(255);
  const POINT from{20 * 256 + 100, 30 * 256 + 7}, to{400 * 256 + 3, 210 * 256 + 250};
  ASSERT_EQ(RIPLine(line.get(), white.get(), &from, &to), 1);
  size_t inked = 0;
  // Counts pixels that are more than half inked.
  for (const uint8_t v : ReadPixels(white.get())) inked += v < 128;
  EXPECT_GT(inked, 380u);  // at least a pixel at each of its 380 columns

  // Device points past 2^23 pixels have no 1/256 position: refused, nothing drawn.
  Rs plain = State(kFillKindSolid);
  plain->antialias_mode = kAntialiasSubpixel;
  // 8388608 is 2^23, and 256 times that is 2^31, one more than a signed 32-bit integer can hold.
  const std::vector<POINT> far_ring = {{10, 10}, {8388608, 20}, {30, 200}};
  const Bits before = ReadPixels(white.get());
  EXPECT_EQ(RIPPolygon(plain.get(), white.get(), far_ring.data(), 3), 0);
  EXPECT_EQ(RIPPolyLine(plain.get(), white.get(), far_ring.data(), 3), 0);
  EXPECT_EQ(ReadPixels(white.get()), before);
}

TEST_F(Drawing, ARepeatedPatternKeepsItsCellsUnderAClip) {
  Image pattern = Gray();
  Image cell(RIPCreateImageEx(kImageGray8, 7, 5, 0, 0, kImageStorageTiled, nullptr, 0));
  WritePixels(cell.get(), 0, 0, 7, 5, RandomBytes(35, 3));
  Rs rs = State(kFillKindImage);
  // The pattern image stays owned by `cell`. The pointer is cleared at the end of the test so that
  // the render state no longer refers to it when it is released.
  rs->fill_mode->image = cell.get();
  const POINT corner{-100000000, 3};
  Image whole = Gray(), clipped = Gray();
  const RRECT clip{101, 250, 333, 44};
  ASSERT_EQ(RIPSetClipRect(nullptr, clipped.get(), &clip), 1);
  ASSERT_EQ(RIPRectangle(rs.get(), whole.get(), &corner, 100000500, 280), 1);
  ASSERT_EQ(RIPRectangle(rs.get(), clipped.get(), &corner, 100000500, 280), 1);
  const Bits cells = ReadPixels(cell.get()), got = ReadPixels(whole.get()), cut = ReadPixels(clipped.get());
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // The width of 100000500 counted from column -100000000 makes 499 the last column, and 280
      // rows from row 3 end at 282.
      const bool in = x <= 499 && y >= 3 && y <= 282;
      // Cells are counted from the rectangle's corner, not from the image or the clip. 100000000 %
      // 7 is 2, so column 0 shows cell column 2, and column 101, the first inside the clip, shows
      // cell column 5.
      const int64_t cx = (int64_t(x) + 100000000) % 7, cy = (y - 3) % 5;
      const uint8_t want = in ? cells[size_t(cy * 7 + cx)] : 0;
      ASSERT_EQ(got[size_t(At(x, y))], want) << x << ", " << y;
      const bool seen = x >= clip.left && x <= clip.right && y >= clip.bottom && y <= clip.top;
      ASSERT_EQ(cut[size_t(At(x, y))], seen ? want : 0) << x << ", " << y;
    }
  }
  rs->fill_mode->image = nullptr;
}

// A type the paints cannot reach is refused, never passed over as drawn.
TEST_F(Drawing, PalettedImagesArePaintedOrRefused) {
  for (const IMAGETYPE type : {kImageCreatePaletted4, kImageCreatePaletted8}) {
    Image image(RIPCreateImageEx(type, 300, 200, 0, 0, kImageStorageTiled, nullptr, 0));
    ASSERT_TRUE(image);
    Rs rs = State(kFillKindSolid, 255);
    const POINT tri[] = {{10, 10}, {280, 30}, {100, 190}};
    // Both start zeroed, so any bytes that RIPGetPixelAt leaves unwritten compare equal in the
    // memcmp.
    CLR_COLORSPEC before{}, after{};
    RIPGetPixelAt(&before, nullptr, image.get(), 100, 60);
    rs->antialias_mode = ANTIALIASMODE(type == kImageCreatePaletted8 ? kAntialiasNone : kAntialiasPixel);
    const POINT corner{5, 5};
    // The 8-bit image is drawn aliased and must succeed; the 4-bit one is drawn anti-aliased and
    // must be refused.
    EXPECT_EQ(RIPRectangle(rs.get(), image.get(), &corner, 20, 20), type == kImageCreatePaletted8 ? 1 : 0);
    const int32_t drawn = RIPPolygon(rs.get(), image.get(), tri, 3);
    RIPGetPixelAt(&after, nullptr, image.get(), 100, 60);
    // Pixel (100, 60) lies inside the triangle and clear of the small rectangle, so it must change
    // exactly when the polygon call reports success.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before) != 0, drawn == 1) << type;
    if (type == kImageCreatePaletted8) {
      EXPECT_EQ(drawn, 1);
    }
  }
}

}  // namespace
}  // namespace rip_test
