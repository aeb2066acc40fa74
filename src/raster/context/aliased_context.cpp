/*
 * Turns segments and filled figures into whole-pixel runs appended to the sink. LineSegment shifts
 * both ends by half a pixel so that a floor names the pixel, clips them, has SetUpLineStepper work
 * out the first and last run, and walks the rows or columns between with a 32-bit accumulator. The
 * figure's opening end and its latest one are remembered until EndFigure, so segments have to
 * arrive in figure order. Fill collects edges, draws the outline, then lets Spans paint the
 * inside.
 */
#include "raster/context/aliased_context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "core/saturate.h"
#include "raster/engine/fpu_guard.h"
#include "raster/engine/scan_convert.h"
#include "raster/geometry/cubic_geometry.h"

namespace rip {
namespace {

constexpr std::int32_t kNowhere = std::numeric_limits<std::int32_t>::min();

// The low 32 bits of v * 2^32, truncated toward zero. The whole part of v only moves bits above
// those 32, so the fraction alone gives them, for any size of v.
std::uint32_t Fraction32(double v) {
  if (!std::isfinite(v)) return 0;
  return std::uint32_t(std::int64_t(std::trunc((v - std::trunc(v)) * 4294967296.0)));
}

// Whether a clipped end lies where its pixel and the pixel past it have 32-bit coordinates; a
// clip as large as the plane is the only way to miss it.
bool WithinPlane(const DPOINT& p) {
  constexpr double kEdge = 2147483646.0;
  return std::fabs(p.x) < kEdge && std::fabs(p.y) < kEdge;
}

// A run's end moved by `by`, held to the 32-bit plane: runs of lines steep enough to leave it
// lie beyond every image.
std::int32_t Step(std::int32_t at, std::int64_t by) {
  return SaturateCast<std::int32_t>(std::int64_t{at} + by);
}

// The first and last runs, the clamping to the ends' pixels and the run-length accumulator of
// a line nearer one axis. m is the slope along that axis; minor and major are the ends'
// coordinates across and along it, i and j their pixels (rows and columns for an x-major
// line).
void SetUpMajor(LINESTEPPER& s, double m, double minor0, double major0, double minor1, double major1,
                std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1) {
  // a0 and b0 are where the line crosses the two sides of row i0, and the run holds the pixels
  // whose centres lie between them. From (0.5, 0.5) to (10.5, 4.5), m is 2.5, a0 is -0.75 and b0
  // is 1.75, which round to a run from -1 to 2; the clamp below cuts it to pixels 0 and 1.
  const double a0 = (i0 - minor0) * m + major0, b0 = a0 + m;
  s.first_start = RoundHalfAwayToInt(std::min(a0, b0));
  s.first_end = RoundHalfAwayToInt(std::max(a0, b0));
  if (i1 != i0) {
    const double a1 = (i1 - minor1) * m + major1, b1 = a1 + m;
    s.last_start = RoundHalfAwayToInt(std::min(a1, b1));
    s.last_end = RoundHalfAwayToInt(std::max(a1, b1));
  }
  std::int32_t& other_start = i1 != i0 ? s.last_start : s.first_start;
  std::int32_t& other_end = i1 != i0 ? s.last_end : s.first_end;
  // The ends' exclusive edges, in 64 bits: a pixel at the top of the plane has none in 32. Each
  // is stored only where it is below a 32-bit run end, so it fits.
  const std::int64_t past_j0 = std::int64_t{j0} + 1, past_j1 = std::int64_t{j1} + 1;
  // Going left, the first end bounds its run on the right and the second end bounds its run on the
  // left. A run that does not reach the end's pixel clears that end's flag instead of being
  // stretched.
  if (s.dir < 0) {
    if (past_j0 < s.first_end) {
      s.first_end = std::int32_t(past_j0);
    } else if (past_j0 > s.first_end) {
      s.first_pixel = 0;
    }
    if (j1 > other_start) {
      other_start = j1;
    } else if (j1 < other_start) {
      s.last_pixel = 0;
    }
  } else {
    if (j0 > s.first_start) {
      s.first_start = j0;
    } else if (j0 < s.first_start) {
      s.first_pixel = 0;
    }
    if (past_j1 < other_end) {
      other_end = std::int32_t(past_j1);
    } else if (past_j1 > other_end) {
      s.last_pixel = 0;
    }
  }
  const double magnitude = std::fabs(m);
  s.long_run = CeilToInt(magnitude);
  s.short_run = FloorToInt(magnitude);
  // The increment is 1 - f, the share of long runs. For m = 2.5 the runs are 3 and 2, f is 0.5 and
  // lo is -0.75, so error starts at 0.25 and increment is just under 0.5. A whole slope makes both
  // runs equal, and then the accumulator's choice changes nothing.
  const double f = s.long_run - magnitude, lo = std::min(a0, b0);
  s.error = Fraction32(lo - std::floor(lo) - f + 0.5);
  s.increment = ~Fraction32(f);
}

}  // namespace

bool SetUpLineStepper(LINESTEPPER& s, DPOINT p0, DPOINT p1) {
  s = LINESTEPPER{};
  // The walk goes up in y; swapped remembers the turn so that order_flags and LineSegment can give
  // the ends back in the caller's order.
  if (p0.y > p1.y) {
    std::swap(p0, p1);
    s.swapped = 1;
  }
  s.x0i = FloorToInt(p0.x), s.x1i = FloorToInt(p1.x), s.y0i = FloorToInt(p0.y), s.y1i = FloorToInt(p1.y);
  s.first_pixel = s.last_pixel = 1;
  const auto order_flags = [&s] {
    if (s.swapped) std::swap(s.first_pixel, s.last_pixel);
  };
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  if (dx == 0) {
    s.kind = kStepVertical;
    s.first_start = s.y0i, s.first_end = s.y1i + 1;
    // A fraction of 0.5 is a pixel centre. A centre at the low end is painted and one at the high
    // end is not: from y = 2.5 to 5.5 the run is rows 2, 3 and 4. Two equal points also come here,
    // and their run is empty whatever the fraction.
    if (p0.y - s.y0i > 0.5) s.first_start = s.y0i + 1, s.first_pixel = 0;
    if (p1.y - s.y1i <= 0.5) s.first_end = s.y1i, s.last_pixel = 0;
    order_flags();
    return s.first_end > s.first_start;
  }
  if (dy == 0) {
    s.kind = kStepHorizontal;
    if (p0.x > p1.x) {
      std::swap(p0, p1);
      std::swap(s.x0i, s.x1i);
      s.swapped ^= 1;
    }
    s.first_start = s.x0i, s.first_end = s.x1i + 1;
    if (p0.x - s.x0i > 0.5) s.first_start = s.x0i + 1, s.first_pixel = 0;
    // Unlike the vertical case, a centre at the right end is painted: x from 2.5 to 5.5 gives
    // columns 2 to 5.
    if (p1.x - s.x1i < 0.5) s.first_end = s.x1i, s.last_pixel = 0;
    order_flags();
    return s.first_end > s.first_start;
  }
  s.dir = dx >= 0 ? 1 : -1;
  if (std::fabs(dy) <= std::fabs(dx)) {
    s.kind = kStepXMajor;
    SetUpMajor(s, dx / dy, p0.y, p0.x, p1.y, p1.x, s.y0i, s.y1i, s.x0i, s.x1i);
    order_flags();
    if (s.y1i == s.y0i) return s.first_start < s.first_end;
    if (s.y1i == s.y0i + 1) return s.first_start < s.first_end || s.last_start < s.last_end;
    // long_run is 1 just when |m| is exactly 1. Lines at 45 degrees that span one or two rows have
    // returned above and stay x-major.
    if (s.long_run < 2) s.kind = kStepDiagonal;
    return true;
  }
  s.kind = kStepYMajor;
  // Along y the line always rises, so the clamping is that of a positive direction.
  const std::int32_t dir = s.dir;
  s.dir = 1;
  SetUpMajor(s, dy / dx, p0.x, p0.y, p1.x, p1.y, s.x0i, s.x1i, s.y0i, s.y1i);
  s.dir = dir;
  order_flags();
  if (s.x1i == s.x0i) return s.first_start < s.first_end;
  if (s.x1i == s.x0i + dir) return s.first_start < s.first_end || s.last_start < s.last_end;
  return true;
}

void CBmpRCNoAA::Emit(void (CRIPBitmap::*flush)(), int x, int y, std::uint32_t value) {
  bitmap_->Append(flush, x, y, value);
}

void CBmpRCNoAA::LineSegment(const DPOINT& a, const DPOINT& b) {
  FpuPrecisionGuard guard;
  RRECT r{};
  if (!bitmap_->ClipRect(r)) return;
  const DRECT clip{double(r.left), double(r.top) + 1, double(r.right) + 1, double(r.bottom)};
  DPOINT p0{a.x + 0.5, a.y + 0.5}, p1{b.x + 0.5, b.y + 0.5};
  bool keep0 = false, keep1 = false;
  // A segment whose extent overflows the doubles has no direction to walk: nothing is drawn.
  if (!std::isfinite(p1.x - p0.x) || !std::isfinite(p1.y - p0.y) ||
      !ClipSegmentToDRect(clip, p0, p1, keep0, keep1) || !std::isfinite(p0.x + p0.y + p1.x + p1.y) ||
      !WithinPlane(p0) || !WithinPlane(p1)) {
    InvalidateJoint();
    return;
  }
  LINESTEPPER s{};
  const bool draws = SetUpLineStepper(s, p0, p1);
  POINT start{s.x0i, s.y0i}, end{s.x1i, s.y1i};
  if (s.swapped) std::swap(start, end);
  if (!draws) {
    RecordSegmentEnds(start, keep0, end, keep1, s.kind);
    return;
  }
  RecordSegmentEnds(start, keep0 && !s.first_pixel, end, keep1 && !s.last_pixel, s.kind);
  const auto run = [this](void (CRIPBitmap::*flush)(), int x, int y, std::int64_t length) {
    if (length >= 1) Emit(flush, x, y, std::uint32_t(length));
  };
  switch (s.kind) {
    case kStepHorizontal:
      run(&CRIPBitmap::FlushSolidRuns, s.first_start, s.y0i, std::int64_t(s.first_end) - s.first_start);
      bitmap_->FlushSolidRuns();
      break;
    case kStepVertical:
      run(&CRIPBitmap::FlushVerticalRuns, s.x0i, s.first_start, std::int64_t(s.first_end) - s.first_start);
      bitmap_->FlushVerticalRuns();
      break;
    case kStepDiagonal: {
      std::int32_t x = s.first_start, y = s.y0i;
      std::int64_t count = std::int64_t(s.y1i) - s.y0i + 1;
      // An empty first run means the walk starts one row up, at the column where that row's pixel
      // lies: one left of first_start when going left, first_end when going right.
      if (s.first_start >= s.first_end) {
        --count, ++y;
        x = s.dir < 0 ? s.first_start - 1 : s.first_end;
      }
      if (s.y1i != s.y0i && s.last_start >= s.last_end) --count;
      for (std::int64_t i = 0; i < count; ++i, x += s.dir, ++y) Emit(&CRIPBitmap::FlushSolidPixels, x, y, 0);
      bitmap_->FlushSolidPixels();
      break;
    }
    case kStepXMajor: {
      const auto flush = &CRIPBitmap::FlushSolidRuns;
      s.next_y = s.y0i + 1;
      // next_x is the edge the next row continues from, left or right by direction. Runs are
      // emitted from their left pixel, so going left the step comes before the run.
      s.next_x = s.dir < 0 ? s.first_start : s.first_end;
      run(flush, s.first_start, s.y0i, std::int64_t(s.first_end) - s.first_start);
      while (s.next_y < s.y1i) {
        const std::int32_t y = s.next_y++;
        std::int32_t length;
        if (s.dir > 0) {
          s.error += s.increment;
          // A sum below the increment has wrapped past 2^32, which calls for the long run. With
          // error 0.25 and increment 0.5 the three middle rows give 0.75, 0.25 and 0.75, hence
          // lengths 2, 3 and 2: pixels 2-3, 4-6 and 7-8.
          length = s.error < s.increment ? s.long_run : s.short_run;
          run(flush, s.next_x, y, length);
          s.next_x = Step(s.next_x, length);
        } else {
          s.error -= s.increment;
          length = s.error < s.increment ? s.long_run : s.short_run;
          s.next_x = Step(s.next_x, -std::int64_t{length});
          run(flush, s.next_x, y, length);
        }
      }
      if (s.y1i != s.y0i) {
        // The last run was worked out from its own end, so it is stretched back to where the walk
        // stopped; a rounding difference would otherwise leave a gap.
        if (s.dir > 0) s.last_start = std::min(s.last_start, s.next_x);
        if (s.dir < 0) s.last_end = std::max(s.last_end, s.next_x);
        run(flush, s.last_start, s.y1i, std::int64_t(s.last_end) - s.last_start);
      }
      bitmap_->FlushSolidRuns();
      break;
    }
    case kStepYMajor: {
      const auto flush = &CRIPBitmap::FlushVerticalRuns;
      s.next_x = s.x0i + s.dir;
      s.next_y = s.first_end;
      run(flush, s.x0i, s.first_start, std::int64_t(s.first_end) - s.first_start);
      // next_x starts one column on, so without the first test a line within one column would step
      // away from x1i and not meet it.
      while (s.x0i != s.x1i && s.next_x != s.x1i) {
        const std::int32_t x = s.next_x;
        s.next_x = Step(s.next_x, s.dir);
        s.error += s.increment;
        const std::int32_t length = s.error < s.increment ? s.long_run : s.short_run;
        run(flush, x, s.next_y, length);
        s.next_y = Step(s.next_y, length);
      }
      if (s.x1i != s.x0i) {
        s.last_start = std::min(s.last_start, s.next_y);
        run(flush, s.x1i, s.last_start, std::int64_t(s.last_end) - s.last_start);
      }
      bitmap_->FlushVerticalRuns();
      break;
    }
  }
}

int CBmpRCNoAA::BezierSegment(const DPOINT points[4]) {
  DPOINT flat[129];
  const int segments = FlattenCubic(points, flat, 128);
  DrawSegments(flat, segments + 1, false);
  return segments;
}

void CBmpRCNoAA::BeginDraw() {
  bitmap_->PopRecords(nullptr, bitmap_->Count());
  bitmap_->ResetFailure();
  state_ = 0;
}

// 0 when a tile could not be locked during the pass.
int CBmpRCNoAA::EndDraw() {
  EndFigure();
  return bitmap_->Failed() ? 0 : 1;
}

void CBmpRCNoAA::EndFigure() {
  if (state_ > 0) CloseFigureJoint();
  state_ = 0;
}

void CBmpRCNoAA::PaintCorner(POINT p) {
  Emit(&CRIPBitmap::FlushSolidPixels, p.x, p.y, 0);
  bitmap_->FlushSolidPixels();
}

static bool IsHorizontalVerticalPair(int a, int b) {
  return (a == kStepHorizontal && b == kStepVertical) || (a == kStepVertical && b == kStepHorizontal);
}

void CBmpRCNoAA::RecordSegmentEnds(POINT start, bool start_missing, POINT end, bool end_missing, int kind) {
  if (state_ < 1) {
    first_ = {start.x, start.y, start_missing, kind};
    // Take a corner at (5.3, 2.7), already shifted. The horizontal segment from the left stops
    // before column 5, since 0.3 is below 0.5, and the vertical one going up starts at row 3,
    // since 0.7 is above it. Pixel (5, 2) is missing from both and is painted here.
    state_ = 2;
  } else if (last_.missing && start_missing && IsHorizontalVerticalPair(last_.kind, kind)) {
    PaintCorner(start);
  }
  last_ = {end.x, end.y, end_missing, kind};
}

void CBmpRCNoAA::CloseFigureJoint() {
  if (first_.missing && last_.missing && first_.x == last_.x && first_.y == last_.y &&
      IsHorizontalVerticalPair(first_.kind, last_.kind)) {
    PaintCorner({first_.x, first_.y});
  }
}

void CBmpRCNoAA::InvalidateJoint() {
  // In a figure under way just the latest end is voided. Before the first segment both are, and
  // missing = 0 keeps two such ends from matching each other when the figure closes.
  if (state_ > 0) {
    last_.x = last_.y = kNowhere;
    return;
  }
  first_.x = first_.y = kNowhere;
  first_.missing = 0;
  state_ = 2;
  last_ = first_;
}

// Fills.

void CBmpRCNoAA::Spans(WScanConvertBorder& converter, bool pattern) {
  void (CRIPBitmap::*flush)() = pattern ? &CRIPBitmap::FlushPatternRuns : &CRIPBitmap::FlushSolidRuns;
  const bool nonzero = NonZeroWinding();
  const std::int32_t left = converter.clip_left, right = converter.clip_right;
  const auto emit = [&](std::int64_t start, std::int64_t end) {
    if (end - start > 0) Emit(flush, int(start), converter.row, std::uint32_t(end - start));
  };
  converter.Sweep([&](const LINE_EDGE* e) {
    while (e && e->next && FloorToInt(e->x) < right) {
      if (!nonzero) {
        // Even-odd: edges bound spans two by two. Both edge pixels count as inside, so crossings
        // at 2.3 and 6.8 give pixels 2 to 6, a length of 5.
        emit(std::max<std::int64_t>(FloorToInt(e->x), left),
             std::min<std::int64_t>(std::int64_t(FloorToInt(e->next->x)) + 1, right));
        e = e->next->next;
        continue;
      }
      const std::int64_t start = FloorToInt(e->x);
      int sum = e->direction;
      const LINE_EDGE* n = e->next;
      std::int64_t end = std::int64_t(FloorToInt(n->x)) + 1;
      sum += n->direction;
      // Nonzero: the span runs on until the directions cancel, the clip's right side is reached or
      // the list ends.
      while (end < right && sum != 0 && n->next) {
        n = n->next;
        end = std::int64_t(FloorToInt(n->x)) + 1;
        sum += n->direction;
      }
      end = std::min<std::int64_t>(end, right);
      if (end >= left) emit(std::max<std::int64_t>(start, left), end);
      e = n->next;
    }
  });
  if (pattern) {
    bitmap_->FlushPatternRuns();
  } else {
    bitmap_->FlushSolidRuns();
  }
}

template <class Add, class Draw>
int CBmpRCNoAA::Fill(Add&& add, Draw&& outline, bool pattern) {
  FpuPrecisionGuard guard;
  RRECT r{};
  if (!bitmap_->ClipRect(r)) return 1;
  const DRECT clip{double(r.left), double(r.top) + 1, double(r.right) + 1, double(r.bottom)};
  WScanConvertBorder converter;
  // The edges are taken before anything is painted, so a refused figure paints nothing. The
  // failure mark is cleared ahead of the outline, so that a tile lost there counts in the answer
  // as well.
  if (!add(converter, clip)) return 0;
  bitmap_->ResetFailure();
  if (!outline()) return 0;
  Spans(converter, pattern);
  return bitmap_->Failed() ? 0 : 1;
}

int CBmpRCNoAA::PolyFill(DPOINT* points, const NODETYPE* types, int count) {
  return Fill([&](WScanConvertBorder& c, const DRECT& clip) { return c.AddPath(points, types, count, clip); },
              [&] { return DrawPath(points, types, count, 1) != 0; }, false);
}

int CBmpRCNoAA::Polygon(DPOINT* points, int count) {
  return Fill([&](WScanConvertBorder& c, const DRECT& clip) { return c.AddPolygon(points, count, clip); },
              [&] {
                DrawPolyline(points, count, true);
                return true;
              },
              false);
}

int CBmpRCNoAA::URLPolyFill(const DPOINT* points, const NODETYPE* types, int count) {
  return Fill([&](WScanConvertBorder& c, const DRECT& clip) { return c.AddPath(points, types, count, clip); },
              [] { return true; }, true);
}

int CBmpRCNoAA::URLPolygon(const DPOINT* points, int count) {
  return Fill([&](WScanConvertBorder& c, const DRECT& clip) { return c.AddPolygon(points, count, clip); },
              [] { return true; }, true);
}

}  // namespace rip
