#include "raster/primitives/polygon_fill.h"

#include <algorithm>
#include <vector>

#include "raster/primitives/drawing_common.h"
#include "raster/primitives/line_walk.h"

namespace rip {
namespace {

// What the edge pass leaves for the interior pass, limited to the working rectangle: the
// visible edge pixels, and the crossings of the rows it spans.
class EdgeCollector {
 public:
  explicit EdgeCollector(const RRECT& work) : work_(work), crossings_(work) {}

  void AddPixels(std::int64_t row, std::int64_t left, std::int64_t right) {
    if (row < work_.bottom || row > work_.top) return;
    left = std::max<std::int64_t>(left, work_.left);
    right = std::min<std::int64_t>(right, work_.right);
    if (left <= right) spans_.push_back({row, left, right});
  }

  // Both ends drawn.
  void AddLine(POINT a, POINT b) {
    const LineWalk walk(a, b);
    const auto [lo, hi] = RowsInWork(walk, walk.Rows());
    for (std::int64_t k = lo; k <= hi; ++k) {
      const RowRun run = walk.Run(k);
      AddPixels(walk.BottomRow() + k, run.left, run.right);
    }
  }

  // One polygon edge. A steep edge paints and crosses every row but its upper end's; a flat
  // edge paints all its pixels and crosses every row but its upper end's at the left of its run.
  void AddEdge(POINT from, POINT to) {
    if (from.y == to.y) {
      AddPixels(from.y, std::min(from.x, to.x), std::max(from.x, to.x));
      return;
    }
    const std::int32_t winding = to.y > from.y ? 1 : -1;
    const LineWalk walk(from, to);
    const auto [lo, hi] = RowsInWork(walk, walk.Steep() ? walk.Rows() - 1 : walk.Rows());
    for (std::int64_t k = lo; k <= hi; ++k) {
      const RowRun run = walk.Run(k);
      const std::int64_t row = walk.BottomRow() + k;
      AddPixels(row, run.left, run.right);
      if (k < walk.Rows()) crossings_.Add(row, run.left, winding);
    }
  }

  CrossingList& Crossings() { return crossings_; }
  std::vector<RowSpan>& Spans() { return spans_; }

 private:
  std::pair<std::int64_t, std::int64_t> RowsInWork(const LineWalk& walk, std::int64_t last) const {
    return {std::max<std::int64_t>(0, work_.bottom - walk.BottomRow()),
            std::min<std::int64_t>(last, work_.top - walk.BottomRow())};
  }

  RRECT work_;
  CrossingList crossings_;
  std::vector<RowSpan> spans_;
};

// Puts the spans in row order through a count of each row's spans, keeping their order within
// a row.
void SortByRow(std::vector<RowSpan>& spans, const RRECT& work) {
  const std::size_t rows = std::size_t(std::int64_t(work.top) - work.bottom + 1);
  std::vector<std::uint32_t> next(rows + 1, 0);
  for (const RowSpan& s : spans) ++next[std::size_t(s.row - work.bottom) + 1];
  for (std::size_t r = 0; r < rows; ++r) next[r + 1] += next[r];
  std::vector<RowSpan> sorted(spans.size());
  for (const RowSpan& s : spans) sorted[next[std::size_t(s.row - work.bottom)]++] = s;
  spans.swap(sorted);
}

// Joins the runs of one row into runs apart from each other, so each pixel is painted once.
void JoinRuns(std::int64_t row, std::vector<RowRun>& runs, std::vector<RowSpan>& out) {
  std::sort(runs.begin(), runs.end(), [](const RowRun& a, const RowRun& b) { return a.left < b.left; });
  std::size_t i = 0;
  while (i < runs.size()) {
    RowRun merged = runs[i++];
    while (i < runs.size() && runs[i].left <= merged.right + 1)
      merged.right = std::max(merged.right, runs[i++].right);
    out.push_back({row, merged.left, merged.right});
  }
}

}  // namespace

void CrossingList::Add(std::int64_t row, std::int64_t x, std::int32_t winding) {
  if (row < work_.bottom || row > work_.top) return;
  x = std::clamp<std::int64_t>(x, std::int64_t(work_.left) - 1, std::int64_t(work_.right) + 1);
  items_.push_back({row, x, winding});
}

void CrossingList::Sort() {
  // By row through a count of each row's crossings, then each row by x.
  const std::size_t rows = std::size_t(std::int64_t(work_.top) - work_.bottom + 1);
  std::vector<std::uint32_t> starts(rows + 1, 0);
  for (const EdgeCrossing& c : items_) ++starts[std::size_t(c.row - work_.bottom) + 1];
  for (std::size_t r = 0; r < rows; ++r) starts[r + 1] += starts[r];
  std::vector<EdgeCrossing> sorted(items_.size());
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (const EdgeCrossing& c : items_) sorted[next[std::size_t(c.row - work_.bottom)]++] = c;
  for (std::size_t r = 0; r < rows; ++r) {
    std::sort(sorted.begin() + starts[r], sorted.begin() + starts[r + 1],
              [](const EdgeCrossing& a, const EdgeCrossing& b) { return a.x < b.x; });
  }
  items_.swap(sorted);
}

void InteriorRuns(std::span<const EdgeCrossing> row, FillRule rule, std::vector<RowRun>& out) {
  if (rule == FillRule::kEvenOdd) {
    for (std::size_t i = 0; i + 1 < row.size(); i += 2) {
      if (row[i].x <= row[i + 1].x - 1) out.push_back({row[i].x, row[i + 1].x - 1});
    }
    return;
  }
  std::int64_t sum = 0, open = 0;
  for (const EdgeCrossing& c : row) {
    const std::int64_t before = sum;
    sum += c.winding;
    if (before == 0 && sum != 0) open = c.x;
    if (before != 0 && sum == 0 && c.x - 1 >= open) out.push_back({open, c.x - 1});
  }
}

bool FillPolygonSolid(SpanTarget& target, std::span<const POINT> points, std::span<const std::int32_t> counts,
                      FillRule rule) {
  RRECT box{}, work{};
  if (!target.Visible() || !BoundingRect(points, box)) return true;
  const RRECT& area = target.Area();
  work = RRECT{std::max(box.left, area.left), std::min(box.top, area.top), std::min(box.right, area.right),
               std::max(box.bottom, area.bottom)};
  if (work.left > work.right || work.bottom > work.top) return true;

  EdgeCollector edges(work);
  const std::int32_t whole = std::int32_t(points.size());
  std::size_t first = 0;
  for (std::size_t ring = 0; ring < (counts.empty() ? 1 : counts.size()); ++ring) {
    const std::size_t n = std::size_t(counts.empty() ? whole : counts[ring]);
    const std::span<const POINT> p = points.subspan(first, n);
    first += n;
    if (n == 1) {
      edges.AddPixels(p[0].y, p[0].x, p[0].x);
    } else if (n == 2) {
      edges.AddLine(p[0], p[1]);
    } else {
      for (std::size_t i = 0; i < n; ++i) edges.AddEdge(p[i], p[(i + 1) % n]);
    }
  }

  edges.Crossings().Sort();
  const std::vector<EdgeCrossing>& crossings = edges.Crossings().Items();
  std::vector<RowSpan>& spans = edges.Spans();
  SortByRow(spans, work);

  // Only the edges paint the lowest and the highest row of the figure.
  std::vector<RowRun> runs;
  std::vector<RowSpan> joined;
  std::size_t c = 0, s = 0;
  while (c < crossings.size() || s < spans.size()) {
    const std::int64_t row = std::min(c < crossings.size() ? crossings[c].row : INT64_MAX,
                                      s < spans.size() ? spans[s].row : INT64_MAX);
    runs.clear();
    std::size_t end = c;
    while (end < crossings.size() && crossings[end].row == row) ++end;
    if (row > box.bottom && row < box.top) InteriorRuns({crossings.data() + c, end - c}, rule, runs);
    c = end;
    for (; s < spans.size() && spans[s].row == row; ++s) runs.push_back({spans[s].left, spans[s].right});
    JoinRuns(row, runs, joined);
  }
  return target.PaintRuns(joined);
}

}  // namespace rip
