// Rectangles with rounded corners through a render state: an outline of four quarter arcs
// joined by straight sides, or a fill of four corner ellipses and two rectangles. Where the
// pieces' overlap would show (a raster operation other than copy, an opacity, a fill of
// another kind) they are drawn into a soft mask of the visible part first, which is then laid
// once.
#include <cstdint>
#include <memory>

#include "core/door.h"
#include "core/handles.h"
#include "core/rgb_spec.h"
#include "mask/solid_rect.h"
#include "raster/primitives/drawing_common.h"
#include "raster/shapes/shape_common.h"
#include "rip/draw.h"
#include "rip/fill.h"
#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/rop.h"
#include "rip/shapes.h"

namespace rip {
namespace {

struct FillModeDeleter {
  void operator()(FILLMODE* fill) const noexcept { RIPDestroyFillMode(fill); }
};

struct RoundRect {
  std::int64_t x, y, w, h, cw, ch;
};

bool Side(_tag_RS& rs, _rimage& target, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  if (x1 < x0 || y1 < y0) return true;
  const POINT a{std::int32_t(x0), std::int32_t(y0)}, b{std::int32_t(x1), std::int32_t(y1)};
  return RIPLine(&rs, &target, &a, &b) != 0;
}

bool CornerEllipse(_tag_RS& rs, _rimage& target, std::int64_t cx, std::int64_t cy, std::int64_t cw,
                   std::int64_t ch) {
  rs.current_position = POINT{std::int32_t(cx), std::int32_t(cy)};
  return RIPEllipse(&rs, &target, std::int32_t(cw), std::int32_t(ch)) != 0;
}

bool Block(_tag_RS& rs, _rimage& target, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  const POINT corner{std::int32_t(x), std::int32_t(y)};
  return RIPRectangle(&rs, &target, &corner, std::int32_t(w), std::int32_t(h)) != 0;
}

// The shape in device pixels through `rs` (identity mapping), by its fill kind; the AND of
// the pieces' answers. Below 3 pixels either way there is no room for corners.
bool DrawShape(_tag_RS& rs, _rimage& target, const RoundRect& r) {
  if (r.w <= 0 || r.h <= 0) return true;
  if (r.w < 3 || r.h < 3) return Block(rs, target, r.x, r.y, r.w, r.h);
  const std::int64_t cw = std::min(r.cw, r.w), ch = std::min(r.ch, r.h), a = cw / 2, b = ch / 2;
  const std::int64_t left = r.x + a, bottom = r.y + b;
  bool ok = true;
  if (rs.fill_mode->kind == kFillKindNone) {
    // The arcs stand a whole corner inside the right and top edges, so that they end on them;
    // the sides run between the arcs' end pixels.
    const std::int64_t right = r.x + r.w - 1 - a, top = r.y + r.h - 1 - b;
    const struct {
      std::int64_t cx, cy;
      std::int32_t start, end;
    } arcs[] = {{right, bottom, 2700, 3600},
                {left, bottom, 1800, 2700},
                {left, top, 900, 1800},
                {right, top, 0, 900}};
    for (const auto& arc : arcs) {
      rs.current_position = POINT{std::int32_t(arc.cx), std::int32_t(arc.cy)};
      ok = DrawArcDevice(rs, target, std::int32_t(a), std::int32_t(b), arc.start, arc.end) && ok;
    }
    ok = Side(rs, target, left + 1, r.y, right - 1, r.y) && ok;
    ok = Side(rs, target, left + 1, r.y + r.h - 1, right - 1, r.y + r.h - 1) && ok;
    ok = Side(rs, target, r.x, bottom + 1, r.x, top - 1) && ok;
    ok = Side(rs, target, r.x + r.w - 1, bottom + 1, r.x + r.w - 1, top - 1) && ok;
    return ok;
  }
  // An even ellipse puts its extra column on the left and its extra row below, so the right
  // and top corners stand one pixel further out than the arcs.
  const std::int64_t right = r.x + r.w - a - cw % 2, top = r.y + r.h - b - ch % 2;
  if (cw < r.w) ok = CornerEllipse(rs, target, right, bottom, cw, ch) && ok;
  ok = CornerEllipse(rs, target, left, bottom, cw, ch) && ok;
  if (ch < r.h) ok = CornerEllipse(rs, target, left, top, cw, ch) && ok;
  if (cw < r.w && ch < r.h) ok = CornerEllipse(rs, target, right, top, cw, ch) && ok;
  if (r.w > cw) ok = Block(rs, target, r.x + a, r.y, r.w - cw, r.h) && ok;
  if (r.h > ch) ok = Block(rs, target, r.x, r.y + b, r.w, r.h - ch) && ok;
  return ok;
}

std::int32_t RoundRectangle(_tag_RS* rs, _rimage* image, const POINT* corner, std::int32_t w, std::int32_t h,
                            std::int32_t cw, std::int32_t ch) {
  if (!corner || !DrawableImage(image) || cw < 0 || ch < 0) return 0;
  RenderStateHandle own;
  if (!rs) {
    own.reset(RIPCreateRS());
    if (!own) return 0;
    rs = own.get();
  }
  if (cw == 0 || ch == 0) return RIPRectangle(rs, image, corner, w, h);
  if (!DrawableAntialiasMode(*rs)) return 0;
  if (!rs->fill_mode) return 1;
  if (!KnownFillKind(*rs->fill_mode)) return 0;
  RRECT device{};
  if (!MapRectangleToDevice(device, *rs, corner->x, corner->y, w, h)) return 1;
  RoundRect shape{device.left,
                  device.bottom,
                  std::int64_t(device.right) - device.left + 1,
                  std::int64_t(device.top) - device.bottom + 1,
                  cw,
                  ch};
  const FILLKIND kind = rs->fill_mode->kind;
  _tag_RS scratch = InDeviceUnits(*rs);
  scratch.progress = nullptr;
  scratch.progress_data = nullptr;
  const bool plain = (rs->rop & 0xFFFF) == kRopCopy && (rs->opacity & 0xFF) == 255;
  if ((kind == kFillKindNone || kind == kFillKindSolid) && plain)
    return DrawShape(scratch, *image, shape) ? 1 : 0;

  RRECT part{};
  bool visible = false;
  ImageHandle soft = MakeStencil(kImageSoftMask8, *image, device, part, visible);
  if (!visible) return 1;
  if (!soft) return 0;
  const CLR_COLORSPEC grey = GraySpec(255);
  std::unique_ptr<FILLMODE, FillModeDeleter> solid;
  if (kind != kFillKindNone) {
    const CLR_COLORSPEC colors[] = {grey, grey};
    solid.reset(RIPCreateFillMode(kFillKindSolid, 1, 1, colors, nullptr, &grey, &grey, 0, 0, 0, 0, nullptr,
                                  nullptr, kFillFourConnected));
    if (!solid) return 0;
    scratch.fill_mode = solid.get();
  }
  scratch.outline_color = grey;
  scratch.rop = kRopCopy;
  scratch.opacity = 255;
  shape.x -= part.left;
  shape.y -= part.bottom;
  if (!DrawShape(scratch, *soft, shape)) return 0;
  const CLR_COLORSPEC* color = kind == kFillKindNone    ? &rs->outline_color
                               : kind == kFillKindSolid ? &rs->fill_mode->colors[0]
                                                        : nullptr;
  return LayStencil(*rs, *image, *soft, part, color) ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPRoundRectangle(_tag_RS* rs, _rimage* image, const POINT* corner, int32_t w,
                                             int32_t h, int32_t corner_w, int32_t corner_h) {
  return rip::Door<int32_t>(0,
                            [&] { return rip::RoundRectangle(rs, image, corner, w, h, corner_w, corner_h); });
}
