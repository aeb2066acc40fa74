// The aliased polygon fill against a plain model of the same rules: each edge's run worked out
// row by row from the closed form of the line walk, crossings at the left of each run, the
// interior pixel by pixel from the crossings left of it, each pixel painted once. Figures cross
// tile borders and the image's edges, share edges, lie on the rounding ties of their slopes and
// reach far outside; they are drawn with XOR, so a pixel painted twice shows.
#include "raster/primitives/polygon_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "raster/primitives/line_walk.h"
#include "raster/primitives/span_target.h"
#include "rip/rip.h"
#include "support/started_library.h"

namespace rip {
namespace {

using PolygonFillTest = test::StartedLibraryTest<5>;

constexpr std::int32_t kW = 520, kH = 300;  // the 256-pixel tiles: three columns, two rows

using Pixels = std::vector<std::uint8_t>;  // one byte a pixel, rows bottom first

struct Figure {
  std::vector<POINT> points;
  std::vector<std::int32_t> counts;  // empty: one ring
};

// The pixels the fill paints in the window [0, kW) x [0, kH) under the clip `area`.
Pixels Model(const Figure& f, FillRule rule, const RRECT& area) {
  Pixels out(std::size_t(kW) * kH, 0);
  struct Edge {
    LineWalk walk;
    std::int64_t paint_rows, cross_rows;  // rows above the lower end that paint; that cross, from 0
    int winding;
  };
  std::vector<Edge> edges;
  std::int64_t bottom = INT64_MAX, top = INT64_MIN;
  std::size_t first = 0;
  const std::size_t rings = f.counts.empty() ? 1 : f.counts.size();
  for (std::size_t r = 0; r < rings; ++r) {
    const std::size_t n = f.counts.empty() ? f.points.size() : std::size_t(f.counts[r]);
    const POINT* p = f.points.data() + first;
    first += n;
    for (std::size_t i = 0; i < n; ++i)
      bottom = std::min<std::int64_t>(bottom, p[i].y), top = std::max<std::int64_t>(top, p[i].y);
    if (n <= 2) {
      const LineWalk walk(p[0], p[n - 1]);
      edges.push_back({walk, walk.Rows(), 0, 0});
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const POINT a = p[i], b = p[(i + 1) % n];
      const LineWalk walk(a, b);
      if (walk.Horizontal())
        edges.push_back({walk, 0, 0, 0});
      else
        edges.push_back(
            {walk, walk.Steep() ? walk.Rows() - 1 : walk.Rows(), walk.Rows(), b.y > a.y ? 1 : -1});
    }
  }
  const auto visible = [&](std::int64_t x, std::int64_t y) {
    return x >= std::max<std::int64_t>(0, area.left) && x <= std::min<std::int64_t>(kW - 1, area.right) &&
           y >= std::max<std::int64_t>(0, area.bottom) && y <= std::min<std::int64_t>(kH - 1, area.top);
  };
  for (std::int64_t y = std::max<std::int64_t>(0, bottom); y <= std::min<std::int64_t>(kH - 1, top); ++y) {
    std::vector<std::pair<std::int64_t, int>> crossings;
    std::vector<std::uint8_t> row(kW, 0);
    for (const Edge& e : edges) {
      const std::int64_t k = y - e.walk.BottomRow();
      if (k < 0 || k > e.paint_rows) continue;
      const RowRun run = e.walk.Run(k);
      for (std::int64_t x = std::max<std::int64_t>(run.left, 0);
           x <= std::min<std::int64_t>(run.right, kW - 1); ++x)
        row[std::size_t(x)] = 1;
      if (k < e.cross_rows) crossings.push_back({run.left, e.winding});
    }
    if (y > bottom && y < top && !crossings.empty()) {
      std::sort(crossings.begin(), crossings.end());
      // A pixel is inside when the crossings at or left of it are odd in number, or wind; none
      // lies right of the last crossing.
      std::size_t at = 0;
      int count = 0, sum = 0;
      for (std::int64_t x = std::max<std::int64_t>(0, crossings.front().first);
           x < std::min<std::int64_t>(kW, crossings.back().first); ++x) {
        for (; at < crossings.size() && crossings[at].first <= x; ++at) ++count, sum += crossings[at].second;
        if (rule == FillRule::kEvenOdd ? count % 2 == 1 : sum != 0) row[std::size_t(x)] = 1;
      }
    }
    for (std::int64_t x = 0; x < kW; ++x)
      if (row[std::size_t(x)] && visible(x, y)) out[std::size_t(y * kW + x)] = 255;
  }
  return out;
}

Pixels Read(_rimage* image) {
  Pixels out(std::size_t(kW) * kH);
  for (std::int32_t y = 0; y < kH; ++y) RIPGetImageData(image, 0, y, kW, 1, out.data() + std::size_t(y) * kW);
  return out;
}

// Where two pictures first differ, as "x, y is value".
std::string FirstDifference(const Pixels& got, const Pixels& want) {
  std::ostringstream out;
  const auto at = std::mismatch(got.begin(), got.end(), want.begin()).first;
  if (at == got.end()) return "none";
  const std::size_t i = std::size_t(at - got.begin());
  out << i % kW << ", " << i / kW << " is " << int(got[i]);
  return out.str();
}

class Canvas {
 public:
  explicit Canvas(IMAGESTORAGE storage) {
    const CLR_COLORSPEC black{kColorModelGray, kColorSpecFormat, 0, 0, {{0, 0, 0, 0}}};
    image_ = RIPCreateImageEx(kImageGray8, kW, kH, 0, 0, storage, &black, 0);
    rs_ = RIPCreateRS();
  }
  ~Canvas() {
    RIPDestroyRS(rs_);
    RIPDestroyImage(image_);
  }
  _rimage* Image() const { return image_; }
  // Fills the figure in white with XOR.
  bool Fill(const Figure& f, FillRule rule) {
    const CLR_COLORSPEC white{kColorModelGray, kColorSpecFormat, 0, 0, {{255, 0, 0, 0}}};
    SpanTarget target(rs_, *image_, white, kRopXor);
    return target.Ready() && FillPolygonSolid(target, f.points, f.counts, rule);
  }

 private:
  _rimage* image_ = nullptr;
  _tag_RS* rs_ = nullptr;
};

// Small figures of three to six points anywhere on the image and a little beyond it.
std::vector<Figure> SmallFigures() {
  std::mt19937 rng(41);
  std::vector<Figure> out;
  for (int i = 0; i < 600; ++i) {
    const std::int32_t x = std::int32_t(rng() % (kW + 40)) - 20, y = std::int32_t(rng() % (kH + 40)) - 20;
    const int n = 3 + int(rng() % 4), reach = 4 + int(rng() % 30);
    Figure f;
    for (int p = 0; p < n; ++p)
      f.points.push_back({x + std::int32_t(rng() % reach), y + std::int32_t(rng() % reach)});
    out.push_back(f);
  }
  return out;
}

// Figures whose rounding decides pixels: slopes whose rows end on exact halves, horizontal and
// vertical edges, vertices met by several edges, rings that share an edge, points and lines
// among the rings, a star of many edges, vertices far outside the image.
std::vector<Figure> DecidingFigures() {
  return {
      {{{10, 10}, {30, 20}, {10, 30}}, {}},  // 2:1 slopes, ties at every other row
      {{{40, 10}, {43, 12}, {46, 10}, {49, 12}, {49, 30}, {40, 30}}, {}},  // 3:2 slopes
      {{{60, 10}, {61, 12}, {62, 14}, {70, 30}, {60, 30}}, {}},            // 1:2, steep ties
      {{{80, 10}, {100, 10}, {100, 30}, {80, 30}}, {}},                    // a square: horizontal edges
      {{{110, 10}, {140, 10}, {130, 30}, {120, 30}}, {}},                  // a trapezium
      {{{150, 10}, {170, 30}, {150, 30}, {170, 10}}, {}},                  // a bow-tie through one pixel
      {{{180, 10}, {200, 20}, {180, 30}, {190, 20}}, {}},                  // an arrow: a vertex inside
      // Two triangles sharing an edge, the same way round and opposite.
      {{{10, 40}, {40, 40}, {25, 70}, {40, 40}, {55, 70}, {25, 70}}, {3, 3}},
      {{{60, 40}, {90, 40}, {75, 70}, {90, 40}, {75, 70}, {105, 70}}, {3, 3}},
      // A square and one inside it, either way round.
      {{{120, 40}, {180, 40}, {180, 90}, {120, 90}, {135, 50}, {165, 50}, {165, 80}, {135, 80}}, {4, 4}},
      {{{190, 40}, {250, 40}, {250, 90}, {190, 90}, {205, 50}, {205, 80}, {235, 80}, {235, 50}}, {4, 4}},
      // A point, a line and a triangle together.
      {{{10, 100}, {20, 100}, {60, 130}, {30, 110}, {50, 100}, {40, 140}}, {1, 2, 3}},
      // Far vertices: the visible rows of edges that run far beyond the image.
      {{{300, 20}, {2000000000, 150}, {310, 280}}, {}},
      {{{-2000000000, -2000000000}, {510, 40}, {400, 290}}, {}},
      {{{-1000000000, 150}, {1000000000, 151}, {260, 299}}, {}},
      // Across the tile borders at x = 256 and y = 256.
      {{{230, 230}, {290, 240}, {280, 290}, {240, 270}}, {}},
  };
}

Figure Star(std::int32_t cx, std::int32_t cy, int points, std::int32_t outer, std::int32_t inner) {
  Figure f;
  for (int i = 0; i < points; ++i) {
    const double angle = 6.283185307179586 * i / points, r = i % 2 ? inner : outer;
    f.points.push_back({cx + std::int32_t(std::lround(r * std::cos(angle))),
                        cy + std::int32_t(std::lround(r * std::sin(angle)))});
  }
  return f;
}

TEST_F(PolygonFillTest, FiguresFollowTheModelUnderBothRulesInTilesAndOneBlock) {
  std::vector<Figure> figures = DecidingFigures();
  for (const Figure& f : SmallFigures()) figures.push_back(f);
  figures.push_back(Star(260, 150, 200, 140, 50));
  figures.push_back(Star(100, 200, 11, 90, 30));
  const RRECT whole{0, kH - 1, kW - 1, 0};
  for (const FillRule rule : {FillRule::kEvenOdd, FillRule::kNonZeroWinding}) {
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const Pixels want = Model(figures[i], rule, whole);
      for (const IMAGESTORAGE storage : {kImageStorageTiled, kImageStorageOneBlock}) {
        Canvas canvas(storage);
        ASSERT_TRUE(canvas.Fill(figures[i], rule));
        const Pixels got = Read(canvas.Image());
        ASSERT_EQ(got, want) << "figure " << i << (rule == FillRule::kEvenOdd ? " even-odd" : " winding")
                             << (storage == kImageStorageTiled ? " tiled" : " one block")
                             << ": first difference " << FirstDifference(got, want);
      }
    }
  }
}

TEST_F(PolygonFillTest, AClipRectangleCutsTheFigureWhereTheModelDoes) {
  // Clips through the middle of figures, along their vertices' columns and rows, and one pixel
  // wide; the rows and columns beside the clip must stay as they were.
  const RRECT clips[] = {
      {15, 25, 27, 12}, {100, 30, 100, 10}, {0, 20, kW - 1, 20}, {255, 270, 265, 200}, {300, 299, 519, 100}};
  std::vector<Figure> figures = DecidingFigures();
  figures.push_back(Star(260, 150, 200, 140, 50));
  for (const RRECT& clip : clips) {
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const Pixels want = Model(figures[i], FillRule::kNonZeroWinding, clip);
      Canvas canvas(kImageStorageTiled);
      ASSERT_EQ(RIPSetClipRect(nullptr, canvas.Image(), &clip), 1);
      ASSERT_TRUE(canvas.Fill(figures[i], FillRule::kNonZeroWinding));
      const Pixels got = Read(canvas.Image());
      ASSERT_EQ(got, want) << "figure " << i << " clip " << clip.left << ", " << clip.bottom
                           << ": first difference " << FirstDifference(got, want);
    }
  }
}

}  // namespace
}  // namespace rip
