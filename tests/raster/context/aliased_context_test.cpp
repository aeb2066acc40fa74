// The aliased context: segments against the runs worked out by hand, closed outlines, fills
// against a model of the figure (every pixel whose centre lies inside is painted, and nothing
// farther than 0.8 pixel from it: the runs of its outline end on whole pixels), bad input, and fills large
// enough to leave the edge buffer.
#include "raster/context/aliased_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "raster/context/rasterizer_access.h"
#include "raster/engine/scan_convert.h"
#include "support/pixel_images.h"
#include "support/started_library.h"

namespace rip {
namespace {

using test::PixelImage;
using AliasedContextTest = test::StartedLibraryTest<5>;

struct Canvas {
  PixelImage img;
  std::unique_ptr<CRIPBitmap> sink;
  CBmpRCNoAA rc;
  Canvas(int w, int h, std::uint32_t storage = kStorageOneBlock)
      : img(kImageRgb24, w, h, storage), sink(Prepare(img)), rc(nullptr, sink.get()) {
    sink->SetColor(0xFF);
  }
  static std::unique_ptr<CRIPBitmap> Prepare(PixelImage& img) {
    img.Fill([](int, int, int) { return std::uint8_t(0); });
    return MakePixelSink(img.image);
  }
  // Whether each pixel is painted, rows bottom first.
  std::vector<bool> Painted() {
    const auto px = img.Pixels();
    std::vector<bool> out(std::size_t(img.image.width) * img.image.height);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = px[i * 3 + 2] == 255;
    return out;
  }
  std::vector<std::pair<int, int>> PaintedPixels() {
    const auto on = Painted();
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < img.image.height; ++y) {
      for (int x = 0; x < img.image.width; ++x) {
        if (on[std::size_t(y * img.image.width + x)]) out.push_back({x, y});
      }
    }
    return out;
  }
  void Segment(DPOINT a, DPOINT b) {
    const DPOINT pts[2] = {a, b};
    rc.DrawPolyline(pts, 2, false);
  }
};

using Pixels = std::vector<std::pair<int, int>>;

Pixels Row(int x0, int x1, int y) {
  Pixels out;
  for (int x = x0; x <= x1; ++x) out.push_back({x, y});
  return out;
}

Pixels Join(std::initializer_list<Pixels> parts) {
  Pixels out;
  for (const Pixels& p : parts) out.insert(out.end(), p.begin(), p.end());
  std::sort(out.begin(), out.end(),
            [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  return out;
}

TEST_F(AliasedContextTest, SegmentsPaintTheirRuns) {
  struct Case {
    DPOINT a, b;
    Pixels want;
  };
  const Pixels column = {{5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}};
  const Case cases[] = {
      {{2, 5}, {7, 5}, Row(2, 7, 5)},
      {{7, 5}, {2, 5}, Row(2, 7, 5)},
      {{5, 2}, {5, 7}, column},
      {{5, 7}, {5, 2}, column},
      {{0, 0}, {9, 3}, Join({Row(0, 1, 0), Row(2, 4, 1), Row(5, 7, 2), Row(8, 9, 3)})},
      {{9, 3}, {0, 0}, Join({Row(0, 1, 0), Row(2, 4, 1), Row(5, 7, 2), Row(8, 9, 3)})},
      {{9, 0}, {0, 3}, Join({Row(8, 9, 0), Row(5, 7, 1), Row(2, 4, 2), Row(0, 1, 3)})},
      {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {{3, 0},
       {0, 9},
       Join({{{3, 0}, {3, 1}}, {{2, 2}, {2, 3}, {2, 4}}, {{1, 5}, {1, 6}, {1, 7}}, {{0, 8}, {0, 9}}})},
      {{-30, 4}, {-20, 4}, {}},  // wholly outside the clip
  };
  for (const Case& c : cases) {
    Canvas canvas(16, 12);
    canvas.Segment(c.a, c.b);
    EXPECT_EQ(canvas.PaintedPixels(), c.want) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
  }
}

TEST_F(AliasedContextTest, ClosedOutlinesPaintEveryBorderPixel) {
  const DPOINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const DPOINT reversed[4] = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
  for (const DPOINT* pts : {square, reversed}) {
    Canvas canvas(14, 14);
    canvas.rc.DrawPolyline(pts, 4, true);
    const auto on = canvas.Painted();
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 14; ++x) {
        const bool border = x <= 10 && y <= 10 && (x == 0 || x == 10 || y == 0 || y == 10);
        EXPECT_EQ(on[std::size_t(y * 14 + x)], border) << x << "," << y;
      }
    }
  }
}

// Even-odd inside test and distance of a point to the outline of a closed polygon.
bool InsideEvenOdd(const std::vector<DPOINT>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const DPOINT a = poly[i], b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

double DistanceToOutline(const std::vector<DPOINT>& poly, double x, double y) {
  double best = 1e300;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const DPOINT a = poly[j], b = poly[i];
    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
  }
  return best;
}

TEST_F(AliasedContextTest, FilledPolygonsHoldTheirInteriorAndNoMore) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    const int n = 3 + round % 9;
    std::vector<DPOINT> poly;
    for (int i = 0; i < n; ++i) {
      poly.push_back({double(std::uniform_int_distribution<int>(-8, 70)(rng)) + (round % 3) * 0.25,
                      double(std::uniform_int_distribution<int>(-8, 60)(rng)) - (round % 2) * 0.4});
    }
    Canvas canvas(64, 52, round % 2 ? kStorageTiled : kStorageOneBlock);
    std::vector<DPOINT> pts = poly;
    ASSERT_EQ(canvas.rc.Polygon(pts.data(), n), 1);
    const auto on = canvas.Painted();
    for (int y = 0; y < 52; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool painted = on[std::size_t(y * 64 + x)];
        const bool inside = InsideEvenOdd(poly, x, y);
        // A pixel whose centre is inside is painted; one painted lies within reach of the figure.
        if (inside && DistanceToOutline(poly, x, y) > 0.02) {
          EXPECT_TRUE(painted) << round << ": " << x << "," << y;
        }
        if (painted && !inside) {
          EXPECT_LE(DistanceToOutline(poly, x, y), 0.8) << round << ": " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(AliasedContextTest, BadFiguresAnswerZeroAndPaintNothing) {
  Canvas canvas(20, 20);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  DPOINT bad[3] = {{1, 1}, {nan, 5}, {9, 2}};
  EXPECT_EQ(canvas.rc.Polygon(bad, 3), 0);
  EXPECT_EQ(canvas.rc.Polygon(nullptr, 3), 0);
  DPOINT fine[3] = {{1, 1}, {8, 1}, {4, 8}};
  EXPECT_EQ(canvas.rc.Polygon(fine, 0), 0);
  EXPECT_EQ(canvas.rc.URLPolyFill(fine, nullptr, 3), 0);
  const NODETYPE cut[3] = {kNodeMoveTo, kNodeLineTo, kNodeBezierTo};  // a cubic without its end
  EXPECT_EQ(canvas.rc.URLPolyFill(fine, cut, 3), 1);
  EXPECT_TRUE(canvas.PaintedPixels().empty());
  // Coordinates near the end of the doubles still end, within the clip.
  DPOINT huge[3] = {{1, 1}, {1e308, 5}, {-1e308, 5.5}};
  EXPECT_EQ(canvas.rc.Polygon(huge, 3), 1);
  DPOINT steep[3] = {{1, 1}, {1e308, 1.5}, {-1e308, 2.2}};
  EXPECT_EQ(canvas.rc.URLPolygon(steep, 3), 0);  // a slope beyond the doubles is refused
}

// Fills of more edges than the thread's buffer holds take the heap and give the same pixels.
TEST_F(AliasedContextTest, LargeFiguresLeaveTheBufferAndMatch) {
  for (const int n : {int(kBufferedLineEdges) - 1, int(kBufferedLineEdges), 12000}) {
    std::vector<DPOINT> star;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n, r = i % 2 ? 30 : 12;
      star.push_back({40 + r * std::cos(a), 40 + r * std::sin(a)});
    }
    Canvas canvas(80, 80);
    ASSERT_EQ(canvas.rc.URLPolygon(star.data(), n), 1) << n;
    WScanConvertBorder converter;
    const DRECT clip{0, 80, 80, 0};
    ASSERT_TRUE(converter.AddPolygon(star.data(), n, clip));
    EXPECT_EQ(converter.Buffered(), n + 1 <= kBufferedLineEdges) << n;
    // Each row's active edges come in order of x.
    converter.Sweep([](const LINE_EDGE* e) {
      for (; e && e->next; e = e->next) ASSERT_LE(e->x, e->next->x);
    });
  }
}

// A path's fill closes its outline: the flat edge back to the start is painted too.
TEST_F(AliasedContextTest, PathFillsCloseTheirOutline) {
  Canvas canvas(8, 8);
  DPOINT pts[3] = {{0, 0}, {0, 4}, {4, 0}};
  const NODETYPE types[3] = {kNodeMoveTo, kNodeLineTo, kNodeLineTo};
  ASSERT_EQ(canvas.rc.PolyFill(pts, types, 3), 1);
  const auto on = canvas.Painted();
  for (int x = 0; x <= 4; ++x) EXPECT_TRUE(on[std::size_t(x)]) << x;
}

// Through a context: the nonzero rule fills the overlap of two squares wound alike, even-odd
// leaves it; the pattern fills of both contexts do the same with the diamond lattice.
TEST_F(AliasedContextTest, FillRulesThroughTheContext) {
  const DPOINT squares[10] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}, {2, 2},
                              {7, 7}, {17, 7}, {17, 17}, {7, 17}, {7, 7}};
  const NODETYPE types[10] = {kNodeMoveTo, kNodeLineTo, kNodeLineTo, kNodeLineTo, kNodeLineTo,
                              kNodeMoveTo, kNodeLineTo, kNodeLineTo, kNodeLineTo, kNodeLineTo};
  for (const bool antialiased : {false, true}) {
    for (const bool nonzero : {false, true}) {
      for (const bool pattern : {false, true}) {
        if (antialiased && !pattern) continue;  // the edge engine's own tests hold its fills
        PixelImage img(kImageRgb24, 24, 24, kStorageOneBlock);
        img.Fill([](int, int, int) { return std::uint8_t(0); });
        std::unique_ptr<CRasterizerContext> rc(RasterizerContextAccess::Make(img.image));
        ASSERT_NE(rc, nullptr);
        RasterizerContextAccess::SetFlags(*rc, antialiased, true, nonzero);
        RasterizerContextAccess::Sink(*rc)->SetColor(0xFF);
        CBmpRCBase& drawer =
            antialiased ? *RasterizerContextAccess::Antialiased(*rc) : *RasterizerContextAccess::Aliased(*rc);
        DPOINT pts[10];
        std::copy(squares, squares + 10, pts);
        ASSERT_EQ(pattern ? drawer.URLPolyFill(pts, types, 10) : drawer.PolyFill(pts, types, 10), 1);
        const auto px = img.Pixels();
        const auto on = [&](int x, int y) { return px[std::size_t((y * 24 + x) * 3 + 2)] == 255; };
        // Count painted pixels of the overlap (8..11 square) against its share of the pattern.
        int overlap = 0, lattice = 0;
        for (int y = 8; y <= 11; ++y) {
          for (int x = 8; x <= 11; ++x) {
            overlap += on(x, y);
            lattice += InUrlPattern(x, y, 0, 24);
          }
        }
        const int full = pattern ? lattice : 16;
        EXPECT_EQ(overlap, nonzero ? full : 0) << antialiased << nonzero << pattern;
        EXPECT_EQ(on(4, 4), !pattern || InUrlPattern(4, 4, 0, 24)) << antialiased << nonzero << pattern;
        for (int y = 0; y < 24; ++y) EXPECT_FALSE(on(20, y));
      }
    }
  }
}

// Eight threads, each drawing through its own context, get the pixels one thread gets: each
// thread's edge buffer is its own.
TEST_F(AliasedContextTest, ThreadsDrawThroughTheirOwnContexts) {
  const auto draw = [](std::vector<bool>& out, int seed) {
    Canvas canvas(90, 90, seed % 2 ? kStorageTiled : kStorageOneBlock);
    for (int round = 0; round < 6; ++round) {
      const int n = round % 2 ? 5000 : 7;
      std::vector<DPOINT> star;
      for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = i % 2 ? 40 : 10 + round;
        star.push_back({45 + r * std::cos(a + round), 45 + r * std::sin(a + round)});
      }
      if (canvas.rc.Polygon(star.data(), n) != 1) return;
    }
    out = canvas.Painted();
  };
  std::vector<bool> alone;
  draw(alone, 0);
  ASSERT_FALSE(alone.empty());
  std::vector<std::vector<bool>> results(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) threads.emplace_back(draw, std::ref(results[std::size_t(t)]), t);
  for (std::thread& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, alone);
}

}  // namespace
}  // namespace rip
