// Cubic Beziers turned into straight pieces. The adaptive flattener halves the parameter
// interval until the curve's midpoint lies within sqrt(8) pixels of the chord, and hands each
// accepted interval on as two pieces that meet at that midpoint; the fixed flattener halves
// the whole curve a given number of times.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/saturate.h"
#include "rip/types.h"

namespace rip {

// B(t), each coordinate truncated toward zero.
inline POINT BezierPoint(const std::array<POINT, 4>& p, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  return POINT{TruncToInt(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x),
               TruncToInt(a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y)};
}

// The squared distance of c from the line through a and e (from a when they coincide), in
// doubles so that no length wraps.
inline double BezierChordDistance(POINT a, POINT c, POINT e) {
  const double dx = double(c.x) - a.x, dy = double(c.y) - a.y, ex = double(e.x) - a.x, ey = double(e.y) - a.y;
  const double length = ex * ex + ey * ey;
  if (length == 0) return dx * dx + dy * dy;
  const double s = (ex * dx + ey * dy) / length;
  return (dx - ex * s) * (dx - ex * s) + (dy - ey * s) * (dy - ey * s);
}

inline constexpr double kBezierFlatness = 8.0;  // squared pixels
inline constexpr int kBezierDepth = 32;         // pending intervals at most

// Calls piece(previous, middle, end) for each accepted interval from t = 0 to t = 1; a false
// answer stops the walk with false. An interval that would need more than kBezierDepth pending
// intervals is accepted as it stands.
template <class Piece>
bool FlattenBezierAdaptive(const std::array<POINT, 4>& p, Piece&& piece) {
  struct Pending {
    double t;
    POINT point;
  };
  std::array<Pending, kBezierDepth + 2> stack{};
  std::size_t top = 0;
  stack[top] = Pending{-1.0, POINT{0, 0}};  // the sentinel
  stack[++top] = Pending{1.0, p[3]};
  Pending previous{0.0, p[0]};
  bool first = true;
  for (;;) {
    const double t = (previous.t + stack[top].t) / 2;
    const POINT c = BezierPoint(p, t);
    const bool full = top + 1 >= stack.size();
    if (!first && (full || BezierChordDistance(previous.point, c, stack[top].point) < kBezierFlatness)) {
      if (!piece(previous.point, c, stack[top].point)) return false;
      previous = stack[top--];
      if (top == 0) return true;
    } else {
      stack[++top] = Pending{t, c};
    }
    first = false;
  }
}

// The curve's steps for its size on the device: the larger side of its control points'
// bounding box.
inline int BezierStepCount(std::int64_t side) {
  if (side >= 650) return 32;
  if (side >= 160) return 16;
  if (side < 30) return 4;
  return 8;
}

// The start points of `steps` (1 to 32, a power of 2) equal pieces by repeated halving of the
// control polygon in doubles, each truncated toward zero; the end point is not among them.
inline std::vector<POINT> FlattenBezierFixed(const std::array<POINT, 4>& p, int steps) {
  std::vector<double> x(4), y(4);
  for (int i = 0; i < 4; ++i)
    x[std::size_t(i)] = p[std::size_t(i)].x, y[std::size_t(i)] = p[std::size_t(i)].y;
  for (int pieces = 1; pieces < steps; pieces *= 2) {
    std::vector<double> nx, ny;
    nx.reserve(std::size_t(6 * pieces + 1));
    ny.reserve(std::size_t(6 * pieces + 1));
    for (int k = 0; k < pieces; ++k) {
      const auto halve = [&](const std::vector<double>& v, std::vector<double>& out) {
        const double a = v[std::size_t(3 * k)], b = v[std::size_t(3 * k + 1)], c = v[std::size_t(3 * k + 2)],
                     d = v[std::size_t(3 * k + 3)];
        const double ab = (a + b) / 2, bc = (b + c) / 2, cd = (c + d) / 2, abc = (ab + bc) / 2,
                     bcd = (bc + cd) / 2, abcd = (abc + bcd) / 2;
        if (k == 0) out.push_back(a);
        out.insert(out.end(), {ab, abc, abcd, bcd, cd, d});
      };
      halve(x, nx);
      halve(y, ny);
    }
    x.swap(nx);
    y.swap(ny);
  }
  std::vector<POINT> out;
  for (int i = 0; i < steps; ++i)
    out.push_back(POINT{TruncToInt(x[std::size_t(3 * i)]), TruncToInt(y[std::size_t(3 * i)])});
  return out;
}

}  // namespace rip
