/*
 * Turns two angles and two radii into a label for each quadrant and the arc's end points as
 * non-negative offsets, so that points walked along one quadrant of the ellipse can be mirrored
 * and cut to the arc by comparisons alone. MakeArcGeometry has to fill the struct first; Admits
 * and Sweep only read it. In Admits the quadrant's label decides which of the two end points
 * limits the pixel.
 */
#include "raster/shapes/arc_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/saturate.h"

namespace rip {
namespace {

constexpr double kRadiansPerTenth = 0.00174532925;

// The tangent of the angle between `angle` and the x axis; a quarter turn itself is taken a
// degree short, where the tangent is finite.
double ReferenceTangent(std::int32_t angle) {
  std::int32_t a = angle % 3600;
  if (a % 900 == 0) a -= 10;
  // The other quadrants are mirrored onto the first, which keeps the tangent positive: 1200 gives
  // the tangent of 60 degrees.
  if (a < 900) return std::tan(a * kRadiansPerTenth);
  if (a < 1800) return std::tan((1800 - a) * kRadiansPerTenth);
  if (a < 2700) return std::tan((a - 1800) * kRadiansPerTenth);
  return std::tan((3600 - a) * kRadiansPerTenth);
}

// An end on a boundary belongs to the quadrant it closes: 900 gives 0, 901 gives 1, 3600 gives 3.
// The end must be at least 1, since 0 would give -1.
int QuadrantOfEnd(std::int32_t end) { return end % 900 == 0 ? end / 900 - 1 : end / 900; }

}  // namespace

POINT ArcEndOffset(std::int32_t rx, std::int32_t ry, std::int32_t angle) {
  switch (angle) {
    case 900:
    case 2700:
      return POINT{0, ry};
    case 1800:
    case 0:
    case 3600:
      return POINT{rx, 0};
    default:
      break;
  }
  // Putting y = x * t into the ellipse's equation gives x. Radii 100 and 50 at 450 give
  // sqrt(2000), about 44.7, hence (45, 45).
  const double t = std::tan(angle * kRadiansPerTenth), a2 = double(rx) * rx, b2 = double(ry) * ry;
  const double denominator = t * t * a2 + b2;
  const double x = denominator > 0 ? std::sqrt(a2 * b2 / denominator) : 0.0;
  return POINT{TruncToInt(x + 0.5), std::min(TruncToInt(x * ReferenceTangent(angle) + 0.5), ry)};
}

ArcGeometry MakeArcGeometry(std::int32_t rx, std::int32_t ry, std::int32_t start, std::int32_t end) {
  ArcGeometry arc;
  arc.rx = rx;
  arc.ry = ry;
  // The second remainder lifts negative angles: -450 becomes 3150.
  arc.start = (start % 3600 + 3600) % 3600;
  arc.end = (end % 3600 + 3600) % 3600;
  if (arc.end == 0) arc.end = 3600;
  const int qs = arc.start / 900, qe = QuadrantOfEnd(arc.end);
  arc.start_quadrant = qs;
  arc.end_quadrant = qe;
  if (qs == qe && arc.start <= arc.end) {
    arc.kind = ArcCase::kSingle;
    arc.parts[std::size_t(qs)] = QuadrantPart::kBetween;
  } else if (qs == qe) {
    // The end comes before the start in one quadrant, as with 300 to 100, so the arc runs through
    // all four.
    arc.kind = ArcCase::kWrapping;
    arc.parts.fill(QuadrantPart::kWhole);
    arc.parts[std::size_t(qs)] = QuadrantPart::kAllButGap;
  } else {
    arc.kind = qs < qe ? ArcCase::kSpanning : ArcCase::kWrapping;
    arc.parts[std::size_t(qs)] = QuadrantPart::kFromStart;
    arc.parts[std::size_t(qe)] = QuadrantPart::kToEnd;
    for (int q = (qs + 1) % 4; q != qe; q = (q + 1) % 4) arc.parts[std::size_t(q)] = QuadrantPart::kWhole;
  }
  const POINT s = ArcEndOffset(rx, ry, arc.start), e = ArcEndOffset(rx, ry, arc.end);
  arc.xs = s.x, arc.ys = s.y, arc.xe = e.x, arc.ye = e.y;
  return arc;
}

std::int32_t ArcGeometry::Sweep() const {
  return kind == ArcCase::kWrapping ? end - start + 3600 : end - start;
}

bool ArcGeometry::Admits(int q, std::int32_t x, std::int32_t y) const {
  // The top and bottom pixels belong to q0 and q3 unless those hold nothing of the arc, the
  // left and right ones to q1 and q0 likewise.
  if (kind != ArcCase::kSingle) {
    if (x == 0 && q == 1 && parts[0] != QuadrantPart::kNone) return false;
    if (x == 0 && q == 2 && parts[3] != QuadrantPart::kNone) return false;
    if (y == 0 && q == 3 && parts[0] != QuadrantPart::kNone) return false;
    if (y == 0 && q == 2 && parts[1] != QuadrantPart::kNone) return false;
  } else if (q != start_quadrant) {
    return false;
  }
  const bool even = q % 2 == 0;
  // With growing angle x falls and y rises in quadrants 0 and 2, and the reverse in 1 and 3.
  const bool after_start = even ? x <= xs && y >= ys : x >= xs && y <= ys;
  const bool before_end = even ? x >= xe && y <= ye : x <= xe && y >= ye;
  switch (parts[std::size_t(q)]) {
    case QuadrantPart::kNone:
      return false;
    case QuadrantPart::kFromStart:
      return after_start;
    case QuadrantPart::kWhole:
      return true;
    case QuadrantPart::kToEnd:
      return before_end;
    case QuadrantPart::kBetween:
      return after_start && before_end;
    case QuadrantPart::kAllButGap:
      // The strict comparisons keep both end points in the arc.
      return even ? !((xs < x && x < xe) || (ye < y && y < ys)) : !((xe < x && x < xs) || (ys < y && y < ye));
  }
  return false;
}

}  // namespace rip
