#include "raster/primitives/antialiased.h"

#include <cmath>

#include "core/handles.h"
#include "raster/primitives/span_target.h"
#include "rip/fill.h"
#include "rip/pixels.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {

void FloatRings::AddPixelRing(std::span<const POINT> ring) {
  for (const POINT& p : ring) points.push_back({double(p.x) + 0.5, double(p.y) + 0.5});
  counts.push_back(std::int32_t(ring.size()));
}

void FloatRings::AddLine(POINT a, POINT b) {
  const double ax = double(a.x) + 0.5, ay = double(a.y) + 0.5, bx = double(b.x) + 0.5, by = double(b.y) + 0.5;
  const double length = std::hypot(bx - ax, by - ay);
  // Half a pixel along the line (u) and across it (v).
  const double ux = length > 0 ? (bx - ax) / length * 0.5 : 0.5, uy = length > 0 ? (by - ay) / length * 0.5 : 0.0;
  const double vx = -uy, vy = ux;
  points.push_back({ax - ux - vx, ay - uy - vy});
  points.push_back({bx + ux - vx, by + uy - vy});
  points.push_back({bx + ux + vx, by + uy + vy});
  points.push_back({ax - ux + vx, ay - uy + vy});
  counts.push_back(4);
}

bool PaintCoverage(_tag_RS& rs, _rimage& image, const FloatRings& rings, FillRule rule, const CLR_COLORSPEC* color) {
  RRECT bounds{}, visible{}, work{};
  if (!CoverageBounds(rings.points, bounds) || !VisibleArea(image, visible) || !IntersectRect(bounds, visible, work)) {
    return true;
  }
  CoverageRaster raster(work);
  std::size_t first = 0;
  for (const std::int32_t n : rings.counts) {
    raster.AddRing(std::span(rings.points).subspan(first, std::size_t(n)));
    first += std::size_t(n);
  }
  const std::vector<std::uint8_t> coverage = raster.Coverage(rule);
  const std::int32_t w = work.right - work.left + 1, h = work.top - work.bottom + 1;
  ImageHandle soft(RIPCreateImageEx(kImageSoftMask8, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
  if (!soft || !RIPSetImageData(soft.get(), 0, 0, w, h, std::uint32_t(w), coverage.data(), kRopCopy)) return false;
  if (color) {
    const RRECT placed{work.left, work.top, work.right, work.bottom};
    return RIPScanlineROP(&rs, &image, work.left, work.bottom, w, h, nullptr, nullptr, soft.get(), &placed, color,
                          (rs.rop & 0xFFFFu) | kBlitUseSourceAlpha) != 0;
  }
  const POINT corner{work.left, work.bottom};
  const RRECT part{0, h - 1, w - 1, 0};
  return RIPFillWithMask(&rs, &image, nullptr, soft.get(), &corner, &part) != 0;
}

}  // namespace rip
