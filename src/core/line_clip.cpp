// Clipping a segment with integer end points to an inclusive rectangle.
//
// The segment is p0 + t (p1 - p0) for t in [0, 1]. Each edge bounds t from one side; the
// segment enters at the largest lower bound and leaves at the smallest upper bound. Bounds
// are compared as exact fractions, so a segment that only touches a corner is found, and
// one that passes it by a hair is not. A crossing is measured from p0 and rounded toward it,
// which is symmetric under mirroring: the same segment clipped in a mirrored frame gives the
// mirrored points.
#include <cstdint>

#include "rip/types.h"

namespace rip {
namespace {

using Wide = __int128;

enum class Edge { kNone, kLeft, kRight, kBottom, kTop };

// t = num / den with den > 0. Differences of 32-bit coordinates need 33 bits, their products
// 66, hence the wide compare.
struct Bound {
  std::int64_t num;
  std::int64_t den;
  Edge edge;
};

bool Less(const Bound& a, const Bound& b) { return Wide{a.num} * b.den < Wide{b.num} * a.den; }

struct Clip {
  Bound enter{0, 1, Edge::kNone};
  Bound leave{1, 1, Edge::kNone};
  bool missed = false;

  // The part of the segment where q + t k >= 0.
  void Keep(std::int64_t q, std::int64_t k, Edge edge) {
    if (k == 0) {
      missed = missed || q < 0;
    } else if (k > 0) {
      const Bound bound{-q, k, edge};
      if (Less(enter, bound)) enter = bound;
    } else {
      const Bound bound{q, -k, edge};
      if (Less(bound, leave)) leave = bound;
    }
  }
};

// Where the segment meets an edge, its other coordinate measured from p0. The crossing lies
// between p0 and p1, so it fits 32 bits.
POINT Crossing(const POINT& p0, std::int64_t dx, std::int64_t dy, const RRECT& rect, Edge edge,
               const POINT& fallback) {
  auto along = [](std::int64_t from, std::int64_t span, std::int64_t run, std::int64_t total) {
    return static_cast<std::int32_t>(from + static_cast<std::int64_t>(Wide{span} * run / total));
  };
  switch (edge) {
    case Edge::kLeft:
      return {rect.left, along(p0.y, std::int64_t{rect.left} - p0.x, dy, dx)};
    case Edge::kRight:
      return {rect.right, along(p0.y, std::int64_t{rect.right} - p0.x, dy, dx)};
    case Edge::kBottom:
      return {along(p0.x, std::int64_t{rect.bottom} - p0.y, dx, dy), rect.bottom};
    case Edge::kTop:
      return {along(p0.x, std::int64_t{rect.top} - p0.y, dx, dy), rect.top};
    case Edge::kNone:
      break;
  }
  return fallback;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPClipLineToRRect(POINT* p0_out, POINT* p1_out, const POINT* p0, const POINT* p1,
                                              const RRECT* rect) {
  using rip::Edge;
  if (!p0_out || !p1_out || !p0 || !p1 || !rect) return 0;
  if (rect->left > rect->right || rect->bottom > rect->top) return 0;
  const POINT a = *p0, b = *p1;
  const RRECT r = *rect;
  const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
  rip::Clip clip;
  clip.Keep(std::int64_t{a.x} - r.left, dx, Edge::kLeft);
  clip.Keep(std::int64_t{r.right} - a.x, -dx, Edge::kRight);
  clip.Keep(std::int64_t{a.y} - r.bottom, dy, Edge::kBottom);
  clip.Keep(std::int64_t{r.top} - a.y, -dy, Edge::kTop);
  if (clip.missed || rip::Less(clip.leave, clip.enter)) return 0;
  *p0_out = rip::Crossing(a, dx, dy, r, clip.enter.edge, a);
  *p1_out = rip::Crossing(a, dx, dy, r, clip.leave.edge, b);
  return 1;
}
