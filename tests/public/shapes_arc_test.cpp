// Arcs against the ellipse's walk: a whole turn is the outline of 2r + 1 pixels, quarter turns
// keep their quadrant, an arc and its complement meet only at their end pixels whatever
// octants they start and end in, and wedges hold their arcs, XOR away and fill the same pixels
// through a stencil.
#include "shapes_models.h"

namespace rip_test {
namespace {

class Arcs : public Shapes {
 protected:
  Bits Draw(FILLKIND kind, int32_t rx, int32_t ry, int32_t start, int32_t end, int32_t cx = 300,
            int32_t cy = 150, const RRECT* clip = nullptr) {
    Image image = Gray();
    if (clip) {
      EXPECT_EQ(RIPSetClipRect(nullptr, image.get(), clip), 1);
    }
    Rs rs = State(kind, 200);
    MoveTo(rs.get(), cx, cy);
    EXPECT_EQ(RIPArc(rs.get(), image.get(), rx, ry, start, end), 1);
    return SetPixels(ReadPixels(image.get()));
  }
};

Bits Where(const Bits& bits, bool (*keep)(int64_t x, int64_t y)) {
  Bits out = bits;
  for (size_t i = 0; i < out.size(); ++i)
    if (!keep(int64_t(i) % kW, int64_t(i) / kW)) out[i] = 0;
  return out;
}

TEST_F(Arcs, WholeTurnsAndQuartersFollowTheWalk) {
  const Bits whole = ModelOutline(2 * 90 + 1, 2 * 55 + 1, 300, 150);
  EXPECT_EQ(Draw(kFillKindNone, 90, 55, 0, 3600), whole);
  EXPECT_EQ(Draw(kFillKindNone, 90, 55, 0, 0), whole);
  EXPECT_EQ(Draw(kFillKindNone, 90, 55, -3600, 7200), whole);
  EXPECT_EQ(Draw(kFillKindNone, 90, 55, 900, 1800),
            Where(whole, [](int64_t x, int64_t y) { return x <= 300 && y >= 150; }));
  EXPECT_EQ(Draw(kFillKindNone, 90, 55, 2700, 900),
            Where(whole, [](int64_t x, int64_t) { return x >= 300; }));
  EXPECT_EQ(Draw(kFillKindNone, 90, 55, -900, 900),
            Where(whole, [](int64_t x, int64_t) { return x >= 300; }));
  // Radius 1 is the four neighbours of the centre, never the centre.
  Bits four(size_t(kW) * kH, 0);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{301, 150}, {300, 151}, {299, 150}, {300, 149}})
    SetAt(four, x, y);
  EXPECT_EQ(Draw(kFillKindNone, 1, 1, 0, 3600), four);
}

TEST_F(Arcs, AnArcAndItsComplementMeetOnlyAtTheirEnds) {
  // Angles on and about every octant boundary.
  const int32_t angles[] = {0,    1,    449,  450,  451,  899,  900,  901,
                            1350, 1799, 1800, 2250, 2699, 2700, 3150, 3599};
  const Bits whole = ModelOutline(2 * 120 + 1, 2 * 70 + 1, 300, 150);
  for (const int32_t s : angles) {
    for (const int32_t e : angles) {
      if (s == e) continue;
      SCOPED_TRACE(testing::Message() << s << " .. " << e);
      const Bits a = Draw(kFillKindNone, 120, 70, s, e), b = Draw(kFillKindNone, 120, 70, e, s);
      int64_t shared = 0;
      for (size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(a[i] || b[i], whole[i] != 0) << i % kW << ", " << i / kW;
        shared += a[i] && b[i];
      }
      EXPECT_LE(shared, 2);
    }
  }
}

TEST_F(Arcs, WedgesHoldTheirArcsAndXorAway) {
  struct Case {
    int32_t rx, ry, start, end;
  };
  for (const Case c : {Case{80, 50, 300, 1200}, Case{80, 50, 2700, 900}, Case{80, 50, 3000, 2500},
                       Case{80, 50, 100, 200}, Case{60, 60, 0, 3600}, Case{40, 20, 450, 450}}) {
    SCOPED_TRACE(testing::Message() << c.start << " .. " << c.end);
    const Bits arc = Draw(kFillKindNone, c.rx, c.ry, c.start, c.end);
    const Bits wedge = Draw(kFillKindSolid, c.rx, c.ry, c.start, c.end);
    for (size_t i = 0; i < arc.size(); ++i) {
      if (arc[i]) {
        ASSERT_TRUE(wedge[i]) << i % kW << ", " << i / kW;
      }
    }
    EXPECT_TRUE(wedge[size_t(150 * kW + 300)]);  // the centre
    Image image = Gray(0x5A);
    Rs rs = State(kFillKindSolid, 0xFF);
    RIPSetROP(rs.get(), kRopXor);
    MoveTo(rs.get(), 300, 150);
    ASSERT_EQ(RIPArc(rs.get(), image.get(), c.rx, c.ry, c.start, c.end), 1);
    for (uint8_t v : ReadPixels(image.get())) ASSERT_TRUE(v == 0x5A || v == 0xA5);
    ASSERT_EQ(RIPArc(rs.get(), image.get(), c.rx, c.ry, c.start, c.end), 1);
    for (uint8_t v : ReadPixels(image.get())) ASSERT_EQ(v, 0x5A);
  }
  // A whole wedge fills the ellipse's rows between its outline pixels.
  EXPECT_EQ(Draw(kFillKindSolid, 60, 60, 0, 3600), ModelFill(121, 121, 300, 150, false));
  // XOR twice takes the outline away too, the top pixel of a whole turn included.
  Image image = Gray(0x5A);
  Rs rs = State(kFillKindNone, 0xFF);
  RIPSetROP(rs.get(), kRopXor);
  MoveTo(rs.get(), 300, 150);
  ASSERT_EQ(RIPArc(rs.get(), image.get(), 70, 40, 0, 3600), 1);
  EXPECT_EQ(ReadPixels(image.get())[size_t(190 * kW + 300)], 0xA5);
  ASSERT_EQ(RIPArc(rs.get(), image.get(), 70, 40, 0, 3600), 1);
  for (uint8_t v : ReadPixels(image.get())) ASSERT_EQ(v, 0x5A);
}

TEST_F(Arcs, StencilWedgesCoverTheSolidWedgeUnderAClip) {
  const RRECT clip{320, 140, 590, 10};
  for (const auto& [s, e] : std::vector<std::pair<int32_t, int32_t>>{{3000, 600}, {450, 3150}}) {
    SCOPED_TRACE(testing::Message() << s << " .. " << e);
    EXPECT_EQ(Draw(kFillKindRadial, 150, 100, s, e, 300, 150, &clip),
              Draw(kFillKindSolid, 150, 100, s, e, 300, 150, &clip));
  }
}

TEST_F(Arcs, BadInputDrawsNothing) {
  Image image = Gray();
  Rs rs = State(kFillKindSolid);
  EXPECT_EQ(RIPArc(nullptr, image.get(), 10, 10, 0, 900), 0);
  EXPECT_EQ(RIPArc(rs.get(), nullptr, 10, 10, 0, 900), 0);
  EXPECT_EQ(RIPArc(rs.get(), image.get(), 0, 10, 0, 900), 0);
  EXPECT_EQ(RIPArc(rs.get(), image.get(), 10, -3, 0, 900), 0);
  rs->fill_mode->kind = FILLKIND(40);
  EXPECT_EQ(RIPArc(rs.get(), image.get(), 10, 10, 0, 900), 0);
  EXPECT_EQ(CountSet(SetPixels(ReadPixels(image.get()))), 0);
}

}  // namespace
}  // namespace rip_test
