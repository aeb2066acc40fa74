/*
 * Finds the stretches of a cubic edge that run backwards along its chord, and joins the stretches
 * of two edges into one list. The cubic is turned until its chord lies along x, which leaves a
 * single cubic x(t). Extremes gives the t where x turns, and the values there, compared with those
 * at the two ends, pick the case. Solve then finds where another branch of the curve passes the
 * same x, and Store widens and records the range.
 */
#include "raster/coons/turning_points.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace rip {
namespace {

// x(t) = x0 + c1 t + c2 t^2 + c3 t^3: the edge projected on its chord.
struct ChordProjection {
  double x0, c1, c2, c3;
  double At(double t) const { return x0 + t * (c1 + t * (c2 + t * c3)); }
  double Slope(double t) const { return c1 + 2.0 * c2 * t + 3.0 * c3 * t * t; }

  // The t in [lo, hi] where x(t) == value, by Newton steps that fall back on bisection when
  // they would leave the bracket or shrink too slowly; none when the bracket holds no change
  // of sign or the search does not settle.
  std::optional<double> Solve(double value, double lo, double hi) const {
    constexpr double kTolerance = 0.001;
    constexpr int kMaxIterations = 100;
    const double f_lo = At(lo) - value, f_hi = At(hi) - value;
    if (f_lo * f_hi > 0.0) return std::nullopt;
    double low = lo, high = hi;  // f(low) <= 0 <= f(high)
    if (f_lo > 0.0) std::swap(low, high);
    double t = 0.5 * (lo + hi);
    double previous_step = std::fabs(hi - lo), step = previous_step;
    double f = At(t) - value, slope = Slope(t);
    for (int i = 0; i < kMaxIterations; ++i) {
      // Tests that t - f / slope falls strictly between low and high without dividing. A slope of
      // 0 turns the product into f * f, which is not negative, so bisection is taken and the
      // division below never meets a zero slope.
      const bool newton_inside = ((t - low) * slope - f) * ((t - high) * slope - f) < 0.0;
      // At this point previous_step is the step before the last, so a Newton step may be at most
      // half of it.
      if (newton_inside && std::fabs(2.0 * f) <= std::fabs(previous_step * slope)) {
        previous_step = step;
        step = f / slope;
        const double before = t;
        t -= step;
        if (before == t) return t;
      } else {
        previous_step = step;
        step = 0.5 * (high - low);
        t = low + step;
        if (low == t) return t;
      }
      if (std::fabs(step) < kTolerance) return t;
      f = At(t) - value;
      slope = Slope(t);
      if (f < 0.0) {
        low = t;
      } else {
        high = t;
      }
    }
    return std::nullopt;
  }
};

// The extremes of x strictly inside (0, 1), rising; answers how many.
int Extremes(const ChordProjection& x, double roots[2]) {
  const double a = 3.0 * x.c3, b = 2.0 * x.c2, c = x.c1;
  int count = 0;
  const auto take = [&](double r) {
    if (r > 0.0 && r < 1.0) roots[count++] = r;
  };
  if (a != 0.0) {
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    const double root = std::sqrt(disc);
    // The sign is chosen so that b and root add up instead of cancelling. With b and c both 0, c /
    // q is 0 / 0, and take refuses the NaN because it fails the comparisons.
    const double q = b >= 0.0 ? -0.5 * (b + root) : -0.5 * (b - root);
    take(q / a);
    take(c / q);
    if (count == 2) {
      if (roots[0] > roots[1]) std::swap(roots[0], roots[1]);
      if (roots[0] == roots[1]) count = 1;
    }
  } else if (b != 0.0) {
    take(-c / b);
  }
  return count;
}

void Store(TurningPoints& out, double start, double end) {
  // Each end moves a fifth of its way towards 0 or 1: 0.5 to 0.6 becomes 0.4 to 0.68, while 0 and
  // 1 stay put.
  out.ranges[out.count++] = {0.8 * start, end + 0.2 * (1.0 - end)};
}

}  // namespace

TurningPoints FindEdgeTurningPoints(const DPOINT q[4], bool reversed) {
  DPOINT p[4];
  for (int i = 0; i < 4; ++i) p[i] = reversed ? q[3 - i] : q[i];
  // Turning by minus the chord's angle makes x[3] - x[0] the chord's length, so the cases below
  // can take x0 <= x3 for granted.
  const double angle = -std::atan2(p[3].y - p[0].y, p[3].x - p[0].x);
  const double cos_a = std::cos(angle), sin_a = std::sin(angle);
  double x[4];
  for (int i = 0; i < 4; ++i) x[i] = cos_a * p[i].x - sin_a * p[i].y;
  ChordProjection curve{x[0], 0.0, 0.0, 0.0};
  curve.c1 = 3.0 * (x[1] - x[0]);
  curve.c2 = 3.0 * (x[2] - x[1]) - curve.c1;
  curve.c3 = x[3] - x[0] - curve.c1 - curve.c2;

  TurningPoints out;
  double r[2];
  const int extremes = Extremes(curve, r);
  if (extremes == 0) return out;
  const double x0 = x[0], x3 = x[3];
  const double p1 = curve.At(r[0]);
  if (extremes == 1) {
    if (p1 < x0) {
      if (const auto t = curve.Solve(x0, r[0], 1.0)) Store(out, 0.0, *t);
    } else if (p1 > x3) {
      if (const auto t = curve.Solve(x3, 0.0, r[0])) Store(out, *t, 1.0);
    }
    return out;
  }
  const double p2 = curve.At(r[1]);
  if (x0 < p1 && p1 < x3 && x0 < p2 && p2 < x3) {
    // For x at 0, 2, -1, 1 the turns lie near t = 0.276 and 0.724, with p1 about 0.724 and p2
    // about 0.276. The curve first reaches p2 near 0.053 and passes p1 for good near 0.947, which
    // is stored as about 0.042 to 0.958.
    Store(out, curve.Solve(p2, 0.0, r[0]).value_or(0.0), curve.Solve(p1, r[1], 1.0).value_or(1.0));
  } else if (p1 < x0 && p2 > x3) {
    if (const auto t = curve.Solve(x0, r[0], r[1])) Store(out, 0.0, *t);
    if (const auto t = curve.Solve(x3, r[0], r[1])) Store(out, *t, 1.0);
    // The widening can make the two ranges meet: crossings at 0.45 and 0.55 give an end of 0.56
    // and a start of 0.44, so the whole edge becomes one range.
    if (out.count == 2 && out.ranges[0].end >= out.ranges[1].start) {
      out.count = 0;
      Store(out, 0.0, 1.0);
    }
  } else if (p1 > x3 && p2 < x0) {
    Store(out, 0.0, 1.0);
  } else if (p1 > x3) {
    if (const auto t = curve.Solve(p2, 0.0, r[0])) Store(out, *t, 1.0);
  } else if (p2 < x0) {
    if (const auto t = curve.Solve(p1, r[1], 1.0)) Store(out, 0.0, *t);
  }
  return out;
}

// Both lists must be in rising order. Every range put out uses up at least one of at most four
// inputs, so out.ranges cannot overflow.
MergedTurningRanges MergeTurningIntervals(const TurningPoints& a, const TurningPoints& b) {
  MergedTurningRanges out;
  int i = 0, j = 0;
  const auto take_next = [&]() {
    if (j >= b.count || (i < a.count && a.ranges[i].start <= b.ranges[j].start)) return a.ranges[i++];
    return b.ranges[j++];
  };
  while (i < a.count || j < b.count) {
    TurningRange current = take_next();
    // A longer end may reach a range of either list that was out of reach before, so both are
    // tried again after each join. With a = 0-0.3, 0.6-0.8 and b = 0.2-0.65, the range grows to
    // 0.65 and then to 0.8.
    for (;;) {
      if (i < a.count && a.ranges[i].start <= current.end) {
        current.end = std::max(current.end, a.ranges[i++].end);
      } else if (j < b.count && b.ranges[j].start <= current.end) {
        current.end = std::max(current.end, b.ranges[j++].end);
      } else {
        break;
      }
    }
    out.ranges[out.count++] = current;
  }
  return out;
}

}  // namespace rip
