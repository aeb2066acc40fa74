// The edge engine against an exact-area model. The model finds each pixel's covered area by
// cutting the pixel's height at every vertex, every crossing of two edges and every crossing of
// an edge with the pixel's sides: between two cuts the covered length across the pixel is
// linear in y, so its value at half height times the height is the exact area.
#include "raster/engine/edge_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "raster/context/context_base.h"

namespace rip {
namespace {

// A sink that keeps the runs it is given: every value, and how many flushes came.
class RunRecorder : public CRIPBitmap {
 public:
  RunRecorder() : CRIPBitmap(dummy_) {}
  void FlushCoveragePixels() override { Clear(); }
  void FlushSolidPixels() override { Clear(); }
  void FlushSolidRuns() override { Clear(); }
  void FlushCoverageRuns() override {
    ++flushes;
    max_batch = std::max(max_batch, count_);
    for (int i = 0; i < count_; ++i) {
      const COVERAGERUN r = Runs()[i];
      runs.push_back(r);
      for (int k = 0; k < r.length; ++k) {
        int& v = values[{r.x + k, r.y}];
        EXPECT_EQ(v, 0) << "pixel painted twice at " << r.x + k << "," << r.y;
        v = r.coverage;
      }
    }
    Clear();
  }
  void FlushVerticalRuns() override { Clear(); }
  void FlushPatternRuns() override { Clear(); }
  void FlushColorPixels() override { Clear(); }
  int RectFill(const RRECT&) override { return 0; }
  int DottedLine(const POINT&, const POINT&) override { return 0; }

  int At(int x, int y) const {
    auto it = values.find({x, y});
    return it == values.end() ? 0 : it->second;
  }
  std::map<std::pair<int, int>, int> values;
  std::vector<COVERAGERUN> runs;
  int flushes = 0;
  int max_batch = 0;

 private:
  static inline _rimage dummy_{};
};

// What a fill left in a recorder, kept after the recorder is gone.
struct Recorded {
  std::map<std::pair<int, int>, int> values;
  std::vector<COVERAGERUN> runs;
  int flushes = 0;
  int max_batch = 0;
  int At(int x, int y) const {
    auto it = values.find({x, y});
    return it == values.end() ? 0 : it->second;
  }
};

using Figure = std::vector<DPOINT>;
using Shape = std::vector<Figure>;

struct Seg {
  DPOINT a, b;
};

std::vector<Seg> Edges(const Shape& shape) {
  std::vector<Seg> out;
  for (const Figure& f : shape)
    for (std::size_t i = 0; i < f.size(); ++i) out.push_back({f[i], f[(i + 1) % f.size()]});
  return out;
}

// Covered length of [x0, x1] along the line at height y, by the rule.
double CoveredLength(const std::vector<Seg>& edges, double y, double x0, double x1, bool nonzero) {
  std::vector<std::pair<double, int>> hits;
  for (const Seg& s : edges) {
    const double lo = std::min(s.a.y, s.b.y), hi = std::max(s.a.y, s.b.y);
    if (!(y >= lo && y < hi)) continue;
    const double x = s.a.x + (y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y);
    hits.push_back({x, s.b.y > s.a.y ? 1 : -1});
  }
  std::sort(hits.begin(), hits.end());
  double length = 0;
  int winding = 0;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    winding = nonzero ? winding + hits[i].second : winding ^ 1;
    if (winding != 0 && i + 1 < hits.size()) {
      const double a = std::max(hits[i].first, x0), b = std::min(hits[i + 1].first, x1);
      if (b > a) length += b - a;
    }
  }
  return length;
}

double ModelArea(const std::vector<Seg>& edges, int px, int py, bool nonzero) {
  std::vector<double> cuts = {double(py), double(py) + 1};
  auto add = [&](double y) {
    if (y > py && y < py + 1) cuts.push_back(y);
  };
  for (const Seg& s : edges) {
    add(s.a.y);
    if (s.a.x != s.b.x)
      for (double side : {double(px), double(px) + 1}) {
        const double t = (side - s.a.x) / (s.b.x - s.a.x);
        if (t > 0 && t < 1) add(s.a.y + t * (s.b.y - s.a.y));
      }
  }
  for (std::size_t i = 0; i < edges.size(); ++i)
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      const Seg &p = edges[i], &q = edges[j];
      const double rx = p.b.x - p.a.x, ry = p.b.y - p.a.y, sx = q.b.x - q.a.x, sy = q.b.y - q.a.y;
      const double den = rx * sy - ry * sx;
      if (den == 0) continue;
      const double t = ((q.a.x - p.a.x) * sy - (q.a.y - p.a.y) * sx) / den;
      const double u = ((q.a.x - p.a.x) * ry - (q.a.y - p.a.y) * rx) / den;
      if (t > 0 && t < 1 && u > 0 && u < 1) add(p.a.y + t * ry);
    }
  std::sort(cuts.begin(), cuts.end());
  double area = 0;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const double h = cuts[k + 1] - cuts[k];
    if (h > 0) area += h * CoveredLength(edges, (cuts[k] + cuts[k + 1]) / 2, px, px + 1.0, nonzero);
  }
  return area;
}

// Fills the shape as a path (figures of start and line nodes).
Recorded FillShape(const Shape& shape, const RRECT& clip, bool nonzero) {
  std::vector<DPOINT> points;
  std::vector<NODETYPE> types;
  for (const Figure& f : shape)
    for (std::size_t i = 0; i < f.size(); ++i) {
      points.push_back(f[i]);
      types.push_back(i == 0 ? kNodeMoveTo : kNodeLineTo);
    }
  RunRecorder sink;
  WAAEdgeEngine engine;
  EXPECT_EQ(engine.FillPath(points.data(), types.data(), int(points.size()), clip, &sink, nonzero), 1);
  return {sink.values, sink.runs, sink.flushes, sink.max_batch};
}

// Every pixel of the clip against the model; a value whose exact area x 255 lies within a
// hair of a half may go either way.
void ExpectMatchesModel(const Shape& shape, const RRECT& clip, bool nonzero) {
  const Recorded sink = FillShape(shape, clip, nonzero);
  const auto edges = Edges(shape);
  int checked = 0;
  for (int y = clip.bottom; y <= clip.top; ++y)
    for (int x = clip.left; x <= clip.right; ++x) {
      const double scaled = ModelArea(edges, x, y, nonzero) * 255.0;
      const int got = sink.At(x, y);
      if (std::abs(scaled - std::floor(scaled) - 0.5) < 1e-9) {
        EXPECT_TRUE(got == int(std::floor(scaled)) || got == int(std::ceil(scaled))) << x << "," << y;
      } else {
        ASSERT_EQ(got, int(std::nearbyint(scaled))) << "pixel " << x << "," << y << " rule " << nonzero;
      }
      ++checked;
    }
  EXPECT_GT(checked, 0);
}

double Grid(std::mt19937& gen, double lo, double hi) {
  return std::uniform_int_distribution<int>(int(lo * 64), int(hi * 64))(gen) / 64.0;
}

TEST(EdgeEngine, MatchesTheExactAreaModel) {
  const RRECT clip{0, 19, 23, 0};
  const Shape triangle = {{{2.5, 1.25}, {20.75, 4.5}, {9.125, 17.875}}};
  const Shape square_half = {{{3, 3}, {3.5, 3}, {3.5, 9}, {3, 9}}};  // a half pixel wide: 128
  const Shape two_overlapping = {{{2, 2}, {14, 2}, {8, 16}}, {{6, 4}, {20, 6}, {12, 18}}};
  const Shape x_in_one_column = {{{4.125, 2}, {4.875, 12}, {4.125, 12}, {4.875, 2}}};
  const Shape star = {{{12, 18}, {15.5, 2}, {2, 12.25}, {22, 12.25}, {8.5, 2}}};
  const Shape off_left = {{{-10, 3}, {5, 3}, {5, 8}, {-10, 8}}};
  for (bool nonzero : {false, true})
    for (const Shape* shape : {&triangle, &square_half, &two_overlapping, &x_in_one_column, &star, &off_left})
      ExpectMatchesModel(*shape, clip, nonzero);
}

TEST(EdgeEngine, MatchesTheModelOnRandomGridFigures) {
  std::mt19937 gen(7);
  const RRECT clip{0, 15, 15, 0};
  for (int trial = 0; trial < 30; ++trial) {
    Shape shape(1 + trial % 2);
    for (Figure& f : shape) {
      f.resize(3 + trial % 5);
      for (DPOINT& p : f) p = {Grid(gen, -2, 18), Grid(gen, -2, 18)};
    }
    ExpectMatchesModel(shape, clip, trial % 3 == 0);
  }
}

double Area(const Figure& f) {
  double a = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const DPOINT p = f[i], q = f[(i + 1) % f.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::abs(a) / 2;
}

TEST(EdgeEngine, CoverageSumsToTheArea) {
  const Figure f = {{3.3, 2.1}, {40.7, 9.9}, {29.05, 37.3}, {6.2, 30.55}};
  const Recorded sink = FillShape({f}, {0, 49, 49, 0}, false);
  long sum = 0, partial = 0;
  for (const auto& [at, v] : sink.values) {
    sum += v;
    partial += v < 255;
  }
  EXPECT_LE(std::abs(double(sum) - 255.0 * Area(f)), 0.5 * double(partial) + 1e-6);
}

TEST(EdgeEngine, SquareGivesOneFullRunPerRow) {
  const Recorded sink = FillShape({{{10, 10}, {20, 10}, {20, 20}, {10, 20}}}, {0, 29, 29, 0}, false);
  ASSERT_EQ(sink.runs.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(sink.runs[std::size_t(i)].y, 10 + i);
    EXPECT_EQ(sink.runs[std::size_t(i)].x, 10);
    EXPECT_EQ(sink.runs[std::size_t(i)].length, 10);
    EXPECT_EQ(sink.runs[std::size_t(i)].coverage, 255);
  }
}

// Moves, transposes or reverses the shape and compares pixel for pixel.
TEST(EdgeEngine, TranslationTranspositionAndReversalLeaveCoverageAlone) {
  // On the 1/64 grid, so that transposing does not move what snapping moves.
  const Shape shape = {{{2.25, 1.75}, {17.875, 5.3125}, {11.375, 16.625}, {4.125, 13.8125}},
                       {{6, 6}, {12, 7}, {9, 11}}};
  const RRECT clip{0, 19, 19, 0};
  for (bool nonzero : {false, true}) {
    const Recorded base = FillShape(shape, clip, nonzero);
    Shape moved = shape, transposed = shape, reversed = shape;
    for (Figure& f : moved)
      for (DPOINT& p : f) p = {p.x + 7, p.y + 3};
    for (Figure& f : transposed)
      for (DPOINT& p : f) p = {p.y, p.x};
    for (Figure& f : reversed) std::reverse(f.begin(), f.end());
    const Recorded m = FillShape(moved, {0, 29, 29, 0}, nonzero);
    const Recorded t = FillShape(transposed, clip, nonzero);
    const Recorded r = FillShape(reversed, clip, nonzero);
    const auto edges = Edges(shape);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const double scaled = ModelArea(edges, x, y, nonzero) * 255.0;
        if (std::abs(scaled - std::floor(scaled) - 0.5) < 1e-9) continue;  // a tie may go either way
        EXPECT_EQ(m.At(x + 7, y + 3), base.At(x, y));
        EXPECT_EQ(t.At(y, x), base.At(x, y));
        EXPECT_EQ(r.At(x, y), base.At(x, y));
      }
  }
}

TEST(EdgeEngine, ClipIsCrop) {
  const Shape shape = {{{-3.4, 2.2}, {27.5, -4.1}, {14.2, 31.7}}, {{5, 5}, {19, 8}, {8, 20}}};
  const Recorded whole = FillShape(shape, {-10, 39, 39, -10}, true);
  const RRECT crop{4, 17, 15, 3};
  const Recorded part = FillShape(shape, crop, true);
  for (int y = -10; y <= 39; ++y)
    for (int x = -10; x <= 39; ++x) {
      const bool inside = x >= crop.left && x <= crop.right && y >= crop.bottom && y <= crop.top;
      EXPECT_EQ(part.At(x, y), inside ? whole.At(x, y) : 0) << x << "," << y;
    }
}

TEST(EdgeEngine, ManyRunsInARowFlushInBatches) {
  // A comb of 40 teeth half a pixel wide: 40 runs of 128 in every row.
  Shape comb;
  for (int i = 0; i < 40; ++i)
    comb.push_back({{2.0 * i, 0}, {2.0 * i + 0.5, 0}, {2.0 * i + 0.5, 3}, {2.0 * i, 3}});
  const Recorded sink = FillShape(comb, {0, 2, 99, 0}, false);
  EXPECT_EQ(sink.runs.size(), 120u);
  EXPECT_LE(sink.max_batch, kCoverageRunCapacity);
  EXPECT_EQ(sink.flushes, 4);  // three full batches of 32 and the rest at the end
  for (const COVERAGERUN& r : sink.runs) EXPECT_EQ(r.coverage, 128);
}

TEST(EdgeEngine, CurvesFlattenCloseToTheCircle) {
  // A circle of radius 20 from four cubics: the covered area is within a hair of pi r^2.
  const double k = 0.5522847498 * 20, cx = 25, cy = 25;
  const DPOINT pts[] = {{cx + 20, cy},     {cx + 20, cy + k}, {cx + k, cy + 20}, {cx, cy + 20},
                        {cx - k, cy + 20}, {cx - 20, cy + k}, {cx - 20, cy},     {cx - 20, cy - k},
                        {cx - k, cy - 20}, {cx, cy - 20},     {cx + k, cy - 20}, {cx + 20, cy - k},
                        {cx + 20, cy}};
  std::vector<NODETYPE> types(13, kNodeBezierTo);
  types[0] = kNodeMoveTo;
  RunRecorder sink;
  WAAEdgeEngine engine;
  ASSERT_EQ(engine.FillPath(pts, types.data(), 13, {0, 49, 49, 0}, &sink, false), 1);
  long sum = 0;
  for (const auto& [at, v] : sink.values) sum += v;
  // The chords lie inside the circle and within 1/8 pixel of it.
  const double area = double(sum) / 255.0;
  EXPECT_LT(area, M_PI * 400 + 0.5);
  EXPECT_GT(area, M_PI * 400 - 0.125 * 2 * M_PI * 20);
  EXPECT_EQ(sink.At(25, 25), 255);
  EXPECT_EQ(sink.At(25, 46), 0);
}

TEST(EdgeEngine, RefusesBadInput) {
  RunRecorder sink;
  WAAEdgeEngine engine;
  const RRECT clip{0, 9, 9, 0};
  const DPOINT tri[] = {{1, 1}, {8, 1}, {4, 8}};
  const NODETYPE lines[] = {kNodeMoveTo, kNodeLineTo, kNodeLineTo};
  const NODETYPE skip[] = {kNodeMoveTo, kNodeSkip, kNodeLineTo};
  EXPECT_EQ(engine.FillPath(nullptr, lines, 3, clip, &sink, false), 0);
  EXPECT_EQ(engine.FillPath(tri, nullptr, 3, clip, &sink, false), 0);
  EXPECT_EQ(engine.FillPath(tri, lines, 0, clip, &sink, false), 0);
  EXPECT_EQ(engine.FillPath(tri, lines, 3, clip, nullptr, false), 0);
  EXPECT_EQ(engine.FillPath(tri, skip, 3, clip, &sink, false), 0);
  EXPECT_EQ(engine.FillPolygon(tri, 2, clip, &sink, false), 1);  // nothing to fill
  const double nan = std::nan("");
  const DPOINT bad[] = {{1, 1}, {nan, 1}, {4, 8}};
  EXPECT_EQ(engine.FillPolygon(bad, 3, clip, &sink, false), 0);
  const DPOINT inf[] = {{1, 1}, {HUGE_VAL, 1}, {4, 8}};
  EXPECT_EQ(engine.FillPath(inf, lines, 3, clip, &sink, false), 0);
  // A cubic node without its two points ends the path; what came before is still filled.
  const DPOINT cut[] = {{1, 1}, {8, 1}, {4, 8}, {2, 2}};
  const NODETYPE cut_types[] = {kNodeMoveTo, kNodeLineTo, kNodeLineTo, kNodeBezierTo};
  EXPECT_TRUE(sink.values.empty());
  EXPECT_EQ(engine.FillPath(cut, cut_types, 4, clip, &sink, false), 1);
  EXPECT_EQ(sink.At(4, 3), 255);
}

}  // namespace
}  // namespace rip
