// Thick polylines: the band of a segment covers its width in pixel rows, every join style
// lays the colour once (XOR twice, opacity), round joins reach round every point, pointed
// joins stay inside their bounding box, and width 1 is the polyline.
#include <cmath>
#include <random>

#include "shapes_fixture.h"

namespace rip_test {
namespace {

// Draws strokes into fresh grey images and judges them by the pixels read back: exact blocks for
// straight bands, equality between calls that should agree, value limits where segments overlap,
// and chosen points at round joins. Stroke makes a new image and drawing state on each call, so
// two results can be compared without one drawing affecting the other. Tests that need a second
// pass over one image, another call or the bare return value set up their own.
class Strokes : public Shapes {
 protected:
  std::vector<uint8_t> Stroke(const std::vector<POINT>& points, int32_t width, uint32_t flags,
                              ANTIALIASMODE aa = kAntialiasNone, uint8_t opacity = 255,
                              int32_t expected = 1) {
    Image image = Gray();
    Rs rs = State(kFillKindNone, 200, aa);
    RIPSetOpacity(rs.get(), opacity);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns pixels.
    EXPECT_EQ(RIPThickPolyline(rs.get(), image.get(), points.data(), int32_t(points.size()), width, flags),
              expected);
    return ReadPixels(image.get());
  }
};

// All four edges are inclusive and nothing is clipped, so the block must lie inside kW x kH.
Bits Block(int64_t left, int64_t bottom, int64_t right, int64_t top) {
  Bits bits(size_t(kW) * kH, 0);
  for (int64_t y = bottom; y <= top; ++y)
    for (int64_t x = left; x <= right; ++x) bits[size_t(y * kW + x)] = 1;
  return bits;
}

TEST_F(Strokes, AHorizontalBandCoversItsWidthInRows) {
  EXPECT_EQ(SetPixels(Stroke({{100, 100}, {110, 100}}, 5, kStrokeJoinNone)), Block(100, 98, 110, 102));
  // An even width has no middle row: width 4 about y = 100 covers rows 98 to 101, two below the
  // line and one above it.
  EXPECT_EQ(SetPixels(Stroke({{100, 100}, {110, 100}}, 4, kStrokeJoinNone)), Block(100, 98, 110, 101));
  // Across a vertical line the width counts columns, 99 to 101. Two points leave no corner to
  // bevel, and the ends stay at rows 100 and 130.
  EXPECT_EQ(SetPixels(Stroke({{100, 100}, {100, 130}}, 3, kStrokeJoinBevel)), Block(99, 100, 101, 130));
}

TEST_F(Strokes, WidthOneIsThePolylineAndThickLinesAreBevelledSegments) {
  const std::vector<POINT> chain{{50, 40}, {300, 250}, {550, 60}};
  Image line = Gray();
  Rs rs = State(kFillKindNone, 200);
  // The first point is repeated at the end, so the plain polyline draws the segment that
  // kStrokeClosed adds to the three-point chain.
  const std::vector<POINT> closed{{50, 40}, {300, 250}, {550, 60}, {50, 40}};
  ASSERT_EQ(RIPPolyLine(rs.get(), line.get(), closed.data(), 4), 1);
  EXPECT_EQ(Stroke(chain, 1, kStrokeClosed), ReadPixels(line.get()));
  // Flags of 0 name no join style; the same flags are refused at width 5 in BadInputDrawsNothing.
  EXPECT_EQ(Stroke(chain, 1, 0), [&] {  // the style goes unread at width 1
    Image open = Gray();
    EXPECT_EQ(RIPPolyLine(rs.get(), open.get(), chain.data(), 3), 1);
    return ReadPixels(open.get());
  }());
  Image thick = Gray(), poly = Gray();
  ASSERT_EQ(RIPThickLine(rs.get(), thick.get(), &chain[0], &chain[1], 7), 1);
  // A count of 2 takes only the first segment of the chain, the one the thick line above draws.
  ASSERT_EQ(RIPThickPolyline(rs.get(), poly.get(), chain.data(), 2, 7, kStrokeJoinBevel), 1);
  EXPECT_EQ(ReadPixels(thick.get()), ReadPixels(poly.get()));
  Image none = Gray();
  // Width 0 succeeds and draws nothing here, whereas RIPThickPolyline returns 0 for it.
  EXPECT_EQ(RIPThickLine(rs.get(), none.get(), &chain[0], &chain[1], 0), 1);
  EXPECT_EQ(CountSet(SetPixels(ReadPixels(none.get()))), 0);
}

TEST_F(Strokes, EveryStyleLaysTheColourOnce) {
  // The last segment nearly folds back along the one before it (slopes of about 0.82 and 0.81), so
  // their bands overlap over a long stretch, not just at the vertex.
  const std::vector<POINT> chain{{40, 40}, {290, 260}, {300, 30}, {560, 240}, {450, 150}};
  for (const uint32_t style : {kStrokeJoinNone, kStrokeJoinBevel, kStrokeJoinRound, kStrokeJoinPointed}) {
    for (const uint32_t closed : {0u, uint32_t(kStrokeClosed)}) {
      SCOPED_TRACE(testing::Message() << "style " << style << " closed " << closed);
      // Colour 200 at opacity 128 over 0 gives 200 * 128 / 255, about 100. A pixel blended a
      // second time would come to about 150 and fail.
      for (const uint8_t v : Stroke(chain, 9, style | closed, kAntialiasNone, 128))
        ASSERT_TRUE(v == 0 || v == 100);
      Image image = Gray(0x5A);
      Rs rs = State(kFillKindNone, 0xFF);
      RIPSetROP(rs.get(), kRopXor);
      for (int pass = 0; pass < 2; ++pass)
        ASSERT_EQ(RIPThickPolyline(rs.get(), image.get(), chain.data(), 5, 9, style | closed), 1);
      for (uint8_t v : ReadPixels(image.get())) ASSERT_EQ(v, 0x5A);
      // Anti-aliased, the overlaps blend once too: nothing passes the colour at the opacity.
      for (const ANTIALIASMODE aa : {kAntialiasPixel, kAntialiasSubpixel}) {
        const std::vector<uint8_t> smooth = Stroke(chain, 9, style | closed, aa, 128);
        EXPECT_LE(*std::max_element(smooth.begin(), smooth.end()), 100);
        // The upper limit alone would also pass for an empty or faint stroke, so at least 1000
        // pixels must reach the full blended value.
        EXPECT_GE(std::count(smooth.begin(), smooth.end(), 100), 1000);
      }
    }
  }
  // Closing a chain of width 1 paints each pixel once as well.
  Image image = Gray(0x5A);
  Rs rs = State(kFillKindNone, 0xFF);
  RIPSetROP(rs.get(), kRopXor);
  ASSERT_EQ(RIPThickPolyline(rs.get(), image.get(), chain.data(), 5, 1, kStrokeClosed), 1);
  ASSERT_EQ(RIPThickPolyline(rs.get(), image.get(), chain.data(), 5, 1, kStrokeClosed), 1);
  for (uint8_t v : ReadPixels(image.get())) ASSERT_EQ(v, 0x5A);
}

TEST_F(Strokes, RoundJoinsReachRoundEveryPointBothEndsIncluded) {
  const std::vector<POINT> chain{{100, 150}, {300, 150}, {300, 60}};
  const Bits bits = SetPixels(Stroke(chain, 21, kStrokeJoinRound));
  EXPECT_TRUE(bits[size_t(150 * kW + 91)]);   // 9 pixels before the start
  EXPECT_TRUE(bits[size_t(51 * kW + 300)]);   // 9 pixels beyond the end
  // The corner is at (300, 150), and (307, 157) lies 7 out on both axes, about 9.9 away, just
  // within the 10 pixels that width 21 gives on either side.
  EXPECT_TRUE(bits[size_t(157 * kW + 307)]);  // round the outside of the corner
  const Bits square = SetPixels(Stroke(chain, 21, kStrokeJoinNone));
  // Without joins the band starts at x = 100, which shows that the pixel at 91 comes from the
  // round join.
  EXPECT_FALSE(square[size_t(150 * kW + 91)]);
}

TEST_F(Strokes, PointedBoundsHoldTheStrokeAndItsSpikes) {
  // The fixed seed yields the same chains on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::vector<POINT>> chains{
      // A turn of 170 degrees: the mitre reaches some 5.7 widths beyond the vertex.
      {{100, 100}, {400, 100}, {100, 100 + int32_t(std::lround(300 * std::tan(10 * M_PI / 180)))}}};
  for (int k = 0; k < 12; ++k) {
    std::vector<POINT> chain;
    // Chains have 2 to 6 points, with x from 60 to 539 and y from 40 to 259.
    for (int i = 0; i < 2 + k % 5; ++i)
      chain.push_back({int32_t(60 + random() % 480), int32_t(40 + random() % 220)});
    chains.push_back(chain);
  }
  for (const std::vector<POINT>& chain : chains) {
    for (const uint32_t closed : {0u, uint32_t(kStrokeClosed)}) {
      RRECT box{};
      // The box must be asked for with the same width and flags as the stroke below, since joins
      // and closing both change the extent.
      ASSERT_EQ(RIPPointedPolyBBox(&box, chain.data(), int32_t(chain.size()), 7, kStrokeJoinPointed | closed),
                1);
      const Bits bits = SetPixels(Stroke(chain, 7, kStrokeJoinPointed | closed));
      for (size_t i = 0; i < bits.size(); ++i) {
        const int64_t x = int64_t(i) % kW, y = int64_t(i) / kW;
        if (bits[i]) {
          ASSERT_TRUE(x >= box.left && x <= box.right && y >= box.bottom && y <= box.top) << x << ", " << y;
        }
      }
    }
  }
  RRECT spike{};
  ASSERT_EQ(RIPPointedPolyBBox(&spike, chains[0].data(), 3, 7, kStrokeJoinPointed), 1);
  // The mitre length is 1 / (2 * sin 5°), about 5.74 widths: some 34 pixels for a width of 6 and
  // 40 for 7. Both fall within the accepted 30 to 42 beyond x = 400.
  EXPECT_GE(spike.right, 400 + 5 * 6);
  EXPECT_LE(spike.right, 400 + 7 * 6);
  const Bits spiked = SetPixels(Stroke(chains[0], 7, kStrokeJoinPointed));
  int64_t reach = 0;
  for (size_t i = 0; i < spiked.size(); ++i)
    if (spiked[i]) reach = std::max<int64_t>(reach, int64_t(i) % kW);
  // The containment check above would also pass for a spike cut short, so the drawn pixels
  // themselves must reach x = 430.
  EXPECT_GE(reach, 400 + 5 * 6);
}

TEST_F(Strokes, BadInputDrawsNothing) {
  const std::vector<POINT> chain{{40, 40}, {290, 260}, {300, 30}};
  // The final 0 is the return value Stroke expects, so each of these flags must both fail the call
  // and leave the image unmarked.
  for (const uint32_t flags : {0u, 6u, 32u, 1u})
    EXPECT_EQ(CountSet(SetPixels(Stroke(chain, 5, flags, kAntialiasNone, 255, 0))), 0);
  Image image = Gray();
  Rs rs = State(kFillKindNone);
  EXPECT_EQ(RIPThickPolyline(nullptr, image.get(), chain.data(), 3, 5, kStrokeJoinBevel), 0);
  EXPECT_EQ(RIPThickPolyline(rs.get(), image.get(), nullptr, 3, 5, kStrokeJoinBevel), 0);
  EXPECT_EQ(RIPThickPolyline(rs.get(), image.get(), chain.data(), 1, 5, kStrokeJoinBevel), 0);
  EXPECT_EQ(RIPThickPolyline(rs.get(), image.get(), chain.data(), -3, 5, kStrokeJoinBevel), 0);
  EXPECT_EQ(RIPThickPolyline(rs.get(), image.get(), chain.data(), 3, 0, kStrokeJoinBevel), 0);
  EXPECT_EQ(RIPThickLine(rs.get(), image.get(), nullptr, &chain[0], 5), 0);
  // Filled with distinct values beforehand, so that the check on box.left shows a refused call
  // leaves it alone.
  RRECT box{1, 2, 3, 4};
  EXPECT_EQ(RIPPointedPolyBBox(nullptr, chain.data(), 3, 5, 0), 0);
  EXPECT_EQ(RIPPointedPolyBBox(&box, nullptr, 3, 5, 0), 0);
  EXPECT_EQ(RIPPointedPolyBBox(&box, chain.data(), 1, 5, 0), 0);
  EXPECT_EQ(box.left, 1);
  // The refused calls given this image all share it, so one count at the end covers them together.
  EXPECT_EQ(CountSet(SetPixels(ReadPixels(image.get()))), 0);
}

}  // namespace
}  // namespace rip_test
