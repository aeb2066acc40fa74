/*
 * Thick chains are reduced to quadrilaterals and discs, with corners rounded to integers, and
 * handed one by one to a StrokePainter that decides where they land. GetSegmentQuad gives the band
 * of one segment, and GetPointedJoin crosses the side lines of two such bands to find a mitre. For
 * the pointed style StrokePolyline carries the next segment's start edge from one turn to the
 * next, so segments must be visited in order. PointedStrokeBounds repeats that walk without
 * painting, so a change to the pointed joins in one must be matched in the other.
 */
#include "raster/shapes/stroke_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace rip {
namespace {

struct Line {
  double ox, oy, dx, dy;  // a point and a unit direction ((0, 0) through one point)
};

// The direction comes from the chain points rather than the rounded corners, so both sides of a
// segment stay exactly parallel. Coincident points give direction (0, 0), which later makes the
// determinant and the turn measure 0.
Line LineAlong(StrokePoint origin, StrokePoint from, StrokePoint to) {
  const double dx = double(to.x - from.x), dy = double(to.y - from.y), length = std::hypot(dx, dy);
  return length > 0 ? Line{double(origin.x), double(origin.y), dx / length, dy / length}
                    : Line{double(origin.x), double(origin.y), 0, 0};
}

bool Intersect(const Line& l1, const Line& l2, StrokePoint& out) {
  const double determinant = l2.dx * l1.dy - l2.dy * l1.dx;
  if (determinant == 0) return false;
  // t is the distance along l2 at which it meets l1, since directions are unit vectors.
  const double t = ((l2.oy - l1.oy) * l1.dx + (l1.ox - l2.ox) * l1.dy) / determinant;
  // Halves round up on both sides of 0, so that mirrored chains meet in mirrored pixels.
  out = StrokePoint{std::int64_t(std::floor(l2.ox + t * l2.dx + 0.5)),
                    std::int64_t(std::floor(l2.oy + t * l2.dy + 0.5))};
  return true;
}

// Whether p lies at or before `from` along the line's direction (measured on x, or on y for
// a vertical line).
bool AtOrBefore(StrokePoint p, StrokePoint from, const Line& line) {
  const double t = line.dx != 0   ? (double(p.x - from.x)) / line.dx
                   : line.dy != 0 ? (double(p.y - from.y)) / line.dy
                                  : 0.0;
  return t <= 0;
}

// At the last point of an open chain this hands back the point before it. The path then seems to
// double back, GetPointedJoin finds no mitre, and the stroke gets a square end. Needs two points
// or more.
StrokePoint Next(const std::vector<StrokePoint>& p, std::size_t i, bool closed) {
  const std::size_t n = p.size();
  if (i + 1 < n) return p[i + 1];
  return closed ? p[0] : p[n - 2];
}

StrokePoint Previous(const std::vector<StrokePoint>& p, std::size_t i, bool closed) {
  if (i > 0) return p[i - 1];
  return closed ? p.back() : p[1];
}

bool Negative(std::int64_t v) { return v <= 0; }

void Include(RRECT& box, StrokePoint p) {
  const auto clamp = [](std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  box.left = std::min(box.left, clamp(p.x));
  box.right = std::max(box.right, clamp(p.x));
  box.bottom = std::min(box.bottom, clamp(p.y));
  box.top = std::max(box.top, clamp(p.y));
}

}  // namespace

// Exactly one style bit must be set: 4 gives a bevel, while 0 or 6 fails and leaves `out`
// untouched. Bits outside the mask are ignored.
bool StrokeStyleOf(std::uint32_t flags, JoinStyle& out) {
  switch (flags & kStrokeStyleBits) {
    case 2:
    case 4:
    case 8:
    case 16:
      out = JoinStyle(flags & kStrokeStyleBits);
      return true;
    default:
      return false;
  }
}

SegmentQuad GetSegmentQuad(StrokePoint p, StrokePoint q, std::int64_t width) {
  const double dx = double(q.x - p.x), dy = double(q.y - p.y), length = std::hypot(dx, dy);
  StrokePoint n{};
  if (length > 0) {
    // n points to the left of the direction and is width - 1 long, the distance between the
    // outermost pixel centres. From (0, 0) to (10, 0) with width 4, n = (0, 3) and h = (0, 1), so
    // the sides lie at y = 1 and y = -2, which is four rows. Coincident points leave n at 0, and
    // the quad shrinks to a point.
    const double f = double(width - 1) / length;
    n = StrokePoint{std::int64_t(std::round(-dy * f)), std::int64_t(std::round(dx * f))};
  }
  // Arithmetic halves, rounding down.
  const StrokePoint h{n.x >= 0 ? n.x / 2 : -((-n.x + 1) / 2), n.y >= 0 ? n.y / 2 : -((-n.y + 1) / 2)};
  return SegmentQuad{{p.x + h.x, p.y + h.y},
                     {q.x + h.x, q.y + h.y},
                     {q.x + h.x - n.x, q.y + h.y - n.y},
                     {p.x + h.x - n.x, p.y + h.y - n.y}};
}

bool GetPointedJoin(StrokePoint p0, StrokePoint p1, StrokePoint p2, std::int64_t width, StrokePoint& outer,
                    StrokePoint& inner, std::array<StrokePoint, 2>& next_start) {
  const SegmentQuad q1 = GetSegmentQuad(p0, p1, width), q2 = GetSegmentQuad(p1, p2, width);
  const Line l1 = LineAlong(q1.a, p0, p1), l1d = LineAlong(q1.d, p0, p1);
  const Line l2 = LineAlong(q2.a, p1, p2), l2d = LineAlong(q2.d, p1, p2);
  // This is 100 times the sine of the turn, positive to the left. A repeated point has no
  // direction, gives 0 and so has no join.
  const double c = 100 * (l1.dx * l2.dy - l1.dy * l2.dx);
  if (c > -1 && c < 1) return false;
  // `outer` is the crossing of the left sides whichever way the path turns, so on a left turn it
  // lies on the inside of the bend. Width 4 through (0, 0), (10, 0), (10, 10) gives outer (8, 1)
  // and inner (11, -2).
  if (!Intersect(l1, l2, outer) || !Intersect(l1d, l2d, inner)) return false;
  next_start = {outer, inner};
  if (c <= -1) {
    // A turn to the right: the inner side is the right one.
    if (!AtOrBefore(inner, q2.c, l2d)) {
      if (!Intersect(l1d, l2, inner)) return false;
      next_start = {q2.a, q2.d};
    }
  } else if (!AtOrBefore(outer, q2.b, l2)) {
    if (!Intersect(l1, l2d, outer)) return false;
    next_start = {q2.a, q2.d};
  }
  return true;
}

bool StrokePolyline(const std::vector<StrokePoint>& p, std::int64_t width, bool closed, JoinStyle style,
                    StrokePainter& painter) {
  // Needs two points or more, because n - 1 is unsigned and the pointed style reads a neighbour of
  // p[0].
  const std::size_t n = p.size();
  closed = closed && n > 2;
  const std::size_t segments = closed ? n : n - 1;
  const auto quad = [&](std::size_t i) { return GetSegmentQuad(p[i], p[(i + 1) % n], width); };
  std::array<StrokePoint, 2> start{};
  if (style == JoinStyle::kBevel && closed) {
    // The loop bevels the joins at later points, looking back one segment, so the join at p[0] of
    // a closed chain is painted here.
    const SegmentQuad last = quad(n - 1), first = quad(0);
    if (!painter.Polygon({last.b, last.c, first.d, first.a})) return false;
  } else if (style == JoinStyle::kRound) {
    // The loop adds a disc at the end of each segment, so this one rounds the start of an open
    // chain.
    if (!painter.Disc(p[0])) return false;
  } else if (style == JoinStyle::kPointed) {
    StrokePoint outer, inner;
    if (!closed || !GetPointedJoin(p[n - 1], p[0], p[1], width, outer, inner, start)) {
      // For an open chain `into` runs backwards from p[1] to p[0], so its left is the first
      // segment's right. Swapping b and c restores the left, right order that `start` must keep.
      const SegmentQuad into = GetSegmentQuad(Previous(p, 0, closed), p[0], width);
      start =
          closed ? std::array<StrokePoint, 2>{into.b, into.c} : std::array<StrokePoint, 2>{into.c, into.b};
    }
  }
  for (std::size_t i = 0; i < segments; ++i) {
    const SegmentQuad q = quad(i);
    switch (style) {
      case JoinStyle::kNone:
        if (!painter.Polygon({q.a, q.b, q.c, q.d})) return false;
        break;
      case JoinStyle::kBevel:
        if (!painter.Polygon({q.a, q.b, q.c, q.d})) return false;
        if (i > 0) {
          const SegmentQuad before = quad(i - 1);
          if (!painter.Polygon({before.b, before.c, q.d, q.a})) return false;
        }
        break;
      case JoinStyle::kRound:
        if (!painter.Polygon({q.a, q.b, q.c, q.d}) || !painter.Disc(p[(i + 1) % n])) return false;
        break;
      case JoinStyle::kPointed: {
        if (n == 2) {
          if (!painter.Polygon({q.a, q.b, q.c, q.d})) return false;
          break;
        }
        const std::size_t j = (i + 1) % n;
        StrokePoint outer, inner;
        std::array<StrokePoint, 2> next{};
        std::array<StrokePoint, 2> end{};
        if (GetPointedJoin(p[i], p[j], Next(p, j, closed), width, outer, inner, next)) {
          end = {outer, inner};
        } else {
          // There is no mitre where the path runs on almost straight, doubles back, repeats a
          // point or reaches an open end. The segment then stops at its own square edge.
          end = {q.b, q.c};
          const SegmentQuad after = GetSegmentQuad(p[j], Next(p, j, closed), width);
          const bool reversed = Negative(after.b.x - after.a.x) != Negative(q.b.x - q.a.x) &&
                                Negative(after.b.y - after.a.y) != Negative(q.b.y - q.a.y);
          next = reversed ? std::array<StrokePoint, 2>{q.c, q.b} : std::array<StrokePoint, 2>{q.b, q.c};
        }
        // The ring goes along the left side and returns along the right. `start` may be replaced
        // only after this, as it still holds the edge left by the previous turn.
        if (!painter.Polygon({start[0], end[0], end[1], start[1]})) return false;
        start = next;
        break;
      }
    }
  }
  return true;
}

RRECT PointedStrokeBounds(const std::vector<StrokePoint>& p, std::int64_t width, bool closed) {
  const std::size_t n = p.size();
  closed = closed && n > 2;
  const SegmentQuad into = GetSegmentQuad(Previous(p, 0, closed), p[0], width);
  // The box starts inside out, in the order left, top, right, bottom, so that the first point
  // included sets all four edges.
  RRECT box{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
  // For an open chain these are the corners of the starting edge. A closed chain gets the mitre at
  // p[0] from the last pass of the loop, where j is 0.
  Include(box, into.b);
  Include(box, into.c);
  const std::size_t segments = closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const std::size_t j = (i + 1) % n;
    StrokePoint outer, inner;
    std::array<StrokePoint, 2> next{};
    if (GetPointedJoin(p[i], p[j], Next(p, j, closed), width, outer, inner, next)) {
      // The next segment may start from its own start edge rather than the mitre.
      for (const StrokePoint& q : {outer, inner, next[0], next[1]}) Include(box, q);
    } else {
      const SegmentQuad q = GetSegmentQuad(p[i], p[j], width);
      Include(box, q.b);
      Include(box, q.c);
    }
  }
  return box;
}

}  // namespace rip
