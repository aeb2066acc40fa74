// Affine maps without shear or rotation: a scaling with translation, done by the stretch blit,
// with mirrors and flips of the destination area in place for negative scales.
#include "transform/axis_aligned.h"

#include <algorithm>
#include <cmath>

#include "core/handles.h"
#include "core/mapping.h"
#include "core/progress_scope.h"
#include "core/saturate.h"
#include "rip/blit.h"
#include "rip/rop.h"
#include "rip/transform.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

constexpr double kAxisLimit = 30000.0;  // a mapped range starting at or beyond it is not drawn
constexpr double kInt32High = 2147483647.0;
constexpr double kInt32Low = -2147483648.0;

enum class AxisAnswer { kOk, kNothing, kOutOfRange };

// Maps the pixel range a ... b through x -> x * scale + offset (forward) or its inverse
// (backward), as the pixels of the other side that it covers.
AxisAnswer MapAxisRange(std::int32_t& low, std::int32_t& high, std::int32_t a, std::int32_t b, double scale,
                        double offset, bool negate, bool forward) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  const double s = negate ? -scale : scale;
  double p, q;
  if (forward) {
    p = lo * s + offset;
    q = (hi + 1) * s + offset;
  } else {
    p = (lo - offset + 0.5) / s;
    q = (hi + 1 - offset - 0.5) / s;
  }
  if (std::max(p, q) <= 0 || std::min(p, q) >= kAxisLimit) return AxisAnswer::kNothing;
  if (!(p <= kInt32High && p >= kInt32Low && q <= kInt32High && q >= kInt32Low))
    return AxisAnswer::kOutOfRange;
  if (forward) {
    low = RoundHalfAwayToInt(std::min(p, q));
    high = RoundHalfAwayToInt(std::max(p, q)) - 1;
  } else {
    low = FloorToInt(std::min(p, q));
    high = CeilToInt(std::max(p, q)) - 1;
  }
  if (high < low) high = low;
  return AxisAnswer::kOk;
}

struct Axis {
  std::int32_t RRECT::*lo;
  std::int32_t RRECT::*hi;
};
constexpr Axis kHorizontal{&RRECT::left, &RRECT::right};
constexpr Axis kVertical{&RRECT::bottom, &RRECT::top};

// One axis of the geometry: S's range mapped forward into D's, or, when that leaves 32 bits,
// D's mapped back into S's. `forward_ok` tells which way worked.
AxisAnswer MapAxis(const Axis& axis, RRECT& s, RRECT& d, RRECT& source_area, double scale, double offset,
                   bool reverse, bool& forward_ok) {
  std::int32_t low, high;
  AxisAnswer answer = MapAxisRange(low, high, s.*axis.lo, s.*axis.hi, scale, offset, reverse, true);
  forward_ok = answer == AxisAnswer::kOk;
  if (answer == AxisAnswer::kOk) {
    d.*axis.lo = low;
    d.*axis.hi = high;
    return answer;
  }
  if (answer == AxisAnswer::kNothing) return answer;
  answer = MapAxisRange(low, high, d.*axis.lo, d.*axis.hi, scale, offset, reverse, false);
  if (answer != AxisAnswer::kOk) return answer;
  s.*axis.lo = low;
  s.*axis.hi = high;
  // Narrow the source area to S, and keep a mirrored S mirrored within it.
  const std::int32_t area_lo = source_area.*axis.lo, area_hi = source_area.*axis.hi;
  source_area.*axis.lo = std::max(area_lo, low);
  source_area.*axis.hi = std::min(area_hi, high);
  if (reverse) {
    const std::int64_t shift = std::int64_t(area_hi) + area_lo - s.*axis.hi - s.*axis.lo;
    s.*axis.lo = std::int32_t(s.*axis.lo + shift);
    s.*axis.hi = std::int32_t(s.*axis.hi + shift);
  }
  return AxisAnswer::kOk;
}

// The destination rectangle that the source area covers when S maps onto D, each edge grown
// by one where the mapping leaves a remainder.
bool CoveredDestination(const _tag_RS& rs, const RRECT& source_area, RRECT& out) {
  RRECT remainders{};
  if (!DevRectToLargestLogRectRem(out, &remainders, rs, source_area)) return false;
  if (remainders.left) --out.left;
  if (remainders.right) ++out.right;
  if (remainders.bottom) --out.bottom;
  if (remainders.top) ++out.top;
  return true;
}

// S and D, and the source and destination areas narrowed to what they exchange.
AxisAnswer AxisAlignedBlitGeometry(RRECT& s, RRECT& d, RRECT& source_area, RRECT& destination_area, double m0,
                                   double m2, double m4, double m5, bool mirror, bool flip) {
  s = source_area;
  d = destination_area;
  bool forward_x = false, forward_y = false;
  AxisAnswer answer = MapAxis(kHorizontal, s, d, source_area, m0, m2, mirror, forward_x);
  if (answer != AxisAnswer::kOk) return answer;
  answer = MapAxis(kVertical, s, d, source_area, m4, m5, flip, forward_y);
  if (answer != AxisAnswer::kOk) return answer;
  if (!IntersectRect(source_area, s, source_area)) return AxisAnswer::kNothing;
  if (!IntersectRect(destination_area, d, destination_area)) return AxisAnswer::kNothing;
  if (!mirror && !flip) return AxisAnswer::kOk;

  RenderStateHandle map(RIPCreateRS());
  if (!map) return AxisAnswer::kOutOfRange;
  RIPSetContextMap(map.get(), &s, &d, 0);
  RRECT covered;
  if (!CoveredDestination(*map, source_area, covered) || !IntersectRect(covered, destination_area, covered))
    return AxisAnswer::kNothing;
  bool moved = false;
  if (mirror && forward_x) {
    const std::int64_t shift = std::int64_t(covered.left) + covered.right - d.left - d.right;
    d.left = std::int32_t(d.left + shift);
    d.right = std::int32_t(d.right + shift);
    moved = moved || shift != 0;
  }
  if (flip && forward_y) {
    const std::int64_t shift = std::int64_t(covered.bottom) + covered.top - d.bottom - d.top;
    d.bottom = std::int32_t(d.bottom + shift);
    d.top = std::int32_t(d.top + shift);
    moved = moved || shift != 0;
  }
  if (moved) {
    RIPSetContextMap(map.get(), &s, &d, 0);
    if (!CoveredDestination(*map, source_area, covered) || !IntersectRect(covered, destination_area, covered))
      return AxisAnswer::kNothing;
  }
  destination_area = covered;
  return AxisAnswer::kOk;
}

// Mirrors and then flips the area as the flags ask, a progress step each.
bool MirrorAndFlip(_tag_RS* rs, _rimage& destination, const RRECT& area, bool mirror, bool flip,
                   ScopedProgress& progress) {
  if (mirror) {
    if (!RIPMirrorImage(rs, &destination, &area)) return false;
    progress.Advance();
  }
  if (flip) {
    if (!RIPFlipImage(rs, &destination, &area)) return false;
    progress.Advance();
  }
  return true;
}

}  // namespace

bool AffineDistortAxisAligned(_tag_RS* rs, _rimage& source, _rimage& destination,
                              const RRECT& destination_rect, const RRECT& source_rect, const MATRIX& matrix) {
  if (matrix.m[1] != 0 || matrix.m[3] != 0 || matrix.m[0] == 0 || matrix.m[4] == 0) return false;
  double m0 = matrix.m[0], m4 = matrix.m[4];
  const double m2 = matrix.m[2] - source_rect.left * m0;
  const double m5 = matrix.m[5] - source_rect.bottom * m4;
  const bool mirror = m0 < 0, flip = m4 < 0;
  m0 = std::fabs(m0);
  m4 = std::fabs(m4);
  const bool alpha = source.alpha != nullptr;
  const std::uint32_t steps = 1 + (mirror ? 1 + alpha : 0) + (flip ? 1 + alpha : 0);

  RRECT source_area, destination_area;
  const RRECT source_whole{0, source.height - 1, source.width - 1, 0};
  const RRECT destination_whole{0, destination.height - 1, destination.width - 1, 0};
  if (!IntersectRect(source_whole, source_rect, source_area)) return true;
  if (!IntersectRect(destination_whole, destination_rect, destination_area) ||
      !IntersectRect(destination_area, destination.clip_rect, destination_area))
    return true;
  RRECT s, d;
  switch (AxisAlignedBlitGeometry(s, d, source_area, destination_area, m0, m2, m4, m5, mirror, flip)) {
    case AxisAnswer::kNothing:
      return true;
    case AxisAnswer::kOutOfRange:
      return false;
    case AxisAnswer::kOk:
      break;
  }

  ScopedProgress progress(rs, 1, steps);
  // With an alpha image the source is composited, not copied: the destination's own pixels
  // are mirrored first so that the second mirror puts them back where they were.
  if (alpha && !MirrorAndFlip(rs, destination, destination_area, mirror, flip, progress)) return false;
  const std::uint8_t opacity = rs ? RIPSetOpacity(rs, 255) : 255;
  const std::int32_t blitted = RIPStretchBlitInContext(
      rs, &destination, destination_area.left, destination_area.bottom,
      destination_area.right - destination_area.left + 1, destination_area.top - destination_area.bottom + 1,
      &d, &source, source_area.left, source_area.bottom, source_area.right - source_area.left + 1,
      source_area.top - source_area.bottom + 1, &s,
      kBlitIgnoreDestinationCoverage | kBlitSourceAlphaToResampler);
  if (rs) RIPSetOpacity(rs, opacity);
  if (!blitted) return false;
  progress.Advance();
  return MirrorAndFlip(rs, destination, destination_area, mirror, flip, progress);
}

}  // namespace rip
