/*
 * Cubics are cut, flattened and walked here, and segments clipped, all on storage the caller
 * supplies and with no state kept between calls. One cut routine serves both the monotonic split,
 * which feeds it the roots of the x and y derivatives, and the flattening, which feeds it 0.5
 * recursively. A walk starts from the power form of each axis as forward differences at a step of
 * 1/32; from then on both axes and the parameter step must be rescaled together, or x and y would
 * belong to different points of the curve. The segment clip narrows a parameter range side by side
 * and moves the ends last.
 */
#include "raster/geometry/cubic_geometry.h"

#include <algorithm>
#include <cmath>

namespace rip {
namespace {

DPOINT Lerp(DPOINT a, DPOINT b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

// The cubic cut at t: left piece into left[0..3], right piece into right[0..3].
void CutCubic(const DPOINT p[4], double t, DPOINT left[4], DPOINT right[4]) {
  const double s = 1 - t;
  const DPOINT l1 = Lerp(p[0], p[1], t);
  // The two inner points are quadratics in t and in s, each expanded around its own end of the
  // curve; the cut point then lies between them at t.
  const DPOINT l2{p[0].x + 2 * t * (p[1].x - p[0].x) + t * t * (p[2].x - 2 * p[1].x + p[0].x),
                  p[0].y + 2 * t * (p[1].y - p[0].y) + t * t * (p[2].y - 2 * p[1].y + p[0].y)};
  const DPOINT r1 = Lerp(p[3], p[2], s);
  const DPOINT r2{p[3].x + 2 * s * (p[2].x - p[3].x) + s * s * (p[1].x - 2 * p[2].x + p[3].x),
                  p[3].y + 2 * s * (p[2].y - p[3].y) + s * s * (p[1].y - 2 * p[2].y + p[3].y)};
  const DPOINT at = Lerp(l2, r2, t);
  const DPOINT p3 = p[3], p0 = p[0];
  // left[3] and right[0] receive the same value, so the two outputs may share that slot, as they
  // do when a chain is built in place.
  left[0] = p0, left[1] = l1, left[2] = l2, left[3] = at;
  right[0] = at, right[1] = r2, right[2] = r1, right[3] = p3;
}

struct Power {
  double a, b, c, d;
};
// Coefficients of a t^3 + b t^2 + c t + d, so d is the start point and c the derivative there.
Power PowerForm(double p0, double p1, double p2, double p3) {
  return {p3 - 3 * p2 + 3 * p1 - p0, 3 * p2 - 6 * p1 + 3 * p0, 3 * p1 - 3 * p0, p0};
}

AxisStepper StepperOf(const Power& f, double p0, double p3) {
  // With f(t) = a t^3 + b t^2 + c t + d, the first difference is f(h) - f(0) = c h + b h^2 + a
  // h^3; the third, 6 a h^3, stays constant while the step does.
  const double h = 1.0 / 32, h2 = h * h, h3 = h2 * h;
  return {f.d, f.c * h + f.b * h2 + f.a * h3, 2 * f.b * h2 + 6 * f.a * h3, 6 * f.a * h3,
          p3 > p0 ? 1.0 : (p3 < p0 ? -1.0 : 0.0)};
}

// The halving tests of the flattening, from the piece's depth.
struct Flattener {
  DPOINT* out;
  // Index of the last point written, which equals the number of segments because the start point
  // sits at index 0.
  int count;
  int min_depth;
  int max_depth;

  void Halve(const DPOINT p[4], int depth) {
    DPOINT left[4], right[4];
    CutCubic(p, 0.5, left, right);
    const DPOINT s = p[0], e = p[3], m = left[3];
    bool output = depth >= min_depth && depth == max_depth;
    if (depth >= min_depth && !output) {
      const double ex = e.x - s.x, ey = e.y - s.y;
      const double cross = (m.y - s.y) * ex - (m.x - s.x) * ey;
      // cross divided by the chord's length is the distance of the midpoint from the chord, so the
      // piece is flat when that is below 1; comparing squares avoids the root and the division.
      // Ends that coincide give no chord to measure against and stop the halving too.
      output = (ex == 0 && ey == 0) || ex * ex + ey * ey > cross * cross;
    }
    if (output) {
      out[++count] = m;
      out[++count] = e;
      return;
    }
    Halve(left, depth + 1);
    Halve(right, depth + 1);
  }
};

// A bound on the adaptations of one advance. Halving and tripling reach a step within 0.3 of a
// far target only after thousands of tries; the bound keeps a curve that never gets there finite.
constexpr int kMaxAdaptations = 1 << 16;

}  // namespace

int CubicDerivativeRoots(double roots[2], double a, double b, double c) {
  const double qa = 3 * c, qb = 2 * b, qc = a;
  int n = 0;
  if (qa != 0) {
    const double disc = qb * qb - 4 * qa * qc;
    if (disc > 0) {
      // Adding the root with the sign of qb avoids cancellation between nearly equal numbers, and
      // q cannot be 0 here because disc > 0. The other root follows from the product of the roots,
      // qc / qa.
      const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
      double r1 = q / qa, r2 = qc / q;
      if (r1 > r2) std::swap(r1, r2);
      if (r1 > 0 && r1 < 1) roots[n++] = r1;
      if (r2 > 0 && r2 < 1) roots[n++] = r2;
    } else if (disc == 0) {
      const double r = -qb / (2 * qa);
      if (r > 0 && r < 1) roots[n++] = r;
    }
  } else if (qb != 0) {
    // The derivative is linear: ordinates 0, 1, 1, 0 give a = 3, b = -3, c = 0, so the turn is at
    // -3 / -6 = 0.5.
    const double r = -qc / qb;
    if (r > 0 && r < 1) roots[n++] = r;
  }
  return n;
}

void SplitCubicAtParameters(const DPOINT points[4], std::span<const double> params, DPOINT* chain) {
  std::copy(points, points + 4, chain);
  double previous = 0;
  DPOINT* piece = chain;
  for (const double t : params) {
    DPOINT rest[4];
    std::copy(piece, piece + 4, rest);
    // The parameter refers to the whole curve but the cut is made in what remains of it: after a
    // cut at 0.25, one at 0.5 falls at 0.25 / 0.75, a third of the rest.
    CutCubic(rest, (t - previous) / (1 - previous), piece, piece + 3);
    previous = t;
    piece += 3;
  }
}

int CubicMonotonicSplit(const DPOINT points[4], DPOINT chain[kMaxMonotonicChain]) {
  const DPOINT* p = points;
  double xr[2], yr[2], merged[4];
  const int nx = CubicDerivativeRoots(xr, 3 * (p[1].x - p[0].x), 3 * p[2].x - 6 * p[1].x + 3 * p[0].x,
                                      p[3].x - 3 * p[2].x + 3 * p[1].x - p[0].x);
  const int ny = CubicDerivativeRoots(yr, 3 * (p[1].y - p[0].y), 3 * p[2].y - 6 * p[1].y + 3 * p[0].y,
                                      p[3].y - 3 * p[2].y + 3 * p[1].y - p[0].y);
  int n = 0, i = 0, j = 0;
  while (i < nx || j < ny) {
    if (j >= ny || (i < nx && xr[i] < yr[j])) {
      merged[n++] = xr[i++];
    } else if (i < nx && xr[i] == yr[j]) {
      // A parameter where both axes turn is taken once; a second cut there would add a piece of no
      // length.
      merged[n++] = xr[i++];
      ++j;
    } else {
      merged[n++] = yr[j++];
    }
  }
  SplitCubicAtParameters(points, std::span<const double>(merged, std::size_t(n)), chain);
  return n + 1;
}

int FlattenCubic(const DPOINT points[4], DPOINT* out, int max_segments) {
  if (max_segments < 1) return 0;
  out[0] = points[0];
  if (max_segments == 1) {
    out[1] = points[3];
    return 1;
  }
  // A piece that stops halving yields two segments, hence the minus one: 128 gives depth 6, so 64
  // pieces of 2, and 100 gives depth 5, at most 64 segments. The minimum depth of 2 gives 4
  // pieces, the 8 segments of the lower bound.
  const int max_depth = int(std::floor(std::log2(double(max_segments)))) - 1;
  Flattener flat{out, 0, std::min(2, max_depth), max_depth};
  flat.Halve(points, 0);
  return flat.count;
}

void AdvanceCubicStepper(AxisStepper& control, AxisStepper& other, CubicParameter& param, double target) {
  const double distance = target - control.value;
  const double rem = 1 - param.t;
  if (rem <= 0) return;
  double e = control.d1 - distance;
  // The error has the opposite sign to the step when the step goes the right way but falls short.
  // Otherwise it overshoots or points away, and is halved: a step of 4 towards a target 1 away, on
  // a straight axis, becomes 2, then 1.
  bool tripling = e * control.d1 < 0;
  for (int tries = 0; tries < kMaxAdaptations; ++tries) {
    if (std::fabs(e) <= 0.3) {
      if (param.dt <= rem) break;
      // The step would pass the end of the curve: shorten it.
      e = 0.6;
      tripling = false;
    }
    if (tripling) {
      TripleStep(control), TripleStep(other);
      param.dt *= 3;
    } else {
      HalveStep(control), HalveStep(other);
      param.dt /= 2;
    }
    e = control.d1 - distance;
    // Tripling and halving mix into ratios such as 9/8, which doubling and halving could not
    // reach. A step already as long as the rest of the curve is not tripled further.
    tripling = e * control.d1 < 0 && param.dt < rem;
  }
  // The loop above can run out of tries with a step that is still too long, so the end of the
  // curve is enforced again before stepping.
  while (param.dt > rem) {
    HalveStep(control), HalveStep(other);
    param.dt /= 2;
  }
  TakeStep(control), TakeStep(other);
  param.t = std::min(param.t + param.dt, 1.0);
}

AxisStepper* CubicStepperSetUp(const DPOINT points[4], AxisStepper& xs, AxisStepper& ys,
                               CubicParameter& param, const DRECT* clip, int* entered) {
  const Power fx = PowerForm(points[0].x, points[1].x, points[2].x, points[3].x);
  const Power fy = PowerForm(points[0].y, points[1].y, points[2].y, points[3].y);
  param = {0, 1.0 / 32};
  xs = StepperOf(fx, points[0].x, points[3].x);
  ys = StepperOf(fy, points[0].y, points[3].y);
  if (!clip) {
    if (entered) *entered = 1;
    // The axis that moves faster at the start leads. When both first derivatives are 0, as with P1
    // on P0, the second-order and then the cubic coefficients decide; ties go to x.
    if (std::fabs(fy.c) != std::fabs(fx.c)) return std::fabs(fy.c) > std::fabs(fx.c) ? &ys : &xs;
    if (fx.c != 0) return &xs;
    if (std::fabs(fy.b) != std::fabs(fx.b)) return std::fabs(fy.b) > std::fabs(fx.b) ? &ys : &xs;
    return std::fabs(fy.a) > std::fabs(fx.a) ? &ys : &xs;
  }
  bool advanced = false;
  if (points[0].x < clip->left - 1) {
    AdvanceCubicStepper(xs, ys, param, clip->left - 1), advanced = true;
  } else if (points[0].x > clip->right + 1) {
    AdvanceCubicStepper(xs, ys, param, clip->right + 1), advanced = true;
  }
  // This tests the y reached after any advance in x, not the start point's. The direction compares
  // only the curve's two ends, so it tells where y is heading only for a monotonic piece.
  if (ys.value > clip->top + 1) {
    if (ys.direction != -1.0) return nullptr;
    AdvanceCubicStepper(ys, xs, param, clip->top + 1), advanced = true;
  } else if (ys.value < clip->bottom - 1) {
    if (ys.direction != 1.0) return nullptr;
    AdvanceCubicStepper(ys, xs, param, clip->bottom - 1), advanced = true;
  }
  if (entered) *entered = advanced ? 0 : 1;
  const double t = param.t;
  // The lead is chosen by the derivatives at the parameter reached, since the faster axis may have
  // changed during the advance.
  const double gx = std::fabs(3 * fx.a * t * t + 2 * fx.b * t + fx.c);
  const double gy = std::fabs(3 * fy.a * t * t + 2 * fy.b * t + fy.c);
  return gy > gx ? &ys : &xs;
}

std::uint32_t OutcodeDRect(const DRECT& rect, DPOINT p) {
  std::uint32_t code = p.y >= rect.top ? 1u : (p.y < rect.bottom ? 2u : 0u);
  code |= p.x >= rect.right ? 4u : (p.x < rect.left ? 8u : 0u);
  return code;
}

bool ClipParameter(double d, double n, double& t0, double& t1) {
  // A segment parallel to the side has no crossing: it is kept whole or dropped whole.
  if (d == 0) return n <= 0;
  const double r = n / d;
  if (d < 0) {
    if (r < t0) return false;
    if (r < t1) t1 = r;
  } else {
    if (r > t1) return false;
    if (r > t0) t0 = r;
  }
  return true;
}

bool ClipSegmentToDRect(const DRECT& rect, DPOINT& p0, DPOINT& p1, bool& keep0, bool& keep1) {
  constexpr double kInset = 1e-6;
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  const std::uint32_t c0 = OutcodeDRect(rect, p0), c1 = OutcodeDRect(rect, p1);
  // Both ends beyond the same side means no part can be inside; ends beyond different sides still
  // need the parameter tests.
  if (c0 & c1) {
    keep0 = keep1 = false;
    return false;
  }
  keep0 = keep1 = true;
  if (!c0 && !c1) return true;
  double t0 = 0, t1 = 1;
  // From x = -2 to 6 with left 0 and right 4, the first test raises t0 to 2 / 8 = 0.25 and the
  // second lowers t1 to just under 0.75. The inset keeps the result short of the exclusive right
  // and top sides.
  if (!ClipParameter(dx, rect.left - p0.x, t0, t1) ||
      !ClipParameter(-dx, p0.x - rect.right + kInset, t0, t1) ||
      !ClipParameter(dy, rect.bottom - p0.y, t0, t1) ||
      !ClipParameter(-dy, p0.y - rect.top + kInset, t0, t1)) {
    return false;
  }
  // Rounding can leave a computed end slightly outside, so it is pulled back in; the inner max
  // keeps a rectangle narrower than the inset from pushing the point past its near side.
  const auto hold = [&](DPOINT p) {
    if (p.x < rect.left)
      p.x = rect.left;
    else if (p.x >= rect.right)
      p.x = std::max(rect.right - kInset, rect.left);
    if (p.y < rect.bottom)
      p.y = rect.bottom;
    else if (p.y >= rect.top)
      p.y = std::max(rect.top - kInset, rect.bottom);
    return p;
  };
  const DPOINT start = p0;
  if (t1 < 1) {
    p1 = hold(DPOINT{start.x + t1 * dx, start.y + t1 * dy});
    keep1 = false;
  }
  if (t0 > 0) {
    p0 = hold(DPOINT{start.x + t0 * dx, start.y + t0 * dy});
    keep0 = false;
  }
  return true;
}

}  // namespace rip
