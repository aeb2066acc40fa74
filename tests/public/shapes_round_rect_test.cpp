// Rounded rectangles: corners of 1 are the plain rectangle, corners of any size stay inside
// the rectangle and reach each of its edges, the outline's corners are the quarter arcs of the
// walk, every pixel takes the colour once under XOR and opacity, and fills of other kinds
// cover the solid fill's pixels.
#include "shapes_models.h"

namespace rip_test {
namespace {

class RoundRects : public Shapes {
 protected:
  std::vector<uint8_t> Draw(FILLKIND kind, POINT corner, int32_t w, int32_t h, int32_t cw, int32_t ch,
                            uint8_t opacity = 255, ROPCODE rop = kRopCopy) {
    Image image = Grey();
    Rs rs = State(kind, 200);
    RIPSetOpacity(rs.get(), opacity);
    RIPSetROP(rs.get(), rop);
    EXPECT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, w, h, cw, ch), 1);
    return ReadPixels(image.get());
  }
  std::vector<uint8_t> Rectangle(FILLKIND kind, POINT corner, int32_t w, int32_t h) {
    Image image = Grey();
    Rs rs = State(kind, 200);
    EXPECT_EQ(RIPRectangle(rs.get(), image.get(), &corner, w, h), 1);
    return ReadPixels(image.get());
  }
};

TEST_F(RoundRects, CornersOfNothingOrOneAndNarrowRectanglesAreThePlainRectangle) {
  const POINT corner{250, 100};
  for (const FILLKIND kind : {kFillKindNone, kFillKindSolid}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Draw(kind, corner, 120, 80, 0, 9), Rectangle(kind, corner, 120, 80));
    EXPECT_EQ(Draw(kind, corner, 120, 80, 1, 1), Rectangle(kind, corner, 120, 80));
    EXPECT_EQ(Draw(kind, corner, 2, 80, 30, 30), Rectangle(kind, corner, 2, 80));
  }
}

TEST_F(RoundRects, ShapesStayInsideTheirRectangleAndReachEveryEdge) {
  const POINT corner{250, 100};
  const int32_t w = 101, h = 60;
  for (const FILLKIND kind : {kFillKindNone, kFillKindSolid}) {
    for (const int32_t c : {2, 3, 4, 5, 10, 11, 60, 200}) {
      SCOPED_TRACE(testing::Message() << kind << " corner " << c);
      const Bits bits = SetPixels(Draw(kind, corner, w, h, c, c + 1));
      int64_t left = kW, right = -1, bottom = kH, top = -1;
      for (size_t i = 0; i < bits.size(); ++i) {
        if (!bits[i]) continue;
        const int64_t x = int64_t(i) % kW, y = int64_t(i) / kW;
        left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y),
        top = std::max(top, y);
      }
      EXPECT_EQ(left, corner.x);
      EXPECT_EQ(right, corner.x + w - 1);
      EXPECT_EQ(bottom, corner.y);
      EXPECT_EQ(top, corner.y + h - 1);
    }
  }
}

TEST_F(RoundRects, OutlineCornersAreQuarterArcsAndOddFillsHoldTheirOutline) {
  const POINT corner{250, 100};
  const int32_t w = 120, h = 80;
  for (const int32_t c : {7, 8, 21}) {
    SCOPED_TRACE(c);
    const Bits outline = SetPixels(Draw(kFillKindNone, corner, w, h, c, c));
    // The lower-left corner: the quarter of the ellipse of radius c / 2 about (x + a, y + a).
    const int64_t a = c / 2, cx = corner.x + a, cy = corner.y + a;
    const Bits quarter = ModelOutline(2 * a + 1, 2 * a + 1, cx, cy);
    for (int64_t y = corner.y; y <= cy; ++y)
      for (int64_t x = corner.x; x <= cx; ++x)
        ASSERT_EQ(outline[size_t(y * kW + x)], quarter[size_t(y * kW + x)]) << x << ", " << y;
    if (c % 2 == 1) {
      const Bits fill = SetPixels(Draw(kFillKindSolid, corner, w, h, c, c));
      for (size_t i = 0; i < fill.size(); ++i) {
        if (outline[i]) {
          ASSERT_TRUE(fill[i]) << i % kW << ", " << i / kW;
        }
      }
    }
  }
}

TEST_F(RoundRects, EveryPixelTakesTheColourOnce) {
  const POINT corner{280, 120};  // across the tile corner
  for (const FILLKIND kind : {kFillKindNone, kFillKindSolid}) {
    for (const int32_t c : {6, 9, 40}) {
      SCOPED_TRACE(testing::Message() << kind << " corner " << c);
      for (const uint8_t v : Draw(kind, corner, 90, 70, c, c + 3, 128))
        ASSERT_TRUE(v == 0 || v == 100) << int(v);
      Image image = Grey(0x5A);
      Rs rs = State(kind, 0xFF);
      RIPSetROP(rs.get(), kRopXor);
      ASSERT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, 90, 70, c, c + 3), 1);
      for (uint8_t v : ReadPixels(image.get())) ASSERT_TRUE(v == 0x5A || v == 0xA5);
      ASSERT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, 90, 70, c, c + 3), 1);
      for (uint8_t v : ReadPixels(image.get())) ASSERT_EQ(v, 0x5A);
    }
  }
}

TEST_F(RoundRects, FillsOfOtherKindsCoverTheSolidFillUnderAClip) {
  const POINT corner{250, 100};
  Image a = Grey(), b = Grey();
  const RRECT clip{300, 170, 590, 0};
  RIPSetClipRect(nullptr, a.get(), &clip);
  RIPSetClipRect(nullptr, b.get(), &clip);
  Rs radial = State(kFillKindRadial, 200), solid = State(kFillKindSolid, 200);
  ASSERT_EQ(RIPRoundRectangle(radial.get(), a.get(), &corner, 150, 100, 31, 20), 1);
  ASSERT_EQ(RIPRoundRectangle(solid.get(), b.get(), &corner, 150, 100, 31, 20), 1);
  EXPECT_EQ(SetPixels(ReadPixels(a.get())), SetPixels(ReadPixels(b.get())));
}

TEST_F(RoundRects, BadInputDrawsNothing) {
  Image image = Grey();
  Rs rs = State(kFillKindSolid);
  const POINT corner{10, 10};
  EXPECT_EQ(RIPRoundRectangle(rs.get(), nullptr, &corner, 50, 50, 5, 5), 0);
  EXPECT_EQ(RIPRoundRectangle(rs.get(), image.get(), nullptr, 50, 50, 5, 5), 0);
  EXPECT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, 50, 50, -5, 5), 0);
  rs->fill_mode->kind = FILLKIND(0);
  EXPECT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, 50, 50, 5, 5), 0);
  EXPECT_EQ(CountSet(SetPixels(ReadPixels(image.get()))), 0);
  // A null render state draws the outline in the default colour.
  EXPECT_EQ(RIPRoundRectangle(nullptr, image.get(), &corner, 50, 50, 5, 5), 1);
}

}  // namespace
}  // namespace rip_test
