/*
 * Stateless tests and helpers that the primitives run first; a null image or an unknown fill kind
 * simply answers false.
 */
#include "raster/primitives/drawing_common.h"

#include <algorithm>

#include "core/fill_kinds.h"
#include "core/rgb_spec.h"

namespace rip {

bool DrawableAntialiasMode(const _tag_RS& rs) { return rs.antialias_mode <= kAntialiasSubpixel; }

bool DrawableImage(const _rimage* image) {
  return image && image->tiles && !(image->type == kImagePaletted && image->bits_per_plane < 8);
}

bool KnownFillKind(const FILLMODE& fill) {
  const FillKindFacts* facts = FindFillKind(fill.kind);
  return facts && facts->drawable;
}

bool BoundingRect(std::span<const POINT> points, RRECT& out) {
  if (points.empty()) return false;
  // Starts from the first point, not from zeros, which would pull the origin into the box: (5, 7)
  // and (9, 3) give columns 5 to 9, rows 3 to 7.
  out = RRECT{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const POINT& p : points) {
    out.left = std::min(out.left, p.x);
    out.right = std::max(out.right, p.x);
    out.bottom = std::min(out.bottom, p.y);
    out.top = std::max(out.top, p.y);
  }
  return true;
}

CLR_COLORSPEC WhiteSpec() { return RgbSpec(255, 255, 255); }

}  // namespace rip
