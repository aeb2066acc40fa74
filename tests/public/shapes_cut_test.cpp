// Shapes that reach far beyond the image: only the part that can show is walked, and that
// part is pixel for pixel what the whole shape draws into an image large enough to hold it.
#include <cmath>
#include <cstdlib>
#include <functional>

#include "shapes_models.h"

namespace rip_test {
namespace {

// The whole shape stands in a canvas of kBigW x kBigH about (kCx, kCy).
constexpr int32_t kBigW = 2600, kBigH = 1800, kCx = 1300, kCy = 900;

// Draws with a render state whose current position is the shape's centre (or corner) in the
// image it is handed.
using Drawing = std::function<int32_t(_tag_RS*, _rimage*)>;

class CutShapes : public Shapes {
 protected:
  static Rs StateFor(FILLKIND kind, ANTIALIASMODE aa, uint32_t rop) {
    Rs rs = State(kind, 200, aa);
    RIPSetROP(rs.get(), rop);
    return rs;
  }

  // The window of the big canvas whose pixel (0, 0) is (ox, oy), against the same drawing
  // made into a kW x kH image with the centre moved by (-ox, -oy).
  void ExpectWindowsMatch(FILLKIND kind, ANTIALIASMODE aa, uint32_t rop, const Drawing& draw) {
    Image big = Gray(0x31, kBigW, kBigH);
    Rs rs = StateFor(kind, aa, rop);
    MoveTo(rs.get(), kCx, kCy);
    ASSERT_EQ(draw(rs.get(), big.get()), 1);
    const std::vector<uint8_t> whole = ReadPixels(big.get());
    // Windows across every side and corner of the shapes, within them and beyond them.
    const POINT windows[] = {{0, 0},     {1000, 1500}, {2000, 750}, {1000, 750}, {400, 250},
                             {1900, 50}, {150, 1300},  {1000, 0},   {2250, 1600}};
    for (const POINT o : windows) {
      SCOPED_TRACE(testing::Message() << "window at " << o.x << ", " << o.y);
      Image small = Gray(0x31);
      Rs moved = StateFor(kind, aa, rop);
      MoveTo(moved.get(), kCx - o.x, kCy - o.y);
      ASSERT_EQ(draw(moved.get(), small.get()), 1);
      const std::vector<uint8_t> part = ReadPixels(small.get());
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
          if (o.x + x < kBigW && o.y + y < kBigH) {
            // A fill of another kind is laid over the part of the figure that shows, so its
            // blend may round the other way.
            const int slack = kind == kFillKindNone || kind == kFillKindSolid ? 0 : 1;
            ASSERT_LE(std::abs(part[size_t(y * kW + x)] - whole[size_t((o.y + y) * kBigW + o.x + x)]), slack)
                << "at " << x << ", " << y;
          }
    }
  }
};

struct Style {
  FILLKIND kind;
  ANTIALIASMODE aa;
  uint32_t rop;
};

constexpr Style kStyles[] = {
    {kFillKindNone, kAntialiasNone, kRopCopy},   {kFillKindSolid, kAntialiasNone, kRopXor},
    {kFillKindLinear, kAntialiasNone, kRopCopy}, {kFillKindNone, kAntialiasPixel, kRopCopy},
    {kFillKindSolid, kAntialiasPixel, kRopCopy}, {kFillKindRadial, kAntialiasPixel, kRopCopy}};

TEST_F(CutShapes, EllipsesAndRingsShowWhatTheWholeShapeDraws) {
  const CLR_COLORSPEC white = Spec(kColorModelGray, 255);
  for (const Style& s : kStyles) {
    SCOPED_TRACE(testing::Message() << "kind " << s.kind << " aa " << s.aa);
    for (const auto& size :
         std::vector<std::pair<int32_t, int32_t>>{{2401, 1601}, {2200, 1500}, {2501, 64}}) {
      const int32_t w = size.first, h = size.second;
      SCOPED_TRACE(testing::Message() << w << " x " << h);
      ExpectWindowsMatch(s.kind, s.aa, s.rop,
                         [&](_tag_RS* rs, _rimage* image) { return RIPEllipse(rs, image, w, h); });
    }
    ExpectWindowsMatch(s.kind, s.aa, s.rop, [&](_tag_RS* rs, _rimage* image) {
      return RIPEllipseThick(rs, image, 2301, 1700, &white, 9);
    });
  }
}

TEST_F(CutShapes, ArcsWedgesAndRoundedRectanglesShowWhatTheWholeShapeDraws) {
  // Arcs through angle 0, within one quadrant, across three, and whole turns.
  const std::pair<int32_t, int32_t> angles[] = {
      {2700, 900}, {300, 2500}, {1000, 1100}, {0, 3600}, {1900, 1700}};
  for (const Style& s : kStyles) {
    SCOPED_TRACE(testing::Message() << "kind " << s.kind << " aa " << s.aa);
    for (const auto& sweep : angles) {
      const int32_t start = sweep.first, end = sweep.second;
      SCOPED_TRACE(testing::Message() << start << " to " << end);
      ExpectWindowsMatch(s.kind, s.aa, s.rop, [&](_tag_RS* rs, _rimage* image) {
        return RIPArc(rs, image, 1250, 850, start, end);
      });
    }
    ExpectWindowsMatch(s.kind, s.aa, s.rop, [&](_tag_RS* rs, _rimage* image) {
      const POINT corner{rs->current_position.x - 1250, rs->current_position.y - 850};
      return RIPRoundRectangle(rs, image, &corner, 2500, 1700, 1400, 1100);
    });
  }
}

TEST_F(CutShapes, AClipRectangleCutsLikeTheImageEdges) {
  for (const Style& s : kStyles) {
    SCOPED_TRACE(testing::Message() << "kind " << s.kind << " aa " << s.aa);
    Image clipped = Gray(0x31, kBigW, kBigH), whole = Gray(0x31, kBigW, kBigH);
    const RRECT clip{1700, 1000, 2100, 500};
    ASSERT_EQ(RIPSetClipRect(nullptr, clipped.get(), &clip), 1);
    for (_rimage* image : {clipped.get(), whole.get()}) {
      Rs rs = StateFor(s.kind, s.aa, s.rop);
      MoveTo(rs.get(), kCx, kCy);
      ASSERT_EQ(RIPEllipse(rs.get(), image, 2401, 1601), 1);
      ASSERT_EQ(RIPArc(rs.get(), image, 1100, 700, 3000, 600), 1);
    }
    const std::vector<uint8_t> a = ReadPixels(clipped.get()), b = ReadPixels(whole.get());
    for (int32_t y = clip.bottom; y <= clip.top; ++y)
      for (int32_t x = clip.left; x <= clip.right; ++x)
        ASSERT_LE(std::abs(a[size_t(y * kBigW + x)] - b[size_t(y * kBigW + x)]),
                  s.kind == kFillKindNone || s.kind == kFillKindSolid ? 0 : 1)
            << x << ", " << y;
  }
}

// A circle of radius 2^28 whose right end crosses the image: the outline keeps within a pixel
// of the circle on every row, the fill's rows end there, and an arc of it answers 1.
TEST_F(CutShapes, HugeCirclesCrossingASmallImageDrawTheirVisiblePart) {
  constexpr int64_t r = int64_t(1) << 28;
  const int32_t cx = int32_t(400 - r), cy = 150;
  const auto boundary = [&](int64_t y) {  // the circle's offset on row y of the image
    const double dy = double(y - cy);
    return double(cx) + std::sqrt(double(r) * double(r) - dy * dy);
  };
  for (const FILLKIND kind : {kFillKindNone, kFillKindSolid}) {
    for (const ANTIALIASMODE aa : {kAntialiasNone, kAntialiasPixel}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " aa " << aa);
      Image image = Gray();
      Rs rs = State(kind, 255, aa);
      MoveTo(rs.get(), cx, cy);
      ASSERT_EQ(RIPEllipse(rs.get(), image.get(), int32_t(2 * r + 1), int32_t(2 * r + 1)), 1);
      const std::vector<uint8_t> px = ReadPixels(image.get());
      for (int64_t y = 0; y < kH; ++y) {
        const double edge = boundary(y);
        for (int64_t x = 0; x < kW; ++x) {
          const uint8_t v = px[size_t(y * kW + x)];
          const double beyond = double(x) - edge;  // > 0 outside
          if (beyond > 2.5 || (kind == kFillKindNone && beyond < -2.5)) {
            ASSERT_EQ(v, 0) << x << ", " << y;
          }
          if (kind == kFillKindSolid && beyond < -2.5) {
            ASSERT_EQ(v, 255) << x << ", " << y;
          }
          if (aa == kAntialiasNone && kind == kFillKindSolid && std::abs(beyond) > 1) {
            ASSERT_EQ(v, beyond < 0 ? 255 : 0) << x << ", " << y;
          }
        }
        // Every row of the outline holds a pixel at the circle.
        if (kind == kFillKindNone) {
          const int64_t at = int64_t(std::lround(edge));
          int64_t set = 0;
          for (int64_t x = std::max<int64_t>(at - 1, 0); x <= std::min<int64_t>(at + 1, kW - 1); ++x)
            set += px[size_t(y * kW + x)] > 127;
          ASSERT_GE(set, 1) << "row " << y;
        }
      }
    }
  }
  // Arcs and wedges through the visible end, a ring and a rounded rectangle of that size.
  for (const FILLKIND kind : {kFillKindNone, kFillKindSolid, kFillKindLinear}) {
    SCOPED_TRACE(kind);
    Image image = Gray();
    Rs rs = State(kind, 255);
    MoveTo(rs.get(), cx, cy);
    ASSERT_EQ(RIPArc(rs.get(), image.get(), int32_t(r), int32_t(r), 3500, 100), 1);
    const std::vector<uint8_t> px = ReadPixels(image.get());
    for (int64_t y = 0; y < kH; ++y) {
      const int64_t at = int64_t(std::lround(boundary(y)));
      ASSERT_NE(px[size_t(y * kW + at)], 0) << "row " << y;
      if (at + 2 < kW) {
        ASSERT_EQ(px[size_t(y * kW + at + 2)], 0) << "row " << y;
      }
      if (kind == kFillKindNone) {
        ASSERT_EQ(px[size_t(y * kW + 10)], 0) << "row " << y;
      } else {
        ASSERT_GE(px[size_t(y * kW + 10)], 250) << "row " << y;  // the wedge's inside
      }
    }
  }
  const CLR_COLORSPEC white = Spec(kColorModelGray, 255);
  for (const ANTIALIASMODE aa : {kAntialiasNone, kAntialiasPixel}) {
    Image image = Gray();
    Rs rs = State(kFillKindSolid, 255, aa);
    MoveTo(rs.get(), cx, cy);
    ASSERT_EQ(RIPEllipseThick(rs.get(), image.get(), int32_t(2 * r + 1), int32_t(2 * r + 1), &white, 100), 1);
    const std::vector<uint8_t> px = ReadPixels(image.get());
    EXPECT_EQ(px[size_t(150 * kW + 398)], 255);
    EXPECT_EQ(px[size_t(150 * kW + 200)], 0);  // the hole
    const POINT corner{int32_t(400 - 2 * r), 150 - int32_t(r)};
    Image rounded = Gray();
    ASSERT_EQ(RIPRoundRectangle(rs.get(), rounded.get(), &corner, int32_t(2 * r), int32_t(2 * r), int32_t(r),
                                int32_t(r)),
              1);
    EXPECT_EQ(ReadPixels(rounded.get())[size_t(150 * kW + 10)], 255);
  }
}

}  // namespace
}  // namespace rip_test
