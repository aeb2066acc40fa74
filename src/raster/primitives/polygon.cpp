// The render-state polygons: one ring, or several filled together as one region, from the
// host's logical points to an outline, a solid fill or a fill of any other kind laid through a
// scratch stencil.
#include "raster/primitives/polygon.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "core/door.h"
#include "core/handles.h"
#include "core/mapping.h"
#include "core/saturate.h"
#include "raster/primitives/antialiased.h"
#include "raster/primitives/drawing_common.h"
#include "raster/primitives/hairline.h"
#include "raster/primitives/polygon_fill.h"
#include "raster/primitives/span_target.h"
#include "rip/draw.h"
#include "rip/fill.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// The device points of consecutive rings; a ring of two or more points whose last point repeats
// its first loses the repetition. One ring of a few points, as most figures are, is held in the
// record itself.
struct DeviceRings {
  std::span<const POINT> points;
  std::span<const std::int32_t> counts;

  DeviceRings() = default;
  DeviceRings(const DeviceRings&) = delete;
  DeviceRings& operator=(const DeviceRings&) = delete;

  std::array<POINT, 8> few{};
  std::int32_t few_count = 0;
  std::vector<POINT> many;
  std::vector<std::int32_t> many_counts;
  // Points the views at the vectors, once they are filled.
  void TakeMany() {
    points = many;
    counts = many_counts;
  }
};

// The number of points a ring keeps.
std::int32_t KeptPoints(const POINT* ring, std::int32_t n) {
  return n >= 2 && ring[n - 1].x == ring[0].x && ring[n - 1].y == ring[0].y ? n - 1 : n;
}

void MapRings(const _tag_RS& rs, const POINT* points, std::span<const std::int32_t> counts,
              DeviceRings& out) {
  if (counts.size() == 1 && std::size_t(KeptPoints(points, counts[0])) <= out.few.size()) {
    out.few_count = KeptPoints(points, counts[0]);
    for (std::int32_t i = 0; i < out.few_count; ++i) out.few[std::size_t(i)] = LogToDev(rs, points[i]);
    out.points = std::span(out.few.data(), std::size_t(out.few_count));
    out.counts = std::span(&out.few_count, 1);
    return;
  }
  std::size_t first = 0;
  for (const std::int32_t n : counts) {
    const POINT* ring = points + first;
    first += std::size_t(n);
    const std::int32_t kept = KeptPoints(ring, n);
    for (std::int32_t i = 0; i < kept; ++i) out.many.push_back(LogToDev(rs, ring[i]));
    out.many_counts.push_back(kept);
  }
  out.TakeMany();
}

// The closed outline of one ring in the outline colour; every vertex once.
bool DrawRingOutline(_tag_RS& rs, _rimage& image, std::span<const POINT> ring) {
  rs.current_position = ring[0];
  SpanTarget target(&rs, image, rs.outline_color, rs.rop);
  if (!target.Ready()) return false;
  if (ring.size() == 1) return DrawHairline(target, ring[0], ring[0], false, false);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    if (!DrawHairline(target, ring[i], ring[(i + 1) % ring.size()], false, true)) return false;
  }
  return true;
}

bool FillRingsSolid(_tag_RS& rs, _rimage& image, const DeviceRings& rings) {
  SpanTarget target(&rs, image, rs.fill_mode->colors[0], rs.rop);
  if (!target.Ready()) return false;
  return FillPolygonSolid(target, rings.points, rings.counts, RuleOf(rs.fill_mode->connectivity));
}

// Kinds 3 to 9: the region is painted white into a 1-bit stencil as large as its part in the
// image's clip rectangle, and the fill is laid through it.
bool FillRingsThroughStencil(_tag_RS& rs, _rimage& image, const DeviceRings& rings) {
  RRECT box{}, visible{}, work{};
  if (!BoundingRect(rings.points, box) || !VisibleArea(image, visible) ||
      !IntersectRect(box, visible, work)) {
    return true;
  }
  const std::int32_t w = work.right - work.left + 1, h = work.top - work.bottom + 1;
  ImageHandle stencil(RIPCreateImageEx(kImageBlackWhite1, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
  RenderStateHandle scratch(RIPCreateRS());
  if (!stencil || !scratch || !scratch->fill_mode) return false;
  const CLR_COLORSPEC white = WhiteSpec();
  {
    SpanTarget target(scratch.get(), *stencil, white, kRopCopy);
    if (!target.Ready()) return false;
    target.SetOrigin(work.left, work.bottom);
    if (!FillPolygonSolid(target, rings.points, rings.counts, RuleOf(rs.fill_mode->connectivity)))
      return false;
  }
  const POINT corner{work.left, work.bottom};
  const RRECT part{0, h - 1, w - 1, 0};
  return RIPFillWithBWImage(&rs, &image, stencil.get(), &corner, &part) != 0;
}

// How an anti-aliased figure's fringe meets the image: as coverage of the colour, except on a
// soft mask in the sub-pixel mode, where lines add their grey and polygon edges keep the
// larger (under kRopSubtract the smaller) of the mask's value and theirs.
FringeRule FringeRuleFor(const _tag_RS& rs, const _rimage& image, bool lines) {
  if (rs.antialias_mode != kAntialiasSubpixel || image.type != kImageSoftMask8) return FringeRule::kCoverage;
  if (lines) return FringeRule::kAddGray;
  return rs.rop == kRopSubtract ? FringeRule::kDarkerGray : FringeRule::kLighterGray;
}

// Anti-aliased rings of whole-pixel points, or of points in 1/256 pixel when `fine`: outlines
// ring by ring as closed chains of lines (whole-pixel segments leave out their last pixel, so
// each vertex is painted once), fills by the rule, every pixel of the figure painted once.
bool DrawRingsAntialiased(_tag_RS& rs, _rimage& image, const DeviceRings& rings, bool fine) {
  const FILLMODE& fill = *rs.fill_mode;
  const bool outline = fill.kind == kFillKindNone;
  if (outline) rs.current_position = fine ? PixelOfFine(rings.points[0]) : rings.points[0];
  RRECT box{}, area{};
  if (!DeviceBox(rings.points, fine, box) || !CoverArea(image, box, area)) return true;
  FigureCover cover(area);
  if (!outline) {
    return CoverRings(cover, rings.points, rings.counts, RuleOf(fill.connectivity), fine) &&
           LayCover(rs, image, cover, fill.kind == kFillKindSolid ? &fill.colors[0] : nullptr,
                    FringeRuleFor(rs, image, false));
  }
  std::size_t first = 0;
  for (const std::int32_t n : rings.counts) {
    const std::span<const POINT> ring = std::span(rings.points).subspan(first, std::size_t(n));
    first += std::size_t(n);
    if (n == 1) {
      const POINT p = fine ? PixelOfFine(ring[0]) : ring[0];
      if (p.x >= area.left && p.x <= area.right && p.y >= area.bottom && p.y <= area.top)
        cover.interior.push_back({p.y, p.x, p.x});
    } else if (!CoverChain(cover, ring, true, !fine, fine)) {
      return false;
    }
  }
  std::sort(cover.interior.begin(), cover.interior.end(), [](const RowSpan& a, const RowSpan& b) {
    return a.row != b.row ? a.row < b.row : a.left < b.left;
  });
  cover.interior.erase(
      std::unique(cover.interior.begin(), cover.interior.end(),
                  [](const RowSpan& a, const RowSpan& b) { return a.row == b.row && a.left == b.left; }),
      cover.interior.end());
  return LayCover(rs, image, cover, &rs.outline_color, FringeRuleFor(rs, image, true));
}

// The rings in 1/256 pixel, each without a last point that repeats its first.
bool FineRings(const _tag_RS& rs, const POINT* points, std::span<const std::int32_t> counts,
               DeviceRings& out) {
  std::size_t first = 0;
  std::vector<POINT> mapped;
  for (const std::int32_t n : counts) {
    const POINT* ring = points + first;
    first += std::size_t(n);
    const std::int32_t kept = KeptPoints(ring, n);
    if (!MapToFine(rs, std::span(ring, std::size_t(kept)), mapped)) return false;
    out.many.insert(out.many.end(), mapped.begin(), mapped.end());
    out.many_counts.push_back(kept);
  }
  out.TakeMany();
  return true;
}

bool DrawRings(_tag_RS& rs, _rimage& image, const DeviceRings& rings) {
  if (rs.antialias_mode == kAntialiasPixel) return DrawRingsAntialiased(rs, image, rings, false);
  switch (rs.fill_mode->kind) {
    case kFillKindNone: {
      std::size_t first = 0;
      for (const std::int32_t n : rings.counts) {
        if (!DrawRingOutline(rs, image, std::span(rings.points).subspan(first, std::size_t(n)))) return false;
        first += std::size_t(n);
      }
      return true;
    }
    case kFillKindSolid:
      return FillRingsSolid(rs, image, rings);
    default:
      return FillRingsThroughStencil(rs, image, rings);
  }
}

bool DrawLogicalRings(_tag_RS& rs, _rimage& image, const POINT* points,
                      std::span<const std::int32_t> counts) {
  if (rs.antialias_mode == kAntialiasSubpixel) {
    DeviceRings rings;
    return FineRings(rs, points, counts, rings) && DrawRingsAntialiased(rs, image, rings, true);
  }
  DeviceRings rings;
  MapRings(rs, points, counts, rings);
  return DrawRings(rs, image, rings);
}

std::int32_t Polygon(_tag_RS* rs, _rimage* image, const POINT* points, std::int32_t count) {
  if (!rs || !DrawableImage(image) || count < 0 || !DrawableAntialiasMode(*rs)) return 0;
  if (!rs->fill_mode || count == 0) return 1;
  if (!points || !KnownFillKind(*rs->fill_mode)) return 0;
  const std::int32_t counts[] = {count};
  return DrawLogicalRings(*rs, *image, points, counts) ? 1 : 0;
}

std::int32_t PolyPolygon(_tag_RS* rs, _rimage* image, const POINT* points, const std::int32_t* counts,
                         std::int32_t rings) {
  // Several rings are not drawn anti-aliased on whole pixels, nor laid as fills of other kinds
  // in the sub-pixel mode.
  if (!rs || !DrawableImage(image) || !points || !counts || rings < 1 || !DrawableAntialiasMode(*rs) ||
      rs->antialias_mode == kAntialiasPixel) {
    return 0;
  }
  if (!rs->fill_mode) return 1;
  if (!KnownFillKind(*rs->fill_mode)) return 0;
  if (rs->antialias_mode == kAntialiasSubpixel && rs->fill_mode->kind != kFillKindNone &&
      rs->fill_mode->kind != kFillKindSolid) {
    return 0;
  }
  const std::span<const std::int32_t> ring_counts(counts, std::size_t(rings));
  std::int64_t total = 0;
  for (const std::int32_t n : ring_counts) {
    if (n < 1) return 0;
    total += n;
  }
  if (total > INT32_MAX) return 0;
  return DrawLogicalRings(*rs, *image, points, ring_counts) ? 1 : 0;
}

}  // namespace

bool DrawPolygonRings(_tag_RS& rs, _rimage& image, const POINT* points,
                      std::span<const std::int32_t> counts) {
  return DrawLogicalRings(rs, image, points, counts);
}

}  // namespace rip

extern "C" RIP_API int32_t RIPPolygon(_tag_RS* rs, _rimage* image, const POINT* points, int32_t count) {
  return rip::Door<int32_t>(0, [&] { return rip::Polygon(rs, image, points, count); });
}

extern "C" RIP_API int32_t RIPPolyPolygon(_tag_RS* rs, _rimage* image, const POINT* points,
                                          const int32_t* counts, int32_t ring_count) {
  return rip::Door<int32_t>(0, [&] { return rip::PolyPolygon(rs, image, points, counts, ring_count); });
}
