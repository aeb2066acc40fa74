// The anti-aliased ellipse walks. Both follow the midpoint walk and, at each step, measure how
// far the true curve lies from the pixel they stand on (f, in pixels), which indexes a table
// of coverage in 1/256 pixel: the fill spreads its edge over two pixels through the edge
// table and paints the rows inside as whole runs; the outline weighs three pixels across the
// curve by the falloff of a one-pixel pen.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/row_progress.h"
#include "core/saturate.h"
#include "raster/shapes/ellipse_walk.h"

namespace rip {

// The edge values of the fill by distance in 1/256 pixel: 255 down to 127 over the first
// pixel, 126 down to 0 over the second, 0 beyond.
inline constexpr std::array<std::uint8_t, 768> kEllipseEdgeTable = [] {
  std::array<std::uint8_t, 768> table{};
  for (int i = 0; i < 256; ++i) table[std::size_t(i)] = std::uint8_t(255.0 - double(i) * i / 512.0);
  for (int i = 256; i < 512; ++i) {
    const double j = 511 - i;
    const double v = j * j / 512.0 - 0.5;
    table[std::size_t(i)] = v > 0 ? std::uint8_t(v) : 0;
  }
  return table;
}();

// A table entry at |trunc(256 f)|, 0 at or beyond its end.
inline std::uint8_t TableAt(const std::uint8_t* table, std::size_t entries, double f) {
  const std::int64_t k = std::abs(std::int64_t(TruncToInt(256.0 * f)));
  return std::size_t(k) < entries ? table[k] : 0;
}

// The height of the curve above the middle of two pixel rows (or columns), from the walk's
// decision; a rounding that takes the root's argument below 0 counts as 0.
inline double CurveGap(double half, double d, double axis_square) {
  return std::sqrt(std::max(0.0, half * half - d / axis_square)) - half;
}

// Where a smooth walk cut to `box` begins: its pixels reach one beyond the points of the
// walk, so it takes in the points up to three beyond the box. The point it begins at is
// only stepped from, unless it is the walk's first: every pixel it would plot lies outside
// the box. False when no point of the walk can show.
inline bool EnterSmoothWalk(const EllipseAxes& axes, const QuadrantBox& box, WalkPoint& at, bool& quiet) {
  if (box.Empty()) return false;
  const QuadrantBox reach = box.Grown(3);
  if (!SeekEllipseWalk(axes, false, reach.x0, reach.y1, at)) return false;
  quiet = !(at.x == 0 && at.y == axes.b);
  return true;
}

// The filled ellipse cut to `box`: canvas.Plot(x, y, v) for edge pixels, canvas.Rows(y, x)
// for the runs inside. False when the canvas or the progress stopped it.
template <class Canvas>
bool FillEllipseSmooth(const EllipseAxes& axes, const QuadrantBox& box, Canvas& canvas,
                       RowProgress& progress) {
  const std::uint8_t* T = kEllipseEdgeTable.data();
  const std::size_t n = kEllipseEdgeTable.size();
  const double A = double(axes.a) * axes.a, B = double(axes.b) * axes.b;
  WalkPoint at;
  bool quiet = false;
  if (!EnterSmoothWalk(axes, box, at, quiet)) return true;
  const auto plot = [&](double x, double y, std::uint8_t v) {
    return quiet || v == 0 || canvas.Plot(std::int32_t(x), std::int32_t(y), v);
  };
  const QuadrantBox reach = box.Grown(3);
  double f = -0.5, d = at.d, x = double(at.x), y = double(at.y);
  // Past the box's right every row left below covers the box across.
  const auto finish = [&] {
    if (x <= double(reach.x1)) return true;
    const std::int32_t across = std::int32_t(std::min<std::int64_t>(box.x1 + 1, axes.a));
    for (std::int64_t r = std::min(std::int64_t(y) - 1, box.y1); r >= std::max<std::int64_t>(box.y0, 0); --r)
      if (!canvas.Rows(std::int32_t(r), across)) return false;
    return true;
  };
  const auto beyond = [&] { return x > double(reach.x1) || y < double(reach.y0); };
  bool lowered = false;
  if (!at.steep) {
    while (B * (x + 1) < A * (y - 0.5)) {
      if (beyond()) return finish();
      if (!plot(x, y, f > 0 ? 255 : TableAt(T, n, f))) return false;
      if (y != axes.b && !plot(x, y + 1, TableAt(T, n, 1 - f))) return false;
      quiet = false;
      f = CurveGap(y - 0.5, d, A);
      lowered = d >= 0;
      if (d < 0) {
        f -= 1;
        d += B * (2 * x + 3);
      } else {
        d += A * (2 - 2 * y) + B * (2 * x + 3);
        y -= 1;
        if (!canvas.Rows(std::int32_t(y), std::int32_t(x))) return false;
      }
      x += 1;
      if (!progress.Advance()) return false;
    }
    if (lowered && !plot(x, y + 1, TableAt(T, n, 1 - f))) return false;
    d = B * (x + 0.5) * (x + 0.5) + A * (y - 1) * (y - 1) - A * B;
  }
  while (y >= 0) {
    if (beyond()) return finish();
    if (!plot(x, y, f > 0 ? 255 : TableAt(T, n, f))) return false;
    if (x != axes.a && !plot(x + 1, y, TableAt(T, n, 1 - f))) return false;
    quiet = false;
    f = CurveGap(x + 0.5, d, B);
    if (d < 0) {
      f -= 1;
      d += B * (2 * x + 2) + A * (3 - 2 * y);
      y -= 1;
      if (y >= 0 && !canvas.Rows(std::int32_t(y), std::int32_t(x))) return false;
      x += 1;
      if (!progress.Advance()) return false;
    } else {
      d += A * (3 - 2 * y);
      y -= 1;
      if (y >= 0 && !canvas.Rows(std::int32_t(y), std::int32_t(std::max(x - 1, 0.0)))) return false;
    }
  }
  return true;
}

// The one-pixel outline cut to `box`, weighed by `profile` (`entries` values by distance in
// 1/256 pixel).
template <class Canvas>
bool DrawEllipseOutlineSmooth(const EllipseAxes& axes, const QuadrantBox& box, const std::uint8_t* profile,
                              std::size_t entries, Canvas& canvas, RowProgress& progress) {
  const double A = double(axes.a) * axes.a, B = double(axes.b) * axes.b;
  WalkPoint at;
  bool quiet = false;
  if (!EnterSmoothWalk(axes, box, at, quiet)) return true;
  const auto plot = [&](double x, double y, double g) {
    if (quiet) return true;
    const std::uint8_t v = TableAt(profile, entries, g);
    return v == 0 || canvas.Plot(std::int32_t(x), std::int32_t(y), v);
  };
  const QuadrantBox reach = box.Grown(3);
  double f = 0, d = at.d, x = double(at.x), y = double(at.y);
  const auto beyond = [&] { return x > double(reach.x1) || y < double(reach.y0); };
  bool lowered = false;
  if (!at.steep) {
    while (B * (x + 1) < A * (y - 0.5)) {
      if (beyond()) return true;
      if (!plot(x, y, f) || !plot(x, y + 1, 1 - f) || !plot(x, y - 1, 1 + f)) return false;
      quiet = false;
      f = CurveGap(y - 0.5, d, A);
      lowered = d >= 0;
      if (d < 0) {
        f -= 0.5;
        d += B * (2 * x + 3);
      } else {
        f += 0.5;
        d += A * (2 - 2 * y) + B * (2 * x + 3);
        y -= 1;
      }
      x += 1;
      if (!progress.Advance()) return false;
    }
    if (lowered && !plot(x, y + 1, 1 - f)) return false;
    d = B * (x + 0.5) * (x + 0.5) + A * (y - 1) * (y - 1) - A * B;
  }
  while (y >= 0) {
    if (beyond()) return true;
    if (!plot(x, y, f) || !plot(x + 1, y, 1 - f) || !plot(x - 1, y, 1 + f)) return false;
    quiet = false;
    f = CurveGap(x + 0.5, d, B);
    if (d < 0) {
      f -= 0.5;
      d += B * (2 * x + 2) + A * (3 - 2 * y);
      x += 1;
      if (!progress.Advance()) return false;
    } else {
      f += 0.5;
      d += A * (3 - 2 * y);
    }
    y -= 1;
  }
  return true;
}

}  // namespace rip
