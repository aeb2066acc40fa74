// Beziers against the true curve (every painted pixel near it and every point of it near a
// painted pixel, within the flattening's tolerance), straight ones against the chain of their
// quarter points, and device curves against the polylines and polygons of their points.
#include <cmath>
#include <cstring>

#include "shapes_fixture.h"

namespace rip_test {
namespace {

// Each test draws into a grey image of kW by kH pixels, reads it back as rows of kW bytes, and
// finds pixel (x, y) at y * kW + x. The result is judged either against points computed from the
// cubic's formula or against a second image drawn with RIPPolyLine or RIPPolygon under the same
// render state. Device curves are built node by node from a point and a word that says how the
// node joins its figure, then drawn with RIPCurve, which outlines or fills according to the
// state's fill kind.
class Curves : public Shapes {};

struct Cubic {
  POINT p[4];
  // Weights the four points by the Bernstein polynomials, which sum to 1 for each t. At t = 0.5
  // the weights are 1/8, 3/8, 3/8 and 1/8.
  std::pair<double, double> At(double t) const {
    const double u = 1 - t, a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
            a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
  }
};

TEST_F(Curves, BeziersStayWithinTheFlatnessOfTheTrueCurve) {
  const Cubic cubics[] = {
      {{{20, 20}, {200, 290}, {400, -100}, {580, 280}}},  // an S across every tile
      {{{100, 50}, {500, 250}, {100, 250}, {500, 50}}},   // a loop
      {{{300, 20}, {50, 280}, {550, 280}, {300, 20}}},    // closed on itself
      {{{50, 150}, {50, 150}, {550, 150}, {550, 150}}},   // straight, controls on the ends
  };
  // sqrt(8) from the chord, one pixel of truncation and half a pixel of the line's rounding.
  const double tolerance = std::sqrt(8.0) + 1.5;
  for (const Cubic& c : cubics) {
    Image image = Gray();
    Rs rs = State(kFillKindNone);
    ASSERT_EQ(RIPBezier(rs.get(), image.get(), &c.p[0], &c.p[1], &c.p[2], &c.p[3]), 1);
    const Bits bits = SetPixels(ReadPixels(image.get()));
    std::vector<std::pair<double, double>> samples;
    // A cubic moves at most three times its longest control leg per unit of t. The longest leg
    // here is 500 pixels, so neighbouring samples are under 0.4 pixel apart and add little to the
    // measured distances.
    for (int k = 0; k <= 4000; ++k) samples.push_back(c.At(k / 4000.0));
    std::vector<std::pair<int64_t, int64_t>> painted;
    for (size_t i = 0; i < bits.size(); ++i)
      if (bits[i]) painted.push_back({int64_t(i) % kW, int64_t(i) / kW});
    ASSERT_FALSE(painted.empty());
    // First direction: no painted pixel strays from the curve.
    for (const auto& [x, y] : painted) {
      double best = 1e18;
      for (const auto& [sx, sy] : samples) best = std::min(best, std::hypot(x - sx, y - sy));
      ASSERT_LE(best, tolerance) << x << ", " << y;
    }
    // Second direction: no stretch of the curve is left unpainted. Samples off the image are
    // skipped, since no pixel could stand for them.
    for (const auto& [sx, sy] : samples) {
      if (sx < 0 || sx >= kW || sy < 0 || sy >= kH) continue;
      double best = 1e18;
      for (const auto& [x, y] : painted) best = std::min(best, std::hypot(x - sx, y - sy));
      ASSERT_LE(best, tolerance) << sx << ", " << sy;
    }
  }
}

// The control points are evenly spaced, so equal steps of t are equal steps along the line. The
// quarter points are therefore plain fractions, cut down to whole pixels: a quarter of the way
// from 100 to 190 is 122.5, which becomes 122.
TEST_F(Curves, AStraightBezierIsTheChainOfItsQuarterPointsAndKeepsTheCurrentPosition) {
  const POINT p[4] = {{100, 100}, {130, 120}, {160, 140}, {190, 160}};
  Image curve = Gray(), chain = Gray();
  Rs rs = State(kFillKindNone);
  rs->current_position = p[0];
  ASSERT_EQ(RIPBezierTo(rs.get(), curve.get(), &p[1], &p[2], &p[3]), 1);
  // The curve starts at the current position but does not move it to its end.
  EXPECT_EQ(rs->current_position.x, 100);
  EXPECT_EQ(rs->current_position.y, 100);
  const POINT quarters[] = {{100, 100}, {122, 115}, {145, 130}, {167, 145}, {190, 160}};
  ASSERT_EQ(RIPPolyLine(rs.get(), chain.get(), quarters, 5), 1);
  // RIPPolyLine leaves its last point unpainted while the Bezier paints it, so a line from that
  // point to itself adds the missing pixel.
  ASSERT_EQ(RIPLine(rs.get(), chain.get(), &quarters[4], &quarters[4]), 1);
  EXPECT_EQ(ReadPixels(curve.get()), ReadPixels(chain.get()));

  DEVRCURVE* flat = RIPCreateDevRCurve(2);
  ASSERT_NE(flat, nullptr);
  ASSERT_EQ(RIPBezierToDevRCurve(flat, &p[0], &p[1], &p[2], &p[3], kCurveMoveTo | 0x40), 1);
  // Four nodes for four pieces: the start and the three inner quarter points. The end point (190,
  // 160) is not added, so whoever calls must add it. With a step of 2 the record also has to grow
  // on the way.
  ASSERT_EQ(flat->count, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(flat->points[i].x, quarters[i].x);
    EXPECT_EQ(flat->points[i].y, quarters[i].y);
    // Only the first node keeps the move word; the following ones become lines. The extra bit 0x40
    // is carried to all of them.
    EXPECT_EQ(flat->nodes[i], i == 0 ? kCurveMoveTo | 0x40u : kCurveLineTo | 0x40u);
  }
  EXPECT_EQ(RIPDestroyDevRCurve(flat), 1u);
}

// At t = 0.5 the huge terms cancel and the curve stands at (225, 37.5), inside the image, so a
// correct drawing must paint something. Wrapped arithmetic could lose that stretch.
TEST_F(Curves, FarControlPointsNeitherWrapNorOverflow) {
  // Lengths past 46 341 pixels square beyond 32 bits; the curve still passes through the image.
  const POINT p[4] = {{-900000, 150}, {300, 2000000}, {300, -2000000}, {900000, 150}};
  Image image = Gray();
  Rs rs = State(kFillKindNone);
  ASSERT_EQ(RIPBezier(rs.get(), image.get(), &p[0], &p[1], &p[2], &p[3]), 1);
  EXPECT_GT(CountSet(SetPixels(ReadPixels(image.get()))), 0);
}

TEST_F(Curves, DeviceCurvesGrowByTheirStepAndRefuseBadRecords) {
  EXPECT_EQ(RIPCreateDevRCurve(0), nullptr);
  DEVRCURVE* curve = RIPCreateDevRCurve(4);
  ASSERT_NE(curve, nullptr);
  const POINT p{1, 2};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(RIPAddDevRCurvePoint(curve, &p, kCurveLineTo), 1u);
  EXPECT_EQ(curve->count, 5);
  // The fifth point does not fit in the first four slots, so four more are added: 8 slots, 5 used,
  // 3 free.
  EXPECT_EQ(curve->free_slots, 3u);
  EXPECT_EQ(curve->count + int32_t(curve->free_slots), 8);
  EXPECT_EQ(RIPAddDevRCurvePoint(curve, nullptr, kCurveLineTo), 0u);
  EXPECT_EQ(RIPAddDevRCurvePoint(nullptr, &p, kCurveLineTo), 0u);
  Image image = Gray();
  Rs rs = State(kFillKindNone);
  // A negative count must be refused both when adding and when drawing.
  curve->count = -1;
  EXPECT_EQ(RIPAddDevRCurvePoint(curve, &p, kCurveLineTo), 0u);
  EXPECT_EQ(RIPCurve(rs.get(), image.get(), curve), 0);
  // The count is put back so that the null argument is the only reason for the next two refusals,
  // and so that the record is whole again when destroyed.
  curve->count = 5;
  EXPECT_EQ(RIPCurve(nullptr, image.get(), curve), 0);
  EXPECT_EQ(RIPCurve(rs.get(), image.get(), nullptr), 0);
  EXPECT_EQ(RIPDestroyDevRCurve(curve), 1u);
  EXPECT_EQ(RIPDestroyDevRCurve(nullptr), 0u);
}

// A curve of the given points and words.
using CurvePtr = rip::test::CurveHandle;
// Nodes are added in the order given, which is what divides them into figures. The step of 3 makes
// every curve of four or more nodes grow while it is being built. The returned handle owns the
// record.
CurvePtr MakeCurve(const std::vector<std::pair<POINT, uint32_t>>& nodes) {
  CurvePtr curve(RIPCreateDevRCurve(3));
  for (const auto& [p, word] : nodes) EXPECT_EQ(RIPAddDevRCurvePoint(curve.get(), &p, word), 1u);
  return curve;
}

TEST_F(Curves, OutlinesAreTheChainsOfTheirFigures) {
  const POINT a{50, 40}, b{400, 120}, c{150, 260}, d{520, 30}, e{560, 250};
  for (const ANTIALIASMODE aa : {kAntialiasNone, kAntialiasPixel}) {
    SCOPED_TRACE(aa);
    Rs rs = State(kFillKindNone, 255, aa);
    // Two start nodes in a row: the first is an empty figure and is dropped.
    CurvePtr curve = MakeCurve({{e, kCurveMoveTo},
                                {a, kCurveMoveTo},
                                {b, kCurveLineTo},
                                {c, kCurveLineTo},
                                {d, kCurveMoveTo},
                                {e, kCurveLineTo | kCurveClose}});
    Image drawn = Gray(), chains = Gray();
    ASSERT_EQ(RIPCurve(rs.get(), drawn.get(), curve.get()), 1);
    // An outline leaves the current position at the start of the last figure, not at its last
    // point.
    EXPECT_EQ(rs->current_position.x, d.x);
    EXPECT_EQ(rs->current_position.y, d.y);
    // The closed second figure is matched by the plain chain from d to e, so the close flag adds
    // no stroke back to the start.
    const POINT first[] = {a, b, c}, second[] = {d, e};
    ASSERT_EQ(RIPPolyLine(rs.get(), chains.get(), first, 3), 1);
    ASSERT_EQ(RIPPolyLine(rs.get(), chains.get(), second, 2), 1);
    EXPECT_EQ(ReadPixels(drawn.get()), ReadPixels(chains.get()));
    if (aa == kAntialiasNone) {
      // The first figure stays open and, like a polyline, does not paint its final pixel.
      EXPECT_EQ(ReadPixels(drawn.get())[size_t(c.y * kW + c.x)], 0);
    }
  }
}

// Two closed figures fill as one region in every mode: the insides of two triangles are
// painted (aliased, exactly as each drawn alone), and a triangle inside another is a hole
// under even-odd.
TEST_F(Curves, TwoFiguresFillTogetherInEveryMode) {
  const POINT a{40, 30}, b{250, 60}, c{120, 140}, d{330, 160}, e{580, 190}, f{420, 290};
  const POINT inner[] = {{110, 60}, {160, 70}, {120, 110}};
  for (const ANTIALIASMODE aa : {kAntialiasNone, kAntialiasPixel, kAntialiasSubpixel}) {
    SCOPED_TRACE(aa);
    Rs rs = State(kFillKindSolid, 255, aa);
    CurvePtr two = MakeCurve({{a, kCurveMoveTo},
                              {b, kCurveLineTo},
                              {c, kCurveLineTo | kCurveClose},
                              {d, kCurveMoveTo},
                              {e, kCurveLineTo},
                              {f, kCurveLineTo | kCurveClose}});
    Image drawn = Gray(), apart = Gray();
    ASSERT_EQ(RIPCurve(rs.get(), drawn.get(), two.get()), 1);
    const POINT first[] = {a, b, c}, second[] = {d, e, f};
    // The triangles lie in columns 40 to 250 and 330 to 580, so drawing them one after the other
    // cannot overlap and gives a fair comparison.
    ASSERT_EQ(RIPPolygon(rs.get(), apart.get(), first, 3), 1);
    ASSERT_EQ(RIPPolygon(rs.get(), apart.get(), second, 3), 1);
    const std::vector<uint8_t> both = ReadPixels(drawn.get());
    if (aa == kAntialiasNone) {
      EXPECT_EQ(both, ReadPixels(apart.get()));
    }
    EXPECT_EQ(both[size_t(70 * kW + 130)], 255);   // inside the first
    EXPECT_EQ(both[size_t(210 * kW + 440)], 255);  // inside the second
    EXPECT_EQ(both[size_t(250 * kW + 100)], 0);    // outside both

    CurvePtr holed = MakeCurve({{a, kCurveMoveTo},
                                {b, kCurveLineTo},
                                {c, kCurveLineTo | kCurveClose},
                                {inner[0], kCurveMoveTo},
                                {inner[1], kCurveLineTo},
                                {inner[2], kCurveLineTo | kCurveClose}});
    Image with_hole = Gray();
    ASSERT_EQ(RIPCurve(rs.get(), with_hole.get(), holed.get()), 1);
    const std::vector<uint8_t> pixels = ReadPixels(with_hole.get());
    // Going left along row 80 from column 130, the inner outline is crossed near column 114 and
    // the outer near 76. Two crossings are even, so the pixel is outside.
    EXPECT_EQ(pixels[size_t(80 * kW + 130)], 0);   // inside the inner triangle
    // Row 50 lies above the inner triangle's first row, 60, so only the outer outline is crossed,
    // near column 54, and the odd count fills the pixel.
    EXPECT_EQ(pixels[size_t(50 * kW + 80)], 255);  // between the two outlines
  }
}

TEST_F(Curves, FillsAreThePolygonOfTheirPointsInEveryMode) {
  const POINT a{40, 30}, b{500, 80}, c{260, 280};
  for (const ANTIALIASMODE aa : {kAntialiasNone, kAntialiasPixel, kAntialiasSubpixel}) {
    SCOPED_TRACE(aa);
    Rs rs = State(kFillKindSolid, 255, aa);
    ASSERT_EQ(RIPSetMapMode(rs.get(), 3, 3, 2, 2), 1);  // two device pixels for three logical units
    // The origin shifts the figure as well as the scale, so both calls must apply the whole
    // mapping to agree. The device coordinates are all even, so multiplying by 3/2 loses nothing:
    // (40, 30) becomes (60, 45).
    rs->device_origin = POINT{-7, 5};
    const POINT logical[] = {
        {a.x * 3 / 2, a.y * 3 / 2}, {b.x * 3 / 2, b.y * 3 / 2}, {c.x * 3 / 2, c.y * 3 / 2}};
    Image drawn = Gray(), polygon = Gray();
    CurvePtr open =
        MakeCurve({{logical[0], kCurveMoveTo}, {logical[1], kCurveLineTo}, {logical[2], kCurveLineTo}});
    ASSERT_EQ(RIPCurve(rs.get(), drawn.get(), open.get()), 1);
    // An open figure is accepted but not filled. As the image stays blank, it can be used again
    // for the closed one.
    EXPECT_EQ(CountSet(SetPixels(ReadPixels(drawn.get()))), 0);  // no figure is closed
    CurvePtr closed = MakeCurve(
        {{logical[0], kCurveMoveTo}, {logical[1], kCurveLineTo}, {logical[2], kCurveLineTo | kCurveClose}});
    const _tag_RS before = *rs;
    ASSERT_EQ(RIPCurve(rs.get(), drawn.get(), closed.get()), 1);
    // Unlike an outline, a fill leaves every byte of the render state as it was, the current
    // position included.
    EXPECT_EQ(std::memcmp(&before, rs.get(), sizeof before), 0);
    ASSERT_EQ(RIPPolygon(rs.get(), polygon.get(), logical, 3), 1);
    EXPECT_EQ(ReadPixels(drawn.get()), ReadPixels(polygon.get()));
    // Two blank images would be equal too, so the fill must also have a real area.
    EXPECT_GT(CountSet(SetPixels(ReadPixels(drawn.get()))), 1000);
  }
}

TEST_F(Curves, BeziersInCurvesAreFlattenedAndMisorderedOnesDrawNothing) {
  const POINT a{60, 40}, c1{300, 400}, c2{500, -100}, e{560, 260};
  Rs rs = State(kFillKindSolid);
  Image image = Gray();
  // Two control nodes have to be followed by a Bezier end node; here a line node comes instead.
  CurvePtr bad = MakeCurve({{a, kCurveMoveTo},
                            {c1, kCurveBezierControl},
                            {c2, kCurveBezierControl},
                            {e, kCurveLineTo | kCurveClose}});
  EXPECT_EQ(RIPCurve(rs.get(), image.get(), bad.get()), 0);
  // The opposite mistake: an end node with no control nodes before it.
  CurvePtr lone = MakeCurve({{a, kCurveMoveTo}, {c1, kCurveLineTo}, {e, kCurveBezierEnd | kCurveClose}});
  EXPECT_EQ(RIPCurve(rs.get(), image.get(), lone.get()), 0);
  // Both curves are refused before any pixel is painted, so the good curve below starts on a blank
  // image.
  EXPECT_EQ(CountSet(SetPixels(ReadPixels(image.get()))), 0);
  // The closed Bezier figure: its outline lies on the curve, and its fill reaches between the
  // curve and the chord that closes it.
  CurvePtr good = MakeCurve({{a, kCurveMoveTo},
                             {c1, kCurveBezierControl},
                             {c2, kCurveBezierControl},
                             {e, kCurveBezierEnd | kCurveClose}});
  ASSERT_EQ(RIPCurve(rs.get(), image.get(), good.get()), 1);
  const Bits fill = SetPixels(ReadPixels(image.get()));
  const Cubic cubic{{a, c1, c2, e}};
  const auto [mx, my] = cubic.At(0.5);
  // The middle of the curve is (377.5, 150), and the closing chord passes that column near row
  // 180. Ten rows on from the curve, at row 160, the pixel lies between the two and must be
  // filled.
  EXPECT_TRUE(fill[size_t(std::lround(my) + 10) * kW + size_t(std::lround(mx))]);
  Rs outline = State(kFillKindNone);
  Image line = Gray();
  ASSERT_EQ(RIPCurve(outline.get(), line.get(), good.get()), 1);
  const Bits bits = SetPixels(ReadPixels(line.get()));
  for (size_t i = 0; i < bits.size(); ++i) {
    if (!bits[i]) continue;
    const int64_t x = int64_t(i) % kW, y = int64_t(i) / kW;
    double best = 1e18;
    for (int k = 0; k <= 2000; ++k) {
      const auto [sx, sy] = cubic.At(k / 2000.0);
      best = std::min(best, std::hypot(x - sx, y - sy));
    }
    // In the middle the chord is some 30 rows from the curve, so this limit also shows that an
    // outline does not stroke the closing chord.
    ASSERT_LE(best, 3.0) << x << ", " << y;  // 16 pieces of a curve of this size
  }
}

}  // namespace
}  // namespace rip_test
