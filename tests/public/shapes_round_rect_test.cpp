// Rounded rectangles: corners of 1 are the plain rectangle, corners of any size stay inside
// the rectangle and reach each of its edges, the outline's corners are the quarter arcs of the
// walk, every pixel takes the colour once under XOR and opacity, and fills of other kinds
// cover the solid fill's pixels.
#include <algorithm>

#include "shapes_models.h"

namespace rip_test {
namespace {

// Draws rounded rectangles on grey canvases and compares the pixels read back with a plain
// rectangle, with the ellipse model's arcs, or with another drawing of the same shape. Draw and
// Rectangle build a new image and render state on each call, so nothing carries over between the
// drawings they return. Tests that need a clip, a second pass over one image or a refused argument
// set up their own image and state instead. The last test leaves this fixture aside and runs the
// shape calls over a range of image types, fill kinds and anti-aliasing modes.
class RoundRects : public Shapes {
 protected:
  // The colour is grey 200 on black, so an opaque copy reads back as 0 or 200. The checks here are
  // EXPECT because ASSERT returns without a value and cannot be used in a function that returns
  // one.
  std::vector<uint8_t> Draw(FILLKIND kind, POINT corner, int32_t w, int32_t h, int32_t cw, int32_t ch,
                            uint8_t opacity = 255, ROPCODE rop = kRopCopy) {
    Image image = Gray();
    Rs rs = State(kind, 200);
    RIPSetOpacity(rs.get(), opacity);
    RIPSetROP(rs.get(), rop);
    EXPECT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, w, h, cw, ch), 1);
    return ReadPixels(image.get());
  }
  // Uses the same grey 200 as Draw, so the two buffers can be compared byte for byte, values as
  // well as coverage.
  std::vector<uint8_t> Rectangle(FILLKIND kind, POINT corner, int32_t w, int32_t h) {
    Image image = Gray();
    Rs rs = State(kind, 200);
    EXPECT_EQ(RIPRectangle(rs.get(), image.get(), &corner, w, h), 1);
    return ReadPixels(image.get());
  }
};

TEST_F(RoundRects, CornersOfNothingOrOneAndNarrowRectanglesAreThePlainRectangle) {
  const POINT corner{250, 100};
  for (const FILLKIND kind : {kFillKindNone, kFillKindSolid}) {
    SCOPED_TRACE(kind);
    // One corner size of 0 is enough to square the corners, whatever the other one is.
    EXPECT_EQ(Draw(kind, corner, 120, 80, 0, 9), Rectangle(kind, corner, 120, 80));
    EXPECT_EQ(Draw(kind, corner, 120, 80, 1, 1), Rectangle(kind, corner, 120, 80));
    // Here the corner size is ample, but a width of 2 leaves no room for rounding.
    EXPECT_EQ(Draw(kind, corner, 2, 80, 30, 30), Rectangle(kind, corner, 2, 80));
  }
}

TEST_F(RoundRects, ShapesStayInsideTheirRectangleAndReachEveryEdge) {
  const POINT corner{250, 100};
  const int32_t w = 101, h = 60;
  for (const FILLKIND kind : {kFillKindNone, kFillKindSolid}) {
    // The corner height is c + 1, so 60 already exceeds the height of 60 by one, and 200 exceeds
    // both sides. Oversized corners must still touch all four edges.
    for (const int32_t c : {2, 3, 4, 5, 10, 11, 60, 200}) {
      SCOPED_TRACE(testing::Message() << kind << " corner " << c);
      const Bits bits = SetPixels(Draw(kind, corner, w, h, c, c + 1));
      // The bounds start inverted, so the first set pixel replaces all four, and a blank canvas
      // fails the checks below.
      int64_t left = kW, right = -1, bottom = kH, top = -1;
      for (size_t i = 0; i < bits.size(); ++i) {
        if (!bits[i]) continue;
        const int64_t x = int64_t(i) % kW, y = int64_t(i) / kW;
        left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y),
        top = std::max(top, y);
      }
      // Bounds are inclusive: a width of 101 from column 250 ends at 350, a height of 60 from row
      // 100 at 159.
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
    // The odd size 2a + 1 makes the model's radius (size - 1) / 2 come out as a again, with no
    // extra column or row. Corner 8 gives a = 4, size 9 and radius 4.
    const Bits quarter = ModelOutline(2 * a + 1, 2 * a + 1, cx, cy);
    // Only the quadrant up to the arc's centre is compared; past it the outline runs on as
    // straight edges, while the model curves back.
    for (int64_t y = corner.y; y <= cy; ++y)
      for (int64_t x = corner.x; x <= cx; ++x)
        ASSERT_EQ(outline[size_t(y * kW + x)], quarter[size_t(y * kW + x)]) << x << ", " << y;
    // Containment is asked of 7 and 21 only; 8 takes part in the arc comparison alone.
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
      // At opacity 128 one layer gives 200 x 128 / 255, about 100. A second layer on the same
      // pixel would bring it to about 150.
      for (const uint8_t v : Draw(kind, corner, 90, 70, c, c + 3, 128))
        ASSERT_TRUE(v == 0 || v == 100) << int(v);
      Image image = Gray(0x5A);
      Rs rs = State(kind, 0xFF);
      RIPSetROP(rs.get(), kRopXor);
      ASSERT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, 90, 70, c, c + 3), 1);
      for (uint8_t v : ReadPixels(image.get())) ASSERT_TRUE(v == 0x5A || v == 0xA5);
      // The repeat must reach exactly the pixels of the first pass, since 0x5A ^ 0xFF is 0xA5 and
      // only another XOR brings 0x5A back.
      ASSERT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, 90, 70, c, c + 3), 1);
      for (uint8_t v : ReadPixels(image.get())) ASSERT_EQ(v, 0x5A);
    }
  }
}

TEST_F(RoundRects, FillsOfOtherKindsCoverTheSolidFillUnderAClip) {
  const POINT corner{250, 100};
  Image a = Gray(), b = Gray();
  // The order is left, top, right, bottom, all inclusive. The shape spans columns 250 to 399 and
  // rows 100 to 199, so the clip cuts away its left 50 columns and its top 29 rows.
  const RRECT clip{300, 170, 590, 0};
  RIPSetClipRect(nullptr, a.get(), &clip);
  RIPSetClipRect(nullptr, b.get(), &clip);
  Rs radial = State(kFillKindRadial, 200), solid = State(kFillKindSolid, 200);
  ASSERT_EQ(RIPRoundRectangle(radial.get(), a.get(), &corner, 150, 100, 31, 20), 1);
  ASSERT_EQ(RIPRoundRectangle(solid.get(), b.get(), &corner, 150, 100, 31, 20), 1);
  // Only coverage is compared, so a radial blend that rounds its grey differently does not matter.
  EXPECT_EQ(SetPixels(ReadPixels(a.get())), SetPixels(ReadPixels(b.get())));
}

TEST_F(RoundRects, BadInputDrawsNothing) {
  Image image = Gray();
  Rs rs = State(kFillKindSolid);
  const POINT corner{10, 10};
  EXPECT_EQ(RIPRoundRectangle(rs.get(), nullptr, &corner, 50, 50, 5, 5), 0);
  EXPECT_EQ(RIPRoundRectangle(rs.get(), image.get(), nullptr, 50, 50, 5, 5), 0);
  EXPECT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, 50, 50, -5, 5), 0);
  // All arguments of the next call are good, so its 0 can only come from the fill kind.
  rs->fill_mode->kind = FILLKIND(0);
  EXPECT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, 50, 50, 5, 5), 0);
  // Checked before the null-state call below, which does paint on this image.
  EXPECT_EQ(CountSet(SetPixels(ReadPixels(image.get()))), 0);
  // A null render state draws the outline in the default colour.
  EXPECT_EQ(RIPRoundRectangle(nullptr, image.get(), &corner, 50, 50, 5, 5), 1);
}

}  // namespace
}  // namespace rip_test

namespace rip_test {
namespace {

// Every shape in every fill kind and anti-aliasing mode on each image type answers 1, and
// paints white over black where the type has both.
TEST_F(Shapes, EveryShapeDrawsOnEveryImageType) {
  const IMAGETYPE types[] = {kImageRgb24,           kImageCmyk32,   kImageGray8, kImageBlackWhite1,
                             kImageCreatePaletted8, kImageLab24,    kImageRgb48, kImageCmyk64,
                             kImageGray16,          kImageSoftMask8};
  const CLR_COLORSPEC white = Spec(kColorModelRgb, 255, 255, 255);
  for (const IMAGETYPE type : types) {
    for (const FILLKIND kind : {kFillKindNone, kFillKindSolid, kFillKindLinear}) {
      for (const ANTIALIASMODE aa : {kAntialiasNone, kAntialiasPixel, kAntialiasSubpixel}) {
        if (type == kImageCmyk64 && kind == kFillKindLinear) continue;  // fountains do not fill it
        SCOPED_TRACE(testing::Message() << "type " << type << " kind " << kind << " aa " << aa);
        const CLR_COLORSPEC black = Spec(kColorModelRgb, 0, 0, 0);
        Image image(RIPCreateImageEx(type, 120, 80, 0, 0, kImageStorageTiled, &black, 0));
        ASSERT_TRUE(image);
        Rs rs = State(kind, 255, aa);
        // Both ends of the fountain are white, so the linear fill paints the same colour as the
        // solid one.
        const CLR_COLORSPEC colors[] = {white, white};
        // RIPSetFillMode hands back the mode it replaces, here the grey one from State, which has
        // to be destroyed.
        RIPDestroyFillMode(
            RIPSetFillMode(rs.get(), RIPCreateFillMode(kind, 16, 2, colors, nullptr, nullptr, nullptr, 0, 0,
                                                       0, 0, nullptr, nullptr, kFillFourConnected)));
        RIPSetOutlineClr(nullptr, rs.get(), &white);
        // The ellipses centre on the current position, so the middle of the 120 x 80 image keeps
        // even the 70 x 50 one inside.
        MoveTo(rs.get(), 60, 40);
        EXPECT_EQ(RIPEllipse(rs.get(), image.get(), 50, 30), 1);
        EXPECT_EQ(RIPEllipseThick(rs.get(), image.get(), 70, 50, &white, 4), 1);
        EXPECT_EQ(RIPArc(rs.get(), image.get(), 30, 20, 300, 2000), 1);
        const POINT corner{5, 5}, chain[] = {{10, 70}, {60, 10}, {110, 70}};
        EXPECT_EQ(RIPRoundRectangle(rs.get(), image.get(), &corner, 40, 30, 10, 10), 1);
        EXPECT_EQ(RIPBezier(rs.get(), image.get(), &chain[0], &chain[1], &chain[2], &chain[0]), 1);
        EXPECT_EQ(RIPThickPolyline(rs.get(), image.get(), chain, 3, 5, kStrokeJoinRound | kStrokeClosed), 1);
        // Bits per plane times planes is the size of a pixel in bits, so the buffer fits every
        // type: a row of 120 pixels needs at least 15 bytes at 1 bit and 720 at 48.
        std::vector<uint8_t> bytes(
            size_t(Stride(RIPGetBitsPerPlane(image.get()) * RIPGetPlanes(image.get()), 120)) * 80);
        ASSERT_EQ(RIPGetImageData(image.get(), 0, 0, 120, 80, bytes.data()), 1);
        // In CMYK white is the absence of ink, and palette bytes are indexes, so a non-zero byte
        // would not prove white paint there. For these types only the calls' answers count.
        if (type != kImageCmyk32 && type != kImageCmyk64 && type != kImageCreatePaletted8) {
          EXPECT_NE(std::count(bytes.begin(), bytes.end(), 0), std::ptrdiff_t(bytes.size()));
        }
      }
    }
  }
}

}  // namespace
}  // namespace rip_test
