// The midpoint walks of an axis-aligned ellipse over one quadrant, from the top (0, b) to the
// right end (a, 0), in offsets from the centre. The decisions are worked in doubles, so that
// large ellipses neither wrap nor lose their shape.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/row_progress.h"
#include "rip/types.h"

namespace rip {

// The quadrant geometry of an ellipse of dw x dh device pixels: semi-axes of at least 1, and
// an even size's extra column on the left and extra row at the bottom.
struct EllipseAxes {
  std::int32_t a = 1, b = 1;
  bool even_w = false, even_h = false;

  static EllipseAxes Of(std::int64_t dw, std::int64_t dh) {
    EllipseAxes axes;
    axes.a = std::int32_t(std::max<std::int64_t>((dw - 1) / 2, 1));
    axes.b = std::int32_t(std::max<std::int64_t>((dh - 1) / 2, 1));
    axes.even_w = dw % 2 == 0;
    axes.even_h = dh % 2 == 0;
    return axes;
  }
};

// The offsets of a quadrant that a walk is cut to, x0 .. x1 across and y0 .. y1 up: whatever
// lies outside cannot show in any of the four mirror images.
struct QuadrantBox {
  std::int64_t x0 = 0, x1 = INT64_MAX / 4, y0 = 0, y1 = INT64_MAX / 4;

  bool Empty() const { return x0 > x1 || y0 > y1; }
  QuadrantBox Grown(std::int64_t m) const { return QuadrantBox{x0 - m, x1 + m, y0 - m, y1 + m}; }
  bool Holds(std::int64_t x, std::int64_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The quadrant offsets whose mirror images about `centre` (an even size's extra column on the
// left, extra row at the bottom) can land in `area`, a rectangle of drawing coordinates.
QuadrantBox MirrorBox(const RRECT& area, std::int64_t cx, std::int64_t cy, bool even_w, bool even_h);

// A point of the walk with the decision that its next step takes: the flat part's, or the steep
// part's when `steep`.
struct WalkPoint {
  std::int64_t x = 0, y = 0;
  double d = 0;
  bool steep = false;
};

// The first point of the walk (with `ties_flat` as in WalkEllipseQuadrant) at which x >= x0 and
// y <= y1, and in `before` the point ahead of it when there is one (`has_before`). Worked in
// exact integers: each part of the walk follows its curve in closed form except near the
// point where the slope is one, which is stepped. False when the walk reaches no such point.
bool SeekEllipseWalk(const EllipseAxes& axes, bool ties_flat, std::int64_t x0, std::int64_t y1, WalkPoint& at,
                     WalkPoint* before = nullptr, bool* has_before = nullptr);

// The steps of a walk cut to `box` that move x, for its progress.
inline std::uint32_t WalkUnits(const EllipseAxes& axes, const QuadrantBox& box) {
  const std::int64_t span = std::min<std::int64_t>(box.x1, axes.a) - std::max<std::int64_t>(box.x0, 0) + 1;
  return std::uint32_t(std::clamp<std::int64_t>(span, 1, axes.a));
}

// Visits the points of the one-pixel walk from the first one at which x >= x0 and y <= y1, each
// once, until stop(x, y) holds for a point (which is then not visited): visit(x, y) answers
// false to fail. With `ties_flat` a decision of exactly 0 in the flat part steps sideways (the
// fill's rows then reach as far as the outline's). Each step that moves x is a unit of
// `progress`. False when a visit or the progress stopped the walk.
template <class Stop, class Visit>
bool WalkEllipseQuadrant(const EllipseAxes& axes, bool ties_flat, std::int64_t x0, std::int64_t y1,
                         RowProgress& progress, Stop&& stop, Visit&& visit) {
  const double A = double(axes.a) * axes.a, B = double(axes.b) * axes.b;
  WalkPoint at;
  if (!SeekEllipseWalk(axes, ties_flat, x0, y1, at)) return true;
  double x = double(at.x), y = double(at.y), d = at.d;
  if (stop(std::int64_t(x), std::int64_t(y))) return true;
  if (!visit(std::int32_t(x), std::int32_t(y))) return false;
  if (!at.steep) {
    while (B * (x + 1) < A * (y - 0.5)) {
      if (d < 0 || (ties_flat && d == 0)) {
        d += B * (2 * x + 3);
      } else {
        d += B * (2 * x + 3) + A * (2 - 2 * y);
        y -= 1;
      }
      x += 1;
      if (stop(std::int64_t(x), std::int64_t(y))) return true;
      if (!visit(std::int32_t(x), std::int32_t(y)) || !progress.Advance()) return false;
    }
    d = B * (x + 0.5) * (x + 0.5) + A * (y - 1) * (y - 1) - A * B;
  }
  while (y > 0) {
    if (d < 0) {
      d += B * (2 * x + 2) + A * (3 - 2 * y);
      x += 1;
      if (!progress.Advance()) return false;
    } else {
      d += A * (3 - 2 * y);
    }
    y -= 1;
    if (stop(std::int64_t(x), std::int64_t(y))) return true;
    if (!visit(std::int32_t(x), std::int32_t(y))) return false;
  }
  return true;
}

// The whole walk, (0, b) first.
template <class Visit>
bool WalkEllipseQuadrant(const EllipseAxes& axes, bool ties_flat, RowProgress& progress, Visit&& visit) {
  return WalkEllipseQuadrant(
      axes, ties_flat, 0, axes.b, progress, [](std::int64_t, std::int64_t) { return false; },
      std::forward<Visit>(visit));
}

// The widest offset the fill reaches on each offset row of `box`, handed to row(y, x) as the
// walk leaves the row, each row once. Rows whose run reaches past the box on both sides may be
// handed a shorter run that still does.
template <class Row>
bool WalkEllipseRows(const EllipseAxes& axes, const QuadrantBox& box, RowProgress& progress, Row&& row) {
  if (box.Empty()) return true;
  std::int64_t row_y = -1, widest = 0, stop_x = -1, stop_y = -1;
  bool started = false, stopped = false;
  const bool walked = WalkEllipseQuadrant(
      axes, true, box.x0, box.y1, progress,
      [&](std::int64_t x, std::int64_t y) {
        stopped = x > box.x1 || y < box.y0;
        stop_x = x;
        stop_y = y;
        return stopped;
      },
      [&](std::int32_t x, std::int32_t y) {
        if (started && y != row_y) {
          if (!row(std::int32_t(row_y), std::int32_t(widest))) return false;
          widest = x;
        }
        started = true;
        row_y = y;
        widest = std::max<std::int64_t>(widest, x);
        return true;
      });
  if (!walked) return false;
  std::int64_t next = -1;
  if (started) {
    if (stopped && stop_y == row_y) widest = std::max(widest, stop_x);
    if (!row(std::int32_t(row_y), std::int32_t(widest))) return false;
    next = row_y - 1;
  } else if (stopped) {
    next = stop_y;
  }
  // Past the right of the box every row's run covers the box across.
  if (stopped && stop_x > box.x1) {
    const std::int32_t across = std::int32_t(std::min<std::int64_t>(stop_x, axes.a));
    for (std::int64_t y = std::min(next, box.y1); y >= std::max<std::int64_t>(box.y0, 0); --y)
      if (!row(std::int32_t(y), across)) return false;
  }
  return true;
}

// The whole fill.
template <class Row>
bool WalkEllipseRows(const EllipseAxes& axes, RowProgress& progress, Row&& row) {
  return WalkEllipseRows(axes, QuadrantBox{}, progress, std::forward<Row>(row));
}

}  // namespace rip
