// The arithmetic of pattern fills, and the matrix of a pattern from three logical points: its
// origin and the ends of its x and y axes, taken apart into scales, shear and angle and put
// together again, so that axes too near to parallel are refused.
#include "fill/pattern/pattern_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/door.h"
#include "core/saturate.h"
#include "rip/fill.h"
#include "rip/render_state.h"

namespace rip {
namespace {

// Axes further than this from perpendicular (radians) make a matrix too close to singular.
constexpr double kMaxShearAngle = 1.5550883635269477;
// A matrix whose determinant is smaller than this is taken as singular.
constexpr double kSingularDeterminant = 1e-12;

}  // namespace

// Takes the angle from the x axis and the shear from how far the y axis leans off the
// perpendicular. For x axis (2, 0) and y axis (1, 1): angle 0, sx 2, beta 45 degrees, sy 1 and
// shear tan 45 = 1, from which ComposeMatrix rebuilds the y axis (1, 1). On refusal `parts` is
// already partly written and must not be used.
bool DecomposeAxes(MatrixParts& parts, Point2 origin, Point2 x_axis, Point2 y_axis) {
  parts.tx = origin.x;
  parts.ty = origin.y;
  parts.angle = std::atan2(x_axis.y, x_axis.x);
  parts.sx = std::hypot(x_axis.x, x_axis.y);
  const double y_length = std::hypot(y_axis.x, y_axis.y);
  // The comparisons are negated so that a NaN length is refused along with a zero one.
  if (!(parts.sx > 0) || !(y_length > 0)) return false;
  // Rounding can carry the cosine of parallel axes just past 1.
  const double cosine =
      std::clamp((y_axis.x * x_axis.x + y_axis.y * x_axis.y) / (y_length * parts.sx), -1.0, 1.0);
  const double beta = std::acos(cosine);
  // sy is the height of the y axis across the x axis, not its length; the part along the x axis is
  // left to the shear.
  parts.sy = std::abs(std::sin(beta)) * y_length;
  const double delta = M_PI / 2 - beta;
  if (!(parts.sy > 0) || !(std::abs(delta) < kMaxShearAngle)) return false;
  parts.shear = std::tan(delta);
  // acos gives the same beta for a y axis on either side of the x axis, so the side is found by
  // turning the y axis back by the angle and looking at its sign. Negating both values keeps shear
  // * sy, the part along the x axis, and flips only the height: y axis (1, -1) against (2, 0)
  // gives sy -1 and shear -1, hence (1, -1) again.
  if (std::sin(-parts.angle) * y_axis.x + std::cos(-parts.angle) * y_axis.y < 0) {
    parts.sy = -parts.sy;
    parts.shear = -parts.shear;
  }
  return true;
}

// The columns of the matrix are the axes: m[0], m[3] for x and m[1], m[4] for y, with the origin
// in m[2], m[5].
bool DecomposeMatrix(MatrixParts& parts, const MATRIX& m) {
  return DecomposeAxes(parts, {m.m[2], m.m[5]}, {m.m[0], m.m[3]}, {m.m[1], m.m[4]});
}

bool ComposeMatrix(MATRIX& out, const MatrixParts& p) {
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  out.m[0] = c * p.sx;
  out.m[1] = c * p.shear * p.sy - s * p.sy;
  out.m[2] = p.tx;
  out.m[3] = s * p.sx;
  out.m[4] = s * p.shear * p.sy + c * p.sy;
  out.m[5] = p.ty;
  // Only an exact 0 gives false here; a NaN scale passes, so a caller that needs finite entries
  // has to test them itself.
  return p.sx != 0 && p.sy != 0;
}

Point2 Transform(const MATRIX& m, Point2 p) {
  return {m.m[0] * p.x + m.m[1] * p.y + m.m[2], m.m[3] * p.x + m.m[4] * p.y + m.m[5]};
}

Point2 TransformVector(const MATRIX& m, Point2 v) {
  return {m.m[0] * v.x + m.m[1] * v.y, m.m[3] * v.x + m.m[4] * v.y};
}

// The shift is added after the linear part, so dx and dy are measured in the space the matrix maps
// into.
MATRIX Translated(const MATRIX& m, double dx, double dy) {
  MATRIX out = m;
  out.m[2] += dx;
  out.m[5] += dy;
  return out;
}

// `out` must not be the same object as `m`: entries of `m` are still read after the first ones of
// `out` are written.
bool InvertMatrix(MATRIX& out, const MATRIX& m) {
  for (double v : m.m) {
    if (!std::isfinite(v)) return false;
  }
  const double det = m.m[0] * m.m[4] - m.m[1] * m.m[3];
  // The limit is absolute, so a small uniform scale counts as singular too: 1e-7 on both axes has
  // determinant 1e-14. The negated test also refuses a NaN determinant, which overflowing products
  // can give.
  if (!(std::abs(det) >= kSingularDeterminant)) return false;
  out.m[0] = m.m[4] / det;
  out.m[1] = -m.m[1] / det;
  out.m[3] = -m.m[3] / det;
  out.m[4] = m.m[0] / det;
  // The inverse translation is the old one sent through the inverted linear part and negated, so
  // the four linear entries must be ready first. A scale of 2 with a shift of 6 inverts to 0.5 and
  // -3.
  out.m[2] = -(out.m[0] * m.m[2] + out.m[1] * m.m[5]);
  out.m[5] = -(out.m[3] * m.m[2] + out.m[4] * m.m[5]);
  // Finite input can still overflow in the divisions or in the translation.
  for (double v : out.m) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Needs at least one point, since points[0] is read before `count` is looked at.
Bounds PointsBounds(const Point2* points, int count) {
  Bounds b{points[0].x, points[0].x, points[0].y, points[0].y};
  for (int i = 1; i < count; ++i) {
    b.min_x = std::min(b.min_x, points[i].x);
    b.max_x = std::max(b.max_x, points[i].x);
    b.min_y = std::min(b.min_y, points[i].y);
    b.max_y = std::max(b.max_y, points[i].y);
  }
  return b;
}

RRECT PointsBoundsRect(const Point2* points, int count) {
  const Bounds b = PointsBounds(points, count);
  // RRECT is filled as left, top, right, bottom with top the larger y. Rounding outward keeps
  // every point inside: x from 0.2 to 3.1 gives 0 to 4.
  return {FloorToInt(b.min_x), CeilToInt(b.max_y), CeilToInt(b.max_x), FloorToInt(b.min_y)};
}

ParallelogramMeasure MeasureParallelogram(const Point2 corners[4]) {
  const Point2 a = corners[1] - corners[0], b = corners[3] - corners[0];
  const double la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
  if (!(la > 0) || !(lb > 0)) return {0, 0, 0};
  const double c = std::clamp((a.x * b.x + a.y * b.y) / (la * lb), -1.0, 1.0);
  const double s = std::abs(std::sin(std::acos(c)));
  // The sine of the corner angle turns side lengths into heights; a 3 by 4 rectangle gives {12, 3,
  // 4}.
  return {s * la * lb, s * la, s * lb};
}

namespace {

bool IntersectLines(Point2& out, Point2 p, Point2 p_direction, Point2 q, Point2 q_direction) {
  const double cross = p_direction.x * q_direction.y - p_direction.y * q_direction.x;
  if (cross == 0 || !std::isfinite(cross)) return false;
  const Point2 d = q - p;
  // Solves p + t * p_direction for the point on the other line. With p (0, 0) along (1, 0) and q
  // (2, -1) along (0, 1), cross is 1 and t is 2, so the lines meet at (2, 0).
  const double t = (d.x * q_direction.y - d.y * q_direction.x) / cross;
  out = p + t * p_direction;
  return std::isfinite(out.x) && std::isfinite(out.y);
}

}  // namespace

// Shifts the line of each edge outward by d, then takes each new corner where two neighbouring
// lines meet. The corners are replaced only after all four are found, so a refusal leaves them as
// they were; d of 0 or less changes nothing and succeeds.
bool InflateQuadrilateral(Point2 corners[4], double d) {
  if (d <= 0) return true;
  Point2 through[4], direction[4];
  for (int k = 0; k < 4; ++k) {
    const Point2 e = corners[(k + 1) % 4] - corners[k];
    // Dividing by the larger component keeps the ratio within -1 to 1. An edge of no length
    // divides 0 by 0, and the NaN is caught by the length test below.
    Point2 n = std::abs(e.y) <= std::abs(e.x) ? Point2{-e.y / e.x, 1} : Point2{1, -e.x / e.y};
    const double length = std::hypot(n.x, n.y);
    if (!(length > 0) || !std::isfinite(length)) return false;
    n = (d / length) * n;
    // In a convex quadrilateral the corner opposite lies on the inner side of edge k, so the
    // normal must point away from it, whichever way round the corners run.
    const Point2 away = corners[k] - corners[(k + 2) % 4];
    if (n.x * away.x + n.y * away.y < 0) n = -1.0 * n;
    through[k] = corners[k] + n;
    direction[k] = e;
  }
  Point2 grown[4];
  for (int k = 0; k < 4; ++k) {
    // Corner k is shared by edge k - 1 and edge k; corner 0 lies between edges 3 and 0.
    const int previous = (k + 3) % 4;
    if (!IntersectLines(grown[k], through[previous], direction[previous], through[k], direction[k]))
      return false;
  }
  std::copy(grown, grown + 4, corners);
  return true;
}

// Both rectangles include their last row and column, hence the + 1. A cell of columns 0 to 9 and
// an area of -5 to 12 give first column -1, last column 1 and 3 columns; truncating division would
// lose column -1. The differences are widened to 64 bits first because they can exceed 32.
CellRange GetCellRange(const RRECT& cell, const RRECT& area) {
  const std::int64_t cw = std::abs(std::int64_t(cell.right) - cell.left) + 1;
  const std::int64_t ch = std::abs(std::int64_t(cell.top) - cell.bottom) + 1;
  const std::int64_t first_column = FloorDiv(std::int64_t(area.left) - cell.left, cw);
  const std::int64_t last_column = FloorDiv(std::int64_t(area.right) - cell.left, cw);
  const std::int64_t first_row = FloorDiv(std::int64_t(area.bottom) - cell.bottom, ch);
  const std::int64_t last_row = FloorDiv(std::int64_t(area.top) - cell.bottom, ch);
  return {first_row, first_column, last_row - first_row + 1, last_column - first_column + 1};
}

void SplitStagger(double& whole, double& fraction, double s, std::int64_t k) {
  fraction = std::modf(double(k) * s, &whole);
  // modf truncates toward 0, so a negative product needs a borrow: s 0.3 with k -1 gives -0.3,
  // which becomes whole -1 and fraction 0.7. StaggerFraction keeps the -0.3.
  if (fraction < 0) {
    fraction += 1;
    whole -= 1;
  }
}

double StaggerFraction(double s, std::int64_t k) {
  double whole;
  return std::modf(double(k) * s, &whole);
}

std::int32_t CellBudget(std::uint64_t n) {
  if (n <= 16) return std::int32_t(n);
  int levels = int(std::floor(std::log(double(n))));
  if (levels <= 1) return SaturateCast<std::int32_t>(n);
  double factor = std::ceil(std::pow(double(n), 1.0 / levels));
  // Drops levels while the larger factor still fits in 16, but not below two. For n = 500 it
  // starts at 6 levels with factor 3; 3 levels need 8, and 2 would need 23, so the answer is 8.
  while (levels > 2) {
    const double fewer = std::ceil(std::pow(double(n), 1.0 / (levels - 1)));
    if (fewer > 16) break;
    --levels;
    factor = fewer;
  }
  return TruncToInt(factor);
}

double RoundHalfAway(double v) { return std::round(v); }

namespace {

// A logical point in device pixels, unrounded.
Point2 ToDevice(const _tag_RS& rs, const POINT& p) {
  // Divides by the logical extents, which CalculateTransform has tested for 0 before it takes this
  // path.
  return {double(p.x - rs.logical_origin.x) * rs.device_extent_x / rs.logical_extent_x + rs.device_origin.x,
          double(p.y - rs.logical_origin.y) * rs.device_extent_y / rs.logical_extent_y + rs.device_origin.y};
}

// Builds the matrix from pattern pixels to the space of the mapped points. Without a render state
// the points are used as they come. `out` is written only on success.
std::int32_t CalculateTransform(MATRIX* out, const _tag_RS* rs, const POINT* origin, const POINT* x_end,
                                const POINT* y_end, std::int32_t width, std::int32_t height, bool centred,
                                bool integer_mapping) {
  if (!out || !origin || !x_end || !y_end || width < 1 || height < 1) return 0;
  if (rs && !integer_mapping && (rs->logical_extent_x == 0 || rs->logical_extent_y == 0)) return 0;
  Point2 p[3];
  const POINT* given[3] = {origin, x_end, y_end};
  for (int i = 0; i < 3; ++i) {
    if (!rs) {
      p[i] = {double(given[i]->x), double(given[i]->y)};
    } else if (!integer_mapping) {
      p[i] = ToDevice(*rs, *given[i]);
    } else {
      POINT device{};
      RIPLogPtToDevPt(&device, rs, given[i]);
      p[i] = {double(device.x), double(device.y)};
    }
  }
  Point2 o = p[0], vx{p[1].x - o.x, p[1].y - o.y}, vy{p[2].x - o.x, p[2].y - o.y};
  if (centred) {
    // The origin is the pattern's centre and the two points the middles of its right and top edges.
    o = {o.x - vx.x - vy.x, o.y - vx.y - vy.y};
    // Doubling must follow the move of the origin, which needs the half axes. Centre (50, 50) with
    // ends (70, 50) and (50, 40) gives origin (30, 60) and axes (40, 0) and (0, -20).
    vx = {2 * vx.x, 2 * vx.y};
    vy = {2 * vy.x, 2 * vy.y};
  }
  // From here the axes are the steps of one pattern pixel: an x axis 200 long over a width of 100
  // becomes 2.
  vx = {vx.x / width, vx.y / width};
  vy = {vy.x / height, vy.y / height};
  MatrixParts parts{};
  MATRIX m{};
  if (!DecomposeAxes(parts, o, vx, vy) || !ComposeMatrix(m, parts)) return 0;
  for (double v : m.m) {
    if (!std::isfinite(v)) return 0;
  }
  *out = m;
  return 1;
}

}  // namespace
}  // namespace rip

// Any nonzero `centred` or `integer_mapping` counts as set. Gives 1 when a matrix was written and
// 0 when the input is refused.
extern "C" RIP_API int32_t RIPCalculateTransform(MATRIX* out, const _tag_RS* rs, const POINT* origin,
                                                 const POINT* x_end, const POINT* y_end, int32_t width,
                                                 int32_t height, int32_t centred, int32_t integer_mapping) {
  return rip::Door<int32_t>(0, [&] {
    return rip::CalculateTransform(out, rs, origin, x_end, y_end, width, height, centred != 0,
                                   integer_mapping != 0);
  });
}
