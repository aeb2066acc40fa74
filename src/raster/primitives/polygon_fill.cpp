#include "raster/primitives/polygon_fill.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "raster/primitives/drawing_common.h"
#include "raster/primitives/line_walk.h"

namespace rip {
namespace {

// One edge of the figure as the row pass meets it: the rows where it paints pixels and the rows
// where it crosses. A steep edge paints and crosses every row but its upper end's; a flat edge
// paints all its pixels and crosses every row but its upper end's at the left of its run; a
// horizontal edge, a point and the line of a two-point ring paint their rows and cross none.
// An edge joins the pass at its first row in the work, where its cursor starts.
struct RowEdge {
  std::int64_t bottom;      // the first row that paints
  std::int64_t top;         // the last row that paints
  std::int64_t last_cross;  // the last row that crosses; below the first when none
  std::int32_t winding;
  LineRowCursor cursor;
};

RowEdge MakeEdge(const LineWalk& walk, std::int64_t top, std::int64_t last_cross, std::int32_t winding,
                 std::int64_t first_row) {
  const std::int64_t bottom = walk.BottomRow();
  // An edge that ends below the work never joins; its cursor stays at its start.
  const std::int64_t k = top < first_row ? 0 : std::max<std::int64_t>(0, first_row - bottom);
  return {bottom, top, last_cross, winding, LineRowCursor(walk, k)};
}

RowEdge PolygonEdge(POINT from, POINT to, std::int64_t first_row) {
  const LineWalk walk(from, to);
  const std::int64_t bottom = walk.BottomRow();
  if (walk.Horizontal()) return MakeEdge(walk, bottom, bottom - 1, 0, first_row);
  return MakeEdge(walk, bottom + (walk.Steep() ? walk.Rows() - 1 : walk.Rows()), bottom + walk.Rows() - 1,
                  to.y > from.y ? 1 : -1, first_row);
}

RowEdge LineEdge(POINT a, POINT b, std::int64_t first_row) {
  const LineWalk walk(a, b);
  return MakeEdge(walk, walk.TopRow(), walk.BottomRow() - 1, 0, first_row);
}

// Puts the two runs in order of their left ends, without a branch.
inline void OrderPair(RowRun& a, RowRun& b) {
  const bool swap = b.left < a.left;
  const RowRun low = swap ? b : a, high = swap ? a : b;
  a = low;
  b = high;
}

// Sorts a few items by insertion, as the crossings and runs of one row mostly are; many by
// std::sort.
template <class T, class Less>
void SortFew(T* items, std::size_t n, Less less) {
  if (n > 16) {
    std::sort(items, items + n, less);
    return;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const T item = items[i];
    std::size_t j = i;
    for (; j > 0 && less(item, items[j - 1]); --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

// Where an edge crosses the current row, and which way it runs there.
struct RowCrossing {
  std::int64_t x;
  std::int32_t winding;
};

// The interior runs between sorted crossings, written from `out`; answers how many.
template <class Crossing>
std::size_t InteriorRunsInto(const Crossing* row, std::size_t n, FillRule rule, RowRun* out) {
  RowRun* end = out;
  if (rule == FillRule::kEvenOdd) {
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      if (row[i].x <= row[i + 1].x - 1) *end++ = {row[i].x, row[i + 1].x - 1};
    }
    return std::size_t(end - out);
  }
  std::int64_t sum = 0, open = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t before = sum;
    sum += row[i].winding;
    if (before == 0 && sum != 0) open = row[i].x;
    if (before != 0 && sum == 0 && row[i].x - 1 >= open) *end++ = {open, row[i].x - 1};
  }
  return std::size_t(end - out);
}

// Joins the runs of one row into runs apart from each other, so each pixel is painted once, and
// cuts them to the columns left .. right; answers how many it wrote from `out`.
std::size_t JoinRuns(std::int64_t row, RowRun* runs, std::size_t n, std::int64_t left, std::int64_t right,
                     RowSpan* out) {
  // The runs of a row of a small figure are two to four; a fixed network sorts them.
  if (n == 2) {
    OrderPair(runs[0], runs[1]);
  } else if (n == 3) {
    OrderPair(runs[0], runs[1]), OrderPair(runs[1], runs[2]), OrderPair(runs[0], runs[1]);
  } else if (n == 4) {
    OrderPair(runs[0], runs[1]), OrderPair(runs[2], runs[3]), OrderPair(runs[0], runs[2]);
    OrderPair(runs[1], runs[3]), OrderPair(runs[1], runs[2]);
  } else {
    SortFew(runs, n, [](const RowRun& a, const RowRun& b) { return a.left < b.left; });
  }
  RowSpan* end = out;
  std::size_t i = 0;
  while (i < n) {
    RowRun merged = runs[i++];
    while (i < n && runs[i].left <= merged.right + 1) merged.right = std::max(merged.right, runs[i++].right);
    const std::int64_t l = std::max(merged.left, left), r = std::min(merged.right, right);
    if (l <= r) *end++ = {row, l, r};
  }
  return std::size_t(end - out);
}

// The rows `row` .. `end`, where `a` and `b` are the only edges, both cross and the rows lie
// strictly inside the figure, as in most rows of a small one: a row is the run from the left
// crossing to the further end of the two edges' runs, the interior between them joining them.
// The rings are closed, so the windings of a row's crossings add up to 0 and both rules fill
// between two. The cursors step in registers and are stored back after; answers how many runs
// it wrote from `out`.
std::size_t FillBetweenPair(RowEdge& a, RowEdge& b, std::int64_t row, std::int64_t end, std::int64_t left,
                            std::int64_t right, RowSpan* out) {
  LineRowCursor ca = a.cursor, cb = b.cursor;
  RowSpan* written = out;
  for (; row <= end; ++row) {
    RowRun runs[2] = {ca.Run(), cb.Run()};
    ca.Next();
    cb.Next();
    OrderPair(runs[0], runs[1]);
    if (runs[0].left < runs[1].left) {
      const std::int64_t l = std::max(runs[0].left, left);
      const std::int64_t r = std::min(std::max(runs[0].right, runs[1].right), right);
      if (l <= r) *written++ = {row, l, r};
    } else {
      written += JoinRuns(row, runs, 2, left, right, written);  // no interior between equal crossings
    }
  }
  a.cursor = ca;
  b.cursor = cb;
  return std::size_t(written - out);
}

}  // namespace

CrossingList::Rows::Rows(const CrossingList& list) : list_(list), order_(list.runs_.size()) {
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
    return list.runs_[a].first_row < list.runs_[b].first_row;
  });
}

bool CrossingList::Rows::Next() {
  const std::vector<Run>& runs = list_.runs_;
  if (started_) {
    ++row_;
    // The edges that ended on the row before leave; the others step to this row.
    std::size_t kept = 0;
    for (const Active& a : active_) {
      if (a.end > row_) active_[kept++] = {*a.at, a.at + 1, a.end, a.winding};
    }
    active_.resize(kept);
  }
  if (active_.empty()) {
    if (next_ == order_.size()) return false;
    row_ = runs[order_[next_]].first_row;
  }
  started_ = true;
  for (; next_ < order_.size() && runs[order_[next_]].first_row <= row_; ++next_) {
    const Run& run = runs[order_[next_]];
    const std::int64_t* at = list_.xs_.data() + run.start + std::size_t(row_ - run.first_row);
    active_.push_back({*at, at + 1, run.first_row + std::int64_t(run.count), run.winding});
  }
  Order();
  crossings_.resize(active_.size());
  for (std::size_t i = 0; i < active_.size(); ++i) crossings_[i] = {row_, active_[i].x, active_[i].winding};
  return true;
}

void CrossingList::Rows::Order() {
  // Edges change their order only where they meet, so the order of the row before mostly
  // holds: an insertion sort, given up for a full one when too much moves.
  const std::size_t n = active_.size();
  const auto less = [](const Active& a, const Active& b) { return a.x < b.x; };
  std::size_t moves = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const Active item = active_[i];
    std::size_t j = i;
    for (; j > 0 && less(item, active_[j - 1]); --j) active_[j] = active_[j - 1];
    active_[j] = item;
    moves += i - j;
    if (moves > 8 * n) {
      std::stable_sort(active_.begin(), active_.end(), less);
      return;
    }
  }
}

void InteriorRuns(std::span<const EdgeCrossing> row, FillRule rule, std::vector<RowRun>& out) {
  const std::size_t had = out.size();
  out.resize(had + row.size() / 2 + 1);
  out.resize(had + InteriorRunsInto(row.data(), row.size(), rule, out.data() + had));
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
    std::vector<RowEdge*> active;
    std::vector<RowCrossing> crossings;
    std::vector<RowRun> runs;
    std::vector<RowSpan> joined;
    bool busy = false;
  };
  thread_local Scratch kept;
  std::unique_ptr<Scratch> own;  // made only then, so that the common call clears nothing
  Scratch& scratch = kept.busy ? *(own = std::make_unique<Scratch>()) : kept;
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
  std::vector<RowSpan>& joined = scratch.joined;
  edges.clear();
  const std::int32_t whole = std::int32_t(points.size());
  std::size_t first = 0;
  for (std::size_t ring = 0; ring < (counts.empty() ? 1 : counts.size()); ++ring) {
    const std::size_t n = std::size_t(counts.empty() ? whole : counts[ring]);
    const std::span<const POINT> p = points.subspan(first, n);
    first += n;
    if (n <= 2) {
      edges.push_back(LineEdge(p[0], p[n - 1], work.bottom));
      continue;
    }
    for (std::size_t i = 0; i < n; ++i)
      edges.push_back(PolygonEdge(p[i], p[i + 1 < n ? i + 1 : 0], work.bottom));
  }
  // A row holds at most a run of each edge and a run between each pair of crossings.
  const std::size_t edge_count = edges.size(), row_runs = edge_count + edge_count / 2 + 1;
  scratch.active.resize(edge_count);
  scratch.crossings.resize(edge_count);
  scratch.runs.resize(row_runs);
  if (joined.size() < row_runs) joined.resize(std::max<std::size_t>(row_runs, 64));
  RowEdge** const active = scratch.active.data();
  RowCrossing* const crossings = scratch.crossings.data();
  RowRun* const runs = scratch.runs.data();
  std::size_t active_count = 0, spans = 0;

  // Edges join the active ones at the row where they start (or the work's first), and leave
  // after their last row of pixels.
  SortFew(edges.data(), edge_count, [](const RowEdge& a, const RowEdge& b) { return a.bottom < b.bottom; });
  // Runs are joined whole and cut to the work's columns after; cutting each run first and
  // holding the crossings just beside the work would give the same pixels.
  const std::int64_t left = work.left, right = work.right;
  std::size_t next = 0;
  for (std::int64_t row = work.bottom; row <= work.top; ++row) {
    for (; next < edge_count && edges[next].bottom <= row; ++next) {
      if (edges[next].top >= row) active[active_count++] = &edges[next];
    }
    if (active_count == 0) {
      if (next == edge_count) break;
      continue;
    }
    if (active_count == 2 && row > box.bottom) {
      RowEdge& a = *active[0];
      RowEdge& b = *active[1];
      std::int64_t end = std::min({a.last_cross, b.last_cross, a.top - 1, b.top - 1,
                                   std::int64_t(box.top) - 1, std::int64_t(work.top)});
      if (next < edge_count) end = std::min(end, edges[next].bottom - 1);
      if (end >= row) {
        const std::size_t most = 2 * std::size_t(end - row + 1);
        if (spans + most > joined.size()) joined.resize(std::max(2 * joined.size(), spans + most));
        spans += FillBetweenPair(a, b, row, end, left, right, joined.data() + spans);
        row = end;
        continue;
      }
    }
    std::size_t run_count = 0, crossing_count = 0, kept_edges = 0;
    for (std::size_t i = 0; i < active_count; ++i) {
      RowEdge* e = active[i];
      const RowRun run = e->cursor.Run();
      runs[run_count++] = run;
      if (row <= e->last_cross) crossings[crossing_count++] = {run.left, e->winding};
      if (row < e->top) {
        e->cursor.Next();
        active[kept_edges++] = e;
      }
    }
    active_count = kept_edges;
    if (spans + row_runs > joined.size()) joined.resize(std::max(2 * joined.size(), spans + row_runs));
    // Only the edges paint the lowest and the highest row of the figure.
    if (row > box.bottom && row < box.top && crossing_count > 1) {
      SortFew(crossings, crossing_count,
              [](const RowCrossing& a, const RowCrossing& b) { return a.x < b.x; });
      run_count += InteriorRunsInto(crossings, crossing_count, rule, runs + run_count);
    }
    spans += JoinRuns(row, runs, run_count, left, right, joined.data() + spans);
  }
  return target.PaintRuns(std::span(joined.data(), spans));
}

}  // namespace rip
