/*
 * Turns polygons and paths into a table of rising edges and keeps the list of those active on the
 * current row, ordered by x. AddPolygon and AddPath reserve room, pass lines and cubics to the
 * converter's AddLine and AddCurve, and end with SortEdges, which links the table and sets the
 * range of rows. On a row, StartEdge brings a new edge to it, InsertActiveEdge links it in, and
 * UpdateActiveEdges steps the older ones. The inner converter steps cubics directly and rounds x
 * up, while the border converter flattens them to lines and keeps the fraction. The edges live in
 * the thread's shared buffer or on the heap.
 */
#include "raster/engine/scan_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/saturate.h"
#include "platform/allocation.h"
#include "raster/buffers.h"

namespace rip {
namespace {

// Whether this thread's edge buffer is lent to a converter: a fill nested inside another
// takes the heap.
thread_local bool edge_buffer_lent = false;

// Null means that the block is already lent or could not be had, and the caller then turns to the
// heap. The flag belongs to the thread, so the edges must be released on the thread that borrowed
// the block.
void* BorrowEdgeBuffer() {
  if (edge_buffer_lent) return nullptr;
  void* block = RasterizerEdgeBuffer();
  if (block) edge_buffer_lent = true;
  return block;
}

void ReturnEdgeBuffer() { edge_buffer_lent = false; }

template <class Edge>
constexpr std::int64_t kBuffered =
    std::is_same_v<Edge, CURVE_EDGE> ? kBufferedCurveEdges : kBufferedLineEdges;

bool SamePoint(DPOINT a, DPOINT b) { return a.x == b.x && a.y == b.y; }

// The edges a path can add: one a line, five a cubic, one for each figure's closing segment.
std::int64_t PathEdgeBound(const NODETYPE* types, int count) {
  // Starts at 1 for the closing segment of the last figure. A start, two lines and a cubic give 1
  // + 1 + 2 + 5 = 9. This is only the first size of the table: AppendEdge grows it when a
  // flattened cubic yields more.
  std::int64_t n = 1;
  for (int i = 0; i < count; ++i) {
    const int kind = int(types[i]) >> kNodeKindShift;
    if (kind == 1) n += 1;
    if (kind == 0) n += 1;
    if (kind == 3) {
      if (i + 2 >= count) break;
      n += 5;
      i += 2;
    }
  }
  return n;
}

}  // namespace

// A value that is not finite sets refused_, which ends the loops of AddPolygon and AddPath and
// makes them return false, so one bad number refuses the whole outline.
bool WScanConvertBase::Finite(std::initializer_list<double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) {
      refused_ = true;
      return false;
    }
  }
  return true;
}

void WScanConvertBase::SetClip(const DRECT& rect) {
  clip = rect;
  clip_left = TruncToInt(rect.left);
  clip_top = TruncToInt(rect.top);
  clip_right = TruncToInt(rect.right);
  clip_bottom = TruncToInt(rect.bottom);
}

bool WScanConvertBase::AddPolygon(const DPOINT* points, int count, const DRECT& rect) {
  ready = false;
  // One point more than needed is reserved, and a single point adds no edge: the call still
  // succeeds, with a range of rows that is empty.
  if (!points || count < 1 || !AllocateEdges(std::int64_t(count) + 1)) return false;
  SetClip(rect);
  refused_ = false;
  try {
    if (count > 1 && !SamePoint(points[count - 1], points[0])) AddLine(points[count - 1], points[0]);
    for (int i = 0; i + 1 < count && !refused_; ++i) AddLine(points[i], points[i + 1]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (refused_) return false;
  SortEdges();
  ready = true;
  return true;
}

bool WScanConvertBase::AddPath(const DPOINT* points, const NODETYPE* types, int count, const DRECT& rect) {
  ready = false;
  if (!points || !types || count < 1 || !AllocateEdges(PathEdgeBound(types, count))) return false;
  SetClip(rect);
  refused_ = false;
  try {
    DPOINT previous = points[0], start = points[0];
    int previous_kind = 0;
    for (int i = 0; i < count && !refused_; ++i) {
      const int kind = int(types[i]) >> kNodeKindShift;
      if (kind == 0) {
        // A figure is closed only if something was drawn since its start and it does not already
        // end there. Nodes of kind 2 draw nothing and leave previous_kind alone, so they do not
        // hide an open figure.
        if (i > 0 && previous_kind != 0 && !SamePoint(previous, start)) AddLine(previous, start);
        start = previous = points[i];
      } else if (kind == 1) {
        AddLine(previous, points[i]);
        previous = points[i];
      } else if (kind == 3) {
        if (i + 2 >= count) break;  // a cubic without its end: the rest is dropped
        const DPOINT cubic[4] = {previous, points[i], points[i + 1], points[i + 2]};
        double min_x = cubic[0].x, max_x = cubic[0].x, min_y = cubic[0].y, max_y = cubic[0].y;
        for (const DPOINT& p : cubic) {
          min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
          min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
        }
        if (!Finite({min_x, max_x, min_y, max_y})) break;
        // The curve stays within the box of its control points, so a box clear of the rows proves
        // that the curve is clear of them too. The top is excluded and the bottom included.
        if (min_y >= clip.top || max_y < clip.bottom) {
          // Wholly above or below the rows: nothing to add.
        } else if (max_x < clip.left || min_x > clip.right) {
          // Beside the clip only the net crossing of each row counts, and the straight line
          // between the ends has the same one as the curve.
          AddLine(cubic[0], cubic[3]);
        } else {
          AddCurve(cubic);
        }
        previous = cubic[3];
        i += 2;
      }
      if (kind != 2) previous_kind = kind;
    }
    if (!refused_ && previous_kind != 0 && !SamePoint(previous, start)) AddLine(previous, start);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (refused_) return false;
  SortEdges();
  ready = true;
  return true;
}

template <class Edge>
bool WScanConvertTemplate<Edge>::AllocateEdges(std::int64_t n) {
  // Edges of an earlier outline are given up first, which also frees the shared buffer for this
  // one to borrow again.
  ReleaseEdges();
  if (n <= kBuffered<Edge>) {
    if (void* block = BorrowEdgeBuffer()) {
      edges_ = static_cast<Edge*>(block);
      capacity_ = kBuffered<Edge>;
      buffered_ = true;
      return true;
    }
  }
  if (n < 1 || std::uint64_t(n) > SIZE_MAX / sizeof(Edge)) return false;
  edges_ = static_cast<Edge*>(Malloc(std::size_t(n) * sizeof(Edge)));
  capacity_ = edges_ ? n : 0;
  return edges_ != nullptr;
}

template <class Edge>
void WScanConvertTemplate<Edge>::ReleaseEdges() {
  // A borrowed block is only handed back, never freed. The lists are cleared below because they
  // point into the table.
  if (buffered_) {
    ReturnEdgeBuffer();
  } else {
    Free(edges_);
  }
  edges_ = nullptr;
  buffered_ = false;
  capacity_ = count_ = 0;
  active = pending = nullptr;
}

template <class Edge>
Edge& WScanConvertTemplate<Edge>::AppendEdge() {
  // Growing moves the table, so a reference returned earlier is dead after the next append. No
  // links are lost, since SortEdges sets them only once all edges are in.
  if (count_ == capacity_) {
    std::int64_t grown = capacity_ + 1000;
    if (grown < count_ + 1) grown = (count_ + 1 + 999) / 1000 * 1000;
    if (std::uint64_t(grown) > SIZE_MAX / sizeof(Edge)) throw std::bad_alloc();
    auto* larger = static_cast<Edge*>(Malloc(std::size_t(grown) * sizeof(Edge)));
    if (!larger) throw std::bad_alloc();
    if (count_) std::memcpy(static_cast<void*>(larger), edges_, std::size_t(count_) * sizeof(Edge));
    // ReleaseEdges sets the count to 0 and gives up the old block, so the count is saved and the
    // edges are copied before it runs.
    const std::int64_t kept = count_;
    ReleaseEdges();
    edges_ = larger;
    capacity_ = grown;
    count_ = kept;
  }
  Edge& edge = edges_[count_++];
  edge = Edge{};
  return edge;
}

template <class Edge>
void WScanConvertTemplate<Edge>::SortEdges() {
  // Row 1 with last_row 0 is an empty range, which stands on every early return below.
  row = 1;
  last_row = 0;
  active = pending = nullptr;
  if (count_ < 1) return;
  std::stable_sort(edges_, edges_ + count_,
                   [](const Edge& a, const Edge& b) { return a.y0 < b.y0 || (a.y0 == b.y0 && a.x < b.x); });
  const std::int32_t first = CeilToInt(edges_[0].y0);
  if (first > clip_top) return;
  std::int32_t last = first;
  for (std::int64_t i = 0; i < count_; ++i) {
    last = std::max(last, FloorToInt(edges_[i].y1));
    edges_[i].next = i + 1 < count_ ? &edges_[i + 1] : nullptr;
  }
  pending = edges_;
  if (last < clip_bottom) {
    pending = nullptr;
    return;
  }
  // Rows run from the ceiling of the lowest y to the floor of the highest, held to the clip
  // without its top row. An edge from 2.3 to 5.7 in a clip of 4 to 10 gives rows 4 and 5.
  row = std::max(first, clip_bottom);
  last_row = std::min(last, clip_top - 1);
}

template <class Edge>
void WScanConvertTemplate<Edge>::UpdateActiveEdges() {
  Edge** link = &active;
  while (Edge* edge = *link) {
    if (row < edge->y1) {
      StepEdge(*edge);
      link = &edge->next;
    } else {
      *link = edge->next;
    }
  }
  // Insertion in the same order: each edge moves left past the edges of larger x only.
  Edge* sorted = nullptr;
  Edge* tail = nullptr;
  for (Edge* edge = active; edge;) {
    Edge* next = edge->next;
    if (!tail || tail->x <= edge->x) {
      edge->next = nullptr;
      (tail ? tail->next : sorted) = edge;
      tail = edge;
    } else {
      // The search needs no test for the end of the list: the tail's x is larger than this edge's,
      // so it stops there at the latest. Equal x keep their order.
      Edge** at = &sorted;
      while ((*at)->x <= edge->x) at = &(*at)->next;
      edge->next = *at;
      *at = edge;
    }
    edge = next;
  }
  active = sorted;
}

template <class Edge>
void WScanConvertTemplate<Edge>::InsertActiveEdge(Edge* edge) {
  Edge** at = &active;
  while (*at && (*at)->x <= edge->x) at = &(*at)->next;
  edge->next = *at;
  *at = edge;
}

// The member bodies are in this source, so other sources can link only to the two edge types
// instantiated here.
template class WScanConvertTemplate<CURVE_EDGE>;
template class WScanConvertTemplate<LINE_EDGE>;

// The inner converter.

void WScanConvertInner::AddLine(DPOINT p0, DPOINT p1) {
  if (!Finite({p0.x, p0.y, p1.x, p1.y})) return;
  const std::uint32_t a = OutcodeDRect(clip, p0), b = OutcodeDRect(clip, p1);
  if (a & b & 3) return;
  // A line wholly beside the clip keeps its rows and direction but stands upright one column
  // outside.
  if (a & b & 8) p0.x = p1.x = double(clip_left) - 1;
  if (a & b & 4) p0.x = p1.x = double(clip_right) + 1;
  AppendLine(p0, p1);
}

void WScanConvertInner::AppendLine(DPOINT p0, DPOINT p1) {
  // Level lines go here too, so the division below has no zero divisor. A quotient that still
  // overflows refuses the outline.
  if (std::floor(p0.y) == std::floor(p1.y)) return;
  const bool falling = p0.y >= p1.y;
  const DPOINT lo = falling ? p1 : p0, hi = falling ? p0 : p1;
  const double dxdy = (hi.x - lo.x) / (hi.y - lo.y);
  if (!Finite({dxdy})) return;
  CURVE_EDGE& e = AppendEdge();
  e.direction = falling ? -1 : 1;
  e.x = e.line_x = lo.x;
  e.y0 = lo.y;
  e.x1 = hi.x;
  e.y1 = hi.y;
  e.dxdy = dxdy;
  e.line = 1;
}

void WScanConvertInner::AddCurve(const DPOINT points[4]) {
  for (int i = 0; i < 4; ++i) {
    if (!Finite({points[i].x, points[i].y})) return;
  }
  DPOINT chain[kMaxMonotonicChain];
  const int pieces = CubicMonotonicSplit(points, chain);
  // The pieces share their end points, hence the stride of 3. They are appended last to first, and
  // the stable sort keeps that order among edges with equal y0 and x.
  for (int k = pieces - 1; k >= 0; --k) {
    const DPOINT* piece = chain + 3 * k;
    // A monotonic piece lies within the box of its ends, so the outcodes of the two ends decide
    // for all of it.
    const std::uint32_t a = OutcodeDRect(clip, piece[0]), b = OutcodeDRect(clip, piece[3]);
    if (a & b & 3) continue;
    if (a & b & 12) {
      const double x = a & b & 8 ? clip.left - 1.0 : clip.right + 1.0;
      AppendLine({x, piece[0].y}, {x, piece[3].y});
      continue;
    }
    const double f = std::floor(piece[0].y);
    if (f == std::floor(piece[1].y) && f == std::floor(piece[2].y) && f == std::floor(piece[3].y)) continue;
    const bool falling = piece[0].y > piece[3].y;
    // The points are reversed when y falls, so the stepper always climbs; direction keeps the
    // sense in which the outline ran.
    const DPOINT rising[4] = {piece[falling ? 3 : 0], piece[falling ? 2 : 1], piece[falling ? 1 : 2],
                              piece[falling ? 0 : 3]};
    CURVE_EDGE& e = AppendEdge();
    CubicStepperSetUp(rising, e.xs, e.ys, e.param, nullptr, nullptr);
    e.direction = falling ? -1 : 1;
    e.x = e.xs.value;
    e.y0 = e.ys.value;
    e.x1 = rising[3].x;
    e.y1 = rising[3].y;
    e.line = 0;
  }
}

// Both sample the edge at the ceiling of its x on the row, the first row and the later ones
// alike, so that an edge on a whole x keeps that x.
void WScanConvertInner::StartEdge(CURVE_EDGE& e) {
  if (e.line) {
    e.line_x = (row - e.y0) * e.dxdy + e.line_x;
    e.x = std::ceil(e.line_x);
  } else {
    AdvanceCubicStepper(e.ys, e.xs, e.param, row);
    e.x = std::ceil(e.xs.value);
  }
}

void WScanConvertInner::StepEdge(CURVE_EDGE& e) {
  if (e.line) {
    // The step is added to the exact line_x, not to the rounded x, so rounding up does not build
    // up from row to row.
    e.line_x += e.dxdy;
    e.x = std::ceil(e.line_x);
  } else {
    AdvanceCubicStepper(e.ys, e.xs, e.param, row);
    e.x = std::ceil(e.xs.value);
  }
}

// The border converter.

void WScanConvertBorder::AddLine(DPOINT p0, DPOINT p1) {
  if (!Finite({p0.x, p0.y, p1.x, p1.y})) return;
  // The shift comes before the clip test and the floors, so both see the moved line. An end at y =
  // 5 becomes 5.01: an edge that starts there begins at row 6, and one that ends there still
  // covers row 5.
  p0.x += 0.5, p1.x += 0.5;
  p0.y += 0.01, p1.y += 0.01;
  const std::uint32_t a = OutcodeDRect(clip, p0), b = OutcodeDRect(clip, p1);
  if (a & b & 3) return;
  if (a & b & 8) p0.x = p1.x = double(clip_left) - 1;
  if (a & b & 4) p0.x = p1.x = double(clip_right) + 1;
  if (std::floor(p0.y) == std::floor(p1.y)) return;
  // Exchanging the ends changes the sign of both differences, so the quotient holds for either
  // direction.
  const double dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  if (!Finite({dxdy})) return;
  const bool falling = p0.y >= p1.y;
  LINE_EDGE& e = AppendEdge();
  e.direction = falling ? -1 : 1;
  e.x = falling ? p1.x : p0.x;
  e.y0 = falling ? p1.y : p0.y;
  e.y1 = falling ? p0.y : p1.y;
  e.dxdy = dxdy;
}

void WScanConvertBorder::AddCurve(const DPOINT points[4]) {
  // 128 segments need 129 points. Each segment is shifted and clipped by AddLine on its own.
  DPOINT flat[129];
  const int segments = FlattenCubic(points, flat, 128);
  for (int i = 0; i < segments && !refused_; ++i) AddLine(flat[i], flat[i + 1]);
}

// The x at y0 is overwritten by the x on the row, so a second call for the same edge would move it
// twice.
void WScanConvertBorder::StartEdge(LINE_EDGE& e) { e.x = (row - e.y0) * e.dxdy + e.x; }

void WScanConvertBorder::StepEdge(LINE_EDGE& e) { e.x += e.dxdy; }

}  // namespace rip
