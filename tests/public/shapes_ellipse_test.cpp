// Ellipses against a model of the midpoint walk worked in exact integers (every decision
// scaled by 4), and against each other: the fill holds the outline, each quadrant mirrors the
// others, a second XOR takes outlines, fills and rings away again, and the anti-aliased fill
// lays its soft mask once at the opacity.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "shapes_models.h"

namespace rip_test {
namespace {

class Ellipses : public Shapes {
 protected:
  Bits Draw(FILLKIND kind, int32_t w, int32_t h, int32_t cx, int32_t cy, ANTIALIASMODE aa = kAntialiasNone) {
    Image image = Gray();
    Rs rs = State(kind, 255, aa);
    MoveTo(rs.get(), cx, cy);
    EXPECT_EQ(RIPEllipse(rs.get(), image.get(), w, h), 1);
    return SetPixels(ReadPixels(image.get()));
  }
};

TEST_F(Ellipses, OutlinesAndFillsFollowTheWalkAtEverySizeParity) {
  // Sizes from the smallest ellipse up, odd and even both ways, and two that cross tile borders.
  std::vector<std::pair<int32_t, int32_t>> sizes = {{301, 157}, {480, 290}, {1000, 100}};
  for (int32_t w = 3; w <= 14; ++w)
    for (int32_t h = 3; h <= 14; h += 1 + (w % 3)) sizes.push_back({w, h});
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const int32_t cx = 300, cy = 150;
    const Bits outline = Draw(kFillKindNone, w, h, cx, cy), fill = Draw(kFillKindSolid, w, h, cx, cy);
    EXPECT_EQ(outline, ModelOutline(w, h, cx, cy));
    EXPECT_EQ(fill, ModelFill(w, h, cx, cy));
    for (size_t i = 0; i < fill.size(); ++i)
      if (outline[i]) {
        ASSERT_TRUE(fill[i]) << "outline pixel " << i << " outside the fill";
      }
    const int64_t ew = w % 2 == 0, eh = h % 2 == 0;
    if (w < kW && h < kH) {
      EXPECT_EQ(Mirrored(fill, cx, cy, ew, eh, true, false), fill);
      EXPECT_EQ(Mirrored(outline, cx, cy, ew, eh, false, true), outline);
      EXPECT_EQ(Mirrored(outline, cx, cy, ew, eh, true, true), outline);
    }
  }
}

TEST_F(Ellipses, SmallestSizesCoverTheirPixels) {
  Bits three(size_t(kW) * kH, 0);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 11}, {10, 9}, {9, 10}, {11, 10}})
    SetAt(three, x, y);
  EXPECT_EQ(Draw(kFillKindNone, 3, 3, 10, 10), three);
  // 4 x 4: columns cx - 2 .. cx + 1, rows cy - 2 .. cy + 1.
  const Bits four = Draw(kFillKindSolid, 4, 4, 10, 10);
  Bits box(size_t(kW) * kH, 0);
  for (int y = 8; y <= 11; ++y)
    for (int x = 8; x <= 11; ++x) SetAt(box, x, y);
  for (size_t i = 0; i < box.size(); ++i)
    if (four[i]) {
      ASSERT_TRUE(box[i]);
    }
  EXPECT_EQ(CountSet(four), 12);  // the corners stay out
}

TEST_F(Ellipses, SizesBelowThreeDrawTheirRectangleAndNegativeSizesMirror) {
  // 2 x 7 and 9 x 1: the bounding rectangle, cornered at (cx - w/2, cy - h/2).
  for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{2, 7}, {9, 1}}) {
    Bits box(size_t(kW) * kH, 0);
    for (int y = 50 - h / 2; y < 50 - h / 2 + h; ++y)
      for (int x = 40 - w / 2; x < 40 - w / 2 + w; ++x) SetAt(box, x, y);
    EXPECT_EQ(Draw(kFillKindSolid, w, h, 40, 50), box);
  }
  EXPECT_EQ(Draw(kFillKindSolid, -17, 12, 100, 100), Draw(kFillKindSolid, 17, 12, 100, 100));
  // Under a mapping of 2 device pixels a logical unit, the sizes double.
  Image image = Gray();
  Rs rs = State(kFillKindSolid);
  ASSERT_EQ(RIPSetMapMode(rs.get(), 1, 1, 2, 2), 1);
  rs->current_position = POINT{200, 100};
  ASSERT_EQ(RIPEllipse(rs.get(), image.get(), 15, 9), 1);
  EXPECT_EQ(SetPixels(ReadPixels(image.get())), ModelFill(30, 18, 200, 100));
}

TEST_F(Ellipses, XorTwiceLeavesNothingOfOutlinesFillsAndRings) {
  struct Case {
    FILLKIND kind;
    int32_t w, h, thickness;  // thickness 0: RIPEllipse
  };
  for (const Case c :
       {Case{kFillKindNone, 41, 20, 0}, Case{kFillKindSolid, 40, 21, 0}, Case{kFillKindSolid, 5, 9, 0},
        Case{kFillKindNone, 61, 33, 4}, Case{kFillKindNone, 60, 34, 7}, Case{kFillKindNone, 21, 11, 2},
        Case{kFillKindNone, 30, 30, 20}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " thick " << c.thickness);
    Image image = Gray(0x5A);
    Rs rs = State(c.kind, 0xFF);
    RIPSetROP(rs.get(), kRopXor);
    MoveTo(rs.get(), 299, 149);  // across the tile corner
    const CLR_COLORSPEC white = Spec(kColorModelGray, 0xFF);
    const auto draw = [&] {
      return c.thickness ? RIPEllipseThick(rs.get(), image.get(), c.w, c.h, &white, c.thickness)
                         : RIPEllipse(rs.get(), image.get(), c.w, c.h);
    };
    ASSERT_EQ(draw(), 1);
    std::vector<uint8_t> once = ReadPixels(image.get());
    // Every painted pixel was painted once: XOR turned 0x5A into 0xA5, never back.
    for (uint8_t v : once) ASSERT_TRUE(v == 0x5A || v == 0xA5);
    EXPECT_GT(std::count(once.begin(), once.end(), 0xA5), 0);
    ASSERT_EQ(draw(), 1);
    for (uint8_t v : ReadPixels(image.get())) ASSERT_EQ(v, 0x5A);
  }
}

TEST_F(Ellipses, RingsLieBetweenTheirEdgesAndCloseIntoFills) {
  const CLR_COLORSPEC white = Spec(kColorModelGray, 255);
  Image image = Gray();
  Rs rs = State(kFillKindNone);
  MoveTo(rs.get(), 300, 150);
  ASSERT_EQ(RIPEllipseThick(rs.get(), image.get(), 81, 41, &white, 5), 1);
  const Bits ring = SetPixels(ReadPixels(image.get()));
  for (size_t i = 0; i < ring.size(); ++i) {
    const int64_t x = int64_t(i) % kW, y = int64_t(i) / kW;
    if (ring[i]) {
      ASSERT_TRUE(x >= 260 && x <= 340 && y >= 130 && y <= 170) << x << ", " << y;
    }
  }
  EXPECT_FALSE(ring[size_t(150 * kW + 300)]);  // the hole
  EXPECT_TRUE(ring[size_t(150 * kW + 260)]);   // the left end of the middle row
  EXPECT_TRUE(ring[size_t(130 * kW + 300)]);   // the bottom cap
  EXPECT_EQ(Mirrored(ring, 300, 150, 0, 0, false, true), ring);
  EXPECT_EQ(Mirrored(ring, 300, 150, 0, 0, true, false), ring);
  // A thickness of half the smaller size or more paints the whole ellipse; 0 paints nothing.
  Image closed = Gray();
  MoveTo(rs.get(), 300, 150);
  ASSERT_EQ(RIPEllipseThick(rs.get(), closed.get(), 81, 41, &white, 21), 1);
  EXPECT_EQ(SetPixels(ReadPixels(closed.get())), ModelFill(81, 41, 300, 150));
  Image none = Gray();
  EXPECT_EQ(RIPEllipseThick(rs.get(), none.get(), 81, 41, &white, 0), 1);
  EXPECT_EQ(CountSet(SetPixels(ReadPixels(none.get()))), 0);
  // Thickness 1 is the outline.
  Image thin = Gray();
  ASSERT_EQ(RIPEllipseThick(rs.get(), thin.get(), 81, 41, &white, 1), 1);
  EXPECT_EQ(SetPixels(ReadPixels(thin.get())), ModelOutline(81, 41, 300, 150));
}

TEST_F(Ellipses, OtherKindsFillTheSolidPixelsAlsoUnderAClip) {
  for (const FILLKIND kind : {kFillKindLinear, kFillKindRadial, kFillKindConical}) {
    SCOPED_TRACE(kind);
    Image image = Gray();
    const RRECT clip{250, 170, 590, 20};
    ASSERT_EQ(RIPSetClipRect(nullptr, image.get(), &clip), 1);
    Rs rs = State(kind, 200);
    MoveTo(rs.get(), 300, 150);
    ASSERT_EQ(RIPEllipse(rs.get(), image.get(), 121, 70), 1);
    Bits expected = ModelFill(121, 70, 300, 150);
    for (int64_t y = 0; y < kH; ++y)
      for (int64_t x = 0; x < kW; ++x)
        if (x < clip.left || x > clip.right || y < clip.bottom || y > clip.top)
          expected[size_t(y * kW + x)] = 0;
    EXPECT_EQ(SetPixels(ReadPixels(image.get())), expected);
  }
}

TEST_F(Ellipses, SmoothFillsLayTheirSoftMaskOnceAtTheOpacity) {
  const auto draw = [&](uint8_t opacity, FILLKIND kind, ANTIALIASMODE aa) {
    Image image = Gray();
    Rs rs = State(kind, 255, aa);
    RIPSetOpacity(rs.get(), opacity);
    MoveTo(rs.get(), 300, 150);
    EXPECT_EQ(RIPEllipse(rs.get(), image.get(), 201, 101), 1);
    return ReadPixels(image.get());
  };
  const std::vector<uint8_t> full = draw(255, kFillKindSolid, kAntialiasPixel);
  EXPECT_EQ(full, draw(255, kFillKindSolid, kAntialiasSubpixel));
  const Bits aliased = ModelFill(201, 101, 300, 150);
  int64_t graded = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    const int64_t x = int64_t(i) % kW, y = int64_t(i) / kW;
    // Nothing beyond the ellipse's box, and the quadrants mirror.
    if (std::abs(x - 300) > 100 || std::abs(y - 150) > 50) {
      ASSERT_EQ(full[i], 0) << x << ", " << y;
    }
    if (std::abs(x - 300) <= 100 && std::abs(y - 150) <= 50) {
      ASSERT_EQ(full[i], full[size_t(y * kW + (600 - x))]);
      ASSERT_EQ(full[i], full[size_t((300 - y) * kW + x)]);
    }
    graded += full[i] > 0 && full[i] < 255;
    // Two pixels inside the aliased fill every way, the soft fill is whole.
    const auto inside = [&](int64_t dx, int64_t dy) { return aliased[size_t((y + dy) * kW + x + dx)] != 0; };
    if (x >= 2 && x < kW - 2 && y >= 2 && y < kH - 2 && inside(0, 0) && inside(-2, 0) && inside(2, 0) &&
        inside(0, -2) && inside(0, 2)) {
      ASSERT_EQ(full[i], 255) << x << ", " << y;
    }
  }
  EXPECT_GT(graded, 200);
  // Drawn at full strength and laid once at the opacity: the middle takes 128, not 128 x 128 / 255.
  const std::vector<uint8_t> half = draw(128, kFillKindSolid, kAntialiasPixel);
  EXPECT_EQ(half[size_t(150 * kW + 300)], 128);
  // A fill of another kind lays the same soft mask (the fill's blend may round the other way).
  const std::vector<uint8_t> linear = draw(255, kFillKindLinear, kAntialiasPixel);
  for (size_t i = 0; i < full.size(); ++i)
    ASSERT_LE(std::abs(linear[i] - full[i]), 1) << i % kW << ", " << i / kW;
  // The smooth outline is graded, mirrored, and reaches the four ends of the axes.
  const std::vector<uint8_t> outline = draw(255, kFillKindNone, kAntialiasPixel);
  EXPECT_GT(outline[size_t(150 * kW + 400)], 128);
  EXPECT_GT(outline[size_t(200 * kW + 300)], 128);
  EXPECT_EQ(outline[size_t(150 * kW + 300)], 0);
  for (size_t i = 0; i < outline.size(); ++i) {
    const int64_t x = int64_t(i) % kW, y = int64_t(i) / kW;
    if (x >= 199 && x <= 401 && y >= 99 && y <= 201) {
      ASSERT_EQ(outline[i], outline[size_t((300 - y) * kW + x)]);
    }
  }
}

TEST_F(Ellipses, SmoothRingsCutAGradedHole) {
  const CLR_COLORSPEC white = Spec(kColorModelGray, 255);
  Image image = Gray();
  Rs rs = State(kFillKindSolid, 255, kAntialiasPixel);
  MoveTo(rs.get(), 300, 150);
  ASSERT_EQ(RIPEllipseThick(rs.get(), image.get(), 201, 101, &white, 8), 1);
  const std::vector<uint8_t> ring = ReadPixels(image.get());
  EXPECT_EQ(ring[size_t(150 * kW + 300)], 0);
  EXPECT_EQ(ring[size_t(150 * kW + 204)], 255);  // 4 pixels into the ring on the left
  EXPECT_EQ(ring[size_t(150 * kW + 396)], 255);
  EXPECT_EQ(ring[size_t(150 * kW + 210)], 0);  // inside the hole
  // Thick enough to close, the ring is the smooth fill.
  Image closed = Gray(), fill = Gray();
  ASSERT_EQ(RIPEllipseThick(rs.get(), closed.get(), 201, 101, &white, 60), 1);
  ASSERT_EQ(RIPEllipse(rs.get(), fill.get(), 201, 101), 1);
  EXPECT_EQ(ReadPixels(closed.get()), ReadPixels(fill.get()));
}

int32_t StopAtSecondReport(uint32_t, uint32_t, void* calls) { return ++*static_cast<int*>(calls) < 2; }

TEST_F(Ellipses, BadInputAndStoppedDrawingsLeaveTheRenderStateAsItWas) {
  Image image = Gray();
  Rs rs = State(kFillKindSolid, 255, kAntialiasPixel);
  MoveTo(rs.get(), 300, 150);
  EXPECT_EQ(RIPEllipse(nullptr, image.get(), 20, 20), 0);
  EXPECT_EQ(RIPEllipse(rs.get(), nullptr, 20, 20), 0);
  EXPECT_EQ(RIPEllipseThick(rs.get(), image.get(), 20, 20, nullptr, 2), 0);
  EXPECT_EQ(RIPEllipseThick(rs.get(), image.get(), 0, 20, &rs->outline_color, 2), 0);
  rs->antialias_mode = ANTIALIASMODE(7);
  EXPECT_EQ(RIPEllipse(rs.get(), image.get(), 20, 20), 0);
  rs->antialias_mode = kAntialiasPixel;
  rs->fill_mode->kind = FILLKIND(12);
  EXPECT_EQ(RIPEllipse(rs.get(), image.get(), 20, 20), 0);
  rs->fill_mode->kind = kFillKindSolid;
  FILLMODE* fill = RIPSetFillMode(rs.get(), nullptr);
  EXPECT_EQ(RIPEllipse(rs.get(), image.get(), 20, 20), 1);  // nothing to fill with
  RIPSetFillMode(rs.get(), fill);
  EXPECT_EQ(CountSet(SetPixels(ReadPixels(image.get()))), 0);

  // A progress callback that stops the walk: 0, and the render state reads back unchanged.
  for (const ANTIALIASMODE aa : {kAntialiasNone, kAntialiasPixel}) {
    int calls = 0;
    rs->antialias_mode = aa;
    RIPSetROP(rs.get(), kRopXor);
    rs->progress = StopAtSecondReport;
    rs->progress_data = &calls;
    const _tag_RS before = *rs;
    EXPECT_EQ(RIPEllipse(rs.get(), image.get(), 400, 200), 0);
    EXPECT_GE(calls, 2);
    EXPECT_EQ(std::memcmp(&before, rs.get(), sizeof before), 0);
  }
}

}  // namespace
}  // namespace rip_test
