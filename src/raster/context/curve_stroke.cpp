// The stroker's curves: each cubic cut where x or y turns, and each monotonic piece walked one
// pixel along its major axis at a time with forward differences.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/saturate.h"
#include "raster/context/bmp_rc.h"
#include "raster/engine/fpu_guard.h"
#include "raster/geometry/cubic_geometry.h"

namespace rip {
namespace {

int Floor(double v) { return FloorToInt(v); }  // saturating: a far point never overflows

}  // namespace

int CBmpRC::BezierSegment(const DPOINT points[4]) {
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
      SegmentClipped();
      return 0;
    }
  DPOINT chain[kMaxMonotonicChain];
  const int pieces = CubicMonotonicSplit(points, chain);
  for (int k = 0; k < pieces; ++k) DrawMonotonicCubic(chain + 3 * k);
  return pieces;
}

namespace {

// 1 above the rectangle, else 2 below; plus 4 right of it, else 8 left.
std::uint32_t RRectOutcode(const RRECT& r, int x, int y) {
  std::uint32_t code = y > r.top ? 1u : (y < r.bottom ? 2u : 0u);
  return code | (x > r.right ? 4u : (x < r.left ? 8u : 0u));
}

constexpr int kMaxCurveSteps = 1 << 20;
constexpr int kMaxStepTries = 64;

// A piece whose ends lie further than kFarReach pixels beyond the clip is first cut to its
// part within kCutMargin of it; nearer pieces are walked whole.
constexpr double kFarReach = 1 << 14;
constexpr double kCutMargin = 256;

// Where one coordinate of a piece, monotonic from c[0] to c[3], reaches v: the parameter just
// before it for `before`, else just after it.
double Crossing(const double c[4], double v, bool before) {
  const auto at = [&](double t) {
    const double s = 1 - t;
    return s * s * s * c[0] + 3 * s * s * t * c[1] + 3 * s * t * t * c[2] + t * t * t * c[3];
  };
  const bool rising = c[3] >= c[0];
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    ((at(mid) < v) == rising ? lo : hi) = mid;
  }
  return before ? lo : hi;
}

// The part of a monotonic piece that comes within kCutMargin of the clip, for a piece reaching
// far beyond it (else the piece itself); false when no part comes that near. Each coordinate
// moves one way, so that part is one run of the parameter, found on each axis by bisection.
bool NearPart(const DPOINT points[4], const RRECT& clip, DPOINT part[4]) {
  std::copy(points, points + 4, part);
  const double lo[2] = {clip.left - kCutMargin, clip.bottom - kCutMargin};
  const double hi[2] = {clip.right + 1 + kCutMargin, clip.top + 1 + kCutMargin};
  double t0 = 0, t1 = 1;
  bool far = false;
  for (int axis = 0; axis < 2; ++axis) {
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = axis == 0 ? points[i].x : points[i].y;
    const double first = std::min(c[0], c[3]), last = std::max(c[0], c[3]);
    if (first >= lo[axis] - kFarReach && last <= hi[axis] + kFarReach) continue;
    far = true;
    const bool rising = c[3] >= c[0];
    const double enter = rising ? lo[axis] : hi[axis], leave = rising ? hi[axis] : lo[axis];
    if (rising ? c[0] < enter : c[0] > enter) t0 = std::max(t0, Crossing(c, enter, true));
    if (rising ? c[3] > leave : c[3] < leave) t1 = std::min(t1, Crossing(c, leave, false));
  }
  if (!far) return true;
  if (t0 >= t1) return false;
  const double cuts[2] = {t0, t1};
  const bool cut0 = t0 > 0, cut1 = t1 < 1;
  if (!cut0 && !cut1) return true;
  DPOINT chain[10];
  SplitCubicAtParameters(points, std::span<const double>(cut0 ? cuts : cuts + 1, cut0 && cut1 ? 2 : 1),
                         chain);
  std::copy(chain + (cut0 ? 3 : 0), chain + (cut0 ? 7 : 4), part);
  return true;
}

}  // namespace

// Walks the piece one pixel along its major axis at a time, the parameter step adapted so
// that each step lands near the next pixel centre, and paints a pixel pair at each position;
// where the major axis changes, the stroke ends and starts again at that point so that the
// stroker joins the two parts. A far-reaching piece is cut to the part near the clip first, and
// the walk ends where the piece leaves the clip or passes it without showing, so that a piece
// costs what shows however far it reaches.
void CBmpRC::DrawMonotonicCubic(const DPOINT points[4]) {
  FpuPrecisionGuard guard;
  RRECT clip;
  if (!bitmap_->ClipRect(clip)) return;
  DPOINT kept[4];
  if (!NearPart(points, clip, kept)) {
    StartClipped();
    EndClipped();
    return;
  }
  DPOINT p[4];
  for (int i = 0; i < 4; ++i) p[i] = {kept[i].x + 0.5, kept[i].y + 0.5};
  const int x0 = Floor(p[0].x), y0 = Floor(p[0].y), x3 = Floor(p[3].x), y3 = Floor(p[3].y);
  const RRECT grown{clip.left - 1, clip.top + 1, clip.right + 1, clip.bottom - 1};
  const std::uint32_t code0 = RRectOutcode(grown, x0, y0), code3 = RRectOutcode(grown, x3, y3);
  if (code0 & code3) {
    SegmentClipped();
    return;
  }
  const bool start_in = code0 == 0, end_in = code3 == 0;
  if (x0 == x3 && y0 == y3) {
    if (!start_in) StartClipped();
    curve_t_ = 0;
    PostShortSegment(p[0], p[3]);
    if (!end_in) EndClipped();
    return;
  }
  const RRECT shrunk{clip.left + 1, clip.top - 1, clip.right - 1, clip.bottom + 1};
  const bool inside = shrunk.left <= shrunk.right && shrunk.bottom <= shrunk.top &&
                      RRectOutcode(shrunk, x0, y0) == 0 && RRectOutcode(shrunk, x3, y3) == 0;
  AxisStepper xs, ys;
  CubicParameter param;
  const DRECT box{double(clip.left), clip.top + 1.0, clip.right + 1.0, double(clip.bottom)};
  AxisStepper* major = CubicStepperSetUp(p, xs, ys, param, start_in ? nullptr : &box, nullptr);
  if (!major) {
    SegmentClipped();
    return;
  }
  AxisStepper* minor = major == &xs ? &ys : &xs;
  bool x_major = major == &xs;
  // The piece moves one way along each axis, so once the walk is past the clip's far side in
  // the direction it moves, nothing more of it can show.
  const double x_way = xs.direction, y_way = ys.direction;
  const auto beyond = [&] {
    const std::int64_t x = Floor(xs.value), y = Floor(ys.value), margin = cull_margin_;
    return (x_way > 0 && x > grown.right + margin) || (x_way < 0 && x < grown.left - margin) ||
           (y_way > 0 && y > grown.top + margin) || (y_way < 0 && y < grown.bottom - margin);
  };
  curve_t_ = param.t;
  curve_step_ = param.dt;
  xs.direction += 0.5;
  ys.direction += 0.5;
  int major_end = x_major ? x3 : y3, minor_end = x_major ? y3 : x3;
  int m = 0, f = 0;
  auto sample = [&] {
    const double t = minor->value - 0.5;
    m = Floor(t);
    f = std::clamp(int((t - std::floor(t)) * 255), 0, 255);
  };
  auto mask_here = [&](int cur) {
    if (inside) return kNearInside | kFarInside;
    const int major_lo = x_major ? clip.left : clip.bottom, major_hi = x_major ? clip.right : clip.top;
    const int minor_lo = x_major ? clip.bottom : clip.left, minor_hi = x_major ? clip.top : clip.right;
    if (cur < major_lo || cur > major_hi) return 0;
    if (m >= minor_lo && m < minor_hi) return kNearInside | kFarInside;
    if (m == minor_hi) return kNearInside;
    if (std::int64_t(m) + 1 == minor_lo) return kFarInside;
    return 0;
  };
  auto switch_axes = [&] {
    std::swap(major, minor);
    std::swap(major_end, minor_end);
    x_major = !x_major;
    sample();
  };
  sample();
  int cur, flags;
  if (start_in) {
    cur = x_major ? x0 : y0;
    flags = 3;
  } else {
    cur = Floor(major->value);
    flags = 0;
    StartClipped();
  }
  int mask = mask_here(cur);
  bool visible = mask != 0;
  bool left_clip = false;
  double before_dx = xs.d1, before_dy = ys.d1;
  for (int steps = 0; steps < kMaxCurveSteps; ++steps) {
    bool last = false, switched = false;
    double target = 0;
    if (std::abs(std::int64_t(cur) - major_end) <= 1) {
      if (std::abs(std::int64_t(Floor(minor->value)) - minor_end) <= 1) {
        last = true;
      } else {
        if (!(flags & 1)) flags |= 6;
        switch_axes();
        switched = true;
        target = (std::floor(major->value) + major->direction) - major->value;
      }
    } else {
      target = (double(cur) + major->direction) - major->value;
    }
    while (!last) {
      const double rest = 1 - curve_t_;
      double over = major->d1 - target;
      bool falls_short = over * major->d1 < 0;
      for (int tries = 0; tries < kMaxStepTries; ++tries) {
        if (std::abs(over) <= 0.3) {
          if (curve_step_ <= rest) break;
          over = 0.6;  // past the end of the piece: counts as overshooting
          falls_short = false;
        }
        if (falls_short) {
          TripleStep(xs);
          TripleStep(ys);
          curve_step_ *= 3;
        } else {
          HalveStep(xs);
          HalveStep(ys);
          curve_step_ /= 2;
        }
        over = major->d1 - target;
        falls_short = over * major->d1 < 0 && curve_step_ < rest;
      }
      if (!switched && std::abs(minor->d1) >= std::abs(major->d1) &&
          std::abs(std::int64_t(Floor(minor->value)) - minor_end) >= 2) {
        if (!(flags & 1)) flags |= 6;
        switch_axes();
        switched = true;
        target = (std::floor(major->value) + major->direction) - major->value;
        continue;
      }
      break;
    }
    const DPOINT here{xs.value, ys.value};
    if (flags == 0) {
      const int far = m == INT32_MAX ? m : m + 1;  // a pair that far out is outside anyway
      if (x_major)
        DrawPixelPair(cur, m, cur, far, f, mask);
      else
        DrawPixelPair(m, cur, far, cur, f, mask);
    }
    if (flags & 4) PostEndCap(here, before_dx, before_dy);
    if (flags & 2) PostStartCap(here, xs.d1, ys.d1);
    if (last) break;
    before_dx = xs.d1;
    before_dy = ys.d1;
    TakeStep(xs);
    TakeStep(ys);
    curve_t_ += curve_step_;
    cur = Floor(major->value);
    sample();
    flags = 0;
    mask = mask_here(cur);
    if (mask == 0 && (visible || (!end_in && beyond()))) {
      left_clip = true;
      break;
    }
    visible = visible || mask != 0;
    if (curve_t_ >= 1) break;
  }
  if (!left_clip && end_in)
    PostEndCap(p[3], p[3].x - xs.value, p[3].y - ys.value);
  else
    EndClipped();
}

}  // namespace rip
