#include "raster/primitives/polygon_fill.h"

#include <algorithm>
#include <vector>

#include "raster/primitives/drawing_common.h"
#include "raster/primitives/line_walk.h"

namespace rip {
namespace {

// One edge of the figure as the row pass meets it: the rows where it paints pixels and the rows
// where it crosses, from the lower end's row up. A steep edge paints and crosses every row but
// its upper end's; a flat edge paints all its pixels and crosses every row but its upper end's
// at the left of its run; a horizontal edge, a point and the line of a two-point ring paint
// their rows and cross none.
struct RowEdge {
  LineWalk walk;
  std::int64_t last_paint;  // rows above the lower end that paint
  std::int64_t crossings;   // rows above the lower end that cross, from 0
  std::int32_t winding;

  std::int64_t Bottom() const { return walk.BottomRow(); }
  std::int64_t Top() const { return walk.BottomRow() + last_paint; }
};

RowEdge PolygonEdge(POINT from, POINT to) {
  const LineWalk walk(from, to);
  if (walk.Horizontal()) return {walk, 0, 0, 0};
  return {walk, walk.Steep() ? walk.Rows() - 1 : walk.Rows(), walk.Rows(), to.y > from.y ? 1 : -1};
}

RowEdge LineEdge(POINT a, POINT b) {
  const LineWalk walk(a, b);
  return {walk, walk.Rows(), 0, 0};
}

// Sorts the few items of one row: by insertion while they are few, as they mostly are.
template <class T, class Less>
void SortFew(std::vector<T>& items, Less less) {
  if (items.size() > 16) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  for (std::size_t i = 1; i < items.size(); ++i) {
    const T item = items[i];
    std::size_t j = i;
    for (; j > 0 && less(item, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

// Joins the runs of one row into runs apart from each other, so each pixel is painted once.
void JoinRuns(std::int64_t row, std::vector<RowRun>& runs, std::vector<RowSpan>& out) {
  SortFew(runs, [](const RowRun& a, const RowRun& b) { return a.left < b.left; });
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

  // The work rows of this thread, kept from call to call; a call made while one is running (from
  // a progress callback) takes rows of its own.
  struct Scratch {
    std::vector<RowEdge> edges;
    std::vector<const RowEdge*> active;
    std::vector<EdgeCrossing> crossings;
    std::vector<RowRun> runs;
    std::vector<RowSpan> joined;
    bool busy = false;
  };
  thread_local Scratch kept;
  Scratch own;
  Scratch& scratch = kept.busy ? own : kept;
  // What a large figure made is not kept.
  struct Release {
    Scratch& s;
    ~Release() {
      s.busy = false;
      if (s.joined.capacity() > (std::size_t(1) << 16)) s.joined = {};
      if (s.edges.capacity() > (std::size_t(1) << 16)) s.edges = {};
    }
  } release{scratch};
  scratch.busy = true;
  std::vector<RowEdge>& edges = scratch.edges;
  std::vector<const RowEdge*>& active = scratch.active;
  std::vector<EdgeCrossing>& crossings = scratch.crossings;
  std::vector<RowRun>& runs = scratch.runs;
  std::vector<RowSpan>& joined = scratch.joined;
  edges.clear();
  active.clear();
  joined.clear();
  const std::int32_t whole = std::int32_t(points.size());
  std::size_t first = 0;
  for (std::size_t ring = 0; ring < (counts.empty() ? 1 : counts.size()); ++ring) {
    const std::size_t n = std::size_t(counts.empty() ? whole : counts[ring]);
    const std::span<const POINT> p = points.subspan(first, n);
    first += n;
    if (n <= 2) {
      edges.push_back(LineEdge(p[0], p[n - 1]));
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) edges.push_back(PolygonEdge(p[i], p[(i + 1) % n]));
  }
  // Edges join the active ones at the row where they start (or the work's first), and leave
  // after their last row of pixels.
  std::sort(edges.begin(), edges.end(),
            [](const RowEdge& a, const RowEdge& b) { return a.Bottom() < b.Bottom(); });
  std::size_t next = 0;
  for (std::int64_t row = work.bottom; row <= work.top; ++row) {
    for (; next < edges.size() && edges[next].Bottom() <= row; ++next) {
      if (edges[next].Top() >= row) active.push_back(&edges[next]);
    }
    std::erase_if(active, [row](const RowEdge* e) { return e->Top() < row; });
    if (active.empty()) {
      if (next == edges.size()) break;
      continue;
    }
    runs.clear();
    crossings.clear();
    for (const RowEdge* e : active) {
      const std::int64_t k = row - e->Bottom();
      const RowRun run = e->walk.Run(k);
      const std::int64_t left = std::max<std::int64_t>(run.left, work.left);
      const std::int64_t right = std::min<std::int64_t>(run.right, work.right);
      if (left <= right) runs.push_back({left, right});
      // A crossing beside the work is held just beside it: the runs it bounds stay the same.
      if (k < e->crossings)
        crossings.push_back(
            {row,
             std::clamp<std::int64_t>(run.left, std::int64_t(work.left) - 1, std::int64_t(work.right) + 1),
             e->winding});
    }
    // Only the edges paint the lowest and the highest row of the figure.
    if (row > box.bottom && row < box.top && crossings.size() > 1) {
      SortFew(crossings, [](const EdgeCrossing& a, const EdgeCrossing& b) { return a.x < b.x; });
      InteriorRuns(crossings, rule, runs);
    }
    JoinRuns(row, runs, joined);
  }
  return target.PaintRuns(joined);
}

}  // namespace rip
