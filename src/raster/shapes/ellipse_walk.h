// The midpoint walks of an axis-aligned ellipse over one quadrant, from the top (0, b) to the
// right end (a, 0), in offsets from the centre. The decisions are worked in doubles, so that
// large ellipses neither wrap nor lose their shape.
#pragma once

#include <cstdint>

#include "core/row_progress.h"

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

// Visits every point of the one-pixel walk, (0, b) first, each once: visit(x, y) answers false
// to stop. With `ties_flat` a decision of exactly 0 in the flat part steps sideways (the fill's
// rows then reach as far as the outline's). Each step that moves x is a unit of `progress`.
// False when a visit or the progress stopped the walk.
template <class Visit>
bool WalkEllipseQuadrant(const EllipseAxes& axes, bool ties_flat, RowProgress& progress, Visit&& visit) {
  const double A = double(axes.a) * axes.a, B = double(axes.b) * axes.b;
  double x = 0, y = axes.b;
  if (!visit(std::int32_t(x), std::int32_t(y))) return false;
  double d = B - A * y + A / 4;
  while (B * (x + 1) < A * (y - 0.5)) {
    if (d < 0 || (ties_flat && d == 0)) {
      d += B * (2 * x + 3);
    } else {
      d += B * (2 * x + 3) + A * (2 - 2 * y);
      y -= 1;
    }
    x += 1;
    if (!visit(std::int32_t(x), std::int32_t(y)) || !progress.Advance()) return false;
  }
  d = B * (x + 0.5) * (x + 0.5) + A * (y - 1) * (y - 1) - A * B;
  while (y > 0) {
    if (d < 0) {
      d += B * (2 * x + 2) + A * (3 - 2 * y);
      x += 1;
      if (!progress.Advance()) return false;
    } else {
      d += A * (3 - 2 * y);
    }
    y -= 1;
    if (!visit(std::int32_t(x), std::int32_t(y))) return false;
  }
  return true;
}

// The widest offset the fill reaches on each offset row, handed to row(y, x) as the walk
// leaves the row: every row from b down to 0 exactly once.
template <class Row>
bool WalkEllipseRows(const EllipseAxes& axes, RowProgress& progress, Row&& row) {
  std::int32_t row_y = axes.b, widest = 0;
  const bool walked = WalkEllipseQuadrant(axes, true, progress, [&](std::int32_t x, std::int32_t y) {
    if (y != row_y) {
      if (!row(row_y, widest)) return false;
      row_y = y;
      widest = x;
    }
    widest = std::max(widest, x);
    return true;
  });
  return walked && row(row_y, widest);
}

}  // namespace rip
