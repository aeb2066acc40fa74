// One-pixel lines in the render state's outline colour: between two logical points, from the
// current position, and open chains of points.
#include <cstdint>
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

// Both ends drawn; the current position moves to `to` when the line is drawn. In the
// sub-pixel mode the line runs between `fine_from` and `fine_to`, in pixel units.
std::int32_t DeviceLine(_tag_RS& rs, _rimage& image, POINT from, POINT to, DPOINT fine_from, DPOINT fine_to) {
  if (rs.antialias_mode != kAntialiasNone) {
    FloatRings line;
    if (rs.antialias_mode == kAntialiasSubpixel)
      line.AddLine(fine_from, fine_to);
    else
      line.AddLine(from, to);
    if (!PaintCoverage(rs, image, line, FillRule::kNonZeroWinding, &rs.outline_color)) return 0;
  } else {
    SpanTarget target(&rs, image, rs.outline_color, rs.rop);
    if (!target.Ready() || !DrawHairline(target, from, to, false, false)) return 0;
  }
  rs.current_position = to;
  return 1;
}

std::int32_t Line(_tag_RS* rs, _rimage* image, const POINT* from, const POINT* to) {
  if (!CanDraw(rs, image) || !from || !to) return 0;
  std::vector<DPOINT> fine(2, DPOINT{0, 0});
  const POINT both[] = {*from, *to};
  if (rs->antialias_mode == kAntialiasSubpixel && !MapToSubpixels(*rs, both, fine)) return 0;
  return DeviceLine(*rs, *image, LogToDev(*rs, *from), LogToDev(*rs, *to), fine[0], fine[1]);
}

// In the sub-pixel mode the line starts at the corner of the current position's pixel.
std::int32_t LineTo(_tag_RS* rs, _rimage* image, const POINT* to) {
  if (!CanDraw(rs, image) || !to) return 0;
  std::vector<DPOINT> fine(1, DPOINT{0, 0});
  if (rs->antialias_mode == kAntialiasSubpixel && !MapToSubpixels(*rs, std::span(to, 1), fine)) return 0;
  const POINT start = rs->current_position;
  return DeviceLine(*rs, *image, start, LogToDev(*rs, *to), DPOINT{double(start.x), double(start.y)},
                    fine[0]);
}

// Aliased, every segment leaves out its last pixel, so each vertex is painted once and the
// chain's own last point not at all; anti-aliased, the chain is one figure. The current
// position stays at the first point.
std::int32_t PolyLine(_tag_RS* rs, _rimage* image, const POINT* points, std::int32_t count) {
  if (!CanDraw(rs, image) || !points || count < 2) return 0;
  if (rs->antialias_mode != kAntialiasNone) {
    FloatRings chain;
    std::vector<DPOINT> fine;
    if (rs->antialias_mode == kAntialiasSubpixel) {
      if (!MapToSubpixels(*rs, std::span(points, std::size_t(count)), fine)) return 0;
      for (std::size_t i = 1; i < fine.size(); ++i) chain.AddLine(fine[i - 1], fine[i]);
    } else {
      for (std::int32_t i = 1; i < count; ++i)
        chain.AddLine(LogToDev(*rs, points[i - 1]), LogToDev(*rs, points[i]));
    }
    if (!PaintCoverage(*rs, *image, chain, FillRule::kNonZeroWinding, &rs->outline_color)) return 0;
    rs->current_position = LogToDev(*rs, points[0]);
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
