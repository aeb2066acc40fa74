#include "raster/primitives/antialiased.h"

#include <cmath>

#include "core/handles.h"
#include "core/mapping.h"
#include "raster/primitives/span_target.h"
#include "rip/fill.h"
#include "rip/pixels.h"
#include "rip/rop.h"
#include "tiles/tile_region.h"

namespace rip {

DPOINT PixelCentre(POINT p) { return {double(p.x) + 0.5, double(p.y) + 0.5}; }

void FloatRings::AddPixelRing(std::span<const POINT> ring) {
  for (const POINT& p : ring) points.push_back(PixelCentre(p));
  counts.push_back(std::int32_t(ring.size()));
}

void FloatRings::AddRing(std::span<const DPOINT> ring) {
  points.insert(points.end(), ring.begin(), ring.end());
  counts.push_back(std::int32_t(ring.size()));
}

void FloatRings::AddLine(POINT a, POINT b) { AddLine(PixelCentre(a), PixelCentre(b)); }

void FloatRings::AddLine(DPOINT a, DPOINT b) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  // Half a pixel along the line (u) and across it (v).
  const double ux = length > 0 ? (b.x - a.x) / length * 0.5 : 0.5,
               uy = length > 0 ? (b.y - a.y) / length * 0.5 : 0.0;
  const double vx = -uy, vy = ux;
  points.push_back({a.x - ux - vx, a.y - uy - vy});
  points.push_back({b.x + ux - vx, b.y + uy - vy});
  points.push_back({b.x + ux + vx, b.y + uy + vy});
  points.push_back({a.x - ux + vx, a.y - uy + vy});
  counts.push_back(4);
}

bool MapToSubpixels(const _tag_RS& rs, std::span<const POINT> logical, std::vector<DPOINT>& out) {
  constexpr std::int64_t kFine = 256, kLimit = INT32_MAX / kFine;
  const auto fits = [](std::int64_t v) { return v >= -kLimit && v <= kLimit; };
  if (!fits(rs.device_extent_x) || !fits(rs.device_extent_y) || !fits(rs.device_origin.x) ||
      !fits(rs.device_origin.y)) {
    return false;
  }
  _tag_RS fine = rs;
  RIPSetMapMode(&fine, rs.logical_extent_x, rs.logical_extent_y, rs.device_extent_x * std::int32_t(kFine),
                rs.device_extent_y * std::int32_t(kFine));
  fine.device_origin =
      POINT{rs.device_origin.x * std::int32_t(kFine), rs.device_origin.y * std::int32_t(kFine)};
  out.clear();
  for (const POINT& p : logical) {
    const POINT whole = LogToDev(rs, p);
    if (!fits(whole.x) || !fits(whole.y)) return false;
    const POINT q = LogToDev(fine, p);
    out.push_back({double(q.x) / double(kFine), double(q.y) / double(kFine)});
  }
  return true;
}

bool PaintCoverage(_tag_RS& rs, _rimage& image, const FloatRings& rings, FillRule rule,
                   const CLR_COLORSPEC* color) {
  RRECT bounds{}, visible{}, work{};
  if (!CoverageBounds(rings.points, bounds) || !VisibleArea(image, visible) ||
      !IntersectRect(bounds, visible, work)) {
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
  if (!soft || !RIPSetImageData(soft.get(), 0, 0, w, h, std::uint32_t(w), coverage.data(), kRopCopy))
    return false;
  if (color) {
    const RRECT placed{work.left, work.top, work.right, work.bottom};
    return RIPScanlineROP(&rs, &image, work.left, work.bottom, w, h, nullptr, nullptr, soft.get(), &placed,
                          color,
                          (rs.rop & ~std::uint32_t{kBlitUseSourceCoverage}) | kBlitUseSourceAlpha) != 0;
  }
  const POINT corner{work.left, work.bottom};
  const RRECT part{0, h - 1, w - 1, 0};
  return RIPFillWithMask(&rs, &image, nullptr, soft.get(), &corner, &part) != 0;
}

}  // namespace rip
