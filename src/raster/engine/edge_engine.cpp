#include "raster/engine/edge_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "core/task_split.h"
#include "raster/context/context_base.h"
#include "raster/engine/fpu_guard.h"
#include "raster/geometry/cubic_geometry.h"

namespace rip {

namespace {

constexpr double kGrid = 64.0;
constexpr int kMaxFlattenDepth = 16;

// The least run of rows worth a task of its own, in pixels of the clip's width: a task sweeps
// the rows below its own again without painting them, so pieces stay few.
constexpr std::int64_t kLeastSweepPiecePixels = std::int64_t{1} << 18;

// Rounded to the nearest 1/64, ties to even (the guard holds the rounding direction).
double Snap(double y) { return std::nearbyint(y * kGrid) / kGrid; }

bool Finite(DPOINT p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// floor and ceil without the library call, for the columns of a row (held to the clip, far
// inside 2^52): a value whose magnitude reaches 2^52 is whole already.
double Floor(double x) {
  constexpr double kWhole = 4503599627370496.0;
  if (!(std::fabs(x) < kWhole)) return x;
  const double t = double(std::int64_t(x));
  return t > x ? t - 1 : t;
}
double Ceil(double x) { return -Floor(-x); }

WAAEdgeEngine::Edge MakeEdge(double x0, double y0, double x1, double y1, int direction) {
  return {x0, y0, x1, y1, direction, (x1 - x0) / (y1 - y0)};
}

double XAt(const WAAEdgeEngine::Edge& e, double y) {
  if (y == e.y0) return e.x0;
  if (y == e.y1) return e.x1;
  return e.x0 + (y - e.y0) * e.dxdy;
}

template <class P>
double XAtPiece(const P& p, double y) {
  if (y == p.ya) return p.xa;
  if (y == p.yb) return p.xb;
  return p.xa + (y - p.ya) * p.dxdy;
}

// Whether m lies within 1/8 pixel of the chord a -> b.
bool FlatAgainst(DPOINT m, DPOINT a, DPOINT b) {
  const double cx = b.x - a.x, cy = b.y - a.y;
  const double cross = (m.y - a.y) * cx - (m.x - a.x) * cy;
  return (cx * cx + cy * cy) / 64.0 >= cross * cross;
}

DPOINT Mid(DPOINT a, DPOINT b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Stable and linear on input that is nearly in order, as the rows of a sweep are.
template <class T, class Less>
void InsertionSort(std::vector<T>& v, Less less) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (!less(v[i], v[i - 1])) continue;
    T item = v[i];
    std::size_t j = i;
    for (; j > 0 && less(item, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = item;
  }
}

}  // namespace

void WAAEdgeEngine::SetUp(const RRECT& clip) {
  clip_ = clip;
  box_ = {double(clip.left), double(clip.bottom), double(clip.right) + 1.0, double(clip.top) + 1.0};
  edges_.clear();
  touched_lo_ = INT32_MAX, touched_hi_ = -1;
}

// Keeps the part of the segment inside the clip's rows; a part wholly left of the clip folds
// onto its left side (it still covers everything to its right), one wholly right is dropped.
bool WAAEdgeEngine::AddLine(DPOINT a, DPOINT b) {
  if (!Finite(a) || !Finite(b)) return false;
  int direction = 1;
  if (a.y > b.y) {
    std::swap(a, b);
    direction = -1;
  }
  a.y = Snap(a.y);
  b.y = Snap(b.y);
  if (a.y == b.y || a.y >= box_.top || b.y <= box_.bottom) return true;
  if (a.x <= box_.left && b.x <= box_.left) {
    edges_.push_back(
        MakeEdge(box_.left, std::max(a.y, box_.bottom), box_.left, std::min(b.y, box_.top), direction));
    return true;
  }
  if (a.x >= box_.right && b.x >= box_.right) return true;
  const Edge whole = MakeEdge(a.x, a.y, b.x, b.y, direction);
  const double y0 = std::max(a.y, box_.bottom), y1 = std::min(b.y, box_.top);
  edges_.push_back(MakeEdge(XAt(whole, y0), y0, XAt(whole, y1), y1, direction));
  return true;
}

void WAAEdgeEngine::AddFlatCubic(const DPOINT p[4], int depth) {
  // A monotonic piece lies within the box of its ends.
  const double ylo = std::min(p[0].y, p[3].y), yhi = std::max(p[0].y, p[3].y);
  if (yhi <= box_.bottom || ylo >= box_.top) return;
  const bool left = p[0].x <= box_.left && p[3].x <= box_.left;
  const bool right = p[0].x >= box_.right && p[3].x >= box_.right;
  if (right) return;
  const DPOINT m01 = Mid(p[0], p[1]), m12 = Mid(p[1], p[2]), m23 = Mid(p[2], p[3]);
  const DPOINT m012 = Mid(m01, m12), m123 = Mid(m12, m23), mid = Mid(m012, m123);
  const bool flat =
      left || depth >= kMaxFlattenDepth ||
      (FlatAgainst(mid, p[0], p[3]) && FlatAgainst(Mid(Mid(p[0], m01), Mid(m01, m012)), p[0], p[3]) &&
       FlatAgainst(Mid(Mid(m123, m23), Mid(m23, p[3])), p[0], p[3]) &&
       FlatAgainst(Mid(Mid(m01, m012), Mid(m012, mid)), p[0], p[3]) &&
       FlatAgainst(Mid(Mid(mid, m123), Mid(m123, m23)), p[0], p[3]));
  if (flat) {
    AddLine(p[0], p[3]);
    return;
  }
  const DPOINT first[4] = {p[0], m01, m012, mid};
  const DPOINT second[4] = {mid, m123, m23, p[3]};
  AddFlatCubic(first, depth + 1);
  AddFlatCubic(second, depth + 1);
}

bool WAAEdgeEngine::AddCubic(const DPOINT points[4]) {
  for (int i = 0; i < 4; ++i)
    if (!Finite(points[i])) return false;
  DPOINT chain[kMaxMonotonicChain];
  const int pieces = CubicMonotonicSplit(points, chain);
  for (int k = 0; k < pieces; ++k) AddFlatCubic(chain + 3 * k, 0);
  return true;
}

int WAAEdgeEngine::FillPath(const DPOINT* points, const NODETYPE* types, int count, const RRECT& clip,
                            CRIPBitmap* sink, bool nonzero) {
  if (!points || !types || !sink || count < 1) return 0;
  FpuPrecisionGuard guard;
  try {
    SetUp(clip);
    if (count < 3) return 1;
    DPOINT previous = points[0], start = points[0];
    bool open = false;  // the figure has a segment since its start
    auto close = [&] {
      if (open && (previous.x != start.x || previous.y != start.y) && !AddLine(previous, start)) return false;
      open = false;
      return true;
    };
    for (int i = 0; i < count; ++i) {
      const int kind = NodeKind(types[i]);
      if (kind == kKindSkip) return 0;
      if (kind == kKindMoveTo) {
        if (!close()) return 0;
        start = previous = points[i];
      } else if (kind == kKindLineTo) {
        if (!AddLine(previous, points[i])) return 0;
        previous = points[i];
        open = true;
      } else {
        if (i + 3 > count) break;  // a cubic without its two points ends the path
        const DPOINT cubic[4] = {previous, points[i], points[i + 1], points[i + 2]};
        if (!AddCubic(cubic)) return 0;
        previous = points[i + 2];
        open = true;
        i += 2;
      }
    }
    if (!close()) return 0;
    Sweep(*sink, nonzero);
    return 1;
  } catch (const std::bad_alloc&) {
    sink->PopRecords(nullptr, sink->Count());
    return 0;
  }
}

int WAAEdgeEngine::FillPolygon(const DPOINT* points, int count, const RRECT& clip, CRIPBitmap* sink,
                               bool nonzero) {
  if (!points || !sink || count < 1) return 0;
  FpuPrecisionGuard guard;
  try {
    SetUp(clip);
    if (count < 3) return 1;
    const DPOINT last = points[count - 1];
    if ((last.x != points[0].x || last.y != points[0].y) && !AddLine(last, points[0])) return 0;
    for (int i = 0; i + 1 < count; ++i)
      if (!AddLine(points[i], points[i + 1])) return 0;
    Sweep(*sink, nonzero);
    return 1;
  } catch (const std::bad_alloc&) {
    sink->PopRecords(nullptr, sink->Count());
    return 0;
  }
}

// Rows from the clip's bottom up, skipping rows that no edge reaches. Each row's pieces are
// cut into bands in which no two cross; in a band the rule picks the pieces that bound the
// shape, and each boundary adds (or takes away) the exact area to its right, column by column.
// A row's coverage depends on the edges alone, so a large figure's rows are cut into runs on
// the image's tile grid, each swept by an engine and a sink of its own in a task.
void WAAEdgeEngine::Sweep(CRIPBitmap& sink, bool nonzero) {
  sink.PopRecords(nullptr, sink.Count());
  const int width = clip_.right - clip_.left + 1;
  if (edges_.empty() || width < 1) {
    sink.FlushCoverageRuns();
    return;
  }
  std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  double highest = edges_[0].y1;
  for (const Edge& e : edges_) highest = std::max(highest, e.y1);
  // The rows that edges reach, within the clip.
  const RRECT rows{clip_.left, std::int32_t(std::min<double>(clip_.top, std::ceil(highest) - 1)), clip_.right,
                   std::int32_t(std::max<double>(clip_.bottom, std::floor(edges_[0].y0)))};
  if (rows.bottom <= rows.top && SweepInTasks(sink, nonzero, rows)) return;
  SweepRows(edges_, sink, nonzero, clip_.bottom, clip_.top);
  sink.FlushCoverageRuns();
}

bool WAAEdgeEngine::SweepInTasks(CRIPBitmap& sink, bool nonzero, const RRECT& rows) {
  const std::int64_t pixels =
      (std::int64_t(rows.right) - rows.left + 1) * (std::int64_t(rows.top) - rows.bottom + 1);
  const int wanted = SplitPieceCount(pixels, kLeastSweepPiecePixels);
  if (wanted < 2 || !sink.Twin()) return false;
  RRECT parts[kMostPieces];
  const int count = CutAreaOnGrid(sink.Image(), rows, wanted, true, parts);
  if (count < 2) return false;
  struct Work {
    const WAAEdgeEngine& engine;
    const CRIPBitmap& sink;
    bool nonzero;
  } work{*this, sink, nonzero};
  const auto piece = [](void* context, const RRECT& part, _tag_RS&) {
    const Work& w = *static_cast<const Work*>(context);
    FpuPrecisionGuard guard;
    std::unique_ptr<CRIPBitmap> own = w.sink.Twin();
    if (!own) return false;
    WAAEdgeEngine engine;
    engine.clip_ = w.engine.clip_;
    engine.box_ = w.engine.box_;
    engine.SweepRows(w.engine.edges_, *own, w.nonzero, part.bottom, part.top);
    own->FlushCoverageRuns();
    return !own->Failed();
  };
  const std::int32_t status = RunRectPieces(count, parts, nullptr, piece, &work);
  if (status == kTaskNoPool) return false;
  sink.FlushCoverageRuns();
  if (status != kTaskOk) sink.NoteFailure();
  return true;
}

// Sweeps rows first .. last of `edges` (sorted by their lower ends) into the sink; the rows
// below `first` only bring the active edges and their order up to it, as a sweep from the
// clip's bottom row would have them.
void WAAEdgeEngine::SweepRows(const std::vector<Edge>& edges, CRIPBitmap& sink, bool nonzero,
                              std::int64_t first, std::int64_t last) {
  const int width = clip_.right - clip_.left + 1;
  area_.assign(std::size_t(width) + 2, 0.0);
  cover_.assign(std::size_t(width) + 2, 0.0);
  marked_.assign(std::size_t(width) + 2 + 8, 0);
  std::vector<Edge> active;
  std::size_t next = 0;
  for (std::int64_t row = clip_.bottom; row <= last; ++row) {
    if (active.empty()) {
      if (next == edges.size()) break;
      row = std::max<std::int64_t>(row, std::int64_t(std::floor(edges[next].y0)));
      if (row > last) break;
    }
    const double bottom = double(row), top = bottom + 1.0;
    while (next < edges.size() && edges[next].y0 < top) active.push_back(edges[next++]);
    std::erase_if(active, [&](const Edge& e) { return e.y1 <= bottom; });
    // Kept in order of x across the row's middle: from one row to the next the order hardly
    // changes, so the insertion sort does little and the bands below start out nearly sorted.
    const double middle = bottom + 0.5;
    for (Edge& e : active) e.key = XAt(e, std::clamp(middle, e.y0, e.y1));
    InsertionSort(active, [](const Edge& a, const Edge& b) { return a.key < b.key; });
    if (row < first) continue;
    pieces_.clear();
    for (const Edge& e : active) {
      const double ya = std::max(e.y0, bottom), yb = std::min(e.y1, top);
      if (ya < yb) pieces_.push_back({XAt(e, ya), ya, XAt(e, yb), yb, e.direction, 0, 0, e.dxdy});
    }
    if (pieces_.empty()) continue;
    CoverRow(int(row), nonzero);
    EmitRow(sink, int(row));
  }
}

void WAAEdgeEngine::CoverRow(int row, bool nonzero) {
  const double bottom = double(row), top = bottom + 1.0;
  events_.clear();
  events_.push_back(bottom);
  events_.push_back(top);
  for (const Piece& p : pieces_) {
    if (p.ya > bottom) events_.push_back(p.ya);
    if (p.yb < top) events_.push_back(p.yb);
  }
  std::sort(events_.begin(), events_.end());
  events_.erase(std::unique(events_.begin(), events_.end()), events_.end());
  const std::size_t levels = events_.size();
  std::vector<double>& crossings = crossings_;

  // Applies the rule to the band's pieces, ordered left to right.
  auto apply = [&](double ylo, double yhi) {
    int winding = 0;
    for (const Piece& p : band_) {
      const int after = nonzero ? winding + p.direction : winding ^ 1;
      if ((winding != 0) != (after != 0)) AddBoundary(after != 0 ? 1.0 : -1.0, p.lo, ylo, p.hi, yhi);
      winding = after;
    }
  };
  auto order = [&](double ylo, double yhi) {
    for (Piece& p : band_) {
      p.lo = XAtPiece(p, ylo);
      p.hi = XAtPiece(p, yhi);
    }
    std::sort(band_.begin(), band_.end(), [](const Piece& a, const Piece& b) {
      return a.lo + a.hi != b.lo + b.hi ? a.lo + a.hi < b.lo + b.hi : a.lo < b.lo;
    });
  };

  for (std::size_t k = 0; k + 1 < levels; ++k) {
    const double ylo = events_[k], yhi = events_[k + 1];
    band_.clear();
    for (const Piece& p : pieces_)
      if (p.ya <= ylo && p.yb >= yhi) band_.push_back(p);
    if (band_.empty()) continue;
    for (Piece& p : band_) {
      p.lo = XAtPiece(p, ylo);
      p.hi = XAtPiece(p, yhi);
    }
    InsertionSort(band_,
                  [](const Piece& a, const Piece& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
    // Sorting the bottom order into the top order exchanges exactly the pairs that cross.
    crossings.clear();
    bool exchanged = false;
    for (std::size_t i = 1; i < band_.size(); ++i) {
      for (std::size_t j = i; j > 0 && band_[j - 1].hi > band_[j].hi; --j) {
        exchanged = true;
        const Piece &a = band_[j - 1], &b = band_[j];
        const double gap_lo = b.lo - a.lo, gap_hi = a.hi - b.hi;  // both >= 0, not both 0
        const double y = ylo + (yhi - ylo) * (gap_lo / (gap_lo + gap_hi));
        if (y > ylo && y < yhi) crossings.push_back(y);
        std::swap(band_[j - 1], band_[j]);
      }
    }
    if (crossings.empty()) {
      // Without an exchange the bottom and top orders agree, and so does the middle one.
      if (exchanged)
        std::sort(band_.begin(), band_.end(), [](const Piece& a, const Piece& b) {
          return a.lo + a.hi != b.lo + b.hi ? a.lo + a.hi < b.lo + b.hi : a.lo < b.lo;
        });
      apply(ylo, yhi);
      continue;
    }
    std::sort(crossings.begin(), crossings.end());
    crossings.erase(std::unique(crossings.begin(), crossings.end()), crossings.end());
    double y0 = ylo;
    for (std::size_t c = 0; c <= crossings.size(); ++c) {
      const double y1 = c < crossings.size() ? crossings[c] : yhi;
      order(y0, y1);
      apply(y0, y1);
      y0 = y1;
    }
  }
}

// Adds sign x the area right of the segment (ya < yb) in each column of the current row. The
// segment is first held to the clip's columns: what lies left of them covers them all, what
// lies right of them covers none.
void WAAEdgeEngine::AddBoundary(double sign, double xa, double ya, double xb, double yb) {
  const double left = box_.left, right = box_.right;
  const std::int64_t width = std::int64_t(clip_.right) - clip_.left + 1, first = clip_.left;
  // The rows and the marks in locals: a store to a column must not make them read again.
  double* const area = area_.data();
  double* const cover = cover_.data();
  std::uint8_t* const marked = marked_.data();
  int lo = touched_lo_, hi = touched_hi_;
  // One part inside one column, or folded onto the left side.
  auto cell = [&](double x0, double y0, double x1, double y1) {
    const double dy = y1 - y0;
    if (dy <= 0) return;
    const std::int64_t c = std::max<std::int64_t>(std::int64_t(Floor(std::min(x0, x1))) - first, 0);
    if (c >= width) return;
    area[c] += sign * dy * (double(c + first) + 1.0 - (x0 + x1) / 2);
    cover[c + 1] += sign * dy;
    marked[c] = 1;
    lo = std::min(lo, int(c)), hi = std::max(hi, int(c));
  };
  struct KeepMarks {
    WAAEdgeEngine& engine;
    const int &lo, &hi;
    ~KeepMarks() { engine.touched_lo_ = lo, engine.touched_hi_ = hi; }
  } keep{*this, lo, hi};
  // A part between the sides, cut at every column boundary it crosses.
  auto columns = [&](double x0, double y0, double x1, double y1) {
    const double lo = std::min(x0, x1), hi = std::max(x0, x1);
    if (x0 == x1 || Floor(lo) + 1 >= hi) {
      cell(x0, y0, x1, y1);
      return;
    }
    const double slope = (y1 - y0) / (x1 - x0);
    double px = x0, py = y0;
    if (x1 > x0) {
      for (double b = Floor(lo) + 1; b < hi; b += 1) {
        const double qy = y0 + (b - x0) * slope;
        cell(px, py, b, qy);
        px = b;
        py = qy;
      }
    } else {
      for (double b = Ceil(hi) - 1; b > lo; b -= 1) {
        const double qy = y0 + (b - x0) * slope;
        cell(px, py, b, qy);
        px = b;
        py = qy;
      }
    }
    cell(px, py, x1, y1);
  };
  if (xa >= left && xa <= right && xb >= left && xb <= right) {
    columns(xa, ya, xb, yb);  // the usual case: nothing to hold
    return;
  }
  struct Cut {
    double x, y;
  };
  Cut cuts[3];
  int n = 0;
  for (double side : {left, right})
    if ((xa < side && xb > side) || (xa > side && xb < side))
      cuts[n++] = {side, ya + (side - xa) * ((yb - ya) / (xb - xa))};
  if (n == 2 && cuts[0].y > cuts[1].y) std::swap(cuts[0], cuts[1]);
  cuts[n++] = {xb, yb};
  double px = xa, py = ya;
  for (int i = 0; i < n; ++i) {
    const double qx = cuts[i].x, qy = std::clamp(cuts[i].y, ya, yb);
    const double mx = (px + qx) / 2;
    if (mx <= left)
      cell(left, py, left, qy);
    else if (mx < right)
      columns(std::clamp(px, left, right), py, std::clamp(qx, left, right), qy);
    px = qx;
    py = qy;
  }
}

// The row's coverage is the running sum of the cover steps plus each column's own area; only
// the columns that an edge touched can differ from the column before them.
void WAAEdgeEngine::EmitRow(CRIPBitmap& sink, int row) {
  const int width = clip_.right - clip_.left + 1;
  if (touched_hi_ < 0) return;
  // In locals, so that a record written to the sink does not make them read again.
  double* const area = area_.data();
  double* const cover = cover_.data();
  const std::uint8_t* const marked = marked_.data();
  const int first = clip_.left, lo = touched_lo_, hi = touched_hi_;
  double acc = 0;
  int run_x = 0, run_len = 0, run_value = 0;
  auto add = [&](int x, int n, int v) {
    if (n <= 0) return;
    if (v == run_value && run_x + run_len == x) {
      run_len += n;
      return;
    }
    if (run_len > 0 && run_value > 0) sink.AppendCoverageRun(first + run_x, row, run_value, run_len);
    run_x = x;
    run_len = n;
    run_value = v;
  };
  // Rounded half to even: the guard holds the rounding direction at nearest, under which adding
  // and taking away 1.5 * 2^52 rounds a value of 0 to 255 as lrint does, without the call.
  auto value_of = [](double coverage) {
    constexpr double kRound = 6755399441055744.0;
    const double v = std::clamp(coverage, 0.0, 1.0) * 255.0;
    return v >= 0 ? int((v + kRound) - kRound) : int(std::lrint(v));
  };
  int next = lo;
  // The touched columns in order, read from their marks eight at a time (the lowest address is
  // the word's low byte): a row's few hundred columns are found faster than they are sorted.
  for (int word = lo & ~7; word <= hi; word += 8) {
    std::uint64_t marks;
    std::memcpy(&marks, marked + word, 8);
    for (; marks != 0; marks &= marks - 1) {
      const int c = word + std::countr_zero(marks) / 8;
      if (c > next) add(next, c - next, value_of(acc));
      acc += cover[c];
      add(c, 1, value_of(acc + area[c]));
      // The step into the next column is taken here, so that column need not be marked. The
      // columns read are left at 0 for the next row.
      acc += cover[c + 1];
      cover[c] = cover[c + 1] = area[c] = 0;
      next = c + 1;
    }
  }
  add(next, width - next, value_of(acc));
  if (run_len > 0 && run_value > 0) sink.AppendCoverageRun(first + run_x, row, run_value, run_len);
  std::memset(&marked_[std::size_t(lo)], 0, std::size_t(hi - lo + 1));
  touched_lo_ = INT32_MAX, touched_hi_ = -1;
}

}  // namespace rip
