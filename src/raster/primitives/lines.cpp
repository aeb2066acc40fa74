// One-pixel lines in the render state's outline colour: between two logical points, from the
// current position, and open chains of points.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/door.h"
#include "core/mapping.h"
#include "raster/primitives/antialiased.h"
#include "raster/primitives/drawing_common.h"
#include "raster/primitives/hairline.h"
#include "raster/primitives/span_target.h"
#include "rip/draw.h"
#include "rip/image.h"
#include "rip/render_state.h"

namespace rip {
namespace {

bool CanDraw(const _tag_RS* rs, const _rimage* image) {
  return rs && DrawableImage(image) && DrawableAntialiasMode(*rs);
}

// On a soft mask in the sub-pixel mode a line adds its grey to the mask; elsewhere it weighs
// the colour.
FringeRule LineRule(const _tag_RS& rs, const _rimage& image) {
  return rs.antialias_mode == kAntialiasSubpixel && image.type == kImageSoftMask8 ? FringeRule::kAddGray
                                                                                  : FringeRule::kCoverage;
}

// An anti-aliased chain of device points (in 1/256 pixel when `fine`), one figure.
bool DrawChainAntialiased(_tag_RS& rs, _rimage& image, std::span<const POINT> points, bool skip_last,
                          bool fine) {
  RRECT box{}, area{};
  if (!DeviceBox(points, fine, box) || !CoverArea(image, box, area)) return true;
  FigureCover cover(area);
  return CoverChain(cover, points, false, skip_last, fine) &&
         LayCover(rs, image, cover, &rs.outline_color, LineRule(rs, image));
}

// Both ends drawn; the current position moves to `to` when the line is drawn. In the
// sub-pixel mode the line runs between `fine_from` and `fine_to`, in 1/256 pixel.
std::int32_t DeviceLine(_tag_RS& rs, _rimage& image, POINT from, POINT to, POINT fine_from, POINT fine_to) {
  if (rs.antialias_mode != kAntialiasNone) {
    const bool fine = rs.antialias_mode == kAntialiasSubpixel;
    const POINT ends[] = {fine ? fine_from : from, fine ? fine_to : to};
    if (!DrawChainAntialiased(rs, image, ends, false, fine)) return 0;
  } else {
    SpanTarget target(&rs, image, rs.outline_color, rs.rop);
    if (!target.Ready() || !DrawHairline(target, from, to, false, false)) return 0;
  }
  rs.current_position = to;
  return 1;
}

std::int32_t Line(_tag_RS* rs, _rimage* image, const POINT* from, const POINT* to) {
  if (!CanDraw(rs, image) || !from || !to) return 0;
  std::vector<POINT> fine(2, POINT{0, 0});
  const POINT both[] = {*from, *to};
  if (rs->antialias_mode == kAntialiasSubpixel && !MapToFine(*rs, both, fine)) return 0;
  return DeviceLine(*rs, *image, LogToDev(*rs, *from), LogToDev(*rs, *to), fine[0], fine[1]);
}

// In the sub-pixel mode the line starts at the corner of the current position's pixel.
std::int32_t LineTo(_tag_RS* rs, _rimage* image, const POINT* to) {
  if (!CanDraw(rs, image) || !to) return 0;
  std::vector<POINT> fine(1, POINT{0, 0});
  const POINT start = rs->current_position;
  constexpr std::int32_t kFineLimit = INT32_MAX / 256;
  if (rs->antialias_mode == kAntialiasSubpixel &&
      (!MapToFine(*rs, std::span(to, 1), fine) || std::abs(std::int64_t(start.x)) > kFineLimit ||
       std::abs(std::int64_t(start.y)) > kFineLimit)) {
    return 0;
  }
  // Outside the sub-pixel mode the fine ends go unused, and a far position need not fit them.
  const POINT fine_start =
      rs->antialias_mode == kAntialiasSubpixel ? POINT{start.x * 256, start.y * 256} : POINT{0, 0};
  return DeviceLine(*rs, *image, start, LogToDev(*rs, *to), fine_start, fine[0]);
}

// Aliased and anti-aliased on whole pixels, every segment leaves out its last pixel, so each
// vertex is painted once and the chain's own last point not at all; in 1/256 pixel every
// segment draws both ends. Anti-aliased, the chain is one figure. The current position stays
// at the first point.
std::int32_t PolyLine(_tag_RS* rs, _rimage* image, const POINT* points, std::int32_t count) {
  if (!CanDraw(rs, image) || !points || count < 2) return 0;
  const std::span<const POINT> logical(points, std::size_t(count));
  if (rs->antialias_mode != kAntialiasNone) {
    const bool fine = rs->antialias_mode == kAntialiasSubpixel;
    std::vector<POINT> chain;
    if (fine) {
      if (!MapToFine(*rs, logical, chain)) return 0;
    } else {
      for (const POINT& p : logical) chain.push_back(LogToDev(*rs, p));
    }
    if (!DrawChainAntialiased(*rs, *image, chain, !fine, fine)) return 0;
    rs->current_position = fine ? PixelOfFine(chain[0]) : chain[0];
    return 1;
  }
  SpanTarget target(rs, *image, rs->outline_color, rs->rop);
  if (!target.Ready()) return 0;
  POINT previous = LogToDev(*rs, points[0]);
  rs->current_position = previous;
  for (std::int32_t i = 1; i < count; ++i) {
    const POINT next = LogToDev(*rs, points[i]);
    if (!DrawHairline(target, previous, next, false, true)) return 0;
    previous = next;
  }
  return 1;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPLine(_tag_RS* rs, _rimage* image, const POINT* from, const POINT* to) {
  return rip::Door<int32_t>(0, [&] { return rip::Line(rs, image, from, to); });
}

extern "C" RIP_API int32_t RIPLineTo(_tag_RS* rs, _rimage* image, const POINT* to) {
  return rip::Door<int32_t>(0, [&] { return rip::LineTo(rs, image, to); });
}

extern "C" RIP_API int32_t RIPPolyLine(_tag_RS* rs, _rimage* image, const POINT* points, int32_t count) {
  return rip::Door<int32_t>(0, [&] { return rip::PolyLine(rs, image, points, count); });
}
