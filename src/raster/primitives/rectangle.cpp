// Rectangles through a render state: the outline, the solid fill and fills of the other kinds.
#include <algorithm>
#include <cstdint>

#include "core/door.h"
#include "core/handles.h"
#include "mask/solid_rect.h"
#include "raster/primitives/drawing_common.h"
#include "raster/primitives/hairline.h"
#include "raster/primitives/span_target.h"
#include "rip/draw.h"
#include "rip/fill.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "tiles/tile_region.h"

namespace rip {
namespace {

// The bottom and the top row, then the two columns between them. A rectangle one pixel high
// paints its row as both; one pixel wide, its column as both sides.
bool DrawRectangleOutline(_tag_RS& rs, _rimage& image, const RRECT& rect) {
  SpanTarget target(&rs, image, rs.outline_color, rs.rop);
  if (!target.Ready()) return false;
  if (!target.Paint(rect.left, rect.right, rect.bottom) || !target.Paint(rect.left, rect.right, rect.top)) {
    return false;
  }
  if (rect.top - rect.bottom < 2) return true;
  const POINT lb{rect.left, rect.bottom}, lt{rect.left, rect.top};
  const POINT rb{rect.right, rect.bottom}, rt{rect.right, rect.top};
  return DrawHairline(target, lb, lt, true, true) && DrawHairline(target, rb, rt, true, true);
}

// Kinds 3 to 9 over the part of the rectangle in the clip rectangle; fountains lay their
// geometry over the whole rectangle, and a repeated pattern keeps its cells where the whole
// rectangle puts them, from the first cell that reaches the part.
bool FillRectangleWithFillMode(_tag_RS& rs, _rimage& image, const RRECT& rect) {
  RRECT visible{}, part{};
  if (!VisibleArea(image, visible) || !IntersectRect(rect, visible, part)) return true;
  const _rimage* pattern = rs.fill_mode->image;
  if (rs.fill_mode->kind == kFillKindImage && pattern && pattern->width > 0 && pattern->height > 0) {
    const auto first_cell = [](std::int64_t origin, std::int64_t start, std::int64_t side) {
      return std::int32_t(origin + (start - origin) / side * side);
    };
    part.left = first_cell(rect.left, part.left, pattern->width);
    part.bottom = first_cell(rect.bottom, part.bottom, pattern->height);
  }
  return RIPDrawFill(&rs, &image, &rect, &part, nullptr, nullptr, nullptr, nullptr) != 0;
}

std::int32_t Rectangle(_tag_RS* rs, _rimage* image, const POINT* corner, std::int32_t w, std::int32_t h) {
  if (!DrawableImage(image) || !corner) return 0;
  RenderStateHandle scratch;
  if (!rs) {
    scratch.reset(RIPCreateRS());
    if (!scratch) return 0;
    rs = scratch.get();
  }
  // Rectangles lie on whole pixels: every anti-aliasing mode draws them alike.
  if (rs->antialias_mode > kAntialiasSubpixel) return 0;
  if (!rs->fill_mode) return 1;
  if (!KnownFillKind(*rs->fill_mode)) return 0;
  RRECT device{};
  if (!MapRectangleToDevice(device, *rs, corner->x, corner->y, w, h)) return 1;
  switch (rs->fill_mode->kind) {
    case kFillKindNone:
      return DrawRectangleOutline(*rs, *image, device) ? 1 : 0;
    case kFillKindSolid:
      return FillRRectWithColor(*rs, *image, device, rs->fill_mode->colors[0]) ? 1 : 0;
    default:
      return FillRectangleWithFillMode(*rs, *image, device) ? 1 : 0;
  }
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPRectangle(_tag_RS* rs, _rimage* image, const POINT* corner, int32_t w,
                                        int32_t h) {
  return rip::Door<int32_t>(0, [&] { return rip::Rectangle(rs, image, corner, w, h); });
}
