// The matrix of a pattern from three logical points: its origin and the ends of its x and y
// axes, taken apart into scales, shear and angle and put together again, so that axes too
// near to parallel are refused.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/door.h"
#include "rip/fill.h"
#include "rip/render_state.h"

namespace rip {
namespace {

struct Point2 {
  double x, y;
};

struct MatrixParts {
  double sx, sy, shear, angle, tx, ty;
};

// Axes further than this from perpendicular (radians) make a matrix too close to singular.
constexpr double kMaxShearAngle = 1.5550883635269477;

bool DecomposeAxes(MatrixParts& parts, Point2 origin, Point2 x_axis, Point2 y_axis) {
  parts.tx = origin.x;
  parts.ty = origin.y;
  parts.angle = std::atan2(x_axis.y, x_axis.x);
  parts.sx = std::hypot(x_axis.x, x_axis.y);
  const double y_length = std::hypot(y_axis.x, y_axis.y);
  if (!(parts.sx > 0) || !(y_length > 0)) return false;
  // Rounding can carry the cosine of parallel axes just past 1.
  const double cosine =
      std::clamp((y_axis.x * x_axis.x + y_axis.y * x_axis.y) / (y_length * parts.sx), -1.0, 1.0);
  const double beta = std::acos(cosine);
  parts.sy = std::abs(std::sin(beta)) * y_length;
  const double delta = M_PI / 2 - beta;
  if (!(parts.sy > 0) || !(std::abs(delta) < kMaxShearAngle)) return false;
  parts.shear = std::tan(delta);
  if (std::sin(-parts.angle) * y_axis.x + std::cos(-parts.angle) * y_axis.y < 0) {
    parts.sy = -parts.sy;
    parts.shear = -parts.shear;
  }
  return true;
}

bool ComposeMatrix(MATRIX& out, const MatrixParts& p) {
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  out.m[0] = c * p.sx;
  out.m[1] = c * p.shear * p.sy - s * p.sy;
  out.m[2] = p.tx;
  out.m[3] = s * p.sx;
  out.m[4] = s * p.shear * p.sy + c * p.sy;
  out.m[5] = p.ty;
  return p.sx != 0 && p.sy != 0;
}

// A logical point in device pixels, unrounded.
Point2 ToDevice(const _tag_RS& rs, const POINT& p) {
  return {double(p.x - rs.logical_origin.x) * rs.device_extent_x / rs.logical_extent_x + rs.device_origin.x,
          double(p.y - rs.logical_origin.y) * rs.device_extent_y / rs.logical_extent_y + rs.device_origin.y};
}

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
    vx = {2 * vx.x, 2 * vx.y};
    vy = {2 * vy.x, 2 * vy.y};
  }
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

extern "C" RIP_API int32_t RIPCalculateTransform(MATRIX* out, const _tag_RS* rs, const POINT* origin,
                                                 const POINT* x_end, const POINT* y_end, int32_t width,
                                                 int32_t height, int32_t centred, int32_t integer_mapping) {
  return rip::Door<int32_t>(0, [&] {
    return rip::CalculateTransform(out, rs, origin, x_end, y_end, width, height, centred != 0,
                                   integer_mapping != 0);
  });
}
