/*
 * Shapes can be drawn in two stages: first into a cleared scratch stencil that covers just their
 * visible part, then through that stencil onto the image. MakeStencil works out the part and hands
 * it back, and the same rectangle must reach LayStencil, which derives the stencil's size and
 * position from it. InDeviceUnits supplies a state for painting pieces that are already in device
 * pixels.
 */
#include "raster/shapes/shape_common.h"

#include <algorithm>
#include <climits>

#include "raster/primitives/span_target.h"
#include "rip/brush.h"
#include "rip/fill.h"
#include "rip/mask.h"
#include "tiles/tile_region.h"

namespace rip {

_tag_RS InDeviceUnits(const _tag_RS& rs) {
  _tag_RS device = rs;
  RIPSetMapMode(&device, 1, 1, 1, 1);
  device.logical_origin = POINT{0, 0};
  device.device_origin = POINT{0, 0};
  return device;
}

RRECT EllipseBox(POINT centre, const EllipseAxes& axes) {
  // The 64-bit sums cannot wrap before the clamp. An even size puts its extra pixel on the left
  // and below: a = 2 about x = 10 covers 7 to 12, or 8 to 12 when even_w is false.
  const std::int64_t left = std::int64_t(centre.x) - axes.a - (axes.even_w ? 1 : 0);
  const std::int64_t bottom = std::int64_t(centre.y) - axes.b - (axes.even_h ? 1 : 0);
  const std::int64_t right = std::int64_t(centre.x) + axes.a, top = std::int64_t(centre.y) + axes.b;
  const auto clamp = [](std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return RRECT{clamp(left), clamp(top), clamp(right), clamp(bottom)};
}

ImageHandle MakeStencil(IMAGETYPE type, const _rimage& image, const RRECT& box, RRECT& part, bool& visible) {
  RRECT area{};
  visible = VisibleArea(image, area) && IntersectRect(box, area, part);
  if (!visible) return ImageHandle();
  // Edges are inclusive, hence the + 1: 3 to 7 is five pixels.
  const std::int32_t w = part.right - part.left + 1, h = part.top - part.bottom + 1;
  ImageHandle stencil(RIPCreateImageEx(type, w, h, 0, 0, kImageStorageTiled, nullptr, 0));
  // A stencil that cannot be cleared is dropped, so the caller sees `visible` true with an empty
  // handle and can tell failure from nothing to draw.
  if (stencil && type == kImageSoftMask8 && !RIPSetValueToSoftMask(stencil.get(), 0)) stencil.reset();
  if (stencil && type == kImageBlackWhite1 && !RIPMemsetData(stencil.get(), 0)) stencil.reset();
  return stencil;
}

bool LayStencil(_tag_RS& rs, _rimage& image, _rimage& stencil, const RRECT& part,
                const CLR_COLORSPEC* color) {
  const std::int32_t w = part.right - part.left + 1, h = part.top - part.bottom + 1;
  const POINT corner{part.left, part.bottom};
  const RRECT whole{0, h - 1, w - 1, 0};
  if (stencil.type == kImageSoftMask8) {
    if (color) return RIPDrawSoftMask(&rs, &image, part.left, part.bottom, w, h, &stencil, 0, 0, color) != 0;
    return RIPFillWithMask(&rs, &image, nullptr, &stencil, &corner, &whole) != 0;
  }
  if (color) return RIPStencilArea(&rs, &image, part.left, part.bottom, w, h, &stencil, 0, 0, color, 0) != 0;
  return RIPFillWithBWImage(&rs, &image, &stencil, &corner, &whole) != 0;
}

}  // namespace rip
